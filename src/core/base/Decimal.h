#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

#include <compare>
#include <optional>

namespace tallyfox {

// An exact decimal amount: a whole number of minor units and the number of decimals they carry
// (the scale), so that 12.50 is 1250 units at scale 2 and keeps the decimals it was written
// with. Money travels in it instead of a double. Units lie between -(2^63 - 1) and 2^63 - 1
// and the scale between 0 and maxScale; an operation whose result would not fit answers
// nothing, which the readers take as "not an amount". A plain value, no allocation.
class Decimal {
public:
    // 10^18 is the largest power of ten an int64 holds.
    static constexpr int maxScale = 18;

    constexpr Decimal() = default;

    // `units` minor units at `scale` decimals; nothing for a scale outside 0 to maxScale or
    // units of -2^63 (whose negation does not fit).
    static std::optional<Decimal> fromUnits(qint64 units, int scale);

    // A plain decimal text: an optional sign, digits, optionally "." and more digits ("-1234.50",
    // "+7", ".5", "5."), at least one digit in all. The scale is the number of digits after the
    // point. Nothing for any other text, or a value that does not fit.
    static std::optional<Decimal> parse(QStringView text);

    qint64 units() const { return m_units; }
    int scale() const { return m_scale; }
    bool isZero() const { return m_units == 0; }
    bool isNegative() const { return m_units < 0; }

    Decimal negated() const { return Decimal(-m_units, m_scale); }
    Decimal absolute() const { return m_units < 0 ? negated() : *this; }
    // The exact sum, at the larger of the two scales.
    std::optional<Decimal> plus(const Decimal& other) const;
    // The value at `scale` decimals: exact when there are more (nothing when it does not fit),
    // rounded half away from zero when there are fewer.
    std::optional<Decimal> withScale(int scale) const;

    // Written with its own decimals: "-" before a negative value, "." as the decimal point, no
    // grouping ("-1234.50", "7", "0.05").
    QString toString() const;
    // Written with `decimals` decimals (0 or more), rounded half away from zero: 0.125 gives
    // "0.13" and 2.675 "2.68", where printf's "%.2f" of the nearest double writes 0.12 and 2.67
    // (it rounds the binary value, and an exact tie to even).
    QString toString(int decimals) const;
    // The double nearest to the value.
    double toDouble() const;

    // Values compare as numbers: 1.50 equals 1.5.
    friend bool operator==(const Decimal& a, const Decimal& b) { return std::is_eq(a <=> b); }
    friend std::weak_ordering operator<=>(const Decimal& a, const Decimal& b);

private:
    constexpr Decimal(qint64 units, int scale) : m_units(units), m_scale(scale) {}

    qint64 m_units = 0;
    int m_scale = 0;
};

} // namespace tallyfox
