#include "core/scan/find.h"

#include "core/base/Clock.h"
#include "core/base/MacRoman.h"
#include "core/base/Records.h"
#include "core/scan/FormatKeys.h"
#include "core/scan/DateLists.h"
#include "core/scan/ScanPattern.h"
#include "core/scan/ZuDate.h"

#include <cstring>
#include <optional>

namespace tallyfox {

using scan::isDigit;
using scan::isGraph;
using scan::isSpace;
using scan::ScanPattern;

long longDateLength = 0;
long multipleBlankCount = -1;
long initialBlanks = -1;

void resetScanCounters()
{
    longDateLength = 0;
    multipleBlankCount = -1;
    initialBlanks = -1;
}

void resetInitialBlanks()
{
    initialBlanks = -1;
}

namespace {

// The numeric shapes of one delimiter: three numbers, and two without a year.
struct NumericShapes {
    const ScanPattern* three;
    const ScanPattern* two;
};

const NumericShapes* numericShapes(int delimiter)
{
    static const ScanPattern slash3 = *ScanPattern::compile("%ld/%ld/%ld%ln");
    static const ScanPattern slash2 = *ScanPattern::compile("%ld/%ld%ln");
    static const ScanPattern dash3 = *ScanPattern::compile("%ld-%ld-%ld%ln");
    static const ScanPattern dash2 = *ScanPattern::compile("%ld-%ld%ln");
    static const ScanPattern dot3 = *ScanPattern::compile("%ld.%ld.%ld%ln");
    static const ScanPattern dot2 = *ScanPattern::compile("%ld.%ld%ln");
    static const NumericShapes slash{&slash3, &slash2};
    static const NumericShapes dash{&dash3, &dash2};
    static const NumericShapes dot{&dot3, &dot2};
    switch (delimiter) {
    case '/':
        return &slash;
    case '-':
        return &dash;
    case '.':
        return &dot;
    default:
        return nullptr;
    }
}

const ScanPattern& qifNoYearShape()
{
    static const ScanPattern shape = *ScanPattern::compile("%2ld/%2ld%ln");
    return shape;
}

const ScanPattern& fractionShape()
{
    static const ScanPattern shape = *ScanPattern::compile(" %ld/%ld%ln");
    return shape;
}

// The byte that a one-character entry of a format stands for: its first character in Mac OS
// Roman, 0 (the string's end) when the entry is missing or empty, -1 when the character has no
// byte (it then matches nothing).
int firstByte(const QVariantMap& format, const QString& key)
{
    const QString value = format.value(key).toString();
    if (value.isEmpty())
        return 0;
    return unicodeToMacRoman(value.at(0).unicode());
}

// The date entries of an input format as the scanners use them.
struct DateEntries {
    bool ofx = false;
    QByteArray dateAfter;
    int delimiter = 0;
    int start = 0;
    int end = 0;
    bool checkDistance = false;
    qint64 distance = 0;
    bool dayBeforeMonth = false;

    explicit DateEntries(const QVariantMap& format)
        : ofx(format.contains(informat::ofx)),
          dateAfter(toMacRoman(format.value(informat::dateAfter).toString())),
          delimiter(firstByte(format, informat::dateDelimiter)),
          start(firstByte(format, informat::dateStart)), end(firstByte(format, informat::dateEnd)),
          checkDistance(format.contains(informat::distanceFromNewline)),
          distance(format.value(informat::distanceFromNewline).toLongLong()),
          dayBeforeMonth(format.value(informat::dayBeforeMonth).toBool())
    {}
};

// The entries of the format last asked about, read again only for another format. A format
// that shares its data with the one kept here has the same entries: a change to either would
// have made it a copy of its own.
template <typename Entries> const Entries& entriesOf(const QVariantMap& format)
{
    static QVariantMap kept;
    static std::optional<Entries> entries;
    if (!entries || !format.isSharedWith(kept)) {
        entries.emplace(format);
        kept = format;
    }
    return *entries;
}

const char* findNumericDate(const char* text, long* length, char delimiter)
{
    const ScanPattern& three = *numericShapes(delimiter)->three;
    const char* search = text;
    for (;;) {
        const char* found = std::strchr(search, delimiter);
        if (!found)
            return nullptr;
        search = found + 1;
        const char* candidate = found;
        while (candidate > text && isDigit(static_cast<unsigned char>(candidate[-1])))
            --candidate;
        long n[3] = {};
        long consumed = 0;
        const int count = three.match(candidate, n, &consumed);
        if (count < 2)
            continue;
        if (count == 3) {
            if (length)
                *length = consumed;
            if (n[0] > 100) { // year first
                n[0] = n[1];
                n[1] = n[2];
            }
        }
        const bool plausible = (n[0] <= 12 && n[1] <= 31) || (n[0] <= 31 && n[1] <= 12);
        return plausible ? candidate : nullptr;
    }
}

// Whether the byte `distance` positions before `date` ends a line, the position just before
// `text` counting as a line end. Never reads outside the string.
bool distanceFromLineEnd(const char* text, const char* date, qint64 distance)
{
    const qint64 offset = date - text;
    if (distance >= 0) {
        if (distance > offset + 1)
            return false;
        if (distance == offset + 1)
            return true;
        const char c = date[-distance];
        return c == '\n' || c == '\r';
    }
    // A distance below zero points after the date's start: only inside the string.
    const auto ahead = static_cast<size_t>(0 - static_cast<quint64>(distance));
    if (strnlen(date, ahead) < ahead)
        return false;
    const char c = date[ahead];
    return c == '\n' || c == '\r';
}

} // namespace

const char* findDateSlash(const char* text, long* length)
{
    return findNumericDate(text, length, '/');
}

const char* findDateDash(const char* text, long* length)
{
    return findNumericDate(text, length, '-');
}

const char* findDateDot(const char* text, long* length)
{
    return findNumericDate(text, length, '.');
}

const char* findDateLong(const char* text, long* length)
{
    const scan::LongDateLists& lists = scan::longDateLists();
    const scan::PatternTrie& search = lists.longDateSearch;
    const bool undatedPatterns = !lists.longDatesNoYear.empty();
    bool tried = false;
    scan::PatternTrie::Match match;
    for (const char* p = text; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        tried = tried || lists.tried[c];
        if (!lists.searchStart[c])
            continue;
        const std::uint8_t verdict = search.pairAt(c, static_cast<unsigned char>(p[1]));
        if (verdict == 0)
            continue;
        if ((verdict == 1 || search.mayMatchAt(p)) && search.firstFullMatch(p, &match)) {
            if (length)
                *length = match.consumed;
            return p;
        }
        if (search.digitsStartOnlyNumbers() && (isDigit(c) || c == '-' || c == '+')) {
            // Each later digit of this number reads on to the same end and fails the same way.
            const char* q = p + 1;
            while (isDigit(static_cast<unsigned char>(*q)))
                ++q;
            p = q - 1;
        }
    }
    // Every undated attempt starts by clearing the length.
    if (tried && undatedPatterns && length)
        *length = 0;
    return nullptr;
}

const char* findDate(const char* text, long* length, const QVariantMap& format)
{
    const DateEntries& entries = entriesOf<DateEntries>(format);
    if (entries.ofx) {
        const char* found = std::strstr(text, entries.dateAfter.constData());
        if (!found)
            return nullptr;
        const char* date = found + entries.dateAfter.size();
        // Eight digits follow the tag; fewer when the text ends sooner, so that the date never
        // reaches past the string.
        if (length)
            *length = static_cast<long>(strnlen(date, 8));
        return date;
    }
    const int delimiter = entries.delimiter;
    const int start = entries.start;
    const int end = entries.end;
    const NumericShapes* shapes = numericShapes(delimiter);
    if (delimiter != ',' && !shapes)
        return nullptr;
    const bool checkDistance = entries.checkDistance;
    const qint64 distance = entries.distance;

    const char* search = text;
    // The nearest start byte before the candidate: candidates only move forward, so each part
    // of the text is searched for it once.
    const char* nearestStart = nullptr;
    const char* searchedUpTo = text;
    for (;;) {
        const char* candidate =
            delimiter == ',' ? findDateLong(search, &longDateLength) : std::strchr(search, delimiter);
        if (!candidate)
            return nullptr;
        search = candidate + 1;
        if (start > 0 && candidate > searchedUpTo) {
            const void* found = memrchr(searchedUpTo, start, static_cast<size_t>(candidate - searchedUpTo));
            if (found)
                nearestStart = static_cast<const char*>(found);
            searchedUpTo = candidate;
        }
        if (!nearestStart)
            continue;
        const char* date = nearestStart + 1;

        long dateLength = 0;
        if (delimiter == ',') {
            dateLength = longDateLength;
        } else {
            long n[3];
            long consumed = 0;
            if (shapes->three->match(date, n, &consumed) != 3 && shapes->two->match(date, n, &consumed) != 2)
                continue;
            dateLength = consumed;
        }
        if (static_cast<unsigned char>(date[dateLength]) != end)
            continue;
        if (checkDistance && !distanceFromLineEnd(text, date, distance))
            continue;

        if (multipleBlankCount == -1 && start == ' ') {
            std::ptrdiff_t i = nearestStart - text;
            long blanks = 0;
            while (i >= 0 && text[i] == ' ') {
                ++blanks;
                --i;
            }
            if (i >= 0) // the run does not reach back to the start of the text
                multipleBlankCount = blanks;
        }
        if (length)
            *length = dateLength;
        return date;
    }
}

bool parseDate(const char* date, const QVariantMap& format, qint64* month, qint64* day, qint64* year)
{
    const DateEntries& entries = entriesOf<DateEntries>(format);
    const int delimiter = entries.delimiter;
    const int end = entries.end;
    // After the date the string ends, or the format's end character follows.
    auto wholeDate = [date, end](long consumed) {
        const auto c = static_cast<unsigned char>(date[consumed]);
        return c == 0 || c == end;
    };

    if (delimiter == ',') {
        const scan::LongDateLists& lists = scan::longDateLists();
        for (const scan::LongDateEntry& entry : lists.longDates) {
            long n[2];
            long consumed = -1;
            const int count = entry.format.match(date, n, &consumed);
            if (count >= 1)
                *day = n[0];
            if (count >= 2)
                *year = n[1];
            if (count == 2 && wholeDate(consumed)) {
                if (*day > 31)
                    std::swap(*day, *year);
                *month = entry.month;
                set4DigitYear(year);
                return true;
            }
        }
        for (const scan::LongDateEntry& entry : lists.longDatesNoYear) {
            long n[1];
            long consumed = -1;
            const int count = entry.format.match(date, n, &consumed);
            if (count >= 1)
                *day = n[0];
            if (count == 1 && consumed >= 0 && wholeDate(consumed)) {
                *month = entry.month;
                setDefaultYear(year, *month, *day);
                return true;
            }
        }
        return false;
    }

    const NumericShapes* shapes = numericShapes(delimiter);
    if (!shapes)
        return false;
    const bool dayFirst = entries.dayBeforeMonth;
    long n[3];
    long consumed = 0;
    int count = shapes->three->match(date, n, &consumed);
    if (count >= 1)
        *month = n[0];
    if (count >= 2)
        *day = n[1];
    if (count == 3) {
        *year = n[2];
        if (!wholeDate(consumed))
            return false;
        if (n[0] > 100) {
            // Year first: written year, month, day whichever order the format's other dates use.
            *month = n[1];
            *day = n[2];
            *year = n[0];
            return true;
        }
        set4DigitYear(year);
        if (dayFirst)
            std::swap(*month, *day);
        return true;
    }
    count = shapes->two->match(date, n, &consumed);
    if (count >= 1)
        *month = n[0];
    if (count >= 2)
        *day = n[1];
    if (count != 2 || !wholeDate(consumed))
        return false;
    if (dayFirst)
        std::swap(*month, *day);
    setDefaultYear(year, *month, *day);
    return true;
}

bool parseQIFDate(const char* date, qint64* month, qint64* day, qint64* year, bool european)
{
    const scan::DateLists& lists = scan::dateLists();
    for (const ScanPattern& shape : lists.shortDates) {
        long n[3];
        long consumed = 0;
        const int count = shape.match(date, n, &consumed);
        if (count >= 1)
            *month = n[0];
        if (count >= 2)
            *day = n[1];
        if (count >= 3)
            *year = n[2];
        if (count != 3)
            continue;
        const auto next = static_cast<unsigned char>(date[consumed]);
        if (next != 0 && !isSpace(next))
            continue;
        if (n[0] > 100) {
            // Year first: year, month, day also in European files.
            *month = n[1];
            *day = n[2];
            *year = n[0];
            return true;
        }
        set4DigitYear(year);
        if (european)
            std::swap(*month, *day);
        return true;
    }

    for (const scan::MonthName& name : lists.longMonths) {
        if (std::strncmp(date, name.name.constData(), static_cast<size_t>(name.name.size())) != 0)
            continue;
        *month = name.month;
        const char* rest = date + name.name.size();
        for (const ScanPattern& shape : lists.afterLongMonth) {
            long n[2];
            long consumed = 0;
            const int count = shape.match(rest, n, &consumed);
            if (count >= 1)
                *day = n[0];
            if (count >= 2)
                *year = n[1];
            if (count == 2 && rest[consumed] == 0) {
                set4DigitYear(year);
                return true;
            }
        }
    }

    long n[2];
    long consumed = 0;
    const int count = qifNoYearShape().match(date, n, &consumed);
    if (count >= 1)
        *month = n[0];
    if (count >= 2)
        *day = n[1];
    if (count != 2 || date[consumed] != 0)
        return false;
    if (european)
        std::swap(*month, *day);
    const QDate today = clock::today();
    qint64 thisYear = today.year();
    if (*month > today.month() || (*month == today.month() && *day > today.day()))
        --thisYear;
    *year = thisYear;
    return true;
}

void setDefaultYear(qint64* year, qint64 month, qint64 day)
{
    const QDate today = clock::today();
    const qint64 thisYear = gZuDate->yearFromDate(today);
    const QDate date = gZuDate->dateWithYear(thisYear, month, day);
    // The date at midnight lies after the present moment exactly when its day is after today.
    *year = date.isValid() && date > today ? thisYear - 1 : thisYear;
}

qint64 set4DigitYear(qint64* year)
{
    if (*year <= 99)
        *year += *year < 74 ? 2000 : 1900;
    return *year;
}

void findLines(const QString& text, QStringList* lines)
{
    // Every line end as it comes: "\r\n" is one, and so is a lone "\r" or a lone "\n", so that
    // a text whose lines end in different ways (pieces pasted together, a file edited on
    // another system) keeps each line on its own.
    const QChar* const chars = text.constData();
    const qsizetype size = text.size();
    // Simple counting loops, which the compiler turns into vector code.
    qsizetype ends = 0;
    for (qsizetype i = 0; i < size; ++i)
        ends += int(chars[i] == u'\n') + int(chars[i] == u'\r');
    qsizetype crlf = 0;
    for (qsizetype i = 1; i < size; ++i)
        crlf += int(chars[i] == u'\n') & int(chars[i - 1] == u'\r');

    lines->clear();
    lines->reserve(ends - crlf + 1);
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = chars[i];
        if (c != u'\n' && c != u'\r')
            continue;
        lines->append(QString(chars + start, i - start));
        if (c == u'\r' && i + 1 < size && chars[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    lines->append(QString(chars + start, size - start));
}

void findLines(const QByteArray& text, TextLines* lines)
{
    *lines = TextLines(text);
}

FieldKind FieldSeparator::kindOf(const QString& fields)
{
    if (fields == fieldkind::ofx)
        return FieldKind::ofx;
    if (fields == fieldkind::multipleBlanks)
        return FieldKind::multipleBlanks;
    if (fields.endsWith(fieldkind::quotedSuffix))
        return fields == fieldkind::csv ? FieldKind::commaQuoted : FieldKind::semicolonQuoted;
    if (fields == fieldkind::tabsOnly)
        return FieldKind::tabsOnly;
    if (fields == fieldkind::columns)
        return FieldKind::columns;
    if (fields == fieldkind::count)
        return FieldKind::count;
    return FieldKind::initialBlanks;
}

FieldSeparator FieldSeparator::of(const QVariantMap& format)
{
    FieldSeparator separator;
    separator.kind = kindOf(format.value(informat::fields).toString());
    separator.nonUScharacters = format.value(informat::nonUScharacters).toBool();
    return separator;
}

namespace {
struct SeparatorEntries {
    FieldSeparator separator;
    explicit SeparatorEntries(const QVariantMap& format) : separator(FieldSeparator::of(format)) {}
};
} // namespace

char* findField(char* p, const QVariantMap& format)
{
    return findField(p, entriesOf<SeparatorEntries>(format).separator);
}

namespace {

char* endOf(char* p)
{
    return p + std::strlen(p);
}

// The next tab, line feed or carriage return, or nullptr.
char* nextLineSeparator(char* p)
{
    return std::strpbrk(p, "\t\n\r");
}

} // namespace

namespace {

// The bytes from 128 to 255 that are letters in Mac OS Roman, the character set of the text the
// scanners read ("Ü", "é", "ß", "Œ"...): a field may begin with one whatever "nonUScharacters" says.
struct HighLetters {
    bool letter[128] = {};
    HighLetters()
    {
        for (int b = 128; b < 256; ++b)
            letter[b - 128] = QChar(macRomanToUnicode(static_cast<unsigned char>(b))).isLetter();
    }
    bool contains(unsigned char b) const { return b >= 128 && letter[b - 128]; }
};

// Passes over the unprintable bytes after a separator (`stop` ends the pass as well). Those from
// 128 to 255 among them are made blanks: they are no part of the field the separator ended,
// which is cut where its trailing blanks and tabs begin.
template <typename Stop> char* passUnprintable(char* q, bool highBytesPrintable, Stop stop)
{
    static const HighLetters letters;
    for (; *q != 0 && !stop(*q); ++q) {
        const auto b = static_cast<unsigned char>(*q);
        if (isGraph(b) || (b >= 128 && (highBytesPrintable || letters.contains(b))))
            break;
        if (b >= 128)
            *q = ' ';
    }
    return q;
}

} // namespace

char* findField(char* p, const FieldSeparator& separator)
{
    const bool highBytesPrintable = separator.nonUScharacters;

    switch (separator.kind) {
    case FieldKind::ofx:
        return endOf(p);

    case FieldKind::multipleBlanks: {
        char* q = p;
        for (;;) {
            q = std::strchr(q, ' ');
            if (!q)
                return endOf(p);
            if (q[1] == ' ')
                break;
            if (q[1] == 0)
                return q + 1;
            q += 2; // a single blank, and the byte after it is not one
        }
        char* r = q;
        while (*r == ' ' && r - q != multipleBlankCount)
            ++r;
        return r;
    }

    case FieldKind::commaQuoted:
    case FieldKind::semicolonQuoted: {
        char* q = p;
        if (*q == '"') {
            ++q;
            for (;;) {
                char* quote = std::strchr(q, '"');
                if (!quote)
                    return endOf(q);
                if (quote[1] == '"') { // a doubled quote stays inside the field
                    q = quote + 2;
                    continue;
                }
                q = quote + 1;
                break;
            }
            if (separator.kind == FieldKind::commaQuoted && q[0] == ' ' && q[1] == 0) {
                q[0] = 0;
                return q;
            }
        }
        char* next = std::strchr(q, separator.kind == FieldKind::commaQuoted ? ',' : ';');
        return next ? next + 1 : endOf(q);
    }

    case FieldKind::tabsOnly: {
        char* tab = std::strchr(p, '\t');
        if (!tab)
            return endOf(p);
        return passUnprintable(tab + 1, highBytesPrintable, [](char c) { return c == '\t'; });
    }

    case FieldKind::columns:
    case FieldKind::count:
    case FieldKind::initialBlanks:
        break;
    }

    char* found = nextLineSeparator(p);
    if (!found)
        return endOf(p);
    char* q = found + 1;
    switch (separator.kind) {
    case FieldKind::columns:
        return passUnprintable(q, highBytesPrintable,
                               [](char c) { return c == '\t' || c == '\n' || c == '\r'; });
    case FieldKind::count:
        return passUnprintable(q, highBytesPrintable, [](char) { return false; });
    default:
        for (;;) {
            long blanks = 0;
            while (*q == ' ') {
                ++blanks;
                ++q;
            }
            if (blanks != initialBlanks) {
                initialBlanks = blanks;
                return q;
            }
            // The same indentation as before: this line continues the field.
            found = nextLineSeparator(q);
            if (!found)
                return endOf(q);
            q = found + 1;
        }
    }
}

void findAmount(const char* text, double* magnitude, bool* negative)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    *magnitude = 0;
    *negative = false;
    while (*p == ' ')
        ++p;
    if (p[0] == 'U' && p[1] == 'S' && p[2] == 'D')
        p += 3;
    if (*p == '-' || *p == '(') {
        *negative = true;
        ++p;
    }
    if (*p == '+')
        ++p;
    while (*p == ' ')
        ++p;
    if (*p == '$')
        ++p;
    if (*p == 0xA3) // pound sign
        ++p;
    if (*p == 0xDB) // euro sign
        ++p;
    while (*p == ' ')
        ++p;
    if (*p == '(' || *p == '-') {
        *negative = true;
        ++p;
    }

    double value = 0;
    double divisor = 0; // 0 before the decimal point; then the place of the next digit
    for (;; ++p) {
        const unsigned char c = *p;
        if (c == ',')
            continue;
        if (c == '.') {
            divisor = 10;
            continue;
        }
        if (!isDigit(c))
            break;
        if (divisor == 0) {
            value = value * 10 + (c - '0');
        } else {
            value += (c - '0') / divisor;
            divisor *= 10;
        }
    }

    if (*p == ' ') {
        long n[2];
        long consumed = 0;
        // A fraction such as "3/8" after the whole number; one that is not a part of a whole
        // (a zero or negative denominator, a negative numerator) is not read as one.
        if (fractionShape().match(reinterpret_cast<const char*>(p), n, &consumed) != 2 || n[0] < 0 ||
            n[1] <= 0) {
            *magnitude = value;
            return;
        }
        value += static_cast<double>(n[0]) / static_cast<double>(n[1]);
        p += consumed;
    }
    if (*p == '-') {
        *negative = true;
        ++p;
    }
    const unsigned char c = *p;
    const bool ends = isSpace(c) || c == 0 || c == ')' || c == '+' || c == '<' || c == 0xCA;
    *magnitude = ends ? value : -1.0;
}

QString convertEuropeanAmount(const QString& text)
{
    const qsizetype size = text.size();
    for (qsizetype i = size - 1; i >= 0; --i) {
        const QChar c = text.at(i);
        if (c == u'.')
            return text;
        if (c != u',')
            continue;
        if (size - i - 1 >= 3 && text.at(i + 3).unicode() < 128 &&
            isDigit(static_cast<unsigned char>(text.at(i + 3).unicode())))
            continue; // a thousands separator
        QString converted = text;
        converted[i] = u'.';
        for (qsizetype j = 0; j < i; ++j) {
            if (converted.at(j) == u',')
                converted[j] = u'.';
            else if (converted.at(j) == u'.')
                converted[j] = u',';
        }
        return converted;
    }
    return text;
}

const char* matchField(const char* text, const char* label, bool after)
{
    if (!label || *label == 0)
        return nullptr;
    const char* found = std::strstr(text, label);
    if (!found)
        return nullptr;
    if (after) {
        const char* p = found + std::strlen(label);
        while (isSpace(static_cast<unsigned char>(*p)))
            ++p;
        return p;
    }
    std::ptrdiff_t i = found - text - 1;
    while (i >= 0 && !isGraph(static_cast<unsigned char>(text[i])))
        --i;
    while (i >= 0 && isGraph(static_cast<unsigned char>(text[i])))
        --i;
    if (i < 0)
        return nullptr; // the word begins the string
    const char* p = text + i + 1;
    while (isSpace(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

void caseInsensitiveReplace(QString* text, const QString& target, const QString& replacement)
{
    if (target.isEmpty())
        return; // an empty target occurs everywhere and would never stop being found
    qsizetype position = 0;
    while (position <= text->size()) {
        const qsizetype found = text->indexOf(target, position, Qt::CaseInsensitive);
        if (found < 0)
            return;
        text->replace(found, target.size(), replacement);
        position = found + replacement.size();
    }
}

const char* nonNullMin(const char* a, const char* b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    return a < b ? a : b;
}

qint64 max(qint64 a, qint64 b)
{
    return a > b ? a : b;
}

} // namespace tallyfox
