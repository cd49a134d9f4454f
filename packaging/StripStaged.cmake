# Run by CPack on the staged install before the package is made: strips the programs as Debian's
# dh_strip does, so the package holds neither symbols nor the compilers' .comment records.
file(GLOB_RECURSE programs LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/bin/*")
if(NOT programs)
    message(FATAL_ERROR "StripStaged: no programs under ${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
endif()
foreach(program IN LISTS programs)
    execute_process(
        COMMAND ${CPACK_TUNOVO_STRIP} --remove-section=.comment --remove-section=.note
                --strip-unneeded ${program}
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "StripStaged: cannot strip ${program}")
    endif()
endforeach()
