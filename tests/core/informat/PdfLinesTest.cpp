// The text rebuilt from a PDF's word boxes, read by the extraction engine as a web-page copy is
// read: the fields each separator kind cuts, the empty cells of a table, wrapped cells, the
// headers and footers that repeat, and words no page has.
#include "core/informat/PdfLines.h"

#include "core/base/Clock.h"
#include "core/informat/Extract.h"
#include "core/prefs/ZuPrefs.h"
#include "core/scan/FormatKeys.h"
#include "support/TestEnvironment.h"
#include "Printers.h"

#include <cmath>
#include <limits>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// Words of a fixed-pitch font: 5 points a character, 10 high, on the baseline `base`.
PdfWord word(const QString& text, double x, double base)
{
    return {text, x, base - 10, 5.0 * static_cast<double>(text.size()), 10};
}

// A line of words, each at its x.
void addLine(PdfPage& page, double base, std::initializer_list<std::pair<QString, double>> words)
{
    for (const auto& [text, x] : words) {
        // Several words in one item stand one blank apart, as a sentence does.
        double at = x;
        for (const QString& piece : text.split(u' ')) {
            page.words.push_back(word(piece, at, base));
            at += 5.0 * static_cast<double>(piece.size() + 1);
        }
    }
}

PdfPage a4()
{
    PdfPage page;
    page.width = 595;
    page.height = 842;
    return page;
}

InputFormatRecord format(const QString& fields)
{
    return {{informat::name, u"PDF"_s},        {informat::formatType, formattype::bank},
            {informat::fields, fields},        {informat::oneTransactionPerLine, true},
            {informat::dateDelimiter, u"/"_s}, {informat::dateStart, u"\n"_s},
            {informat::dateEnd, u"\t"_s},      {informat::date, qint64(0)}};
}

// The fields of every transaction the engine reads from `text`, less the date.
QList<QStringList> fieldsOf(const QString& text, const QString& fields)
{
    const QByteArray bytes = "\n" + text.toLatin1();
    Extract extract;
    QList<QStringList> rows;
    const InputFormatRecord f = format(fields);
    if (!extract.parseTransactionsForCString(bytes.constData(), f))
        return rows;
    while (const std::optional<QStringList> row = extract.nextTransactionUsingFormat(f, QDate(), QDate()))
        rows.append(row->mid(1));
    return rows;
}

// The text in a failure message, its tabs shown.
std::string shown(const QString& text)
{
    return QString(text).replace(u'\t', u"<TAB>"_s).toStdString();
}

const QStringList blankAndTabKinds = {fieldkind::multipleBlanks, fieldkind::columns, fieldkind::tabsOnly};

} // namespace

class PdfLinesTest : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        clock::setNowForTesting(QDateTime(QDate(2024, 6, 30), QTime(12, 0)));
    }
};

TEST_F(PdfLinesTest, cellsOfALineAreTheFieldsOfEachSeparatorKind)
{
    PdfPage page = a4();
    addLine(page, 100, {{u"STATEMENT OF ACCOUNT"_s, 50}});
    addLine(page, 130,
            {{u"01/02/2024"_s, 50}, {u"COFFEE SHOP"_s, 120}, {u"-3.50"_s, 300}, {u"96.50"_s, 360}});
    addLine(page, 142,
            {{u"01/03/2024"_s, 50}, {u"BOOK STORE LTD"_s, 120}, {u"-12.00"_s, 295}, {u"84.50"_s, 360}});
    const QString text = pdflines::rebuild({page});

    for (const QString& kind : blankAndTabKinds) {
        EXPECT_EQ(fieldsOf(text, kind), (QList<QStringList>{{u"COFFEE SHOP"_s, u"-3.50"_s, u"96.50"_s},
                                                            {u"BOOK STORE LTD"_s, u"-12.00"_s, u"84.50"_s}}))
            << kind.toStdString() << "\n"
            << shown(text);
    }
    // The blanks keep the page's columns: each line's date at its start, its balance where the
    // other's is; the gap below the title is an empty line.
    const QStringList lines = text.split(u'\n');
    ASSERT_EQ(lines.size(), 5) << shown(text);
    EXPECT_EQ(lines[0], u"STATEMENT OF ACCOUNT"_s);
    EXPECT_EQ(lines[1], QString());
    EXPECT_TRUE(lines[2].startsWith(u"01/02/2024\t"_s));
    EXPECT_EQ(lines[2].indexOf(u"96.50"_s), lines[3].indexOf(u"84.50"_s));
    EXPECT_EQ(lines[4], QString());
}

TEST_F(PdfLinesTest, aTableRowKeepsTheCellsItLeavesEmpty)
{
    PdfPage page = a4();
    addLine(page, 100,
            {{u"Date"_s, 50},
             {u"Description"_s, 120},
             {u"Debit"_s, 275},
             {u"Credit"_s, 330},
             {u"Balance"_s, 390}});
    addLine(page, 115, {{u"01/02/2024"_s, 50}, {u"COFFEE SHOP"_s, 120}, {u"3.50"_s, 280}, {u"96.50"_s, 400}});
    addLine(page, 127, {{u"01/03/2024"_s, 50}, {u"SALARY"_s, 120}, {u"1500.00"_s, 330}, {u"1596.50"_s, 390}});
    addLine(page, 139, {{u"01/04/2024"_s, 50}, {u"TRANSFER"_s, 120}, {u"10.00"_s, 340}, {u"1606.50"_s, 390}});
    const QString text = pdflines::rebuild({page});

    const QList<QStringList> expected = {{u"COFFEE SHOP"_s, u"3.50"_s, QString(), u"96.50"_s},
                                         {u"SALARY"_s, QString(), u"1500.00"_s, u"1596.50"_s},
                                         {u"TRANSFER"_s, QString(), u"10.00"_s, u"1606.50"_s}};
    for (const QString& kind : blankAndTabKinds)
        EXPECT_EQ(fieldsOf(text, kind), expected) << kind.toStdString() << "\n" << shown(text);
}

TEST_F(PdfLinesTest, aCellThatWrapsIsJoinedToItsRow)
{
    PdfPage page = a4();
    addLine(page, 100, {{u"Date"_s, 50}, {u"Description"_s, 120}, {u"Amount"_s, 290}, {u"Balance"_s, 350}});
    addLine(page, 115,
            {{u"01/02/2024"_s, 50}, {u"AMAZON MARKETPLACE"_s, 120}, {u"-12.00"_s, 295}, {u"88.00"_s, 360}});
    addLine(page, 126, {{u"PURCHASE ORDER 1234"_s, 120}});
    addLine(page, 137, {{u"REF 99"_s, 120}});
    addLine(page, 150, {{u"01/03/2024"_s, 50}, {u"RENT"_s, 120}, {u"-50.00"_s, 295}, {u"38.00"_s, 360}});
    // Text under the first column continues no cell: a row's first cell (its date) does not wrap.
    addLine(page, 161, {{u"Continued overleaf"_s, 50}});
    const QString text = pdflines::rebuild({page});

    const QList<QStringList> rows = fieldsOf(text, fieldkind::multipleBlanks);
    ASSERT_EQ(rows.size(), 3) << shown(text);
    EXPECT_EQ(rows[0],
              (QStringList{u"AMAZON MARKETPLACE PURCHASE ORDER 1234 REF 99"_s, u"-12.00"_s, u"88.00"_s}));
    EXPECT_EQ(rows[1], (QStringList{u"RENT"_s, u"-50.00"_s, u"38.00"_s}));
    EXPECT_TRUE(text.contains(u"\nContinued overleaf\n"_s)) << shown(text);
    // The joined row ends where its last line does: no gap to the next row.
    EXPECT_FALSE(text.contains(u"\n\n"_s)) << shown(text);
}

TEST_F(PdfLinesTest, headersAndFootersThatRepeatAreKeptOnce)
{
    std::vector<PdfPage> pages;
    for (int p = 1; p <= 3; ++p) {
        PdfPage page = a4();
        addLine(page, 40, {{u"HARBOUR SAVINGS BANK"_s, 50}});
        addLine(page, 55, {{u"Account 12345678"_s, 50}, {u"Period 01/01/2024 - 31/03/2024"_s, 300}});
        // The column titles stand lower on the first page, under the account block.
        const double titles = p == 1 ? 250 : 120;
        addLine(page, titles, {{u"Date"_s, 50}, {u"Description"_s, 120}, {u"Amount"_s, 300}});
        addLine(page, titles + 15,
                {{u"0%1/01/2024"_s.arg(p), 50}, {u"SHOP %1"_s.arg(p), 120}, {u"-%1.00"_s.arg(p), 305}});
        // The same transaction at the same height on every page is no footer.
        addLine(page, 400, {{u"02/02/2024"_s, 50}, {u"MONTHLY FEE"_s, 120}, {u"-1.00"_s, 305}});
        addLine(page, 800, {{u"Page %1 of 3"_s.arg(p), 250}});
        pages.push_back(page);
    }
    const QString text = pdflines::rebuild(pages);

    EXPECT_EQ(text.count(u"HARBOUR SAVINGS BANK"_s), 1) << shown(text);
    EXPECT_EQ(text.count(u"Account 12345678"_s), 1) << shown(text);
    EXPECT_EQ(text.count(u"Description"_s), 1) << shown(text);
    EXPECT_FALSE(text.contains(u"Page"_s)) << shown(text);
    EXPECT_EQ(text.count(u"MONTHLY FEE"_s), 3) << shown(text);
    EXPECT_EQ(fieldsOf(text, fieldkind::multipleBlanks).size(), 6) << shown(text);
    EXPECT_TRUE(text.startsWith(u"HARBOUR SAVINGS BANK\n"_s)) << shown(text);
}

TEST_F(PdfLinesTest, wordsNoPageHasAreLeftOut)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    PdfPage page = a4();
    page.words = {
        {u"01/02/2024"_s, 50, 90, 50, 10},
        {u"NOT\nA\tLINE"_s, 120, 90, 60, 10}, // line ends and tabs inside a word are blanks
        {u"nan"_s, nan, 90, 10, 10},
        {u"infinite"_s, 120, infinity, 10, 10},
        {u"far"_s, 1e300, 90, 10, 10},
        {u"wide"_s, 300, 90, 1e12, 10},
        {u"negative"_s, 300, 90, -5, 10},
        {u"   "_s, 200, 90, 10, 10},
        {QString(), 200, 90, 10, 10},
        {u"5.00"_s, 400, 90, 20, 10},
        {u"\u0007"_s, 450, 90, 5, 10},
        {u"\uFB01nal"_s, 40, 70, 20, 10}, // the typesetter's ligature is two letters
    };
    const QString text = pdflines::rebuild({page});
    EXPECT_FALSE(text.contains(u"nan"_s) || text.contains(u"infinite"_s) || text.contains(u"far"_s) ||
                 text.contains(u"wide"_s) || text.contains(u"negative"_s))
        << shown(text);
    EXPECT_EQ(fieldsOf(text, fieldkind::columns), (QList<QStringList>{{u"NOT A LINE"_s, u"5.00"_s}}))
        << shown(text);
    EXPECT_TRUE(text.startsWith(u"final\n"_s)) << shown(text);
    EXPECT_EQ(text.count(u'\n'), 2);
    EXPECT_LT(text.size(), 200);

    PdfPage blank = a4();
    blank.words = {{u" "_s, 10, 10, 5, 5}, {u"x"_s, nan, 10, 5, 5}};
    EXPECT_FALSE(pdflines::hasText({blank, a4()}));
    EXPECT_TRUE(pdflines::hasText({blank, page}));
    EXPECT_EQ(pdflines::rebuild({blank}), QString());
}
