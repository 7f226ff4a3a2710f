#include "core/informat/Extract.h"

#include "core/base/TextEncoding.h"
#include "core/base/MessageText.h"
#include "core/prefs/OutputDates.h"
#include "core/scan/ZuDate.h"
#include "core/scan/find.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tallyfox {

namespace {

bool isLineEnd(char c)
{
    return c == '\n' || c == '\r';
}

bool isQuotedKind(FieldKind kind)
{
    return kind == FieldKind::commaQuoted || kind == FieldKind::semicolonQuoted;
}

char quotedSeparator(FieldKind kind)
{
    return kind == FieldKind::commaQuoted ? ',' : ';';
}

// Where the field that begins at `p` ends and the next begins. A separator of no width (a
// "MULTIPLE_BLANKS" count of 0) cannot advance: the rest of the text is then one field.
char* nextField(char* p, const FieldSeparator& separator)
{
    char* q = findField(p, separator);
    return q > p ? q : p + std::strlen(p);
}

// Appends [from, to) with every doubled double quote made single.
void appendUnquoted(std::string& out, const char* from, const char* to)
{
    for (const char* c = from; c < to; ++c) {
        out.push_back(*c);
        if (*c == '"' && c + 1 < to && c[1] == '"')
            ++c;
    }
}

// The OFX format's date field: eight digits, year, month and day.
bool readEightDigitDate(const std::string& field, qint64* month, qint64* day, qint64* year)
{
    if (field.size() != 8 ||
        !std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    auto number = [&field](size_t from, size_t count) {
        qint64 value = 0;
        for (size_t i = from; i < from + count; ++i)
            value = value * 10 + (field[i] - '0');
        return value;
    };
    *year = number(0, 4);
    *month = number(4, 2);
    *day = number(6, 2);
    return true;
}

// The entries of an input format that every transaction's cutting reads.
struct CuttingEntries {
    qint64 dateIndex;
    bool ofx;
    FieldSeparator separator;
    QString fieldsValue;

    explicit CuttingEntries(const InputFormatRecord& format)
        : dateIndex(format.value(informat::date).toLongLong()), ofx(format.contains(informat::ofx)),
          separator(FieldSeparator::of(format)), fieldsValue(format.value(informat::fields).toString())
    {}
};

// The entries of the format last asked about, read again only for another format. A format
// that shares its data with the one kept here has the same entries: a change to either would
// have made it a copy of its own.
const CuttingEntries& cuttingEntriesOf(const InputFormatRecord& format)
{
    static InputFormatRecord kept;
    static std::optional<CuttingEntries> entries;
    if (!entries || !format.isSharedWith(kept)) {
        entries.emplace(format);
        kept = format;
    }
    return *entries;
}

} // namespace

bool Extract::parseTransactionsForCString(const char* cString, const InputFormatRecord& format)
{
    splitTextIntoLines(cString, format);
    m_lastDate.reset();
    if (m_transactionsAsLines.isEmpty())
        return false;
    m_transactionIndex = -1;
    return true;
}

void Extract::splitTextIntoLines(const char* cString, const InputFormatRecord& format)
{
    // The blank count of the "INITIAL_BLANKS" fields belongs to the text it was measured in.
    resetInitialBlanks();
    m_transactionsAsLines.clear();

    const QByteArray copy(cString ? cString : "");
    const char* const text = copy.constData();
    const char* const end = text + copy.size();
    m_endsWithLineEnd = copy.isEmpty() || isLineEnd(copy.back());
    auto add = [this](const char* from, const char* to) {
        m_transactionsAsLines.append(QByteArray(from, to - from));
    };

    long length = 0;
    const char* const first = findDate(text, &length, format);
    if (!first)
        return;
    m_dateLength = length;
    const bool firstLineIsTransaction = format.contains(informat::firstLineStartsWithTransactionDate);

    if (!format.contains(informat::oneTransactionPerLine)) {
        m_dateLength = 0;
        const char* begin = firstLineIsTransaction ? text : first;
        for (;;) {
            long found = 0;
            const char* next = findDate(begin + m_dateLength, &found, format);
            // A date must lie after the transaction's start, or the cutting would not advance.
            if (!next || next <= begin)
                break;
            m_dateLength = found;
            add(begin, next - 1); // the byte before the date starts it (or ends the OFX tag)
            begin = next;
        }
        add(begin, end);
        return;
    }

    const char* lineStart = text;
    if (!firstLineIsTransaction) {
        lineStart = first;
        while (lineStart > text && !isLineEnd(lineStart[-1]))
            --lineStart;
    }
    for (const char* p = lineStart; p < end; ++p) {
        if (isLineEnd(*p)) {
            add(lineStart, p);
            lineStart = p + 1;
        }
    }
    if (lineStart < end)
        add(lineStart, end);
}

QStringList Extract::errorRow(const QString& message, qsizetype index)
{
    m_transactionIndex = index;
    m_transactionAsFields = {errorrow::marker, message,
                             decodeText(m_transactionsAsLines.at(index), m_textEncoding)};
    return m_transactionAsFields;
}

std::optional<QString> Extract::cutFields(const FieldSeparator& separator, const QString& fieldsValue,
                                          qint64 dateIndex)
{
    const bool quoted = isQuotedKind(separator.kind);
    const char separatorByte = quotedSeparator(separator.kind);
    char* p = m_work.data();
    for (qint64 index = 0;; ++index) {
        char* const q = nextField(p, separator);
        char* s = p;
        char* e = q;
        for (char* c = s; c < e; ++c) {
            if (isLineEnd(*c))
                *c = ' ';
        }
        if (quoted) {
            if (e > s && e[-1] == separatorByte)
                --e;
        } else {
            while (e > s && (e[-1] == ' ' || e[-1] == '\t'))
                --e;
        }
        while (s < e && *s == ' ')
            ++s;
        if (s > e)
            return errorrow::cannotInterpret;

        m_field.clear();
        if (quoted && s < e && *s == '"') {
            // Blanks after the closing quote (a line end at the end of the transaction, or
            // padding before the separator) do not belong to the field.
            const char* close = e;
            while (close > s + 1 && close[-1] == ' ')
                --close;
            if (close - s < 2 || close[-1] != '"')
                return formatWithArgument(errorrow::invalidFormat, fieldsValue);
            const char* innerEnd = close - 1;
            while (innerEnd > s + 1 && innerEnd[-1] == ' ')
                --innerEnd;
            appendUnquoted(m_field, s + 1, innerEnd);
        } else {
            m_field.assign(s, e);
        }
        if (index == dateIndex)
            m_dateField = m_field;
        m_transactionAsFields.append(
            decodeText(QByteArrayView(m_field.data(), qsizetype(m_field.size())), m_textEncoding));
        if (*q == 0)
            return std::nullopt;
        p = q;
    }
}

std::optional<QStringList> Extract::nextTransactionUsingFormat(const InputFormatRecord& format,
                                                               const QDate& fromDate, const QDate& toDate)
{
    const CuttingEntries& entries = cuttingEntriesOf(format);
    const qint64 dateIndex = entries.dateIndex;
    const bool ofx = entries.ofx;
    const FieldSeparator& separator = entries.separator;
    const QString& fieldsValue = entries.fieldsValue;

    for (qsizetype i = m_transactionIndex + 1; i < m_transactionsAsLines.size(); ++i) {
        const QByteArray& line = m_transactionsAsLines.at(i);
        if (line.isEmpty())
            continue;
        m_transactionAsFields.clear();
        m_dateField.clear();

        if (ofx) {
            const size_t split = std::min<size_t>(8, size_t(line.size()));
            m_transactionAsFields.append(
                decodeText(QByteArrayView(line).first(qsizetype(split)), m_textEncoding));
            m_transactionAsFields.append(
                decodeText(QByteArrayView(line).sliced(qsizetype(split)), m_textEncoding));
            if (dateIndex == 0)
                m_dateField.assign(line.constData(), split);
            else if (dateIndex == 1)
                m_dateField.assign(line.constData() + split, size_t(line.size()) - split);
        } else {
            m_work.assign(line.constData(), size_t(line.size()));
            if (const std::optional<QString> message = cutFields(separator, fieldsValue, dateIndex))
                return errorRow(*message, i);
        }

        if (dateIndex < 0 || dateIndex >= m_transactionAsFields.size())
            return errorRow(errorrow::noDate, i);
        if (!m_lastDate || m_lastDate->field != m_dateField || !format.isSharedWith(m_lastDate->format)) {
            qint64 month = 0, day = 0, year = 0;
            bool read = parseDate(m_dateField.c_str(), format, &month, &day, &year);
            if (!read && ofx)
                read = readEightDigitDate(m_dateField, &month, &day, &year);
            if (!read)
                return errorRow(errorrow::noDate, i);
            // A month or day outside the calendar names no day: it is not rolled over into
            // another. A year beyond the calendar's is a number that is not a date at all.
            const std::optional<QDate> date = gZuDate->calendarDay(year, month, day);
            if (!date)
                return errorRow(year < 1 || year > 9999 ? errorrow::noDate : errorrow::impossibleDate, i);
            m_lastDate = LastDate{format, m_dateField, *date, gOutputDateLongFormat.format(*date)};
        }
        const QDate date = m_lastDate->date;
        if ((fromDate.isValid() && date < fromDate) || (toDate.isValid() && date > toDate))
            continue;

        m_transactionAsFields[dateIndex] = m_lastDate->text;
        m_transactionIndex = i;
        return m_transactionAsFields;
    }
    return std::nullopt;
}

SampleTableLayout Extract::parseFields(const SampleTableControls& controls)
{
    m_format.remove(informat::distanceFromNewline);
    if (controls.oneTransactionPerLine)
        m_format.insert(informat::oneTransactionPerLine, true);
    else
        m_format.remove(informat::oneTransactionPerLine);
    if (controls.nonUScharacters)
        m_format.insert(informat::nonUScharacters, true);
    else
        m_format.remove(informat::nonUScharacters);

    switch (controls.separatorTag) {
    case separatortag::initialBlanks:
        m_format.insert(informat::fields, fieldkind::initialBlanks);
        break;
    case separatortag::columns:
        m_format.insert(informat::fields, fieldkind::columns);
        break;
    case separatortag::count:
        m_format.insert(informat::fields, fieldkind::count);
        break;
    case separatortag::tabsOnly:
        m_format.insert(informat::fields, fieldkind::tabsOnly);
        break;
    case separatortag::multipleBlanks:
        m_format.insert(informat::fields, fieldkind::multipleBlanks);
        break;
    case separatortag::csv:
        m_format.insert(informat::fields, fieldkind::csv);
        break;
    case separatortag::columnsAtDistance:
        m_format.insert(informat::fields, fieldkind::columns);
        m_format.insert(informat::distanceFromNewline, controls.distanceFromNewline);
        break;
    case separatortag::ssv:
        m_format.insert(informat::fields, fieldkind::ssv);
        break;
    default:
        break;
    }

    // The transaction texts follow from the text and the date entries; how the fields are
    // separated does not move them. The list kept beside them shows that nothing split another
    // text in between.
    InputFormatRecord splitEntries = m_format;
    splitEntries.remove(informat::fields);
    splitEntries.remove(informat::nonUScharacters);
    if (!m_transactionsAsLines.isEmpty() && m_transactionsAsLines.isSharedWith(m_splitLines) &&
        m_inputCsave.isSharedWith(m_splitText) && splitEntries == m_splitEntries) {
        resetInitialBlanks(); // as a split would: the count is measured anew with the new cutting
    } else {
        splitTextIntoLines(m_inputCsave.constData(), m_format);
        m_splitText = m_inputCsave;
        m_splitEntries = splitEntries;
        m_splitLines = m_transactionsAsLines;
    }

    const FieldSeparator separator = FieldSeparator::of(m_format);
    qsizetype highestUsed = 0;
    // Built afresh rather than cleared: the dialogue's state may still share the last one.
    TextTable table;
    qsizetype textBytes = 0;
    for (const QByteArray& line : std::as_const(m_transactionsAsLines))
        textBytes += line.size();
    table.reserve(m_transactionsAsLines.size(),
                  m_transactionsAsLines.size() * std::clamp(controls.columnCount, 0, 8), textBytes);
    for (const QByteArray& line : std::as_const(m_transactionsAsLines)) {
        if (line.isEmpty())
            continue;
        highestUsed = std::max(highestUsed, cutSampleCells(line, separator, controls.columnCount, table));
        table.endRow();
    }
    m_transactionsAsFields = std::move(table);

    SampleTableLayout layout;
    layout.sizedColumns = int(std::min<qsizetype>(highestUsed + 1, maxShownColumns));
    layout.columnWidth = std::max(0, int(std::floor((controls.enclosingWidth - 24) / layout.sizedColumns)));
    layout.selectedRow = m_transactionsAsFields.isEmpty() ? -1 : 0;
    return layout;
}

qsizetype Extract::cutSampleCells(QByteArrayView text, const FieldSeparator& separator, int columnCount,
                                  TextTable& cells)
{
    qsizetype highestUsed = -1;
    const bool quoted = isQuotedKind(separator.kind);
    const char separatorByte = quotedSeparator(separator.kind);
    m_work.assign(text.data(), size_t(text.size()));
    std::string& shown = m_field;
    char* p = m_work.data();
    for (qsizetype column = 0; column < columnCount && *p; ++column) {
        char* const q = nextField(p, separator);
        const char* s = p;
        while (s < q && (*s == ' ' || isLineEnd(*s)))
            ++s;
        shown.clear();
        for (const char* c = s; c < q && shown.size() < size_t(maxShownFieldBytes); ++c) {
            const char byte = isLineEnd(*c) ? ' ' : *c;
            if (byte == ' ' && !shown.empty() && shown.back() == ' ')
                continue;
            shown.push_back(byte);
        }
        if (quoted) {
            if (!shown.empty() && shown.back() == separatorByte)
                shown.pop_back();
            if (!shown.empty() && shown.front() == '"') {
                // A line end after the closing quote is not part of the quoted text.
                while (shown.size() > 1 && shown.back() == ' ')
                    shown.pop_back();
                // The text between the quotes, every doubled quote made single, moved to the
                // front in place.
                const size_t innerEnd = shown.size() >= 2 ? shown.size() - 1 : 1;
                size_t out = 0;
                for (size_t c = 1; c < innerEnd; ++c) {
                    shown[out++] = shown[c];
                    if (shown[c] == '"' && c + 1 < innerEnd && shown[c + 1] == '"')
                        ++c;
                }
                shown.resize(out);
            }
        } else {
            // The separator and the blanks before it, as the engine reads the field.
            while (!shown.empty() && (shown.back() == ' ' || shown.back() == '\t'))
                shown.pop_back();
        }
        // A cell cut at its most bytes ends before a character that is only partly in it.
        if (m_textEncoding == TextEncoding::utf8 && shown.size() >= size_t(maxShownFieldBytes))
            shown.resize(size_t(utf8CharacterBoundary(shown.data(), qsizetype(shown.size()))));
        const QByteArrayView bytes(shown.data(), qsizetype(shown.size()));
        // Every encoding read here is ASCII below 0x80: such a cell goes in without a string of
        // its own.
        if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }))
            cells.appendCell(QLatin1StringView(bytes));
        else
            cells.appendCell(QStringView(decodeText(bytes, m_textEncoding)));
        if (!shown.empty())
            highestUsed = column;
        p = q;
    }
    return highestUsed;
}

QStringList Extract::sampleCells(QByteArrayView text, int columnCount)
{
    TextTable row;
    cutSampleCells(text, FieldSeparator::of(m_format), columnCount, row);
    row.endRow();
    QStringList cells;
    for (qsizetype column = 0; column < row.at(0).size(); ++column)
        cells.append(row.at(0).text(column));
    return cells;
}

int Extract::fieldIndexAt(QByteArrayView text, qsizetype offset)
{
    const FieldSeparator separator = FieldSeparator::of(m_format);
    m_work.assign(text.data(), size_t(text.size()));
    char* const begin = m_work.data();
    char* p = begin;
    for (int index = 0; *p; ++index) {
        char* const q = nextField(p, separator);
        if (offset < q - begin || *q == 0)
            return index;
        p = q;
    }
    return 0;
}

QString Extract::objectValueForTableColumn(const QString& column, qsizetype row) const
{
    bool isNumber = false;
    const qsizetype index = column.toLongLong(&isNumber);
    return isNumber && columnKey(index) == column ? m_transactionsAsFields.cell(row, index).toString()
                                                  : QString();
}

} // namespace tallyfox
