#include "core/scan/AmountText.h"

#include <algorithm>
#include <optional>

namespace tallyfox {

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isCapital(QChar c)
{
    return c >= u'A' && c <= u'Z';
}

// White space, and the invisible marks (left-to-right, right-to-left, embeddings, isolates)
// that right-to-left text puts around numbers.
bool isIgnorable(QChar c)
{
    if (c.unicode() < 128)
        return c == u' ' || (c >= u'\t' && c <= u'\r');
    return c.isSpace() || c.category() == QChar::Other_Format;
}

// Characters that group thousands besides the "," or "." the decimal separator leaves.
bool isSpacingGroupMark(QChar c)
{
    return c == u' ' || c == u'\u00A0' || c == u'\u202F' || c == u'\u2009' || c == u'\'' || c == u'\u2019';
}

// The walk over one text.
class Scanner {
public:
    Scanner(QStringView text, bool textMayFollow) : m_text(text), m_textMayFollow(textMayFollow) {}

    AmountText read();

private:
    QChar at(qsizetype i) const { return i < m_text.size() ? m_text[i] : QChar(); }
    void skipIgnorable()
    {
        while (m_pos < m_text.size() && isIgnorable(m_text[m_pos]))
            ++m_pos;
    }
    qsizetype digitsAt(qsizetype i) const
    {
        qsizetype n = 0;
        while (isDigit(at(i + n)))
            ++n;
        return n;
    }
    // The length of a currency mark at the position, 0 for none.
    qsizetype currencyMarkAt(qsizetype i) const;
    // Each of these reads its part at m_pos and answers false when the text is not an amount.
    bool readMarks(bool afterNumber);
    bool readNumber();
    bool readFraction();
    void decideSeparators();

    QStringView m_text;
    bool m_textMayFollow;
    qsizetype m_pos = 0;
    QChar m_decimalSeparator = u'.';
    QChar m_groupSeparator = u',';

    bool m_minus = false;
    bool m_sign = false; // a "-" or "+" was read
    bool m_open = false; // "(" was read
    bool m_closed = false;
    bool m_mark = false; // a currency mark was read

    std::optional<Decimal> m_value;
    int m_decimals = 0;
    bool m_grouped = false; // the number holds grouping: no fraction may follow
};

qsizetype Scanner::currencyMarkAt(qsizetype i) const
{
    if (at(i).category() == QChar::Symbol_Currency)
        return 1;
    qsizetype capitals = 0;
    while (capitals < 4 && isCapital(at(i + capitals)))
        ++capitals;
    if (capitals == 0 || capitals > 3)
        return 0;
    const QChar next = at(i + capitals);
    if (next.category() == QChar::Symbol_Currency)
        return capitals + 1;
    if (capitals == 3 && !next.isLetter())
        return 3;
    return 0;
}

void Scanner::decideSeparators()
{
    const qsizetype size = m_text.size();
    for (qsizetype i = size - 1; i >= 0; --i) {
        const QChar c = m_text[i];
        if (c == u'.')
            return;
        if (c != u',')
            continue;
        if (size - i - 1 >= 3 && isDigit(m_text[i + 3]))
            continue; // a thousands separator
        m_decimalSeparator = u',';
        m_groupSeparator = u'.';
        return;
    }
}

bool Scanner::readMarks(bool afterNumber)
{
    for (;;) {
        skipIgnorable();
        const QChar c = at(m_pos);
        if (c == u'-' && !m_sign && !m_open) {
            m_sign = m_minus = true;
        } else if (c == u'+' && !m_sign && !m_open && !afterNumber) {
            m_sign = true;
        } else if (c == u'(' && !m_sign && !m_open && !afterNumber) {
            m_open = true;
        } else if (c == u')' && m_open && !m_closed && afterNumber) {
            m_closed = true;
        } else if (const qsizetype mark = m_mark ? 0 : currencyMarkAt(m_pos)) {
            m_mark = true;
            m_pos += mark - 1;
        } else {
            return true;
        }
        ++m_pos;
    }
}

bool Scanner::readNumber()
{
    qint64 units = 0;
    auto addDigit = [&units](QChar c) {
        return !__builtin_mul_overflow(units, qint64(10), &units) &&
               !__builtin_add_overflow(units, qint64(c.unicode() - u'0'), &units);
    };

    // The whole part, with its grouping checked as it comes.
    qsizetype group = 0; // digits of the group being read
    qsizetype wholeDigits = 0;
    QChar groupMark;
    for (;;) {
        const QChar c = at(m_pos);
        if (isDigit(c)) {
            if (!addDigit(c))
                return false;
            ++group;
            ++wholeDigits;
            ++m_pos;
            continue;
        }
        const bool grouping = c == m_groupSeparator || isSpacingGroupMark(c);
        if (!grouping || group == 0)
            break;
        if (!groupMark.isNull() && c != groupMark)
            return false; // one kind of grouping in a number
        const qsizetype next = digitsAt(m_pos + 1);
        if (next != 2 && next != 3) {
            if (c == m_groupSeparator)
                return false; // "1,2345", "1,2.5"
            break;            // a blank after the number
        }
        if (m_grouped ? group < 2 : group > 3)
            return false; // groups after the first have two or three digits, the first at most three
        groupMark = c;
        m_grouped = true;
        group = 0;
        ++m_pos;
    }
    if (m_grouped && group != 3)
        return false; // the last group has three digits

    int scale = 0;
    if (at(m_pos) == m_decimalSeparator) {
        ++m_pos;
        while (isDigit(at(m_pos))) {
            if (++scale > Decimal::maxScale || !addDigit(at(m_pos)))
                return false;
            ++m_pos;
        }
        if (wholeDigits == 0 && scale == 0)
            return false;
    } else if (wholeDigits == 0) {
        return false;
    }
    m_value = Decimal::fromUnits(units, scale);
    m_decimals = scale;
    return m_value.has_value();
}

// A fraction after a whole number and white space ("5 3/8"): added to the value when it is one
// a decimal can hold exactly. Answers false only for a fraction that is written but cannot be
// taken; without one it leaves the position as it was.
bool Scanner::readFraction()
{
    if (m_grouped || m_decimals != 0 || !m_value)
        return true;
    qsizetype p = m_pos;
    if (!isIgnorable(at(p)))
        return true;
    while (isIgnorable(at(p)))
        ++p;
    const qsizetype numeratorDigits = digitsAt(p);
    if (numeratorDigits == 0 || at(p + numeratorDigits) != u'/')
        return true;
    const qsizetype denominatorStart = p + numeratorDigits + 1;
    const qsizetype denominatorDigits = digitsAt(denominatorStart);
    if (denominatorDigits == 0)
        return true;
    const std::optional<Decimal> numerator = Decimal::parse(m_text.sliced(p, numeratorDigits));
    const std::optional<Decimal> denominator =
        Decimal::parse(m_text.sliced(denominatorStart, denominatorDigits));
    if (!numerator || !denominator || denominator->isZero())
        return false;
    // A finite decimal only when the denominator has no prime factors but 2 and 5: then
    // n/d = n * 10^k / d for the smallest k that 10^k is a multiple of d.
    qint64 d = denominator->units();
    int twos = 0;
    int fives = 0;
    while (d % 2 == 0) {
        d /= 2;
        ++twos;
    }
    while (d % 5 == 0) {
        d /= 5;
        ++fives;
    }
    const int scale = std::max(twos, fives);
    if (d != 1 || scale > Decimal::maxScale)
        return false;
    qint64 power = 1;
    for (int i = 0; i < scale; ++i)
        power *= 10;
    qint64 scaled = 0;
    if (__builtin_mul_overflow(numerator->units(), power / denominator->units(), &scaled))
        return false;
    const std::optional<Decimal> part = Decimal::fromUnits(scaled, scale);
    const std::optional<Decimal> sum = part ? m_value->plus(*part) : std::nullopt;
    if (!sum)
        return false;
    m_value = sum;
    m_decimals = scale;
    m_pos = denominatorStart + denominatorDigits;
    return true;
}

AmountText Scanner::read()
{
    AmountText result;
    skipIgnorable();
    if (m_pos == m_text.size()) {
        result.reading = AmountText::Reading::empty;
        return result;
    }
    decideSeparators();
    if (!readMarks(false) || !readNumber() || !readFraction() || !readMarks(true))
        return result;
    skipIgnorable();
    if (m_open != m_closed)
        return result;
    if (m_pos != m_text.size()) {
        // Free text after the amount and white space, which must not begin another number.
        const QChar next = m_text[m_pos];
        const bool number = isDigit(next) || next == u'.' || next == u',' || next == u'-' || next == u'+' ||
                            next == u'(' || next == u')';
        if (!m_textMayFollow || !isIgnorable(m_text[m_pos - 1]) || number)
            return result;
    }
    result.reading = AmountText::Reading::amount;
    result.negative = m_minus || m_open;
    result.value = result.negative ? m_value->negated() : *m_value;
    result.decimals = m_decimals;
    return result;
}

} // namespace

AmountText AmountText::read(QStringView text)
{
    return Scanner(text, false).read();
}

AmountText AmountText::readLeading(QStringView text)
{
    return Scanner(text, true).read();
}

} // namespace tallyfox
