#pragma once

#include "core/ports/DialogControls.h"
#include "core/rules/CategoryWarning.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace tallyfox {

// Typing feedback and small text rules shared by the bank converter's walk and its dialogues
// (the category warning among them, from the rules). Pure functions; the views call them on
// every keystroke.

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
