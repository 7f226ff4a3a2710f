#pragma once

#include "core/base/TextEncoding.h"

#include <QString>

#include <optional>

// The preference "Output text encoding": the encoding the output file is written in. The
// default, the input's own, is not written into the store; it writes every character the run
// did not change as the bytes it was read as.
namespace tallyfox::settings {

inline const QString outputTextEncoding = QStringLiteral("OutputTextEncoding");
// The stored value of the default.
inline const QString inputsOwnEncoding = QStringLiteral("input");

// The chosen encoding; nothing for the input's own (also for a value no version knows).
std::optional<TextEncoding> chosenOutputEncoding();
void setChosenOutputEncoding(std::optional<TextEncoding> encoding);

} // namespace tallyfox::settings
