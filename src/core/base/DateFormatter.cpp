/*
 * Turns a date pattern into a list of elements once, in the constructor, and walks that list both
 * to write a date and to read one. While reading, one position in the text moves forward from
 * element to element, and each step also sees the element after it, since that decides how many
 * digits a number may take. Range checks and the choice of century wait until the whole text has
 * been used. The element list is not changed after construction.
 */
#include "core/base/DateFormatter.h"

#include "core/base/Clock.h"

#include <charconv>

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

// Only ASCII letters count as pattern letters; an accented letter stays plain literal text and is
// not reported as unsupported.
bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Appends the number with zeros before it up to `width` characters (a longer number whole).
void appendPadded(QString& out, int value, int width)
{
    // Sixteen characters hold any int with its sign. to_chars writes no terminating zero, so the
    // length comes from the end pointer.
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    for (qsizetype length = end - digits; length < width; ++length)
        out += u'0';
    out += QLatin1StringView(digits, end - digits);
}

// The longest of the names that the text starts with at `pos`, without regard to case: its
// index (0-based) and length, or -1.
int matchName(const QString& text, qsizetype pos, const QStringList& full, const QStringList& abbreviated,
              qsizetype& length)
{
    int best = -1;
    length = 0;
    const QStringView rest = QStringView(text).mid(pos);
    for (const QStringList* names : {&full, &abbreviated}) {
        for (int i = 0; i < names->size(); ++i) {
            const QString& name = names->at(i);
            // Only a strictly longer match replaces the best one, so "June 5" matches "June" and
            // not "Jun", which would leave an "e" unread. Names of equal length, such as "May" in
            // both lists, keep the first hit.
            if (!name.isEmpty() && name.size() > length && rest.startsWith(name, Qt::CaseInsensitive)) {
                best = i;
                length = name.size();
            }
        }
    }
    return best;
}

// Upper bound for the digits of one number, so that an absurd run of digits cannot overflow.
constexpr int maxNumberDigits = 9;

} // namespace

const DateNames& DateNames::english()
{
    static const DateNames names{
        {u"January"_s, u"February"_s, u"March"_s, u"April"_s, u"May"_s, u"June"_s, u"July"_s, u"August"_s,
         u"September"_s, u"October"_s, u"November"_s, u"December"_s},
        {u"Jan"_s, u"Feb"_s, u"Mar"_s, u"Apr"_s, u"May"_s, u"Jun"_s, u"Jul"_s, u"Aug"_s, u"Sep"_s, u"Oct"_s,
         u"Nov"_s, u"Dec"_s},
        {u"Monday"_s, u"Tuesday"_s, u"Wednesday"_s, u"Thursday"_s, u"Friday"_s, u"Saturday"_s, u"Sunday"_s},
        {u"Mon"_s, u"Tue"_s, u"Wed"_s, u"Thu"_s, u"Fri"_s, u"Sat"_s, u"Sun"_s},
    };
    return names;
}

DateFormatter::DateFormatter(const QString& pattern, const DateNames& names)
    : m_pattern(pattern), m_names(names)
{
    // Compiled in the body rather than the initializer list: m_unsupported is declared after
    // m_elements, so it would not yet be constructed when compile() appends to it.
    m_elements = compile(pattern, &m_unsupported);
}

QList<DateFormatter::Element> DateFormatter::compile(const QString& pattern, QString* unsupported)
{
    QList<Element> elements;
    // Joins neighbouring literals into one element and drops empty ones, so a number field's
    // successor is a literal only when there is real text between them.
    auto addLiteral = [&elements](const QString& literal) {
        if (literal.isEmpty())
            return;
        if (!elements.isEmpty() && elements.last().field == Field::Literal)
            elements.last().literal += literal;
        else
            elements.append({Field::Literal, 0, literal});
    };

    qsizetype i = 0;
    const qsizetype n = pattern.size();
    while (i < n) {
        const QChar c = pattern.at(i);
        if (c == u'\'') {
            // Has to be tested before quoted text is begun, or the pair would be taken for an
            // empty quotation.
            if (i + 1 < n && pattern.at(i + 1) == u'\'') {
                addLiteral(u"'"_s);
                i += 2;
                continue;
            }
            // Quoted text up to the closing quote; an unclosed quote runs to the end.
            QString quoted;
            ++i;
            while (i < n) {
                if (pattern.at(i) == u'\'') {
                    // A doubled quote inside quoted text is one quote and does not close it:
                    // 'o''clock' gives o'clock.
                    if (i + 1 < n && pattern.at(i + 1) == u'\'') {
                        quoted += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                quoted += pattern.at(i++);
            }
            addLiteral(quoted);
            continue;
        }
        if (isAsciiLetter(c)) {
            qsizetype end = i;
            // A run of the same letter is one element and its length picks the form: "yyyyMMdd"
            // gives a year of count 4, a month of 2 and a day of 2.
            while (end < n && pattern.at(end) == c)
                ++end;
            const int count = int(end - i);
            Field field = Field::Literal;
            if (c == u'y')
                field = Field::Year;
            else if (c == u'M')
                field = Field::Month;
            else if (c == u'd')
                field = Field::Day;
            else if (c == u'E')
                field = Field::Weekday;
            if (field == Field::Literal) {
                addLiteral(pattern.mid(i, count));
                // Each unknown letter is listed once, in order of first appearance, however often
                // it occurs.
                if (!unsupported->contains(c))
                    unsupported->append(c);
            } else {
                elements.append({field, count, QString()});
            }
            i = end;
            continue;
        }
        addLiteral(QString(c));
        ++i;
    }
    return elements;
}

QString DateFormatter::format(const QDate& date) const
{
    if (!date.isValid())
        return QString();
    QString out;
    for (const Element& e : m_elements) {
        switch (e.field) {
        case Field::Literal:
            out += e.literal;
            break;
        case Field::Year:
            // The second modulo keeps the two digits positive for years before 1: -5 gives -5,
            // then 95. A single "y" goes the other way, padded to width 1, and so writes the whole
            // year.
            if (e.count == 2)
                appendPadded(out, ((date.year() % 100) + 100) % 100, 2);
            else
                appendPadded(out, date.year(), e.count);
            break;
        case Field::Month:
            if (e.count <= 2)
                appendPadded(out, date.month(), e.count);
            else if (e.count == 3)
                out += m_names.shortMonths.value(date.month() - 1);
            else if (e.count == 4)
                out += m_names.months.value(date.month() - 1);
            else
                out += m_names.months.value(date.month() - 1).left(1);
            break;
        case Field::Day:
            appendPadded(out, date.day(), e.count);
            break;
        case Field::Weekday:
            if (e.count <= 3)
                out += m_names.shortWeekdays.value(date.dayOfWeek() - 1);
            else if (e.count == 4)
                out += m_names.weekdays.value(date.dayOfWeek() - 1);
            else
                out += m_names.weekdays.value(date.dayOfWeek() - 1).left(1);
            break;
        }
    }
    return out;
}

// Reads one element at `pos` and moves `pos` past it. On false, `pos` may already have moved over
// part of a literal, so the caller has to give up rather than try again from there.
bool DateFormatter::parseElement(const Element& element, const Element* next, const QString& text,
                                 qsizetype& pos, int& year, int& yearDigits, int& month, int& day) const
{
    const qsizetype n = text.size();
    switch (element.field) {
    case Field::Literal:
        for (const QChar c : element.literal) {
            // White space in the pattern also matches none at all: "d MMM" reads "5   Mar" and
            // "5Mar" alike.
            if (c.isSpace()) {
                while (pos < n && text.at(pos).isSpace())
                    ++pos;
                continue;
            }
            if (pos >= n || text.at(pos).toCaseFolded() != c.toCaseFolded())
                return false;
            ++pos;
        }
        return true;
    case Field::Month:
    case Field::Weekday:
        // A weekday is read by name whatever its letter count, a month only from three letters on;
        // "M" and "MM" fall through to the number branch.
        if (element.field == Field::Weekday || element.count >= 3) {
            qsizetype length = 0;
            const int index = element.field == Field::Month
                                  ? matchName(text, pos, m_names.months, m_names.shortMonths, length)
                                  : matchName(text, pos, m_names.weekdays, m_names.shortWeekdays, length);
            if (index < 0)
                return false;
            if (element.field == Field::Month)
                month = index + 1;
            // The weekday is read over; the date comes from year, month and day.
            pos += length;
            return true;
        }
        [[fallthrough]];
    case Field::Year:
    case Field::Day: {
        // A number directly followed by another number (no separator) takes only its own width.
        const bool abutting = next && next->field != Field::Literal && next->field != Field::Weekday &&
                              !(next->field == Field::Month && next->count >= 3);
        const int maxDigits = abutting ? qMax(element.count, 1) : maxNumberDigits;
        qsizetype end = pos;
        while (end < n && end - pos < maxDigits && isAsciiDigit(text.at(end)))
            ++end;
        if (end == pos)
            return false;
        const int value = text.mid(pos, end - pos).toInt();
        if (element.field == Field::Year) {
            year = value;
            // Counts the digits actually read for "y" and "yy", so that parse() can tell "24" from
            // "2024". Zero for longer forms keeps their year as written.
            yearDigits = element.count <= 2 ? int(end - pos) : 0;
        } else if (element.field == Field::Month) {
            month = value;
        } else {
            day = value;
        }
        pos = end;
        return true;
    }
    }
    return false;
}

std::optional<QDate> DateFormatter::parse(const QString& input) const
{
    const QString text = input.trimmed();
    if (text.isEmpty() || m_elements.isEmpty())
        return std::nullopt;
    // Fields the pattern does not name take the platform's defaults.
    int year = 1970;
    int yearDigits = 0;
    int month = 1;
    int day = 1;
    qsizetype pos = 0;
    for (qsizetype i = 0; i < m_elements.size(); ++i) {
        const Element* next = i + 1 < m_elements.size() ? &m_elements.at(i + 1) : nullptr;
        if (!parseElement(m_elements.at(i), next, text, pos, year, yearDigits, month, day))
            return std::nullopt;
    }
    // Text left over after the last element means no match: "5.3.2024x" is refused by "d.M.yyyy".
    if (pos != text.size())
        return std::nullopt;
    // parseElement() limits digits, not values, so month 13 stops here; 30 February passes and is
    // caught by the validity checks below.
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;

    if (yearDigits == 2) {
        // Two digits for a short year: the century that begins 80 years before today.
        const QDate centuryStart = clock::today().addYears(-80);
        const int startYear = centuryStart.year();
        // If today is 15 June 2025, the window opens on 15 June 1945. "44" gives 1944, before the
        // start year, and becomes 2044; "45" stays 1945 for now.
        int full = startYear - startYear % 100 + year;
        if (full < startYear)
            full += 100;
        QDate candidate(full, month, day);
        // Within the start year the day decides: in that example 1 March 1945 lies before the
        // window and becomes 2045, while 1 July 1945 stays.
        if (candidate.isValid() && candidate < centuryStart)
            candidate = QDate(full + 100, month, day);
        // Tested after the shift as well, because 29 February can exist in one century and not in
        // the next, as in 2000 and 2100.
        if (!candidate.isValid())
            return std::nullopt;
        return candidate;
    }
    const QDate date(year, month, day);
    // Signs are not read as part of a number, so the lowest year that can arrive is 0, from
    // "0000", and it is refused.
    if (year < 1 || !date.isValid())
        return std::nullopt;
    return date;
}

QString DateFormatter::unsupportedLetters() const
{
    return m_unsupported;
}

} // namespace tallyfox
