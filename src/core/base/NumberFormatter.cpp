/*
 * Turns doubles into patterned text and back, rounding and laying them out as strings of decimal
 * digits. setPattern compiles up to three sub-patterns, which format and parse then share along
 * with the decimal separator. When writing, format splits the value into integer and fraction
 * digits, rounds them, picks a sub-pattern and lets write add padding, grouping and the literal
 * text. When reading, parse strips the literal text of one candidate after another, and parseBody
 * checks and converts what is left.
 */
#include "core/base/NumberFormatter.h"

#include <QLocale>
#include <QStringList>

#include <cmath>

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

bool isPatternChar(QChar c)
{
    return c == u'#' || c == u'0' || c == u',' || c == u'.';
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// True for an empty string as well, which format relies on when a value has no integer or no
// fraction digits.
bool allZeros(const QString& digits)
{
    for (QChar c : digits) {
        if (c != u'0')
            return false;
    }
    return true;
}

// The magnitude of a finite value as decimal digits around the point, from its shortest form.
void decimalDigits(double magnitude, QString* integerDigits, QString* fractionDigits)
{
    const QString shortest = QString::number(magnitude, 'e', QLocale::FloatingPointShortest);
    const qsizetype e = shortest.indexOf(u'e');
    QString digits = shortest.left(e);
    digits.remove(u'.');
    // 1234.5 is "1.2345e+03": digits "12345" and exponent 3 put the point after four digits,
    // giving "1234" and "5". 0.05 is "5e-02", so the point is -1 and one zero goes before the
    // digit: "05".
    const int exponent = shortest.mid(e + 1).toInt();
    const qsizetype point = exponent + 1; // digits before the point
    if (point <= 0) {
        *integerDigits = QString();
        *fractionDigits = QString(-point, u'0') + digits;
    } else if (point >= digits.size()) {
        *integerDigits = digits + QString(point - digits.size(), u'0');
        *fractionDigits = QString();
    } else {
        *integerDigits = digits.left(point);
        *fractionDigits = digits.mid(point);
    }
}

// Adds one unit in the last place of the digit string.
void incrementDigits(QString* digits)
{
    for (qsizetype i = digits->size() - 1; i >= 0; --i) {
        if ((*digits)[i] == u'9') {
            (*digits)[i] = u'0';
            continue;
        }
        (*digits)[i] = QChar(char16_t((*digits)[i].unicode() + 1));
        return;
    }
    // Reached only when the digits were all 9 or there were none: "99" has become "00" and ends as
    // "100", an empty string as "1".
    digits->prepend(u'1');
}

// Rounds to `decimals` fraction digits, half to even.
void roundDigits(QString* integerDigits, QString* fractionDigits, int decimals)
{
    if (fractionDigits->size() <= decimals)
        return;
    const QString rest = fractionDigits->mid(decimals);
    // Both parts are joined so that a carry can cross the point: 9.996 at two decimals keeps
    // "999", becomes "1000" and is cut again into "10" and "00".
    QString kept = *integerDigits + fractionDigits->left(decimals);
    bool up = false;
    if (rest.at(0) > u'5') {
        up = true;
    } else if (rest.at(0) == u'5') {
        // An exact tie goes up only after an odd digit: 0.375 becomes 0.38. With no digit kept, as
        // for 0.5 at no decimals, it goes down, as after a zero.
        if (!allZeros(rest.mid(1)))
            up = true;
        else
            up = !kept.isEmpty() && (kept.back().unicode() - u'0') % 2 == 1;
    }
    if (up)
        incrementDigits(&kept);
    const qsizetype integerLength = kept.size() - decimals;
    *integerDigits = kept.left(integerLength);
    *fractionDigits = kept.mid(integerLength);
}

} // namespace

NumberFormatter::NumberFormatter()
{
    setPattern(u"#,###.00;0.00;-#,##0.00"_s);
}

std::optional<NumberFormatter::SubPattern> NumberFormatter::compile(const QString& text)
{
    qsizetype start = 0;
    // The first pattern character starts the number, so literal text cannot hold one: "No. 0"
    // takes the '.' as its number part and is refused for the later '0'.
    while (start < text.size() && !isPatternChar(text.at(start)))
        ++start;
    qsizetype end = start;
    while (end < text.size() && isPatternChar(text.at(end)))
        ++end;
    if (start == end)
        return std::nullopt;
    for (qsizetype i = end; i < text.size(); ++i) {
        if (isPatternChar(text.at(i)))
            return std::nullopt; // a second number part
    }
    const QString number = text.mid(start, end - start);
    const qsizetype point = number.indexOf(u'.');
    if (point >= 0 && number.indexOf(u'.', point + 1) >= 0)
        return std::nullopt;
    const QString integerPart = point >= 0 ? number.left(point) : number;
    const QString fractionPart = point >= 0 ? number.mid(point + 1) : QString();
    if (fractionPart.contains(u','))
        return std::nullopt;
    if (integerPart.count(u'#') + integerPart.count(u'0') + fractionPart.size() == 0)
        return std::nullopt;

    SubPattern sub;
    sub.prefix = text.left(start);
    sub.suffix = text.mid(end);
    sub.minimumIntegerDigits = int(integerPart.count(u'0'));
    sub.minimumFractionDigits = int(fractionPart.count(u'0'));
    sub.maximumFractionDigits = int(fractionPart.size());
    // A '0' after a '#' among the decimals would make an optional digit come before a written one.
    if (fractionPart.indexOf(u'#') >= 0 && fractionPart.lastIndexOf(u'0') > fractionPart.indexOf(u'#'))
        return std::nullopt;
    // Only the last comma counts: in "#,##,###" it stands at index 4 of 8 characters, so groups
    // have 8 - 4 - 1 = 3 digits.
    const qsizetype lastComma = integerPart.lastIndexOf(u',');
    if (lastComma >= 0) {
        sub.groupingSize = int(integerPart.size() - lastComma - 1);
        if (sub.groupingSize == 0)
            return std::nullopt;
    }
    return sub;
}

bool NumberFormatter::setPattern(const QString& pattern)
{
    const QStringList parts = pattern.split(u';');
    if (parts.size() > 3)
        return false;
    // The parts are all compiled before a member changes, so a refused pattern leaves the earlier
    // one whole. An empty part, as in "0;;-0", is refused too.
    const auto positive = compile(parts.at(0));
    if (!positive)
        return false;
    std::optional<SubPattern> zero;
    std::optional<SubPattern> negative;
    if (parts.size() >= 2) {
        zero = compile(parts.at(1));
        if (!zero)
            return false;
    }
    if (parts.size() == 3) {
        negative = compile(parts.at(2));
        if (!negative)
            return false;
    }
    m_pattern = pattern;
    m_positive = *positive;
    m_zero = zero;
    m_negative = negative;
    return true;
}

bool NumberFormatter::setDecimalSeparator(QChar separator)
{
    // groupingSeparator() answers the other of these two characters, so this limit keeps the two
    // separators distinct.
    if (separator != u'.' && separator != u',')
        return false;
    m_decimal = separator;
    return true;
}

QString NumberFormatter::write(const SubPattern& sub, const QString& integerDigits,
                               const QString& fractionDigits) const
{
    QString integer = integerDigits;
    while (!integer.isEmpty() && integer.front() == u'0')
        integer.remove(0, 1);
    if (integer.size() < sub.minimumIntegerDigits)
        integer.prepend(QString(sub.minimumIntegerDigits - integer.size(), u'0'));
    QString fraction = fractionDigits;
    while (fraction.size() > sub.minimumFractionDigits && fraction.back() == u'0')
        fraction.chop(1);
    if (fraction.size() < sub.minimumFractionDigits)
        fraction.append(QString(sub.minimumFractionDigits - fraction.size(), u'0'));
    if (integer.isEmpty() && fraction.isEmpty())
        integer = u"0"_s;

    if (sub.groupingSize > 0) {
        // Going from right to left keeps the remaining positions valid: "1234567" takes a
        // separator at 4, then at 1. Stopping at 0 keeps one from the front of "123456".
        for (qsizetype i = integer.size() - sub.groupingSize; i > 0; i -= sub.groupingSize)
            integer.insert(i, groupingSeparator());
    }
    QString out = sub.prefix + integer;
    if (!fraction.isEmpty())
        out += m_decimal + fraction;
    return out + sub.suffix;
}

QString NumberFormatter::format(double value) const
{
    if (std::isnan(value))
        return u"NaN"_s;
    if (std::isinf(value))
        return value < 0 ? u"-∞"_s : u"∞"_s;

    const bool negative = std::signbit(value);
    const SubPattern& shape = negative && m_negative ? *m_negative : m_positive;
    QString integerDigits;
    QString fractionDigits;
    decimalDigits(std::fabs(value), &integerDigits, &fractionDigits);
    roundDigits(&integerDigits, &fractionDigits, shape.maximumFractionDigits);

    // Tested after rounding, so -0.001 at two decimals is written as zero, with no "-" added. The
    // same holds for -0.0, for which signbit is true.
    if (allZeros(integerDigits) && allZeros(fractionDigits)) {
        const SubPattern& zero = m_zero ? *m_zero : m_positive;
        QString zeroFraction = fractionDigits;
        zeroFraction.truncate(zero.maximumFractionDigits);
        return write(zero, QString(), zeroFraction);
    }
    // The sign stands before the whole positive text, prefix included: -5 under "$0" gives "-$5".
    if (negative && !m_negative)
        return u"-"_s + write(m_positive, integerDigits, fractionDigits);
    return write(shape, integerDigits, fractionDigits);
}

std::optional<double> NumberFormatter::parseBody(QStringView body) const
{
    const qsizetype point = body.indexOf(m_decimal);
    const QStringView integerPart = point >= 0 ? body.left(point) : body;
    const QStringView fractionPart = point >= 0 ? body.mid(point + 1) : QStringView();
    for (QChar c : fractionPart) {
        if (!isAsciiDigit(c))
            return std::nullopt;
    }
    QString integerDigits;
    const QChar grouping = groupingSeparator();
    if (integerPart.contains(grouping)) {
        const int size = m_positive.groupingSize > 0 ? m_positive.groupingSize : 3;
        const QList<QStringView> groups = integerPart.split(grouping);
        for (qsizetype i = 0; i < groups.size(); ++i) {
            const QStringView group = groups.at(i);
            // The first group may be short but not empty, the later ones must be full: in threes,
            // "1,234" passes, "1234,567" and "1,23" do not.
            if (i == 0 ? (group.isEmpty() || group.size() > size) : group.size() != size)
                return std::nullopt;
            for (QChar c : group) {
                if (!isAsciiDigit(c))
                    return std::nullopt;
            }
            integerDigits += group;
        }
    } else {
        for (QChar c : integerPart) {
            if (!isAsciiDigit(c))
                return std::nullopt;
        }
        integerDigits = integerPart.toString();
    }
    if (integerDigits.isEmpty() && fractionPart.isEmpty())
        return std::nullopt;
    const QString plain = (integerDigits.isEmpty() ? u"0"_s : integerDigits) + u'.' +
                          (fractionPart.isEmpty() ? u"0"_s : fractionPart.toString());
    bool ok = false;
    const double value = plain.toDouble(&ok); // locale-independent
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<double> NumberFormatter::parse(const QString& text) const
{
    const QString trimmed = text.trimmed();
    struct Affixes {
        QString prefix;
        QString suffix;
        bool negative;
    };
    // The order matters: the first candidate whose affixes match and whose body parses wins, and
    // it decides the sign. The pattern's own forms come before the plain ones, so "(12.00)" under
    // "(#,##0.00)" gives -12.
    QList<Affixes> candidates;
    if (m_negative)
        candidates.append({m_negative->prefix, m_negative->suffix, true});
    candidates.append({m_positive.prefix, m_positive.suffix, false});
    if (m_zero)
        candidates.append({m_zero->prefix, m_zero->suffix, false});
    candidates.append({u"-"_s, QString(), true});
    candidates.append({u"+"_s, QString(), false});
    candidates.append({QString(), QString(), false});

    for (const Affixes& affixes : candidates) {
        // Keeps prefix and suffix from claiming the same characters: with "|" on both sides, the
        // text "|" would match both and leave a body length of -1.
        if (trimmed.size() < affixes.prefix.size() + affixes.suffix.size())
            continue;
        if (!trimmed.startsWith(affixes.prefix) || !trimmed.endsWith(affixes.suffix))
            continue;
        const QStringView body = QStringView(trimmed).mid(
            affixes.prefix.size(), trimmed.size() - affixes.prefix.size() - affixes.suffix.size());
        if (const auto value = parseBody(body))
            return affixes.negative ? -*value : *value;
    }
    return std::nullopt;
}

} // namespace tallyfox
