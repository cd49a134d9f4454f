#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace fuzz {

// A failed check stops the run like a crash, so libFuzzer keeps the input.
inline void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Arbitrary bytes as UTF-16 code units, lone surrogates and all.
inline QString utf16Text(const std::uint8_t *data, std::size_t size)
{
    return QString(reinterpret_cast<const QChar *>(data), qsizetype(size / 2));
}

// The first byte picks how the rest is read: as UTF-8, or as UTF-16 with lone surrogates.
inline QString arbitraryText(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return {};
    return data[0] % 2 == 0
        ? QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1))
        : utf16Text(data + 1, size - 1);
}

inline bool hasLoneSurrogate(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text.at(i);
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (unit.isSurrogate())
            return true;
    }
    return false;
}

// The two time-tag passes by another route than the product's: a plain scan for "[dd:dd]", then
// for "[dd:dd?dd]" where ? is any one character but LF (a surrogate pair is one character), each
// match removed where it stands, left to right without overlap, on valid UTF-16.
inline qsizetype tagLengthAt(const QString &line, qsizetype at, bool withFraction)
{
    const auto digit = [&](qsizetype i) {
        return i < line.size() && line.at(i) >= QLatin1Char('0') && line.at(i) <= QLatin1Char('9');
    };
    const auto is = [&](qsizetype i, char c) {
        return i < line.size() && line.at(i) == QLatin1Char(c);
    };
    if (!is(at, '[') || !digit(at + 1) || !digit(at + 2) || !is(at + 3, ':') || !digit(at + 4) ||
        !digit(at + 5))
        return 0;
    qsizetype next = at + 6;
    if (withFraction) {
        if (next >= line.size() || line.at(next) == QLatin1Char('\n'))
            return 0;
        next += line.at(next).isHighSurrogate() && next + 1 < line.size() &&
                line.at(next + 1).isLowSurrogate()
            ? 2
            : 1;
        if (!digit(next) || !digit(next + 1))
            return 0;
        next += 2;
    }
    return is(next, ']') ? next + 1 - at : 0;
}

inline QString referencePass(const QString &line, bool withFraction)
{
    QString kept;
    qsizetype at = 0;
    while (at < line.size()) {
        if (const qsizetype length = tagLengthAt(line, at, withFraction)) {
            at += length;
            continue;
        }
        kept += line.at(at++);
    }
    return kept;
}

inline QString referenceTagPasses(const QString &line)
{
    return referencePass(referencePass(line, false), true);
}

} // namespace fuzz
