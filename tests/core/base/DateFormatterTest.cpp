/*
 * Checks the pattern-driven date formatter in both directions: a QDate written as text, and text
 * read back into an optional QDate. Tables of pattern, date and text drive the parameterized
 * tests, one set going both ways and the other only reading, while the plain tests cover refusals,
 * padding, unsupported letters and month names of another language. Two-digit years depend on the
 * current day, so tests that read them run on a fixture that pins the clock first and gives it a
 * null time afterwards.
 */
#include "core/base/DateFormatter.h"

#include "core/base/Clock.h"

#include <gtest/gtest.h>

#include <optional>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// One row for both parameterized suites. The strings are read as UTF-8 and must be literals or
// otherwise outlive the test run, as only the pointers are kept.
struct Case {
    const char* pattern;
    QDate date;
    const char* text;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Case. Without it a failing row would be printed as raw bytes instead of its pattern and text.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.pattern << " / " << c.text;
}

// Builds a new formatter with the default names for each call, so no row can influence the next.
std::optional<QDate> parse(const char* pattern, const char* text)
{
    return DateFormatter(QString::fromUtf8(pattern)).parse(QString::fromUtf8(text));
}

// A fixed today for the two-digit year window: it starts on 15 June 1944.
class FixedToday : public ::testing::Test {
protected:
    // Both ends of the window follow from this day: a two-digit year lands between 15 June 1944
    // and 14 June 2044.
    void SetUp() override { clock::setNowForTesting(QDateTime(QDate(2024, 6, 15), QTime(12, 0))); }
    void TearDown() override { clock::setNowForTesting(QDateTime()); }
};

} // namespace

// Patterns whose written text reads back as the same date.
class DateFormatterBothWays : public FixedToday, public ::testing::WithParamInterface<Case> {};

// One formatter does both steps, so a row only belongs here if its text names the full date
// without loss. A two-digit year must also fall inside the window: 31/12/99 reads as 1999 and
// 1/5/24 as 2024.
TEST_P(DateFormatterBothWays, writesTheTextAndReadsTheDateBack)
{
    const Case& c = GetParam();
    const DateFormatter formatter(QString::fromUtf8(c.pattern));
    EXPECT_EQ(formatter.format(c.date), QString::fromUtf8(c.text));
    EXPECT_EQ(formatter.parse(QString::fromUtf8(c.text)), std::optional<QDate>(c.date));
}

// Two apostrophes stand for one, outside quotes ("''yy" gives "'24") as well as inside them
// ("'it''s'" gives "it's"). Year 24 under yyyy is padded to "0024", and reading that gives year 24
// again, not 2024.
INSTANTIATE_TEST_SUITE_P(
    Patterns, DateFormatterBothWays,
    ::testing::Values(
        Case{"M/d/yyyy", QDate(2024, 1, 5), "1/5/2024"}, Case{"d/M/yyyy", QDate(2024, 1, 5), "5/1/2024"},
        Case{"M/d/yy", QDate(2024, 1, 5), "1/5/24"}, Case{"d/M/yy", QDate(1999, 12, 31), "31/12/99"},
        Case{"MM/dd/yy", QDate(2009, 12, 31), "12/31/09"},
        Case{"MM/dd/yyyy", QDate(2000, 2, 29), "02/29/2000"},
        Case{"dd.MM.yyyy", QDate(2024, 3, 7), "07.03.2024"},
        Case{"yyyy-MM-dd", QDate(2010, 1, 1), "2010-01-01"}, Case{"yyyyMMdd", QDate(2024, 1, 15), "20240115"},
        Case{"d MMM yyyy", QDate(2024, 1, 15), "15 Jan 2024"},
        Case{"MMMM d, yyyy", QDate(2024, 9, 3), "September 3, 2024"},
        Case{"EEE, d MMM y", QDate(2024, 1, 15), "Mon, 15 Jan 2024"},
        Case{"EEEE d MMMM yyyy", QDate(2024, 12, 1), "Sunday 1 December 2024"},
        Case{"d 'de' MMMM 'de' yyyy", QDate(2024, 5, 2), "2 de May de 2024"},
        Case{"yyyy'T'MM", QDate(2024, 5, 1), "2024T05"}, Case{"''yy MMM d", QDate(2024, 5, 2), "'24 May 2"},
        Case{"'it''s' d/M/yyyy", QDate(2024, 5, 2), "it's 2/5/2024"},
        Case{"M/d/yyyy", QDate(24, 1, 5), "1/5/0024"}, Case{"y", QDate(2024, 1, 1), "2024"}));

// Writing only: forms that do not name the whole date or are one letter long.
TEST(DateFormatterWrites, narrowNamesPaddingAndLiteralText)
{
    // A Monday, hence "J M". One letter cannot be read back with certainty, as J also begins June
    // and July, which is why these patterns are only written.
    const QDate date(2024, 1, 15);
    EXPECT_EQ(DateFormatter(u"MMMMM EEEEE"_s).format(date), u"J M"_s);
    EXPECT_EQ(DateFormatter(u"yyyyy"_s).format(date), u"02024"_s);
    EXPECT_EQ(DateFormatter(u"ddd"_s).format(date), u"015"_s);
    EXPECT_EQ(DateFormatter(u"'Date:' d/M"_s).format(date), u"Date: 15/1"_s);
    // A null date has no text at all, not even the slashes of the pattern.
    EXPECT_EQ(DateFormatter(u"M/d/yyyy"_s).format(QDate()), QString());
}

// Reading as leniently as the platform's formatter does for these patterns.
class DateFormatterReadsLeniently : public FixedToday, public ::testing::WithParamInterface<Case> {};

// Only reading is checked, since a text such as "01/05/2024" is not what M/d/yyyy would write for
// that date.
TEST_P(DateFormatterReadsLeniently, readsTheDate)
{
    const Case& c = GetParam();
    EXPECT_EQ(parse(c.pattern, c.text), std::optional<QDate>(c.date));
}

// The window turns within one year number: 6/14/44 is 2044 but 6/15/44, a day later, is 1944. It
// applies to exactly two digits, so "4" stays year 4 and "2024" is taken as written. A wrong
// weekday is accepted (15 January 2024 was a Monday), and a pattern without a year gives 1970.
INSTANTIATE_TEST_SUITE_P(
    Texts, DateFormatterReadsLeniently,
    ::testing::Values(
        Case{"M/d/yyyy", QDate(2024, 1, 5), "01/05/2024"}, Case{"MM/dd/yyyy", QDate(2024, 1, 5), "1/5/2024"},
        // A two-digit year typed into the four-digit pattern stays the year 24.
        Case{"M/d/yyyy", QDate(24, 1, 5), "1/5/24"}, Case{"M/d/yy", QDate(2024, 1, 5), "1/5/2024"},
        Case{"M/d/yy", QDate(2043, 12, 31), "12/31/43"}, Case{"M/d/yy", QDate(2044, 6, 14), "6/14/44"},
        Case{"M/d/yy", QDate(1944, 6, 15), "6/15/44"}, Case{"M/d/yy", QDate(1945, 1, 1), "1/1/45"},
        Case{"M/d/yy", QDate(2000, 2, 29), "2/29/00"}, Case{"M/d/yy", QDate(4, 1, 5), "1/5/4"},
        Case{"d MMM yyyy", QDate(2024, 1, 15), "15 jan 2024"},
        Case{"d MMM yyyy", QDate(2024, 1, 15), "15 January 2024"},
        Case{"MMMM d, yyyy", QDate(2024, 9, 3), "Sep 3, 2024"},
        Case{"d MMM yyyy", QDate(2024, 1, 15), "15   Jan\t2024"},
        Case{"M/d/yyyy", QDate(2024, 1, 5), "  1/5/2024 \n"},
        Case{"EEE, d MMM yyyy", QDate(2024, 1, 15), "Tuesday, 15 Jan 2024"},
        Case{"d/M", QDate(1970, 1, 5), "5/1"}));

TEST_F(FixedToday, textsThatHoldNoDateInThePatternAreRefused)
{
    // A number out of range is refused, not carried over: 2/30 does not become 1 March. 2/29/23
    // fails because 23 means 2023, which is no leap year, and 1/5/0 because QDate has no year 0.
    // Blanks around a date are allowed, but other text left over, as in "2024x", is not.
    const struct {
        const char* pattern;
        const char* text;
    } cases[] = {
        {"M/d/yyyy", ""},          {"M/d/yyyy", "   "},           {"M/d/yyyy", "hello"},
        {"M/d/yyyy", "2/30/2024"}, {"M/d/yyyy", "13/1/2024"},     {"M/d/yyyy", "0/5/2024"},
        {"M/d/yyyy", "1/0/2024"},  {"M/d/yyyy", "1/5/0"},         {"M/d/yyyy", "1/5/2024x"},
        {"M/d/yyyy", "1-5-2024"},  {"M/d/yyyy", "1/5"},           {"M/d/yyyy", "-1/5/2024"},
        {"M/d/yy", "2/29/23"},     {"d MMM yyyy", "15 Foo 2024"}, {"d MMM yyyy", "15 1 2024"},
        {"", "1/5/2024"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parse(c.pattern, c.text), std::nullopt) << c.pattern << " / " << c.text;
}

TEST_F(FixedToday, everyDayOfALeapYearRoundTripsThroughTheOutputPatterns)
{
    for (const char* pattern :
         {"M/d/yyyy", "d/M/yyyy", "M/d/yy", "d/M/yy", "d MMM yyyy", "EEEE, MMMM d, y"}) {
        const DateFormatter formatter(QString::fromUtf8(pattern));
        // Runs through 366 days and stops when the year becomes 2025. ASSERT ends the test at the
        // first bad day, so one fault does not report itself hundreds of times.
        for (QDate date(2024, 1, 1); date.year() == 2024; date = date.addDays(1))
            ASSERT_EQ(formatter.parse(formatter.format(date)), std::optional<QDate>(date)) << pattern;
    }
}

TEST(DateFormatterLetters, lettersWithoutMeaningAreKeptAsTextAndListed)
{
    // Each unsupported letter is listed once, in order of first appearance, though m occurs twice.
    // The quoted words add nothing to the list, since quoted letters are plain text.
    const DateFormatter formatter(u"h:mm a d/M/yyyy 'at noon'"_s);
    EXPECT_EQ(formatter.unsupportedLetters(), u"hma"_s);
    EXPECT_EQ(formatter.format(QDate(2024, 1, 5)), u"h:mm a 5/1/2024 at noon"_s);
    EXPECT_EQ(DateFormatter(u"EEE, d MMM yyyy"_s).unsupportedLetters(), QString());
}

TEST(DateFormatterNames, namesOfAnotherLanguageAreWrittenAndRead)
{
    // Only the month names are replaced; the weekdays stay English, which does no harm because the
    // pattern names none. The lists run from January to December, as the position gives the month.
    DateNames german = DateNames::english();
    german.months = {u"Januar"_s, u"Februar"_s, u"März"_s,      u"April"_s,   u"Mai"_s,      u"Juni"_s,
                     u"Juli"_s,   u"August"_s,  u"September"_s, u"Oktober"_s, u"November"_s, u"Dezember"_s};
    german.shortMonths = {u"Jan"_s, u"Feb"_s, u"Mär"_s, u"Apr"_s, u"Mai"_s, u"Jun"_s,
                          u"Jul"_s, u"Aug"_s, u"Sep"_s, u"Okt"_s, u"Nov"_s, u"Dez"_s};
    const DateFormatter formatter(u"d. MMMM yyyy"_s, german);
    EXPECT_EQ(formatter.format(QDate(2024, 3, 7)), u"7. März 2024"_s);
    // Case is ignored beyond ASCII too: Ä has to match ä. The next line reads a short name through
    // the long-name pattern MMMM, which is why both lists are filled in.
    EXPECT_EQ(formatter.parse(u"7. MÄRZ 2024"_s), std::optional<QDate>(QDate(2024, 3, 7)));
    EXPECT_EQ(formatter.parse(u"7. Mär 2024"_s), std::optional<QDate>(QDate(2024, 3, 7)));
}
