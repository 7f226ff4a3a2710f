#pragma once

#include "core/ports/DialogControls.h"

#include <QString>

#include <optional>

namespace tallyfox {

// Texts of the category warning label.
namespace categorywarning {
inline const QString endsWithColon = QStringLiteral("WARNING: a category cannot end with a :");
inline const QString newCategory = QStringLiteral("NEW Category Above");
} // namespace categorywarning

// The category warning rule, for the label next to a category text in every dialogue that
// takes one (the bank converter's, the instruction editor's): the colon warning when the text
// ends with ":", "NEW Category Above" when it is not empty and is not exactly (letter case
// counting) an entry of the category list, else nothing (the label is hidden). Reads the
// category list from `gPrefs`; the views ask on every keystroke.
std::optional<QString> categoryWarningFor(const QString& category);
// The same as the label's state: its text, shown exactly when there is a warning.
TextControl categoryWarningLabel(const QString& category);

} // namespace tallyfox
