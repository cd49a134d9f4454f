// The conversion tables that GenerateConversionTables made, placed in the program's read-only
// data as they are: no compiler has to read them as source, and nothing copies them at run time.
// TUNOVO_CONVERSION_TABLES_FILE names the file; the build compiles this again when it changes.
// (ccache does not cache a source with this directive, so a stale object is never reused.)

#ifndef TUNOVO_CONVERSION_TABLES_FILE
#error "TUNOVO_CONVERSION_TABLES_FILE must name the tables file"
#endif

__asm__(".section .rodata.tunovo_conversion_tables,\"a\",@progbits\n"
        ".balign 64\n"
        ".globl tunovo_conversion_tables\n"
        ".hidden tunovo_conversion_tables\n"
        ".type tunovo_conversion_tables, @object\n"
        "tunovo_conversion_tables:\n"
        ".incbin \"" TUNOVO_CONVERSION_TABLES_FILE "\"\n"
        ".globl tunovo_conversion_tables_end\n"
        ".hidden tunovo_conversion_tables_end\n"
        "tunovo_conversion_tables_end:\n"
        ".size tunovo_conversion_tables, tunovo_conversion_tables_end - tunovo_conversion_tables\n"
        ".previous\n");
