#pragma once

#include "Outcome.h"

#include <QByteArray>

namespace tunovo::cli {

// Where every text for standard output goes, in input order. Every write is checked: once
// standard output fails the run stops, said once (a closed pipe says nothing: its reader has gone
// away on purpose).
class StandardOutput final
{
public:
    // What writing an input's bytes settles: the input, and a failure of the run when it broke.
    Settlements write(const QByteArray &input, const QByteArray &bytes);
    // Whether the run must stop: its output is gone.
    bool isBroken() const { return m_broken; }
    // Whether it broke because its reader went away (EPIPE), which needs no words.
    bool readerLeft() const { return m_readerLeft; }

private:
    bool m_broken = false;
    bool m_readerLeft = false;
};

} // namespace tunovo::cli
