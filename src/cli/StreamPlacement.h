#pragma once

#include "OutputPlacement.h"

namespace tunovo::cli {

// --stdout: every text on standard output, in input order.
class StreamPlacement final : public OutputPlacement
{
public:
    Outcome prepare(const InputFile &, const QByteArray &, const Target &,
                    QByteArray bytes) const override
    {
        return ToStream { {}, std::move(bytes) };
    }

protected:
    QByteArray fileOutputOf(const InputFile &) const override { return {}; }
};

} // namespace tunovo::cli
