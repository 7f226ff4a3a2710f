#pragma once

#include "core/informat/RenameFormatDialog.h"
#include "support/QtPrinters.h"

#include <QString>

#include <ostream>

// Readable failure messages for the states these tests compare.
namespace tallyfox {
inline void PrintTo(const RenameFormatState& state, std::ostream* os)
{
    *os << "{name \"" << state.name.toStdString() << "\", OK " << (state.okEnabled ? "enabled" : "disabled")
        << ", duplicate notice " << (state.duplicateShown ? "shown" : "hidden") << '}';
}
} // namespace tallyfox
