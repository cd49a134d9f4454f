#pragma once

#include "script/ScriptConversion.h"
#include "text/TextSaving.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tunovo::cli {

enum class TagMode { Window, All, Keep };
enum class Placement { Beside, OutputDir, Stdout, InPlace };

struct CliOptions
{
    QList<QByteArray> paths; // the system's bytes, as given; "-" is standard input
    bool recursive = false;
    QByteArray fromEncoding; // empty: detected
    TagMode tags = TagMode::Window;
    bool sungOrder = false;
    std::optional<ChineseScript> script;
    TextFormat format;
    Placement placement = Placement::Beside;
    QByteArray outputDir;
    bool force = false;
    bool dryRun = false;
    bool quiet = false;
    int jobs = 1;
};

struct ParsedArguments
{
    CliOptions options;
    QString usageError; // empty when the options can be used
    QString earlyOutput; // --help or --version: printed, then the run ends with 0
};

// The arguments as the system hands them, bytes included: paths that are not UTF-8 stay intact.
ParsedArguments parseArguments(int argc, char *argv[]);

} // namespace tunovo::cli
