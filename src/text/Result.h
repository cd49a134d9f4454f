#pragma once

#include <QString>

#include <utility>

namespace tunovo {

// What every core step that can fail returns: its value, or the message for the user. The core
// never shows anything; the front ends do the talking.
template<typename T = void> struct [[nodiscard]] Result
{
    T value {};
    QString error; // empty when the step succeeded

    bool ok() const { return error.isEmpty(); }
    static Result failure(QString message) { return { T {}, std::move(message) }; }
};

template<> struct [[nodiscard]] Result<void>
{
    QString error;

    bool ok() const { return error.isEmpty(); }
    static Result failure(QString message) { return { std::move(message) }; }
};

} // namespace tunovo
