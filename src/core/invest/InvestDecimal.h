#pragma once

#include "core/base/Decimal.h"

#include <QChar>
#include <QString>

#include <optional>

namespace tallyfox::investdecimal {

// Exact arithmetic of shares, prices and amounts beyond Decimal's own: a product keeps every
// digit (its scale is the sum of the two, reduced only where it would not fit), a quotient is
// rounded half away from zero at `scale` decimals. Nothing when the result does not fit.
std::optional<Decimal> times(const Decimal& a, const Decimal& b);
std::optional<Decimal> dividedBy(const Decimal& a, const Decimal& b, int scale);
std::optional<Decimal> minus(const Decimal& a, const Decimal& b);

// The value as an investment field shows it at `decimals` decimals (2 to 6 by the precision
// options), with the pattern "#,###.00;0.00;(#,##0.00)": thousands grouped, no integer digit
// before the point of a value below one (".50"), zero as "0.00", a negative value in
// parentheses. `decimal` is the decimal separator ("." or ","); the other groups thousands.
QString display(const Decimal& value, int decimals, QChar decimal = u'.');
// The commission as its field shows it: the same grouping, a leading "-" for a negative value.
QString displaySigned(const Decimal& value, int decimals, QChar decimal = u'.');
// A text a field shows (or a plain number), read back exactly; nothing for other text.
std::optional<Decimal> parseDisplayed(const QString& text, QChar decimal = u'.');

// The exact decimal of a number kept in a continuation file as a double: its shortest form,
// which gives back every value of up to 15 significant digits as it was read.
std::optional<Decimal> fromDouble(double value);

} // namespace tallyfox::investdecimal
