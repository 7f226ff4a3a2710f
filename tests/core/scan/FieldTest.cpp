// Cutting text into lines and transactions into fields under every separator kind.
#include "core/base/MacRoman.h"
#include "core/scan/FormatKeys.h"
#include "core/prefs/ZuPrefs.h"
#include "core/scan/TextLines.h"
#include "core/scan/find.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

class Fields : public test::IsolatedTest {};

InputFormatRecord fieldFormat(const QString& kind, bool nonUS = false)
{
    InputFormatRecord format{{informat::fields, kind}};
    if (nonUS)
        format.insert(informat::nonUScharacters, true);
    return format;
}

// Offsets at which each field after the first begins, up to the end.
std::vector<long> fieldStarts(QByteArray& bytes, const InputFormatRecord& format)
{
    std::vector<long> starts;
    char* p = bytes.data();
    char* end = p + std::strlen(p);
    while (*p && starts.size() < 1000) {
        char* next = findField(p, format);
        end = next + std::strlen(next);
        starts.push_back(long(next - bytes.data()));
        if (next == p)
            break;
        p = next;
    }
    (void)end;
    return starts;
}

} // namespace

TEST_F(Fields, separatorKindsComeFromTheFieldsEntry)
{
    struct Case {
        QString value;
        FieldKind kind;
    };
    const Case cases[] = {
        {u"CSV"_s, FieldKind::commaQuoted},
        {u"SSV"_s, FieldKind::semicolonQuoted},
        {u"TSV"_s, FieldKind::semicolonQuoted},
        {u"SV"_s, FieldKind::semicolonQuoted},
        {u"TABS_ONLY"_s, FieldKind::tabsOnly},
        {u"MULTIPLE_BLANKS"_s, FieldKind::multipleBlanks},
        {u"COLUMNS"_s, FieldKind::columns},
        {u"COUNT"_s, FieldKind::count},
        {u"INITIAL_BLANKS"_s, FieldKind::initialBlanks},
        {u"OFX"_s, FieldKind::ofx},
        {u"csv"_s, FieldKind::initialBlanks},
        {QString(), FieldKind::initialBlanks},
        {u"whatever"_s, FieldKind::initialBlanks},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FieldSeparator::kindOf(c.value), c.kind) << c.value.toStdString();
    EXPECT_EQ(FieldSeparator::of(InputFormatRecord()).kind, FieldKind::initialBlanks);
}

TEST_F(Fields, nextFieldStartsAfterItsSeparator)
{
    struct Case {
        QString kind;
        bool nonUS;
        long blanks; // multipleBlankCount, or initialBlanks for INITIAL_BLANKS
        const char* text;
        long next;
        const char* remaining; // the string as findField leaves it
    };
    const char* same = nullptr;
    const Case cases[] = {
        {u"OFX"_s, false, -1, "a\tb,c", 5, same},
        {u"CSV"_s, false, -1, "a,b", 2, same},
        {u"CSV"_s, false, -1, "abc", 3, same},
        {u"CSV"_s, false, -1, "\"Smith, John \"\"JJ\"\"\",-12", 21, same},
        {u"CSV"_s, false, -1, "\"a\"\"\",b", 6, same}, // a doubled quote just before the close
        {u"CSV"_s, false, -1, "\"open, never closed", 19, same},
        {u"CSV"_s, false, -1, "\"x\"\"", 4, same},       // ends inside the quotes
        {u"CSV"_s, false, -1, "\"end\" ", 5, "\"end\""}, // one blank after the last quote is cut
        {u"CSV"_s, false, -1, "\"end\"  ", 7, same},     // two blanks are not
        {u"CSV"_s, false, -1, "\"a\" ,b", 5, same},
        {u"CSV"_s, false, -1, "end ", 4, same},       // not quoted: nothing cut
        {u"CSV"_s, false, -1, " \"a,b\",c", 4, same}, // a blank before the quote: not quoted
        {u"CSV"_s, false, -1, "a;b,c", 4, same},
        {u"SSV"_s, false, -1, "\"a;b\";c", 6, same},
        {u"SSV"_s, false, -1, "\"end\" ", 6, same}, // the cut is the comma kind's only
        {u"SSV"_s, false, -1, "a,b;c", 4, same},
        {u"TABS_ONLY"_s, false, -1, "\t\tx", 1, same},  // two tabs: an empty field between
        {u"TABS_ONLY"_s, false, -1, "a\t  b", 4, same}, // blanks are unprintable: passed over
        {u"TABS_ONLY"_s, false, -1, "a\n b", 4, same},
        {u"TABS_ONLY"_s, false, -1,
         "a\t\xA5"
         "b",
         3, "a\t b"}, // a byte above 127 that is no letter ("•") is unprintable, and no part
                      // of the field the tab ended...
        {u"TABS_ONLY"_s, true, -1,
         "a\t\xA5"
         "b",
         2, same}, // ...unless non-US characters are on
        // A letter of Mac OS Roman begins a field whatever the option says ("Ü", "ä").
        {u"TABS_ONLY"_s, false, -1,
         "Shop\t\x86"
         "berweisung",
         5, same},
        {u"TABS_ONLY"_s, false, -1,
         "a\t\x8A"
         "b",
         2, same},
        {u"TABS_ONLY"_s, false, -1, "a\t \xA5\xCA\tb", 5, "a\t   \tb"}, // blanks up to the next tab
        {u"TABS_ONLY"_s, false, -1, "a\t \x01", 4, same},
        {u"MULTIPLE_BLANKS"_s, false, 2, "x    y", 3, same},  // a known width of two
        {u"MULTIPLE_BLANKS"_s, false, -1, "x    y", 5, same}, // unknown: the whole run
        {u"MULTIPLE_BLANKS"_s, false, 3, "a b  c", 5, same},  // single blanks stay in the field
        {u"MULTIPLE_BLANKS"_s, false, 3, "a b c", 5, same},
        {u"MULTIPLE_BLANKS"_s, false, 1, "x   y", 2, same},
        {u"MULTIPLE_BLANKS"_s, false, -1, "a ", 2, same},
        {u"MULTIPLE_BLANKS"_s, false, -1, "a b ", 4, same},
        {u"MULTIPLE_BLANKS"_s, false, -1, "a b  ", 5, same},
        {u"COLUMNS"_s, false, -1, "a\t\tb", 2, same}, // consecutive separators: empty field
        {u"COLUMNS"_s, false, -1, "a\r\nb", 2, same},
        {u"COLUMNS"_s, false, -1, "a\t  b", 4, same},
        {u"COLUMNS"_s, false, -1, "a\t \nb", 3, same},
        {u"COLUMNS"_s, false, -1, "a,b", 3, same},
        {u"COLUMNS"_s, false, -1, "a\t\x86x", 2, same},
        {u"COLUMNS"_s, false, -1, "a\t\xA5x", 3, "a\t x"},
        {u"COUNT"_s, false, -1, "a\t\t \r\nb", 6, same}, // the whole unprintable run is one
        {u"COUNT"_s, false, -1, "a\t\xE9z", 2, same},    // "È" is a letter
        {u"COUNT"_s, false, -1, "a\t\xA5\xCA\r\nz", 6, "a\t  \r\nz"},
        {u"COUNT"_s, true, -1, "a\t\xA5z", 2, same},
        {u"COUNT"_s, false, -1, "a\t  ", 4, same},
        {u"INITIAL_BLANKS"_s, false, 4, "a\n    b\n        c", 16, same}, // 4 again: one field
        {u"INITIAL_BLANKS"_s, false, 4, "a\n    b\n    c", 13, same},     // no other boundary: the end
        {u"INITIAL_BLANKS"_s, false, -1, "a\tb", 2, same},
        {u"INITIAL_BLANKS"_s, false, 0, "a\tb\t c", 5, same},
        {u"whatever"_s, false, 0, "a\tb\t c", 5, same},
    };
    for (const Case& c : cases) {
        QByteArray bytes(c.text);
        multipleBlankCount = c.blanks;
        initialBlanks = c.blanks;
        char* next = findField(bytes.data(), fieldFormat(c.kind, c.nonUS));
        EXPECT_EQ(next - bytes.data(), c.next) << c.kind.toStdString() << " [" << c.text << "]";
        EXPECT_STREQ(bytes.constData(), c.remaining ? c.remaining : c.text)
            << c.kind.toStdString() << " [" << c.text << "]";
    }
}

TEST_F(Fields, initialBlanksRecordTheIndentationThatEndedAField)
{
    QByteArray bytes("a\n    b\n        c");
    initialBlanks = 4;
    char* next = findField(bytes.data(), fieldFormat(fieldkind::initialBlanks));
    EXPECT_EQ(next - bytes.data(), 16);
    EXPECT_EQ(initialBlanks, 8);
}

TEST_F(Fields, initialBlanksCarryOverUntilTheEngineResetsThem)
{
    // The indented statement: each transaction's continuation lines share one indentation.
    QByteArray first = test::readFile(test::dataPath(u"scan/initial-blanks.txt"_s));
    ASSERT_FALSE(first.isEmpty());
    const auto format = fieldFormat(fieldkind::initialBlanks);
    char* p = first.data();
    char* description = findField(p, format); // after the date: "  COFFEE SHOP" is on the same line
    EXPECT_EQ(initialBlanks, 12);
    char* amount = findField(description, format);
    EXPECT_EQ(initialBlanks, 8);
    EXPECT_STREQ(std::string(amount, 5).c_str(), "-3.50");
    // The next text begins with the count of the last one unless it is reset.
    QByteArray second("x\n        y");
    char* q = findField(second.data(), format);
    EXPECT_EQ(q - second.data(), 11); // 8 blanks again: no boundary
    resetInitialBlanks();
    q = findField(second.data(), format);
    EXPECT_EQ(q - second.data(), 10);
    EXPECT_EQ(initialBlanks, 8);
}

TEST_F(Fields, quotedCsvRowsOfTheCorpusSplitIntoTheirColumns)
{
    struct Case {
        const char* file;
        QString kind;
        int columns;
    };
    const Case cases[] = {
        {"csv2ofx-default.csv", fieldkind::csv, 9},
        {"bcimport-mint.csv", fieldkind::csv, 9},
        {"csv2ofx-outbank.csv", fieldkind::ssv, 25},
    };
    for (const Case& c : cases) {
        const QString text =
            fromMacRoman(test::readFile(test::corpusPath(u"csv/"_s + QString::fromLatin1(c.file))));
        QStringList lines;
        findLines(text, &lines);
        ASSERT_GT(lines.size(), 2) << c.file;
        for (const QString& line : lines) {
            if (line.isEmpty())
                continue;
            QByteArray bytes = toMacRoman(line);
            int columns = 1;
            char* p = bytes.data();
            // A row ending in a separator has an empty last field.
            while (*p) {
                char* next = findField(p, fieldFormat(c.kind));
                if (*next == 0 && (next[-1] == ',' || next[-1] == ';') && next - 1 >= p)
                    ++columns;
                else if (*next != 0)
                    ++columns;
                p = next;
            }
            EXPECT_EQ(columns, c.columns) << c.file << ": " << line.toStdString();
        }
    }
}

TEST_F(Fields, quotedFieldsFixtureKeepsCommasAndQuotesInsideFields)
{
    const QString text = fromMacRoman(test::readFile(test::dataPath(u"scan/quoted-fields.csv"_s)));
    QStringList lines;
    findLines(text, &lines);
    ASSERT_EQ(lines.size(), 5);
    QByteArray row = toMacRoman(lines[1]);
    const auto starts = fieldStarts(row, fieldFormat(fieldkind::csv));
    ASSERT_EQ(starts.size(), 4u);
    EXPECT_EQ(std::string(row.constData() + starts[0], starts[1] - starts[0] - 1),
              "\"Smith, John \"\"JJ\"\"\"");
    EXPECT_EQ(std::string(row.constData() + starts[2]), "\"lunch, with \"\"tea\"\"\"");
    QByteArray last = toMacRoman(lines[3]);
    fieldStarts(last, fieldFormat(fieldkind::csv));
    EXPECT_STREQ(last.constData(), "01/17/2024,\"Last\",4.00,\"end\""); // the trailing blank is cut
}

TEST_F(Fields, multipleBlanksTakeTheMeasuredWidthAsTheSeparator)
{
    QByteArray bytes = test::readFile(test::dataPath(u"scan/multiple-blanks.txt"_s));
    ASSERT_FALSE(bytes.isEmpty());
    multipleBlankCount = -1;
    const auto starts = fieldStarts(bytes, fieldFormat(fieldkind::multipleBlanks));
    ASSERT_GE(starts.size(), 3u);
    EXPECT_EQ(starts[0], 14); // "COFFEE SHOP": its single blank stays inside
    EXPECT_EQ(starts[1], 30);
}

TEST_F(Fields, linesFollowTheLineEndsOfTheText)
{
    struct Case {
        QString text;
        QStringList lines;
    };
    const Case cases[] = {
        {u"a\r\nb\r\n"_s, {u"a"_s, u"b"_s, u""_s}},
        {u"a\r\nb\nc"_s, {u"a"_s, u"b"_s, u"c"_s}},
        // Mixed line ends: each ends its own line, none is glued to the next.
        {u"a\r\nb\rc\r\nd"_s, {u"a"_s, u"b"_s, u"c"_s, u"d"_s}},
        {u"a\r\nb\rc\nd"_s, {u"a"_s, u"b"_s, u"c"_s, u"d"_s}},
        {u"T-20.00\rLDebit\nPDescription\r\n^"_s, {u"T-20.00"_s, u"LDebit"_s, u"PDescription"_s, u"^"_s}},
        {u"a\rb\rc"_s, {u"a"_s, u"b"_s, u"c"_s}},
        {u"a\rb\nc"_s, {u"a"_s, u"b"_s, u"c"_s}},
        {u"a\nb\n\nc"_s, {u"a"_s, u"b"_s, u""_s, u"c"_s}},
        {u"a\n\rb"_s, {u"a"_s, u""_s, u"b"_s}}, // "\n\r" is two line ends
        {u"one line"_s, {u"one line"_s}},
        {u""_s, {u""_s}},
        {u"\r\n"_s, {u""_s, u""_s}},
        {u"\r"_s, {u""_s, u""_s}},
        {u"a\r\r\nb"_s, {u"a"_s, u""_s, u"b"_s}},
        // "\n" alone, at either end and repeated.
        {u"\n"_s, {u""_s, u""_s}},
        {u"a\n"_s, {u"a"_s, u""_s}},
        {u"\n\na\nbc"_s, {u""_s, u""_s, u"a"_s, u"bc"_s}},
    };
    for (const Case& c : cases) {
        QStringList lines{u"stale"_s};
        findLines(c.text, &lines);
        EXPECT_EQ(lines, c.lines) << c.text.toStdString();
        // The same lines as views into the bytes, also with lines taken off the front.
        TextLines views;
        findLines(toMacRoman(c.text), &views);
        EXPECT_EQ(views.toStringList(), c.lines) << c.text.toStdString();
        views.removeFront(1);
        EXPECT_EQ(views.toStringList(), c.lines.mid(1)) << c.text.toStdString();
        // Views of a piece of a larger text end where the piece ends.
        const QByteArray framed = "xx\n" + toMacRoman(c.text) + "\nyy";
        EXPECT_EQ(TextLines(framed, 3, c.text.size()).toStringList(), c.lines) << c.text.toStdString();
        EXPECT_EQ(TextLines::fromList(c.lines).toStringList(), c.lines) << c.text.toStdString();
    }
    QStringList lines;
    findLines(fromMacRoman(test::readFile(test::dataPath(u"scan/mixed-line-ends.txt"_s))), &lines);
    EXPECT_EQ(lines, (QStringList{u"line one"_s, u"line two"_s, u"line three"_s, u""_s, u"last"_s}));
}

TEST_F(Fields, lineFeedsAreFoundAtEveryPlaceOfAStep)
{
    // Line feeds are looked for sixteen bytes at a time: one at each place of a step, at its
    // edges, several in one step, and the bytes nearest to a line feed (0x8A has its low bits,
    // 0x0B and 0x09 differ by one bit) that must not be taken for one.
    const QByteArray filler = "\x8a"
                              "\x0b"
                              "\x09"
                              "ab"
                              "\xff"
                              "\x1a"
                              "\x80";
    for (int length = 0; length <= 40; ++length) {
        for (int seed = 0; seed < 16; ++seed) {
            QByteArray text;
            for (int i = 0; i < length; ++i)
                text.append((i * 7 + seed) % 5 == 0 ? '\n' : filler.at((i + seed) % filler.size()));
            QList<QByteArray> expected = text.split('\n');
            // Framed, so that the piece starts at any place of a word too.
            const QByteArray framed = QByteArray(seed, 'x') + text;
            const TextLines lines(framed, seed, text.size());
            ASSERT_EQ(lines.size(), expected.size()) << length << " " << seed;
            for (qsizetype i = 0; i < lines.size(); ++i)
                EXPECT_EQ(lines.at(i), expected.at(i)) << length << " " << seed << " line " << i;
            // The passes over the lines of one kind: every start looked at, none but its own.
            for (const char lead : {'a', '\x8a', '\x0b'}) {
                for (qsizetype from = 0; from <= lines.size(); ++from) {
                    qsizetype next = from;
                    while (next < expected.size() && !expected.at(next).startsWith(lead))
                        ++next;
                    EXPECT_EQ(lines.nextLineStartingWith(lead, from), next)
                        << length << " " << seed << " from " << from;
                }
            }
        }
    }
}

TEST_F(Fields, linesOfTheCorpusKeepNoLineEnds)
{
    // Old-Mac CR-only files, CRLF files and LF files alike.
    for (const char* file :
         {"csv/csv2ofx-mint.csv", "csv/ofxs-revolut-2021-october.csv", "csv/hledger-sample.csv"}) {
        const QString text = fromMacRoman(test::readFile(test::corpusPath(QString::fromLatin1(file))));
        QStringList lines;
        findLines(text, &lines);
        EXPECT_GT(lines.size(), 2) << file;
        for (const QString& line : lines) {
            EXPECT_FALSE(line.contains(u'\r')) << file;
            EXPECT_FALSE(line.contains(u'\n')) << file;
        }
    }
}
