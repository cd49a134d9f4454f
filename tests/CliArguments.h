#pragma once

#include "cli/CliOptions.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <vector>

// What the parser made of the arguments, as the tests compare it: the options and what --help or
// --version print, or the usage error.
struct Parsed
{
    tunovo::cli::CliOptions options;
    QString earlyOutput;
    QString usageError;
};

// tunovo-cli's arguments, after its own name, through its parser.
inline Parsed parse(const QList<QByteArray> &arguments)
{
    QList<QByteArray> copies = arguments;
    copies.prepend("tunovo-cli");
    std::vector<char *> argv;
    for (QByteArray &argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const auto parsed = tunovo::cli::parseArguments(int(copies.size()), argv.data());
    if (parsed.ok())
        return { parsed->options, parsed->earlyOutput, {} };
    // Every failure of the parser is a usage error, which exits with 2.
    return { {},
             {},
             parsed.error().kind == tunovo::ErrorKind::InvalidArguments
                 ? parsed.error().reason
                 : QStringLiteral("not a usage error: ") + parsed.error().reason };
}
