#pragma once

#include "cli/CliOptions.h"

#include <QByteArray>
#include <QList>

#include <vector>

// tunovo-cli's arguments, after its own name, through its parser.
inline tunovo::cli::ParsedArguments parse(const QList<QByteArray> &arguments)
{
    QList<QByteArray> copies = arguments;
    copies.prepend("tunovo-cli");
    std::vector<char *> argv;
    for (QByteArray &argument : copies)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    return tunovo::cli::parseArguments(int(copies.size()), argv.data());
}
