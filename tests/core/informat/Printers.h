#pragma once

#include "core/informat/RenameFormatWindow.h"

#include <QString>

#include <ostream>

// Readable failure messages for the texts and states these tests compare.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace tallyfox {
inline void PrintTo(const RenameFormatState& state, std::ostream* os)
{
    *os << "{name \"" << state.name.toStdString() << "\", OK " << (state.okEnabled ? "enabled" : "disabled")
        << ", duplicate notice " << (state.duplicateShown ? "shown" : "hidden") << '}';
}
} // namespace tallyfox
