// Feeds arbitrary bytes to the byte scanners: every date finder and parser under every
// delimiter, every field separator kind, amounts, labels, lines and the date helper.
//
// The first bytes choose the settings (separator kind, blank counters, the date format's
// characters, distance, flags); the rest is the text. The scanners read NUL-terminated strings
// and the CSV kind writes into its buffer, so each run works on private NUL-terminated copies.
#include "FuzzSupport.h"

#include "core/base/MacRoman.h"
#include "core/scan/AmountText.h"
#include "core/scan/FormatKeys.h"
#include "core/scan/DateLists.h"
#include "core/scan/ScanPattern.h"
#include "core/scan/ZuDate.h"
#include "core/scan/find.h"
#include "support/LongDateReference.h"

#include <cstddef>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace tallyfox;

namespace {

QString oneCharacter(std::uint8_t byte)
{
    // Mostly the characters formats use, sometimes any byte, sometimes none.
    static const char common[] = {'\n', '\r', ' ', '\t', '/', '-', '.', ',', '"', ';', 'x', '\0'};
    if (byte < 200)
        return byte % 12 == 11 ? QString()
                               : QString(QChar(macRomanToUnicode(std::uint8_t(common[byte % 12]))));
    return QString(QChar(macRomanToUnicode(byte)));
}

const QString& fieldKind(std::uint8_t byte)
{
    static const QString kinds[] = {
        fieldkind::csv,       fieldkind::ssv,   fieldkind::tabsOnly,      fieldkind::multipleBlanks,
        fieldkind::columns,   fieldkind::count, fieldkind::initialBlanks, fieldkind::ofx,
        QStringLiteral("XSV")};
    return kinds[byte % std::size(kinds)];
}

void walkDates(const char* text, const char* end, const InputFormatRecord& format)
{
    const char* p = text;
    for (int guard = 0; guard < 4096 && p <= end; ++guard) {
        long length = 0;
        const char* found = findDate(p, &length, format);
        if (!found)
            return;
        if (found < text || found > end || length < 0 || found + length > end)
            __builtin_trap(); // a date outside the text
        qint64 month = 0, day = 0, year = 0;
        if (parseDate(found, format, &month, &day, &year))
            (void)gZuDate->dateWithYear(year, month, day);
        p = found + 1;
    }
}

void walkFields(std::vector<char> bytes, const InputFormatRecord& format)
{
    char* p = bytes.data();
    char* const end = bytes.data() + std::strlen(bytes.data());
    for (int guard = 0; guard < 1 << 16 && *p; ++guard) {
        char* next = findField(p, format);
        if (next < p || next > end)
            __builtin_trap(); // a field boundary outside the string
        double magnitude = 0;
        bool negative = false;
        findAmount(p, &magnitude, &negative);
        if (!(magnitude >= 0 || magnitude == -1.0))
            __builtin_trap(); // a negative magnitude other than "not an amount"
        if (next == p)
            return; // a blank separator of zero width cannot advance
        p = next;
    }
}

// The fixed numeric shapes read as the C library reads them.
void compareWithSscanf(const char* text)
{
    static const char* const shapes[] = {"%ld/%ld/%ld%ln", "%ld-%ld%ln", "%2ld/%2ld%ln", " %ld/%ld%ln"};
    for (const char* shape : shapes) {
        const auto pattern = scan::ScanPattern::compile(shape);
        long ours[4] = {1, 2, 3, 4}, theirs[4] = {1, 2, 3, 4};
        long ourLength = -5, theirLength = -5;
        const int count = pattern->match(text, ours, &ourLength);
        const int numbers = pattern->numberCount();
        const int expected = numbers == 3
                                 ? std::sscanf(text, shape, &theirs[0], &theirs[1], &theirs[2], &theirLength)
                                 : std::sscanf(text, shape, &theirs[0], &theirs[1], &theirLength);
        if (count != expected || ourLength != theirLength)
            __builtin_trap();
        for (int i = 0; i < std::max(count, 0); ++i) {
            if (ours[i] != theirs[i])
                __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::fixClock();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Settings settings{data, size};
    const std::uint8_t kind = settings.take();
    const std::uint8_t flags = settings.take();
    const std::uint8_t blanks = settings.take();
    const std::uint8_t delimiter = settings.take();
    const std::uint8_t start = settings.take();
    const std::uint8_t endByte = settings.take();
    const std::uint8_t distance = settings.take();
    const std::uint8_t labelLength = settings.take();

    std::vector<char> bytes = fuzz::copyOf(settings.data, settings.size);
    const char* text = bytes.data();
    const char* textEnd = text + std::strlen(text);

    resetScanCounters();
    multipleBlankCount = (blanks & 0x80) ? -1 : blanks % 9;
    initialBlanks = (flags & 0x40) ? -1 : blanks % 13;

    // The plain searches.
    long length = 0;
    for (auto find : {findDateSlash, findDateDash, findDateDot, findDateLong}) {
        length = -1;
        const char* found = find(text, &length);
        if (found && (found < text || found > textEnd))
            __builtin_trap();
    }

    // The tree search against the plain one, and the number reader against the C library, on
    // a bounded prefix (the plain search and sscanf take time in proportion to the text).
    if (textEnd - text <= 160) {
        long treeLength = -3, plainLength = -3;
        const char* tree = findDateLong(text, &treeLength);
        const char* plain = test::referenceLongDate(text, &plainLength);
        if (tree != plain || (tree && treeLength != plainLength))
            __builtin_trap();
        compareWithSscanf(text);
    }

    // The format-driven search and the date field reader, under each delimiter kind.
    static const char* const delimiters[] = {"/", "-", ".", ",", "x", ""};
    InputFormatRecord format;
    format.insert(informat::dateStart, oneCharacter(start));
    format.insert(informat::dateEnd, oneCharacter(endByte));
    if (flags & 0x01)
        format.insert(informat::distanceFromNewline, qint64(std::int8_t(distance)));
    if (flags & 0x02)
        format.insert(informat::dayBeforeMonth, true);
    for (std::size_t i = 0; i < std::size(delimiters); ++i) {
        format.insert(informat::dateDelimiter,
                      QString::fromLatin1(delimiters[(delimiter + i) % std::size(delimiters)]));
        walkDates(text, textEnd, format);
        qint64 month = 0, day = 0, year = 0;
        parseDate(text, format, &month, &day, &year);
    }
    const InputFormatRecord ofx{{informat::ofx, true}, {informat::dateAfter, oneCharacter(start)}};
    walkDates(text, textEnd, ofx);

    {
        qint64 month = 0, day = 0, year = 0;
        if (parseQIFDate(text, &month, &day, &year, flags & 0x04)) {
            (void)gZuDate->dateWithYear(year, month, day);
            qint64 copy = year;
            set4DigitYear(&copy);
            setDefaultYear(&copy, month, day);
        }
    }

    // Fields under the chosen kind and under one more.
    InputFormatRecord fields{{informat::fields, fieldKind(kind)}};
    if (flags & 0x08)
        fields.insert(informat::nonUScharacters, true);
    walkFields(bytes, fields);
    fields.insert(informat::fields, fieldKind(kind / 9 + 1));
    walkFields(bytes, fields);

    // Amounts, labels and the text helpers.
    double magnitude = 0;
    bool negative = false;
    findAmount(text, &magnitude, &negative);
    const QString asText = fromMacRoman(QByteArrayView(text, textEnd - text));
    (void)convertEuropeanAmount(asText);
    QStringList lines;
    findLines(asText, &lines);
    // The lines hold no line end, none of the text's other characters is lost, and there is
    // one more line than line ends ("\r\n" one of them).
    qsizetype lineLength = 0;
    for (const QString& line : lines) {
        if (line.contains(u'\n') || line.contains(u'\r'))
            __builtin_trap();
        lineLength += line.size();
    }
    const qsizetype lineEnds = asText.count(u'\n') + asText.count(u'\r');
    if (lineLength != asText.size() - lineEnds || lines.size() != lineEnds - asText.count(u"\r\n") + 1)
        __builtin_trap();

    // An amount's exact value, written plainly, reads as the same amount; what is not an amount
    // under the strict reading is none at the start of free text either, unless text follows.
    for (const AmountText& amount : {AmountText::read(asText), AmountText::readLeading(asText)}) {
        if (!amount.isAmount())
            continue;
        const AmountText again = AmountText::read(amount.value.toString());
        if (!again.isAmount() || again.value != amount.value ||
            (!amount.value.isZero() && amount.value.isNegative() != amount.negative))
            __builtin_trap();
    }
    if (AmountText::read(asText).isAmount() && !AmountText::readLeading(asText).isAmount())
        __builtin_trap();

    const std::size_t labelSize = std::min<std::size_t>(labelLength % 8, std::size_t(textEnd - text));
    const std::vector<char> label =
        fuzz::copyOf(reinterpret_cast<const std::uint8_t*>(textEnd - labelSize), labelSize);
    for (bool after : {true, false}) {
        const char* value = matchField(text, label.data(), after);
        if (value && (value < text || value > textEnd))
            __builtin_trap();
    }
    QString replaced = asText;
    caseInsensitiveReplace(&replaced, asText.right(labelSize), asText.left(labelLength % 5));
    (void)nonNullMin(text, nullptr);
    return 0;
}
