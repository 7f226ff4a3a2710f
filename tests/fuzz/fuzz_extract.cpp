// Feeds arbitrary text to the extraction engine under every field separator kind: the cutting
// into transactions (date to date, or one per line), the cutting into fields with the date
// range, and the learning dialogue's sample table.
//
// The first bytes choose the input format (separator kind, switches, the date characters, the
// date field's position) and the date range; the rest is the text. The engine works on its own
// copies, so the text is handed over as a NUL-terminated string as the session makes it.
#include "FuzzSupport.h"

#include "core/base/MacRoman.h"
#include "core/informat/Extract.h"
#include "core/scan/FormatKeys.h"
#include "core/scan/find.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace tallyfox;

namespace {

const QString& fieldKind(std::uint8_t byte)
{
    static const QString kinds[] = {
        fieldkind::csv,         fieldkind::ssv,   fieldkind::tabsOnly,      fieldkind::multipleBlanks,
        fieldkind::columns,     fieldkind::count, fieldkind::initialBlanks, QStringLiteral("XSV"),
        QStringLiteral("OTHER")};
    return kinds[byte % std::size(kinds)];
}

QString oneCharacter(std::uint8_t byte)
{
    // Mostly the characters that the learning dialogue stores, sometimes any byte, sometimes none.
    static const char common[] = {'\n', '\r', ' ', '\t', '"', ',', ';', '>', '|', 'x', '\0'};
    if (byte < 220) {
        const char c = common[byte % std::size(common)];
        return c ? QString(QChar(macRomanToUnicode(std::uint8_t(c)))) : QString();
    }
    return QString(QChar(macRomanToUnicode(byte)));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::useOwnStore();
    fuzz::fixClock();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Settings settings{data, size};
    const std::uint8_t kind = settings.take();
    const std::uint8_t flags = settings.take();
    const std::uint8_t delimiter = settings.take();
    const std::uint8_t start = settings.take();
    const std::uint8_t end = settings.take();
    const std::uint8_t dateIndex = settings.take();
    const std::uint8_t blanks = settings.take();
    const std::uint8_t range = settings.take();
    const std::uint8_t columns = settings.take();

    std::vector<char> bytes = fuzz::copyOf(settings.data, settings.size);
    const char* text = bytes.data();
    const qsizetype textLength = qsizetype(std::strlen(text));

    static const char* const delimiters[] = {"/", "-", ".", ","};
    InputFormatRecord format;
    if (flags & 0x80) {
        format.insert(informat::ofx, true);
        format.insert(informat::dateAfter, flags & 0x40 ? QStringLiteral("<DTPOSTED>") : oneCharacter(start));
    } else {
        format.insert(informat::fields, fieldKind(kind));
        format.insert(informat::dateDelimiter, QString::fromLatin1(delimiters[delimiter % 4]));
        format.insert(informat::dateStart, oneCharacter(start));
        format.insert(informat::dateEnd, oneCharacter(end));
    }
    if (flags & 0x01)
        format.insert(informat::oneTransactionPerLine, true);
    if (flags & 0x02)
        format.insert(informat::firstLineStartsWithTransactionDate, true);
    if (flags & 0x04)
        format.insert(informat::nonUScharacters, true);
    if (flags & 0x08)
        format.insert(informat::dayBeforeMonth, true);
    if (flags & 0x10)
        format.insert(informat::distanceFromNewline, qint64(std::int8_t(delimiter) >> 2));
    if (flags & 0x20)
        format.insert(informat::date, qint64(std::int8_t(dateIndex) % 6));

    resetScanCounters();
    multipleBlankCount = (blanks & 0x80) ? -1 : blanks % 6;
    initialBlanks = (blanks & 0x40) ? 2 : -1; // a count left over from another text

    static Extract extract;
    const bool found = extract.parseTransactionsForCString(text, format);
    const QList<QByteArray>& lines = extract.transactionsAsLines();
    fuzz::require(found == !lines.isEmpty());
    qsizetype total = 0;
    for (const QByteArray& line : lines) {
        fuzz::require(!line.contains('\0'));
        total += line.size();
    }
    // Date to date, the cut transactions and the one byte dropped before each later date make up
    // the text from the first transaction on.
    if (found && !format.contains(informat::oneTransactionPerLine)) {
        fuzz::require(total + lines.size() - 1 <= textLength);
        if (format.contains(informat::firstLineStartsWithTransactionDate))
            fuzz::require(total + lines.size() - 1 == textLength);
    } else {
        fuzz::require(total <= textLength);
    }

    if (found) {
        const QDate from = (range & 0x01) ? QDate(2000 + (range >> 4), 1, 1) : QDate();
        const QDate to = (range & 0x02) ? QDate(2000 + (range >> 4), 12, 31) : QDate();
        qsizetype previous = -1;
        qsizetype answers = 0;
        while (const std::optional<QStringList> fields =
                   extract.nextTransactionUsingFormat(format, from, to)) {
            fuzz::require(++answers <= lines.size());
            fuzz::require(extract.transactionIndex() > previous && extract.transactionIndex() < lines.size());
            previous = extract.transactionIndex();
            fuzz::require(!lines.at(previous).isEmpty());
            if (fields->first() == errorrow::marker && fields->size() == 3)
                continue;
            const qint64 d = format.value(informat::date).toLongLong();
            fuzz::require(d >= 0 && d < fields->size());
            fuzz::require(!fields->at(d).isEmpty());
            if (format.contains(informat::ofx))
                fuzz::require(fields->size() == 2);
        }
    }

    // The sample table of the learning dialogue, with a choice of separator and columns.
    extract.setInputCsave(QByteArray(text));
    extract.setFormat(format);
    SampleTableControls controls;
    controls.oneTransactionPerLine = flags & 0x01;
    controls.nonUScharacters = flags & 0x04;
    controls.separatorTag = int(kind % 10);
    controls.distanceFromNewline = std::int8_t(delimiter);
    controls.columnCount = columns % 40;
    controls.enclosingWidth = double(columns) * 7;
    const SampleTableLayout layout = extract.parseFields(controls);
    fuzz::require(layout.sizedColumns >= 1 && layout.sizedColumns <= Extract::maxShownColumns);
    fuzz::require(layout.columnWidth >= 0);
    fuzz::require(extract.numberOfRowsInTableView() <= extract.transactionsAsLines().size());
    const TextTable& table = extract.transactionsAsFields();
    for (qsizetype r = 0; r < table.size(); ++r) {
        const TextTable::Row row = table.at(r);
        fuzz::require(row.size() <= controls.columnCount);
        for (qsizetype column = 0; column < row.size(); ++column)
            fuzz::require(row.cell(column).size() <= Extract::maxShownFieldBytes);
    }
    return 0;
}
