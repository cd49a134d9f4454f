#pragma once

#include <QByteArray>
#include <QString>

#include <variant>

namespace tunovo::cli {

// What the command says of a file it did not write, as "tunovo-cli: path: reason": the path is
// the input's, or the output's when the reason is about that one. An empty reason says nothing.
struct Problem
{
    QByteArray path;
    QString reason;
};

// Not written, as asked: the output exists, is another input's, ...
struct Skipped : Problem
{ };
// Not written, against what was asked: unreadable, undecodable, a write that failed, ...
struct Failed : Problem
{ };
// No file alone failed, but the run did (a sync, standard output): not counted as a file.
struct RunFailed : Problem
{ };

// What is decided of an input before it is read.
using Refusal = std::variant<Skipped, Failed>;

} // namespace tunovo::cli
