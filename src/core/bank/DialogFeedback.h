#pragma once

#include "core/ports/DialogControls.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace tallyfox {

// Texts of the category warning label.
namespace categorywarning {
inline const QString endsWithColon = QStringLiteral("WARNING: a category cannot end with a :");
inline const QString newCategory = QStringLiteral("NEW Category Above");
} // namespace categorywarning

// Typing feedback and small text rules shared by the bank converter's walk and its dialogues.
// Pure functions (the category warning reads the category list from `gPrefs`); the views call
// them on every keystroke.

// The category warning rule, for the label next to a category text: the colon warning when the
// text ends with ":", "NEW Category Above" when it is not empty and is not exactly (letter case
// counting) an entry of the category list, else nothing (the label is hidden).
std::optional<QString> categoryWarningFor(const QString& category);
// The same as the label's state: its text, shown exactly when there is a warning.
TextControl categoryWarningLabel(const QString& category);

// The text under a key of a record, which may be empty; nothing when the key is absent.
std::optional<QString> optionalText(const QVariantMap& record, const QString& key);

// The first run of decimal digits in a text, after everything that is not a digit; nothing when
// the text has no digit. The number an instruction with "number" takes from a description.
std::optional<QString> firstDigitRun(const QString& text);

// The text with the first letter of each word upper case and the other letters lower case;
// words are separated by white space.
QString initialCapitals(const QString& text);

// `format` with each "%@" replaced, in turn, by the next of `values` ("%%" writes "%").
QString fillIn(const QString& format, const QStringList& values);

} // namespace tallyfox
