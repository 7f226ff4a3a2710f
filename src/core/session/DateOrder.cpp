#include "core/session/DateOrder.h"

#include "core/base/MacRoman.h"
#include "core/scan/ZuDate.h"
#include "core/scan/find.h"

#include <QByteArray>

#include <cctype>
#include <cstdlib>
#include <cstring>

using namespace Qt::StringLiterals;

namespace tallyfox::dateorder {

namespace {

bool isDay(qint64 year, qint64 month, qint64 day)
{
    return gZuDate->calendarDay(year, month, day).has_value();
}

// Notes a date that only one of the two readings makes a day of the calendar.
void weigh(Evidence& evidence, bool monthFirst, bool dayFirst, const QString& date, qsizetype line)
{
    if (monthFirst == dayFirst)
        return;
    std::optional<Proof>& slot = dayFirst ? evidence.dayFirst : evidence.monthFirst;
    if (!slot)
        slot = Proof{dayFirst ? Order::DayFirst : Order::MonthFirst, date, line};
}

bool settled(const Evidence& evidence)
{
    return evidence.dayFirst && evidence.monthFirst;
}

// The scanners' shared counters, as findDate leaves them for the reader that comes after: the
// look at the dates must not measure them first (with another format, or another date).
class KeepScanCounters {
public:
    KeepScanCounters() : m_longDateLength(longDateLength), m_multipleBlankCount(multipleBlankCount) {}
    ~KeepScanCounters()
    {
        longDateLength = m_longDateLength;
        multipleBlankCount = m_multipleBlankCount;
    }
    KeepScanCounters(const KeepScanCounters&) = delete;
    KeepScanCounters& operator=(const KeepScanCounters&) = delete;

private:
    long m_longDateLength;
    long m_multipleBlankCount;
};

// The bytes that decide how a numeric date found at `date` reads: the date and what the scanner
// may still read after it (digits, signs, blanks, delimiters), with the byte that stops it.
QByteArrayView readingOf(const char* date, long length, char delimiter)
{
    const char* end = date + length;
    while (*end && (std::isdigit(static_cast<unsigned char>(*end)) ||
                    std::isspace(static_cast<unsigned char>(*end)) || *end == delimiter || *end == '+' ||
                    *end == '-'))
        ++end;
    return QByteArrayView(date, end - date + (*end ? 1 : 0));
}

} // namespace

Evidence ofQIFLines(const TextLines& lines, qsizetype linesBefore)
{
    Evidence evidence;
    // A date as the "D" line before it proves nothing more: statements list their
    // transactions by day, so most are passed over here.
    std::optional<QByteArrayView> previous;
    for (qsizetype i = lines.nextLineStartingWith('D', 0); i < lines.size() && !settled(evidence);
         i = lines.nextLineStartingWith('D', i + 1)) {
        const QByteArrayView line = lines.at(i);
        if (previous && *previous == line)
            continue;
        previous = line;
        const QByteArray bytes = line.sliced(1).toByteArray(); // ended by a zero byte for the scanner
        qint64 month = 0, day = 0, year = 0;
        if (!parseQIFDate(bytes.constData(), &month, &day, &year, false))
            continue;
        qint64 month2 = 0, day2 = 0, year2 = 0;
        parseQIFDate(bytes.constData(), &month2, &day2, &year2, true);
        // Year first and month names read alike in both orders, and prove nothing.
        if (month == month2 && day == day2 && year == year2)
            continue;
        weigh(evidence, isDay(year, month, day), isDay(year2, month2, day2), fromMacRoman(bytes).trimmed(),
              linesBefore + i + 1);
    }
    return evidence;
}

Evidence ofQIFLines(const QStringList& lines, qsizetype linesBefore)
{
    return ofQIFLines(TextLines::fromList(lines), linesBefore);
}

Evidence ofText(const char* bytes, const InputFormatRecord& format, qsizetype linesBefore)
{
    Evidence evidence;
    const QString delimiterText = format.value(informat::dateDelimiter).toString();
    if (format.contains(informat::ofx) || delimiterText.isEmpty() || !bytes)
        return evidence;
    const QChar delimiter = delimiterText.front();
    if (delimiter != u'/' && delimiter != u'-' && delimiter != u'.')
        return evidence;
    const char delimiterByte = static_cast<char>(delimiter.unicode());

    // Read month first; the other reading is the same numbers exchanged. One record for both the
    // search and the reading, so that the scanners read its entries once.
    InputFormatRecord monthFirst = format;
    monthFirst.remove(informat::dayBeforeMonth);
    const KeepScanCounters keep;

    qsizetype line = linesBefore + 1;
    const char* counted = bytes; // lines are counted up to here
    const char* search = bytes;
    long length = 0;
    // The date weighed last: the transactions of a day follow each other, and the same bytes
    // read again prove nothing new (the first date that proves an order is the one named).
    QByteArrayView weighed;
    long weighedLength = 0;
    while (!settled(evidence)) {
        const char* date = findDate(search, &length, monthFirst);
        if (!date)
            break;
        search = date + std::max(length, 1L);
        for (; counted < date; ++counted) {
            if (*counted == '\n' || (*counted == '\r' && counted[1] != '\n'))
                ++line;
        }
        const QByteArrayView found = readingOf(date, length, delimiterByte);
        if (length == weighedLength && found == weighed)
            continue;
        weighed = found;
        weighedLength = length;
        // A first number above 100 is a year: year, month, day in either order.
        if (std::strtol(date, nullptr, 10) > 100)
            continue;
        qint64 month = 0, day = 0, year = 0;
        if (!parseDate(date, monthFirst, &month, &day, &year))
            continue;
        const bool withYear = std::count(date, date + length, delimiterByte) == 2;
        qint64 dayFirstYear = year;
        if (!withYear)
            setDefaultYear(&dayFirstYear, day, month);
        weigh(evidence, isDay(year, month, day), isDay(dayFirstYear, day, month),
              fromMacRoman(QByteArrayView(date, length)), line);
    }
    return evidence;
}

std::optional<Order> proven(const Evidence& evidence)
{
    if (evidence.dayFirst && !evidence.monthFirst)
        return Order::DayFirst;
    if (evidence.monthFirst && !evidence.dayFirst)
        return Order::MonthFirst;
    return std::nullopt;
}

std::optional<Proof> contradiction(const Evidence& evidence, Order chosen)
{
    const std::optional<Order> order = proven(evidence);
    if (!order || *order == chosen)
        return std::nullopt;
    return *order == Order::DayFirst ? evidence.dayFirst : evidence.monthFirst;
}

QString orderText(Order order)
{
    return order == Order::DayFirst ? u"day first"_s : u"month first"_s;
}

QString contradictionText(const Proof& proof)
{
    const Order other = proof.order == Order::DayFirst ? Order::MonthFirst : Order::DayFirst;
    return u"%1 on line %2 cannot be %3"_s.arg(proof.date, QString::number(proof.line), orderText(other));
}

} // namespace tallyfox::dateorder
