#pragma once

#include "lyrics/BilingualLines.h"
#include "lyrics/LyricsCleaning.h"
#include "script/ScriptConversion.h"
#include "text/TextSaving.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tunovo::cli {

enum class Placement { Beside, OutputDir, Stdout, InPlace };

struct CliOptions
{
    QList<QByteArray> paths; // the system's bytes, as given; "-" is standard input
    bool recursive = false;
    bool audio = false; // the walk takes audio files too
    QByteArray fromEncoding; // empty: detected
    TagRules tags = TagRules::EveryForm;
    bool sungOrder = false;
    TranslationChoice translations = TranslationChoice::Both;
    std::optional<ChineseScript> script;
    QByteArray phrasesFile; // the user's own conversion phrases; empty: none
    bool convertKana = false; // lines holding Japanese kana are left unconverted unless set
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
    QString earlyOutput; // --help or --version: printed, then the run ends with 0
};

// The arguments as the system hands them: paths stay the system's bytes, even when they are not
// valid in the locale's encoding; other values are decoded in it for messages. A usage error is
// ErrorKind::InvalidArguments.
Result<ParsedArguments> parseArguments(int argc, char *argv[]);

} // namespace tunovo::cli
