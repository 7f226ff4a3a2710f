// Finding dates in text: the numeric searches, the long-date search and the search an input
// format describes.
#include "core/scan/FormatKeys.h"
#include "core/scan/DateLists.h"
#include "core/scan/find.h"

#include "core/prefs/ZuPrefs.h"
#include "support/LongDateReference.h"
#include "support/TestEnvironment.h"

#include <QByteArray>

#include <random>

#include <gtest/gtest.h>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

class DateSearch : public test::IsolatedTest {};

// Offset of a found position in its text, -1 for none.
long offsetIn(const char* text, const char* found)
{
    return found ? long(found - text) : -1;
}

using Finder = const char* (*)(const char*, long*);

InputFormatRecord dateFormat(const QString& delimiter, const QString& start, const QString& end)
{
    return {{informat::dateDelimiter, delimiter}, {informat::dateStart, start}, {informat::dateEnd, end}};
}

// Every date findDate finds, each search starting one byte after the previous date.
std::vector<std::pair<long, long>> allDates(const QByteArray& text, const InputFormatRecord& format)
{
    std::vector<std::pair<long, long>> dates;
    const char* p = text.constData();
    long length = -1;
    while (const char* found = findDate(p, &length, format)) {
        dates.emplace_back(found - text.constData(), length);
        p = found + 1;
    }
    return dates;
}

} // namespace

TEST_F(DateSearch, numericSearchStopsAtTheFirstDelimiterThatReadsAsNumbers)
{
    struct Case {
        Finder find;
        const char* text;
        long offset;
        long length; // -2: left as it was
    };
    const Case cases[] = {
        {findDateSlash, "paid 12/25/2023 by card", 5, 10},
        {findDateSlash, "2020/01/15", 0, 10},           // year first, then month and day
        {findDateSlash, "2020/13/45", -1, 10},          // neither order fits after the shift; length read
        {findDateSlash, "page 3/4 of 45/67/89", 5, -2}, // two numbers: no length
        {findDateSlash, "x 45/67 1/2/2020", -1, -2},    // 45/67 reads and is implausible: stop
        {findDateSlash, "a/b 1/2/2020", 4, 8},          // no digits before a/b: go on
        {findDateSlash, "31/12/99", 0, 8},              // day first fits as well
        {findDateSlash, "/5/6", 1, -2},                 // the first delimiter has no digits before it
        {findDateSlash, "", -1, -2},
        {findDateSlash, "12/", -1, -2},
        {findDateSlash, "3/ 4", 0, -2}, // the number after the delimiter may start with blanks
        {findDateSlash, "0012/25/2023", 0, 12},
        {findDateDash, "Ref 2024-01-15 x", 4, 10},
        {findDateDash, "card 1234-5678", -1, -2},
        {findDateDash, "on 15-01-2024", 3, 10},
        {findDateDash, "a-b 3-4", 4, -2},
        {findDateDot, "am 15.01.2024 gebucht", 3, 10},
        {findDateDot, "12.50 EUR", -1, -2}, // 12.50: two numbers, 50 fits no order
        {findDateDot, "1.5 x", 0, -2},
    };
    for (const Case& c : cases) {
        long length = -2;
        EXPECT_EQ(offsetIn(c.text, c.find(c.text, &length)), c.offset) << c.text;
        EXPECT_EQ(length, c.length) << c.text;
    }
}

TEST_F(DateSearch, longDateSearchFindsSpelledMonthsInTheShippedForms)
{
    struct Case {
        const char* text;
        long offset;
        long length;
    };
    const Case cases[] = {
        {"Posted January 15, 2024 to account", 7, 16},
        {"  Jan 15 2024", 2, 11},
        {"on 15 January 2024.", 3, 15},
        {"15-Jan-2024 COFFEE", 0, 11},
        {"15-JAN-24 COFFEE", 0, 9},
        {"Oct. 29, 2005", 0, 13},
        {"May. 1, 2021", 0, 12},
        {"Sept. 1, 2020", 0, 13},
        {"SEPT 1 2020", 0, 11},
        {"JAN 15 JAN 16 GROCERY", 0, 6},     // no year: the undated forms
        {"transfer 15 January rent", 9, 10}, // the full name, not "Jan" inside it
        {"Jan-15 x", 0, 6},
        {"\t\n\r 5 Dec", 4, 5},
        {"no dates here 12.50", -1, 0},
        {"", -1, -7}, // nothing tried: the length stays
        {"   ", -1, -7},
    };
    for (const Case& c : cases) {
        long length = -7;
        EXPECT_EQ(offsetIn(c.text, findDateLong(c.text, &length)), c.offset) << c.text;
        EXPECT_EQ(length, c.length) << c.text;
    }
}

TEST_F(DateSearch, longDateSearchTriesEachPositionWithTheDatedFormsFirst)
{
    // "15 January" alone is undated; with a year after it the dated form wins at the same spot.
    long length = 0;
    const char* text = "15 January 2024";
    EXPECT_EQ(findDateLong(text, &length), text);
    EXPECT_EQ(length, 15);
    // A vertical tab is not passed over: the leading number of a day-first form reads past it.
    const char* tabbed = "\v15 Jan 2024";
    EXPECT_EQ(findDateLong(tabbed, &length), tabbed);
    EXPECT_EQ(length, 12);
}

TEST_F(DateSearch, withoutTheListsNoLongDateIsFound)
{
    scan::ScopedDateLists none{QVariantMap()};
    long length = 3;
    EXPECT_EQ(findDateLong("January 15, 2024", &length), nullptr);
    EXPECT_EQ(length, 3); // no undated forms clear it
    long numeric = 0;
    EXPECT_NE(findDateSlash("1/15/2024", &numeric), nullptr);
}

TEST_F(DateSearch, formatSearchStepsFromOneLineDateToTheNext)
{
    const QByteArray text = "\n01/02/2020 COFFEE 3.50\n01/03/2020 TEA 2.00";
    const auto dates = allDates(text, dateFormat(u"/"_s, u"\n"_s, u" "_s));
    ASSERT_EQ(dates.size(), 2u);
    EXPECT_EQ(dates[0], std::make_pair(1L, 10L));
    EXPECT_EQ(dates[1], std::make_pair(24L, 10L));
}

TEST_F(DateSearch, formatSearchNeedsTheStartAndEndCharacters)
{
    struct Case {
        const char* text;
        const char* delimiter;
        const char* start;
        const char* end;
        long offset;
        long length;
    };
    const Case cases[] = {
        {"x\t12/25\tDesc", "/", "\t", "\t", 2, 5},      // two numbers: their own length
        {"x\t12/25/2023,Desc", "/", "\t", "\t", -1, 0}, // wrong end character
        {"x\t12/25/2023,Desc", "/", "\t", ",", 2, 10},
        {"12/25/2023 Desc", "/", "\n", " ", -1, 0}, // no start character before it
        {"a,\"2024-01-15\",x", "-", "\"", "\"", 3, 10},
        {"\n15.01.2024;Kauf", ".", "\n", ";", 1, 10},
        {"\nRef 1/2 x\n3/4/2020 y", "/", "\n", " ", 11, 8}, // the start walks back to the line end
        {"\n01/02/2020 x", "x", "\n", " ", -1, 0},          // not a delimiter kind
        {"\n01/02/2020 x", "", "\n", " ", -1, 0},
        {"\nJan 15, 2024 COFFEE", ",", "\n", " ", 1, 12},
        {"\n15 Jan 2024 COFFEE", ",", "\n", " ", 1, 11},
        {"\nJan 15, 2024,COFFEE", ",", "\n", " ", -1, 0},
    };
    for (const Case& c : cases) {
        long length = 0;
        const auto format = dateFormat(QString::fromLatin1(c.delimiter), QString::fromLatin1(c.start),
                                       QString::fromLatin1(c.end));
        EXPECT_EQ(offsetIn(c.text, findDate(c.text, &length, format)), c.offset) << c.text;
        EXPECT_EQ(length, c.length) << c.text;
    }
}

TEST_F(DateSearch, missingEndCharacterMeansTheDateEndsTheText)
{
    InputFormatRecord format{{informat::dateDelimiter, u"/"_s}, {informat::dateStart, u" "_s}};
    long length = 0;
    const char* text = "a 1/2/2020 b 3/4/2021";
    EXPECT_EQ(offsetIn(text, findDate(text, &length, format)), 13);
}

TEST_F(DateSearch, longDateLengthFollowsTheLongDateFound)
{
    const char* text = "\nJanuary 15, 2024 x";
    long length = 0;
    findDate(text, &length, dateFormat(u","_s, u"\n"_s, u" "_s));
    EXPECT_EQ(longDateLength, 16);
    EXPECT_EQ(length, 16);
}

TEST_F(DateSearch, distanceFromNewlineCountsTheTextStartAsALineStart)
{
    // The blank before each date is the start character; the date lies two bytes after a line
    // end when its blank begins the line.
    InputFormatRecord format = dateFormat(u"/"_s, u" "_s, u" "_s);
    format.insert(informat::distanceFromNewline, qint64(2));
    struct Case {
        const char* text;
        long offset;
    };
    const Case cases[] = {
        {" 01/02/2020 a", 1},    // the blank is the text's first byte
        {"x\n 01/02/2020 a", 3}, // the blank begins a line
        {"x\r 01/02/2020 a", 3},
        {"xy 01/02/2020 a", -1}, // a blank inside the line
        {"x 01/02/2020 a", -1},  // would need a line end before the text
        {"xy 1/2/2020 a\n 3/4/2020 b", 15},
    };
    for (const Case& c : cases) {
        long length = 0;
        EXPECT_EQ(offsetIn(c.text, findDate(c.text, &length, format)), c.offset) << c.text;
    }
}

TEST_F(DateSearch, distanceFromNewlineNeverLooksOutsideTheText)
{
    InputFormatRecord format = dateFormat(u"/"_s, u" "_s, u" "_s);
    const char* text = " 01/02/2020 a";
    for (qint64 distance : {qint64(-1000), qint64(-12), qint64(-11), qint64(0), qint64(3), qint64(1) << 62,
                            std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max()}) {
        format.insert(informat::distanceFromNewline, distance);
        long length = 0;
        EXPECT_EQ(findDate(text, &length, format), nullptr) << distance;
    }
    // A negative distance looks after the date's start: here the line feed after "01/02/2020".
    const char* ahead = " 01/02/2020\n";
    format.insert(informat::distanceFromNewline, qint64(-10));
    long length = 0;
    format.insert(informat::dateEnd, u"\n"_s);
    EXPECT_EQ(offsetIn(ahead, findDate(ahead, &length, format)), 1);
}

TEST_F(DateSearch, blankRunBeforeTheFirstDateIsMeasuredOnce)
{
    const auto format = dateFormat(u"/"_s, u" "_s, u" "_s);
    long length = 0;
    ASSERT_EQ(multipleBlankCount, -1);
    const char* text = "xx   01/02/2020 a     03/04/2020 b";
    const char* first = findDate(text, &length, format);
    EXPECT_EQ(multipleBlankCount, 3);
    findDate(first + 1, &length, format);
    EXPECT_EQ(multipleBlankCount, 3); // known: not measured again

    multipleBlankCount = -1;
    findDate("   01/02/2020 a", &length, format); // the run reaches the text's start
    EXPECT_EQ(multipleBlankCount, -1);

    multipleBlankCount = -1;
    findDate("\n01/02/2020 a", &length, dateFormat(u"/"_s, u"\n"_s, u" "_s)); // not a blank
    EXPECT_EQ(multipleBlankCount, -1);
}

TEST_F(DateSearch, ofxDatesFollowTheirTag)
{
    const InputFormatRecord format{{informat::ofx, true}, {informat::dateAfter, u"<DTPOSTED>"_s}};
    const char* text = "<STMTTRN><DTPOSTED>20240115120000<TRNAMT>-5";
    long length = 0;
    EXPECT_EQ(offsetIn(text, findDate(text, &length, format)), 19);
    EXPECT_EQ(length, 8);
    EXPECT_EQ(findDate("<STMTTRN><TRNAMT>-5", &length, format), nullptr);
    // A text that ends within the eight digits: the date ends with it.
    const char* cut = "<DTPOSTED>2024";
    EXPECT_EQ(offsetIn(cut, findDate(cut, &length, format)), 10);
    EXPECT_EQ(length, 4);
}

TEST_F(DateSearch, longDateSearchAnswersAsTryingEachPatternInTurn)
{
    // The shipped lists, tried the slow way at every position, against the search.
    const char* pieces[] = {"Jan",  "January", "JAN", "Sept", "Sept.", "May.", "Dec", "15", "2024", "-",
                            "+",    " ",       "  ",  "\n",   "\t",    ",",    ".",   "\v", "x",    "DEBIT",
                            "12.5", "1,234",   "0",   "31",   "-7",    "Ju",   "n",   "e",  "\xE9"};
    std::mt19937 random(99);
    for (int round = 0; round < 5000; ++round) {
        std::string text;
        const int count = std::uniform_int_distribution<int>(0, 10)(random);
        for (int i = 0; i < count; ++i)
            text += pieces[random() % std::size(pieces)];
        long expectedLength = -3;
        long length = -3;
        const char* expected = test::referenceLongDate(text.c_str(), &expectedLength);
        const char* found = findDateLong(text.c_str(), &length);
        ASSERT_EQ(offsetIn(text.c_str(), found), offsetIn(text.c_str(), expected)) << text;
        if (expected) {
            ASSERT_EQ(length, expectedLength) << text;
        }
    }
}
