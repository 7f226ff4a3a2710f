// What an input's dates prove about the order of month and day: the dates an input format finds
// in text, the dates of QIF "D" lines, and the date the chosen order cannot read.
#include "core/base/MacRoman.h"
#include "core/base/Clock.h"
#include "core/scan/FormatKeys.h"
#include "core/scan/find.h"
#include "core/session/DateOrder.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <optional>

using namespace tallyfox;
using namespace Qt::StringLiterals;
using dateorder::Order;

namespace {

// A format of one transaction per line, its date first: the line end before it, `end` after it.
InputFormatRecord lineStartFormat(const QString& delimiter, const QString& start = u"\n"_s)
{
    return {{informat::dateDelimiter, delimiter},
            {informat::dateStart, start},
            {informat::dateEnd, u","_s},
            {informat::oneTransactionPerLine, true}};
}

// The proof as "date@line", empty for none.
std::string shown(const std::optional<dateorder::Proof>& proof)
{
    return proof ? QString(proof->date + u'@' + QString::number(proof->line)).toStdString() : std::string();
}

// A fixed day, for the dates without a year.
class DateOrderTest : public ::testing::Test {
protected:
    void SetUp() override { clock::setNowForTesting(QDateTime(QDate(2024, 3, 15), QTime(10, 0))); }
    void TearDown() override { clock::setNowForTesting(QDateTime()); }
};

struct TextCase {
    const char* what;
    const char* delimiter;
    const char* text; // the byte copy as the reader gets it: a newline before the first line
    std::string dayFirst;
    std::string monthFirst;
    const char* start = "\n"; // the byte before each date
};

} // namespace

TEST_F(DateOrderTest, theDatesAFormatFindsProveTheOrderTheyCanBeReadIn)
{
    const TextCase cases[] = {
        {"a first number over 12 can only be a day", "/", "\n01/02/2024,a\n31/01/2024,b\n", "31/01/2024@2",
         ""},
        {"a second number over 12 can only be a day", "/", "\n01/02/2024,a\n01/31/2024,b\n", "",
         "01/31/2024@2"},
        {"the first proof of each order is kept", "/", "\n13/01/2024,a\n01/13/2024,b\n14/01/2024,c\n",
         "13/01/2024@1", "01/13/2024@2"},
        {"a day's transactions in a row: its first names the proof", "/",
         "\n01/02/2024,a\n01/02/2024,b\n13/01/2024,c\n13/01/2024,d\n01/13/2024,e\n01/13/2024,f\n",
         "13/01/2024@3", "01/13/2024@5"},
        {"a day again after another", "/", "\n01/02/2024,a\n13/01/2024,b\n01/02/2024,c\n01/31/2024,d\n",
         "13/01/2024@2", "01/31/2024@4"},
        {"dates either order reads prove nothing", "/", "\n01/02/2024,a\n12/12/2024,b\n", "", ""},
        {"a date no order makes a day proves nothing", "/", "\n31/31/2024,a\n31/04/2024,b\n04/31/2024,c\n",
         "", ""},
        {"the year is first when the first number is above 100", "/", "\n2024/01/31,a\n", "", ""},
        {"two-digit years: 00 is 2000, a leap year", "/", "\n29/02/00,a\n", "29/02/00@1", ""},
        {"two-digit years: 23 is 2023, no leap year", "/", "\n29/02/23,a\n02/29/23,b\n", "", ""},
        {"two-digit years: 96 is 1996, a leap year", "/", "\n02/29/96,a\n", "", "02/29/96@1"},
        {"a date without a year gets the most recent year", "/", "\n31/01,a\n", "31/01@1", ""},
        {"dashes", "-", "\n13-01-2024,a\n", "13-01-2024@1", ""},
        {"dots", ".", "\n01.02.2024,a\n31.12.2023,b\n", "31.12.2023@2", ""},
        {"only the dates the format describes count", "/", "\n01/31/2024,paid 13/01/2024\n", "",
         "01/31/2024@1"},
        {"lines end in a carriage return and a line feed", "/",
         "\nDate,x\r\n01/02/2024,a\r\n13/02/2024,b\r\n", "13/02/2024@3", ""},
        {"lines end in a carriage return", "/", "\nDate,x\r01/02/2024,a\r\r13/02/2024,b\r", "13/02/2024@4",
         "", "\r"},
    };
    for (const TextCase& c : cases) {
        // The copy with a newline before it is the one a format whose dates start a line reads.
        const dateorder::Evidence evidence = dateorder::ofText(
            c.text, lineStartFormat(QString::fromLatin1(c.delimiter), QString::fromLatin1(c.start)), -1);
        EXPECT_EQ(shown(evidence.dayFirst), c.dayFirst) << c.what;
        EXPECT_EQ(shown(evidence.monthFirst), c.monthFirst) << c.what;
    }
}

TEST_F(DateOrderTest, linesRemovedBeforeTheTextCountAndTheReadersCountersAreLeftAsTheyWere)
{
    const dateorder::Evidence evidence = dateorder::ofText(
        "\"x\",\"31/01/2024\"\n",
        {{informat::dateDelimiter, u"/"_s}, {informat::dateStart, u"\""_s}, {informat::dateEnd, u"\""_s}}, 3);
    EXPECT_EQ(shown(evidence.dayFirst), "31/01/2024@4");

    // Blanks before a date: the search measures the run, which is the reader's to measure.
    resetScanCounters();
    dateorder::ofText(
        "x   31/01/2024 a\n",
        {{informat::dateDelimiter, u"/"_s}, {informat::dateStart, u" "_s}, {informat::dateEnd, u" "_s}}, 0);
    EXPECT_EQ(multipleBlankCount, -1);
}

TEST_F(DateOrderTest, longDatesAndOFXDatesProveNothing)
{
    EXPECT_FALSE(dateorder::proven(dateorder::ofText("\n31 January 2024,a\n", lineStartFormat(u","_s), -1)));
    EXPECT_FALSE(dateorder::proven(dateorder::ofText(
        "<DTPOSTED>20240131", {{informat::ofx, true}, {informat::dateAfter, u"<DTPOSTED>"_s}}, 0)));
}

TEST_F(DateOrderTest, qifDateLinesProveTheOrderAsTheReaderReadsThem)
{
    const struct {
        const char* what;
        QStringList lines;
        std::string dayFirst;
        std::string monthFirst;
    } cases[] = {
        {"a day first date, after two removed lines",
         {u"D01/02/2024"_s, u"T-1"_s, u"^"_s, u"D29/12/2010"_s},
         "29/12/2010@6",
         ""},
        {"a month first date with an apostrophe year", {u"D12/29'10"_s, u"^"_s}, "", "12/29'10@3"},
        {"two-digit years: 00 is 2000", {u"D29/2/00"_s}, "29/2/00@3", ""},
        {"year first and month names prove nothing", {u"D2024/01/31"_s, u"DJanuary 31, 2024"_s}, "", ""},
        {"only date lines count", {u"P13/01/2024"_s, u"M01/13/2024"_s}, "", ""},
    };
    for (const auto& c : cases) {
        const dateorder::Evidence evidence = dateorder::ofQIFLines(c.lines, 2);
        EXPECT_EQ(shown(evidence.dayFirst), c.dayFirst) << c.what;
        EXPECT_EQ(shown(evidence.monthFirst), c.monthFirst) << c.what;
    }
}

TEST_F(DateOrderTest, onlyTheOrderTheDatesDoNotProveIsContradicted)
{
    const dateorder::Proof dayFirst{Order::DayFirst, u"31/01/2024"_s, 12};
    const dateorder::Proof monthFirst{Order::MonthFirst, u"01/31/2024"_s, 3};
    const dateorder::Evidence dayFirstOnly{dayFirst, std::nullopt};

    EXPECT_EQ(dateorder::proven(dayFirstOnly), Order::DayFirst);
    EXPECT_EQ(shown(dateorder::contradiction(dayFirstOnly, Order::MonthFirst)), "31/01/2024@12");
    EXPECT_FALSE(dateorder::contradiction(dayFirstOnly, Order::DayFirst));
    // Dates of both orders prove none: the file mixes them, and no order reads it whole.
    EXPECT_FALSE(dateorder::proven({dayFirst, monthFirst}));
    EXPECT_FALSE(dateorder::contradiction({dayFirst, monthFirst}, Order::MonthFirst));
    EXPECT_FALSE(dateorder::contradiction({}, Order::MonthFirst));

    EXPECT_EQ(dateorder::contradictionText(dayFirst), u"31/01/2024 on line 12 cannot be month first"_s);
    EXPECT_EQ(dateorder::contradictionText(monthFirst), u"01/31/2024 on line 3 cannot be day first"_s);
}
