// Arbitrary command lines (arguments separated by zero bytes) through tunovo-cli's option parser:
// it ends in a usage error, in help or version text, or in options whose paths are arguments given,
// byte for byte, with at most one standard input and a job count in range.

#include "FuzzSupport.h"
#include "cli/CliOptions.h"

#include <QByteArray>
#include <QList>

#include <vector>

using fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QList<QByteArray> arguments =
        QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)).split('\0');
    arguments.prepend("tunovo-cli");
    std::vector<char *> argv;
    for (QByteArray &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const auto parsed = tunovo::cli::parseArguments(int(arguments.size()), argv.data());
    if (!parsed.ok()) {
        check(parsed.error().kind == tunovo::ErrorKind::InvalidArguments);
        check(!parsed.error().reason.isEmpty() && !fuzz::hasLoneSurrogate(parsed.error().reason));
        return 0;
    }
    if (!parsed->earlyOutput.isEmpty())
        return 0;
    const tunovo::cli::CliOptions &options = parsed->options;
    check(!options.paths.isEmpty());
    check(options.paths.count("-") <= 1);
    for (const QByteArray &path : options.paths)
        check(!path.isEmpty() && arguments.mid(1).contains(path));
    check(options.jobs >= 1 && options.jobs <= 1024);
    check(options.placement != tunovo::cli::Placement::OutputDir || !options.outputDir.isEmpty());
    check(options.placement != tunovo::cli::Placement::InPlace ||
          (options.force && options.tags == tunovo::TagRules::Keep));
    check(options.phrasesFile.isEmpty() || options.script.has_value());
    return 0;
}
