#include "core/base/Decimal.h"

#include <array>
#include <charconv>
#include <limits>

namespace tallyfox {

namespace {

constexpr qint64 largest = std::numeric_limits<qint64>::max();

constexpr std::array<qint64, Decimal::maxScale + 1> powersOfTen = [] {
    std::array<qint64, Decimal::maxScale + 1> powers{};
    qint64 power = 1;
    for (qint64& p : powers) {
        p = power;
        power = power <= largest / 10 ? power * 10 : power;
    }
    return powers;
}();

// `units` times 10^`digits`, when it fits (and is not -2^63).
std::optional<qint64> scaledUp(qint64 units, int digits)
{
    if (digits < 0 || digits > Decimal::maxScale)
        return std::nullopt;
    qint64 result = 0;
    if (__builtin_mul_overflow(units, powersOfTen[digits], &result) ||
        result == std::numeric_limits<qint64>::min())
        return std::nullopt;
    return result;
}

// The value written without grouping into `out` (large enough for 20 digits, a sign, a point
// and maxScale leading zeros); answers the end.
char* write(qint64 units, int scale, char* out)
{
    const bool negative = units < 0;
    // Units never hold -2^63, so the magnitude fits.
    quint64 magnitude = negative ? quint64(-units) : quint64(units);
    char digits[24];
    int count = 0;
    do {
        digits[count++] = char('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count <= scale) // a zero before the point
        digits[count++] = '0';
    if (negative)
        *out++ = '-';
    for (int i = count - 1; i >= 0; --i) {
        *out++ = digits[i];
        if (i == scale && scale > 0)
            *out++ = '.';
    }
    return out;
}

} // namespace

std::optional<Decimal> Decimal::fromUnits(qint64 units, int scale)
{
    if (scale < 0 || scale > maxScale || units == std::numeric_limits<qint64>::min())
        return std::nullopt;
    return Decimal(units, scale);
}

std::optional<Decimal> Decimal::parse(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    qint64 units = 0;
    int scale = 0;
    bool point = false;
    bool digits = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        digits = true;
        if (point && ++scale > maxScale)
            return std::nullopt;
        if (__builtin_mul_overflow(units, qint64(10), &units) ||
            __builtin_add_overflow(units, qint64(c - u'0'), &units))
            return std::nullopt;
    }
    if (!digits)
        return std::nullopt;
    return Decimal(negative ? -units : units, scale);
}

std::optional<Decimal> Decimal::plus(const Decimal& other) const
{
    const int scale = std::max(m_scale, other.m_scale);
    const std::optional<qint64> a = scaledUp(m_units, scale - m_scale);
    const std::optional<qint64> b = scaledUp(other.m_units, scale - other.m_scale);
    qint64 sum = 0;
    if (!a || !b || __builtin_add_overflow(*a, *b, &sum))
        return std::nullopt;
    return fromUnits(sum, scale);
}

std::optional<Decimal> Decimal::withScale(int scale) const
{
    if (scale < 0 || scale > maxScale)
        return std::nullopt;
    if (scale >= m_scale) {
        const std::optional<qint64> units = scaledUp(m_units, scale - m_scale);
        if (!units)
            return std::nullopt;
        return Decimal(*units, scale);
    }
    const qint64 divisor = powersOfTen[m_scale - scale];
    qint64 quotient = m_units / divisor;
    const qint64 remainder = m_units % divisor;
    // Half away from zero: a remainder of at least half the divisor, in either direction. The
    // quotient is at most a tenth of the units here, so one more always fits.
    if (remainder >= divisor - remainder)
        ++quotient;
    else if (-remainder >= divisor + remainder)
        --quotient;
    return Decimal(quotient, scale);
}

QString Decimal::toString() const
{
    char buffer[48];
    const char* end = write(m_units, m_scale, buffer);
    return QString::fromLatin1(buffer, end - buffer);
}

QString Decimal::toString(int decimals) const
{
    decimals = std::max(decimals, 0);
    if (decimals < m_scale)
        return withScale(decimals)->toString(); // fewer decimals always fit
    QString written = toString();
    if (decimals > m_scale) {
        if (m_scale == 0)
            written += u'.';
        written += QString(decimals - m_scale, u'0');
    }
    return written;
}

double Decimal::toDouble() const
{
    // The shortest text of the value, read back correctly rounded (and in no locale).
    char buffer[48];
    const char* end = write(m_units, m_scale, buffer);
    double value = 0;
    std::from_chars(buffer, end, value);
    return value;
}

std::weak_ordering operator<=>(const Decimal& a, const Decimal& b)
{
    // Brought to the larger scale, only the one with fewer decimals is multiplied; when that
    // overflows, its magnitude is beyond any value the other can have.
    if (a.m_scale == b.m_scale)
        return a.m_units <=> b.m_units;
    if (a.m_scale < b.m_scale) {
        if (const std::optional<qint64> units = scaledUp(a.m_units, b.m_scale - a.m_scale))
            return *units <=> b.m_units;
        return a.m_units < 0 ? std::weak_ordering::less : std::weak_ordering::greater;
    }
    if (const std::optional<qint64> units = scaledUp(b.m_units, a.m_scale - b.m_scale))
        return a.m_units <=> *units;
    return b.m_units < 0 ? std::weak_ordering::greater : std::weak_ordering::less;
}

} // namespace tallyfox
