/*
 * Calculates on the integer units of decimals in 128-bit integers, then brings the result back
 * into a Decimal. Products, quotients and differences all pass through one fitting step, which
 * gives up decimals before it gives up the value. The text functions round a magnitude, group its
 * digits and add the sign afterwards; the parser undoes those steps.
 */
#include "core/invest/InvestDecimal.h"

#include <QLocale>

#include <limits>

using namespace Qt::StringLiterals;

namespace tallyfox::investdecimal {

namespace {

// The product of two 64-bit unit counts fits here; `__extension__` keeps pedantic builds from
// warning about the non-standard type.
__extension__ typedef __int128 Wide;

constexpr qint64 maxUnits = std::numeric_limits<qint64>::max();

Wide powerOfTen(int n)
{
    Wide p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// Divides rounding half away from zero.
Wide roundedQuotient(Wide numerator, Wide denominator)
{
    // The sign is set aside and the magnitudes divided: -25 / 10 gives 2 remainder 5, 5 * 2
    // reaches 10, so the result is -3.
    const bool negative = (numerator < 0) != (denominator < 0);
    Wide n = numerator < 0 ? -numerator : numerator;
    const Wide d = denominator < 0 ? -denominator : denominator;
    Wide q = n / d;
    if ((n % d) * 2 >= d)
        ++q;
    return negative ? -q : q;
}

std::optional<Decimal> fitted(Wide units, int scale)
{
    // Drop trailing decimals that do not fit (or exceed the largest scale), rounding.
    while (scale > Decimal::maxScale || units > maxUnits || units < -maxUnits) {
        // With no decimals left to drop, the whole part itself is too large.
        if (scale == 0)
            return std::nullopt;
        units = roundedQuotient(units, 10);
        --scale;
    }
    return Decimal::fromUnits(static_cast<qint64>(units), scale);
}

} // namespace

std::optional<Decimal> times(const Decimal& a, const Decimal& b)
{
    // 1.25 * 0.5 is 125 * 5 = 625 at scale 2 + 1, that is 0.625.
    const Wide units = Wide(a.units()) * Wide(b.units());
    return fitted(units, a.scale() + b.scale());
}

std::optional<Decimal> dividedBy(const Decimal& a, const Decimal& b, int scale)
{
    if (b.isZero() || scale < 0 || scale > Decimal::maxScale)
        return std::nullopt;
    // a / b at `scale`: a.units * 10^(scale + b.scale - a.scale) / b.units.
    const int shift = scale + b.scale() - a.scale();
    Wide numerator = Wide(a.units());
    Wide denominator = Wide(b.units());
    // 10.00 / 3 at scale 4 has shift 4 + 0 - 2 = 2, so 1000 * 100 / 3 gives 33333, that is 3.3333.
    // A negative shift enlarges the denominator instead, so the only rounding before the fit is in
    // the quotient.
    if (shift >= 0) {
        if (shift > 36)
            return std::nullopt;
        numerator *= powerOfTen(shift);
    } else {
        if (-shift > 36)
            return std::nullopt;
        denominator *= powerOfTen(-shift);
    }
    return fitted(roundedQuotient(numerator, denominator), scale);
}

std::optional<Decimal> minus(const Decimal& a, const Decimal& b)
{
    // At the larger scale in a wider integer, then fitted: two values of many decimals whose
    // difference Decimal cannot hold at that scale keep the decimals that fit.
    const int scale = std::max(a.scale(), b.scale());
    const Wide difference =
        Wide(a.units()) * powerOfTen(scale - a.scale()) - Wide(b.units()) * powerOfTen(scale - b.scale());
    return fitted(difference, scale);
}

namespace {

QString grouped(const Decimal& magnitude, int decimals, QChar decimal, bool integerDigitForZero)
{
    const std::optional<Decimal> rounded = magnitude.withScale(decimals);
    const QString plain = rounded ? rounded->toString(decimals) : magnitude.toString(decimals);
    const qsizetype point = plain.indexOf(u'.');
    QString integer = point < 0 ? plain : plain.left(point);
    const QString fraction = point < 0 ? QString() : plain.mid(point + 1);
    const QChar grouping = decimal == u',' ? u'.' : u',';
    if (integer == u"0"_s && !integerDigitForZero)
        integer.clear();
    // Inserts from the right, so positions still to come stay valid: "1234567" gets separators at
    // 4 and then 1, giving "1,234,567".
    for (qsizetype i = integer.size() - 3; i > 0; i -= 3)
        integer.insert(i, grouping);
    return decimals > 0 ? integer + decimal + fraction : integer;
}

} // namespace

QString display(const Decimal& value, int decimals, QChar decimal)
{
    const Decimal magnitude = value.absolute();
    const std::optional<Decimal> rounded = magnitude.withScale(decimals);
    // Tested after rounding and before the sign, so -0.004 at two decimals shows "0.00", without
    // parentheses and with its integer digit.
    if (rounded && rounded->isZero())
        return u"0"_s + (decimals > 0 ? QString(decimal) + QString(decimals, u'0') : QString());
    if (value.isNegative())
        return u'(' + grouped(magnitude, decimals, decimal, true) + u')';
    return grouped(magnitude, decimals, decimal, false);
}

QString displaySigned(const Decimal& value, int decimals, QChar decimal)
{
    const QString magnitude = grouped(value.absolute(), decimals, decimal, true);
    const std::optional<Decimal> rounded = value.absolute().withScale(decimals);
    // A negative value that rounds to zero gets no "-".
    if (value.isNegative() && !(rounded && rounded->isZero()))
        return u'-' + magnitude;
    return magnitude;
}

std::optional<Decimal> parseDisplayed(const QString& text, QChar decimal)
{
    QString plain = text.trimmed();
    bool negative = false;
    if (plain.startsWith(u'(') && plain.endsWith(u')')) {
        negative = true;
        plain = plain.mid(1, plain.size() - 2);
    }
    const QChar grouping = decimal == u',' ? u'.' : u',';
    // Grouping goes before the decimal separator becomes a point; in the other order "1.234,50"
    // would lose its decimal point too.
    plain.remove(grouping);
    if (decimal != u'.')
        plain.replace(decimal, u'.');
    std::optional<Decimal> value = Decimal::parse(plain);
    if (value && negative)
        value = value->negated();
    return value;
}

std::optional<Decimal> fromDouble(double value)
{
    // The 'f' format avoids an exponent.
    return Decimal::parse(QString::number(value, 'f', QLocale::FloatingPointShortest));
}

} // namespace tallyfox::investdecimal
