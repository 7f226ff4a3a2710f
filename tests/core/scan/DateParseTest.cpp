// Reading date fields and QIF dates into month, day and year, and the year rules.
#include "core/base/Clock.h"
#include "core/scan/FormatKeys.h"
#include "core/prefs/ZuPrefs.h"
#include "core/scan/DateLists.h"
#include "core/scan/find.h"

#include "support/TestEnvironment.h"

#include <QFile>
#include <QDir>

#include <gtest/gtest.h>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// Feeds date texts to parseDate and parseQIFDate and compares the month, day and year they store
// with tables of expected values. The parsers write through pointers, so the helpers gather the
// three outputs in a Triple and pair it with the returned success flag. Results depend on two
// pieces of shared state: the test clock, which picks the year when a text has none, and the date
// lists, which supply the month names and further shapes. Tests on the fixture start from a fixed
// today, while the plain ones use only texts with a year or none. Later tests run the parsers over
// real QIF files and over dates formatted here.
class DateParse : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        test::IsolatedTest::SetUp();
        // Dates without a year depend on this day: with 15 March 2024 as today, 3/15 reads as 2024
        // and 3/16 as 2023. Changing it changes the expected years in the tables below.
        setToday(QDate(2024, 3, 15));
    }
    static void setToday(QDate day) { clock::setNowForTesting(QDateTime(day, QTime(12, 0))); }
};

struct Triple {
    // Starting at -1 shows which outputs a parser wrote, since a field it never touched still
    // holds -1 afterwards.
    qint64 month = -1;
    qint64 day = -1;
    qint64 year = -1;
    bool operator==(const Triple&) const = default;
};

// Lets a failed comparison print as month/day/year. It has to stay in the same namespace as
// Triple, because GoogleTest finds it by argument-dependent lookup.
std::ostream& operator<<(std::ostream& out, const Triple& t)
{
    return out << t.month << '/' << t.day << '/' << t.year;
}

// Equal to a fresh Triple, so a result that matches it means the parser stored nothing, not merely
// that it returned false.
constexpr Triple failed{-1, -1, -1};

// For month-first formats the dayBeforeMonth key is left out rather than set to false, so those
// cases also cover a record without the key. No end character is set either; tests that need one
// add it to the result.
InputFormatRecord numeric(const QString& delimiter, bool dayFirst = false)
{
    InputFormatRecord format{{informat::dateDelimiter, delimiter}};
    if (dayFirst)
        format.insert(informat::dayBeforeMonth, true);
    return format;
}

// Parses and answers the triple, or `failed` (with whatever the parser left) as a pair.
std::pair<bool, Triple> parse(const char* text, const InputFormatRecord& format)
{
    Triple t;
    const bool ok = parseDate(text, format, &t.month, &t.day, &t.year);
    return {ok, t};
}

// The QIF parser takes the day-first choice as an argument, not from a format record. As in parse,
// the triple is returned on failure too, so tests can look at partial results.
std::pair<bool, Triple> parseQIF(const char* text, bool european = false)
{
    Triple t;
    const bool ok = parseQIFDate(text, &t.month, &t.day, &t.year, european);
    return {ok, t};
}

} // namespace

TEST(YearRules, twoDigitYearsMeet1974)
{
    struct Case {
        qint64 year;
        qint64 expected;
    };
    // The rows sit on both sides of the switch: 73 gains 2000 and becomes 2073, while 74 gains
    // 1900 and becomes 1974. From 100 on, the year stays as it is. A negative year counts as below
    // 74, so -1 gives 2000 - 1 = 1999.
    const Case cases[] = {{0, 2000},  {24, 2024}, {73, 2073},   {74, 1974},
                          {99, 1999}, {100, 100}, {2024, 2024}, {-1, 1999}};
    for (const Case& c : cases) {
        qint64 year = c.year;
        // The function both returns the year and changes it in place, so each is checked. It works
        // on a copy because the table is const.
        EXPECT_EQ(set4DigitYear(&year), c.expected) << c.year;
        EXPECT_EQ(year, c.expected) << c.year;
    }
}

TEST_F(DateParse, defaultYearIsTheMostRecentThatIsNotInTheFuture)
{
    struct Case {
        QDate today;
        qint64 month;
        qint64 day;
        qint64 year;
    };
    const Case cases[] = {
        {QDate(2024, 3, 15), 3, 15, 2024}, // today itself
        {QDate(2024, 3, 15), 3, 16, 2023}, {QDate(2024, 3, 15), 3, 14, 2024},
        {QDate(2024, 1, 1), 12, 31, 2023}, {QDate(2024, 12, 31), 12, 31, 2024},
        {QDate(2024, 2, 29), 2, 29, 2024}, // leap day
        {QDate(2025, 3, 1), 2, 29, 2025},  // 29 February 2025 rolls over to 1 March: today
    };
    for (const Case& c : cases) {
        // Each row brings its own today, replacing the day SetUp chose. With 1 January 2024, 12/31
        // has not yet come in 2024, so 2023 is expected.
        setToday(c.today);
        qint64 year = 0;
        setDefaultYear(&year, c.month, c.day);
        EXPECT_EQ(year, c.year) << c.today.toString(Qt::ISODate).toStdString() << ' ' << c.month << '/'
                                << c.day;
    }
}

TEST_F(DateParse, numericFieldsReadMonthDayYearInTheirShapes)
{
    struct Case {
        const char* text;
        InputFormatRecord format;
        bool ok;
        Triple triple;
    };
    // The delimiter only says how the numbers are split; their order comes from the text and the
    // day-first flag. 25/12/2023 read day first is exchanged to month 12, day 25, while 2023/12/25
    // needs no flag. Short years go through the 1974 rule, so 73 gives 2073 and 74 gives 1974.
    const Case cases[] = {
        {"12/25/2023", numeric(u"/"_s), true, {12, 25, 2023}},
        {"2023/12/25", numeric(u"/"_s), true, {12, 25, 2023}},
        {"25/12/2023", numeric(u"/"_s, true), true, {12, 25, 2023}},
        {"1/5/73", numeric(u"/"_s), true, {1, 5, 2073}},
        {"1/5/74", numeric(u"/"_s), true, {1, 5, 1974}},
        {"1/5/100", numeric(u"/"_s), true, {1, 5, 100}},
        {"2024-01-15", numeric(u"-"_s), true, {1, 15, 2024}},
        {"15.01.2024", numeric(u"."_s, true), true, {1, 15, 2024}},
        {"3/15", numeric(u"/"_s), true, {3, 15, 2024}},
        {"3/16", numeric(u"/"_s), true, {3, 16, 2023}},
        {"16/3", numeric(u"/"_s, true), true, {3, 16, 2023}},
        {" 1/ 2/2020", numeric(u"/"_s), true, {1, 2, 2020}}, // numbers may begin with blanks
        {"+1/+2/+20", numeric(u"/"_s), true, {1, 2, 2020}},
        {"13/45/2020", numeric(u"/"_s), true, {13, 45, 2020}}, // not checked against the calendar
    };
    for (const Case& c : cases) {
        const auto [ok, t] = parse(c.text, c.format);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(t, c.triple) << c.text;
    }
}

TEST_F(DateParse, yearFirstDatesAreNotExchangedForDayFirstFormats)
{
    // Both 01 and 05 could be a month, so a wrong exchange would still look plausible; it would
    // show here as month 5, day 1.
    const auto [ok, t] = parse("2024/01/05", numeric(u"/"_s, true));
    EXPECT_TRUE(ok);
    EXPECT_EQ(t, (Triple{1, 5, 2024}));
}

TEST_F(DateParse, theWholeStringMustBeTheDateUnlessTheEndCharacterFollows)
{
    InputFormatRecord withEnd = numeric(u"/"_s);
    withEnd.insert(informat::dateEnd, u"x"_s);
    InputFormatRecord withBlankEnd = numeric(u"/"_s);
    withBlankEnd.insert(informat::dateEnd, u" "_s);
    struct Case {
        const char* text;
        InputFormatRecord format;
        bool ok;
    };
    // The end character must come directly after the last number read. In 01/02x the two-number
    // reading stops at x and passes, but in 01/02/x it stops at the second slash and fails. Text
    // after the end character is ignored, as the row ending in "rest" shows.
    const Case cases[] = {
        {"01/02/2020x", numeric(u"/"_s), false}, // no "DateEnd": the whole string
        {"01/02/2020x", withEnd, true},
        {"01/02/2020y", withEnd, false},
        {"01/02/2020 ", numeric(u"/"_s), false},
        {"01/02/2020 rest", withBlankEnd, true},
        {"01/02x", withEnd, true},
        {"01/02/x", withEnd, false}, // two numbers, then "/" is not the end character
        {"Jan 15, 2024x", InputFormatRecord{{informat::dateDelimiter, u","_s}}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse(c.text, c.format).first, c.ok) << c.text;
}

TEST_F(DateParse, failingFieldsLeaveWhatWasRead)
{
    // Three numbers that fail the whole-string rule are stored; no two-number reading follows.
    const auto [ok, t] = parse("01/02/2020x", numeric(u"/"_s));
    EXPECT_FALSE(ok);
    EXPECT_EQ(t, (Triple{1, 2, 2020}));
    // An unknown delimiter touches nothing.
    const auto [ok2, t2] = parse("01/02/2020", numeric(u"x"_s));
    EXPECT_FALSE(ok2);
    EXPECT_EQ(t2, failed);
    // A record without a delimiter fails as well; the parser does not guess one from the text.
    EXPECT_FALSE(parse("01/02/2020", InputFormatRecord()).first);
}

TEST_F(DateParse, longDateFieldsReadEveryShippedShape)
{
    // A comma as delimiter selects the long date shapes, even for texts such as 15-Jan-2024 that
    // hold no comma. The day-first flag is set to show that it has no effect once the month is
    // named: Jan 15, 2024 still gives month 1, day 15.
    const InputFormatRecord format{{informat::dateDelimiter, u","_s}, {informat::dayBeforeMonth, true}};
    struct Case {
        const char* text;
        Triple triple;
    };
    const Case cases[] = {
        {"January 15, 2024", {1, 15, 2024}}, {"Jan 15, 2024", {1, 15, 2024}},
        {"Jan 15 2024", {1, 15, 2024}},      {"Jan. 28, 2021", {1, 28, 2021}},
        {"Oct. 29, 2005", {10, 29, 2005}},   {"May. 1, 2021", {5, 1, 2021}},
        {"Sept. 1, 2020", {9, 1, 2020}},     {"Sept 1, 2020", {9, 1, 2020}},
        {"Sep 1, 2020", {9, 1, 2020}},       {"SEPTEMBER 1, 2020", {9, 1, 2020}},
        {"DEC 31 99", {12, 31, 1999}},       {"Feb-28-2023", {2, 28, 2023}},
        {"15 January 2024", {1, 15, 2024}},  {"15 Jan 24", {1, 15, 2024}},
        {"15 January, 2024", {1, 15, 2024}}, {"15-Jan-2024", {1, 15, 2024}},
        {"30-MAR-2020", {3, 30, 2020}},      {"19 Oct 15", {10, 19, 2015}},
        {"2024 Jan 15", {1, 15, 2024}}, // a day above 31 is the year: exchanged
        {"Jan 15", {1, 15, 2024}},      // no year: not in the future (today 15 March 2024)
        {"Dec 24", {12, 24, 2023}},          {"Jan-15", {1, 15, 2024}}, // the dash is not a sign
        {"15 March", {3, 15, 2024}},         {"16 MAR", {3, 16, 2023}},
        {"16-Mar", {3, 16, 2023}},
    };
    for (const Case& c : cases) {
        const auto [ok, t] = parse(c.text, format);
        EXPECT_TRUE(ok) << c.text;
        EXPECT_EQ(t, c.triple) << c.text;
    }
    // Refused in turn: a month name not in the lists, a month alone, a number alone, a comma with
    // no year after it, a purely numeric date and an empty text.
    for (const char* text : {"15 Janvier 2024", "January", "15", "Jan 15,", "15/01/2024", ""})
        EXPECT_FALSE(parse(text, format).first) << text;
}

TEST_F(DateParse, qifDatesReadEveryShapeQuickenWrites)
{
    struct Case {
        const char* text;
        bool european;
        Triple triple;
    };
    // With the european flag the first two numbers are exchanged, with or without a year: 15/8/13
    // becomes month 8, day 15, and 25/12 becomes month 12, day 25. An apostrophe may stand before
    // the year in place of the second slash.
    const Case cases[] = {
        {"1/15/2024", false, {1, 15, 2024}},
        {"01/15/2024", false, {1, 15, 2024}},
        {"1/15/24", false, {1, 15, 2024}},
        {"1/15'24", false, {1, 15, 2024}},
        {"1/15'2024", false, {1, 15, 2024}},
        {"2/14' 5", false, {2, 14, 2005}}, // one-digit year after the apostrophe, blank-padded
        {"1/ 1'00", false, {1, 1, 2000}},
        {"6/ 1/94", false, {6, 1, 1994}},     // blank-padded day
        {"01-15-2024", false, {1, 15, 2024}}, // the dash dates of our own output
        {"2024-01-15", false, {1, 15, 2024}},
        {"2024-01-15", true, {1, 15, 2024}}, // year first is never exchanged
        {"15/8/13", true, {8, 15, 2013}},
        {"15.01.2024", true, {1, 15, 2024}},
        {"1/15/2024 ", false, {1, 15, 2024}}, // white space may follow
        {"1/15/2024\t", false, {1, 15, 2024}},
        {"12/25", false, {12, 25, 2023}}, // no year: today 15 March 2024
        {"25/12", true, {12, 25, 2023}},
        {"3/15", false, {3, 15, 2024}},
        {"3/16", false, {3, 16, 2023}},
        {"2/1", false, {2, 1, 2024}},
        {"January 15, 2024", false, {1, 15, 2024}},
        {"Jan 15 2024", false, {1, 15, 2024}},
        {"Jan. 15, 2024", false, {1, 15, 2024}},
        {"Jan-15-2024", false, {1, 15, 2024}},
        {"Dec 5, 24", true, {12, 5, 2024}}, // names are not exchanged
    };
    for (const Case& c : cases) {
        const auto [ok, t] = parseQIF(c.text, c.european);
        EXPECT_TRUE(ok) << c.text;
        EXPECT_EQ(t, c.triple) << c.text << (c.european ? " european" : "");
    }
    // Trailing blanks are accepted after a numeric date but not after a long one, so "Jan 15, 2024
    // " fails although "1/15/2024 " reads.
    for (const char* text : {"1/15/2024x", "123/4", "1/15x", "Janx 15, 2024", "", "Jan 15, 2024 ", "x"})
        EXPECT_FALSE(parseQIF(text).first) << text;
}

TEST_F(DateParse, qifMonthNamesWithoutADayTryTheOtherNamesAndShapesAndFail)
{
    // "Jan" is in the short set of the 24 names: its rest reads nothing, so every later name
    // and the month/day shape are tried, and the date fails; the month stays as the name set it.
    const auto [ok, t] = parseQIF("Jan x");
    EXPECT_FALSE(ok);
    EXPECT_EQ(t.month, 1);
    // The case above rests on this list size; if the shipped names change, this line shows that
    // the premise no longer holds.
    ASSERT_EQ(scan::dateLists().longMonths.size(), 24u);
}

TEST_F(DateParse, withoutTheListsOnlyTheBuiltInShapesRead)
{
    // The object needs a name: an unnamed temporary would be destroyed at the end of this
    // statement, before the checks run.
    scan::ScopedDateLists none{QVariantMap()};
    // The QIF shape with three numbers comes from the lists and is lost without them, as are the
    // month names. The QIF shape without a year and the numeric field shapes do not depend on
    // them.
    EXPECT_FALSE(parseQIF("1/15/2024").first);
    EXPECT_TRUE(parseQIF("12/25").first);
    EXPECT_FALSE(parse("Jan 15, 2024", InputFormatRecord{{informat::dateDelimiter, u","_s}}).first);
    EXPECT_TRUE(parse("1/15/2024", numeric(u"/"_s)).first);
}

TEST_F(DateParse, qifNoYearShapeTakesAtMostTwoDigitsEach)
{
    EXPECT_FALSE(parseQIF("123/4").first);
    EXPECT_TRUE(parseQIF(" 1/ 2").first); // blanks before each number do not count
}

TEST_F(DateParse, everyDateLineOfTheQifCorpusReads)
{
    // The bank and investment QIF files that banks and Quicken write.
    QStringList files;
    for (const char* folder : {"qif", "invest"}) {
        QDir dir(test::corpusPath(QString::fromLatin1(folder)));
        for (const QString& name : dir.entryList({u"*.qif"_s, u"*.QiF"_s, u"*.QIF"_s}, QDir::Files))
            files << dir.filePath(name);
    }
    // A missing folder gives an empty listing rather than an error, so this stops the test before
    // the loops run over nothing.
    ASSERT_FALSE(files.isEmpty());
    int dates = 0;
    for (const QString& path : files) {
        const QByteArray data = test::readFile(path);
        QList<QByteArray> dateTexts;
        bool inList = false; // category and account lists use "D" for descriptions
        for (QByteArray line : data.split('\n')) {
            // Splitting at line feeds leaves the carriage return on lines from CRLF files; it
            // would otherwise become part of the date text.
            if (line.endsWith('\r'))
                line.chop(1);
            // Every line starting with an exclamation mark sets the state anew, and it holds until
            // the next one. Headers outside these five prefixes switch date collection off. Lines
            // before the first header count as transactions, because inList starts false for each
            // file.
            if (line.startsWith('!'))
                inList = !line.startsWith("!Type:Bank") && !line.startsWith("!Type:CCard") &&
                         !line.startsWith("!Type:Cash") && !line.startsWith("!Type:Invst") &&
                         !line.startsWith("!Type:Oth");
            if (!inList && line.startsWith('D'))
                dateTexts << line.mid(1);
        }
        // A file is read day first when its dates do not fit month first (the option the
        // user sets for such files).
        bool european = false;
        // This pass relies on the parser storing a month above 12 instead of refusing it:
        // 25/12/2004 read month first gives month 25. One such date switches the whole file, so an
        // ambiguous 5/6/2004 beside it is then read as 5 June.
        for (const QByteArray& text : dateTexts) {
            Triple t;
            if (parseQIFDate(text.constData(), &t.month, &t.day, &t.year, false) && t.month > 12)
                european = true;
        }
        for (const QByteArray& text : dateTexts) {
            Triple t;
            EXPECT_TRUE(parseQIFDate(text.constData(), &t.month, &t.day, &t.year, european))
                << path.toStdString() << ": " << text.toStdString();
            // The parser does not check the calendar, so QDate does it here and catches a file
            // read in the wrong order whenever that yields an impossible date.
            EXPECT_TRUE(QDate(int(t.year), int(t.month), int(t.day)).isValid())
                << path.toStdString() << ": " << text.toStdString() << " -> " << t;
            // Two-digit years land between 1974 and 2073, so a smaller value points to a year that
            // was not widened or to another field taken as the year.
            EXPECT_GE(t.year, 1974) << text.toStdString();
            ++dates;
        }
    }
    // Keeps the test from passing when hardly any date lines were collected, for instance after a
    // change to the header filter above.
    EXPECT_GT(dates, 100);
}

TEST(DateListResource, everyShippedEntryHasTheShapeItsListNeeds)
{
    const scan::DateLists& lists = scan::dateLists();
    const scan::LongDateLists& longLists = scan::longDateLists();
    // Malformed entries are dropped and counted rather than reported, so a slip in the shipped
    // lists would show up here as a count above zero.
    EXPECT_EQ(lists.skippedEntries, 0);
    EXPECT_EQ(longLists.skippedEntries, 0);
    EXPECT_GT(longLists.longDates.size(), 100u);
    EXPECT_GT(longLists.longDatesNoYear.size(), 50u);
    EXPECT_EQ(lists.shortDates.size(), 4u);
    EXPECT_EQ(lists.afterLongMonth.size(), 5u);
    // Every month, in both lists, with its full and short English names.
    for (int month = 1; month <= 12; ++month) {
        const QDate first(2024, month, 1);
        // The C locale gives English month names whatever the machine's language, which is what
        // the lists hold.
        const QByteArray full = QLocale::c().monthName(month, QLocale::LongFormat).toLatin1();
        const QByteArray shortName = QLocale::c().monthName(month, QLocale::ShortFormat).toLatin1();
        for (const QByteArray& name : {full, shortName}) {
            const QByteArray dated = name + " 15, 2024";
            const QByteArray dayFirst = "15 " + name + " 2024";
            for (const QByteArray& text : {dated, dayFirst}) {
                qint64 m = 0, d = 0, y = 0;
                EXPECT_TRUE(parseDate(text.constData(), InputFormatRecord{{informat::dateDelimiter, u","_s}},
                                      &m, &d, &y))
                    << text.toStdString();
                EXPECT_EQ(m, month) << text.toStdString();
            }
        }
        (void)first;
    }
}

TEST(DateListResource, badEntriesAreLeftOutAndTheRestKeepTheirOrder)
{
    // Three of the four formats are bad, each for the reason noted beside it. The fourth is kept
    // although its month is the text "2", which converts to a number. In the month list the number
    // 12 is not a name and is skipped.
    const QVariantMap info{
        {scan::datelist::longDateFormats,
         QVariantList{QVariantMap{{u"format"_s, u"Jan %ld %ld%ln"_s}, {u"month"_s, 13}}, // no such month
                      QVariantMap{{u"format"_s, u"Jan %d %d%ln"_s}, {u"month"_s, 1}},    // not %ld
                      QVariantMap{{u"format"_s, u"Jan %ld %ld"_s}, {u"month"_s, 1}},     // no %ln
                      QVariantMap{{u"format"_s, u"Jan %ld %ld%ln"_s}, {u"month"_s, u"2"_s}}}},
        {scan::datelist::longMonths, QVariantList{u"Foo"_s, 12, u"Bar"_s}},
    };
    scan::ScopedDateLists lists(info);
    EXPECT_EQ(scan::longDateLists().skippedEntries, 3);
    EXPECT_EQ(scan::dateLists().skippedEntries, 1);
    ASSERT_EQ(scan::longDateLists().longDates.size(), 1u);
    EXPECT_EQ(scan::longDateLists().longDates[0].month, 2);
    ASSERT_EQ(scan::dateLists().longMonths.size(), 2u);
    // Bar is second among the kept names but third in the list as written, so its month is 3.
    // Numbering the kept names instead would shift every month after a bad entry.
    EXPECT_EQ(scan::dateLists().longMonths[1].month, 3); // its position in the list as written
}

TEST_F(DateParse, everyDateOurOutputWritesReadsBack)
{
    // The QIF date lines (month/day or day/month order, "/" or "-") and the long dates that
    // delimited output writes in its reformatting patterns, for every day of a leap year.
    const QLocale english = QLocale::c();
    const InputFormatRecord longDates{{informat::dateDelimiter, u","_s}};
    struct Shape {
        const char* pattern;
        bool qif;
        bool european;
    };
    // In a Qt date pattern two single quotes stand for one literal quote, so M/d''yy writes
    // 1/15'24. The european flag has to match the order of d and M in the pattern, and it is
    // passed on only for the QIF shapes. Patterns with yy also depend on the two-digit year rule
    // to return to 2024.
    const Shape shapes[] = {
        {"M/d/yyyy", true, false},      {"d/M/yyyy", true, true},      {"MM/dd/yyyy", true, false},
        {"M-d-yyyy", true, false},      {"d-M-yyyy", true, true},      {"M/d/yy", true, false},
        {"M/d''yy", true, false},       {"MMM d, yyyy", false, false}, {"MMMM d, yyyy", false, false},
        {"d MMM yyyy", false, false},   {"dd-MMM-yyyy", false, false}, {"d MMMM yyyy", false, false},
        {"MMM d yyyy", false, false},   {"MMM-dd-yyyy", false, false}, {"d MMM yy", false, false},
        {"MMM. d, yyyy", false, false},
    };
    for (QDate day(2024, 1, 1); day.year() == 2024; day = day.addDays(1)) {
        for (const Shape& shape : shapes) {
            const QByteArray text = english.toString(day, QString::fromLatin1(shape.pattern)).toLatin1();
            Triple t;
            const bool ok = shape.qif
                                ? parseQIFDate(text.constData(), &t.month, &t.day, &t.year, shape.european)
                                : parseDate(text.constData(), longDates, &t.month, &t.day, &t.year);
            // An assertion rather than an expectation, so the first bad date ends the test instead
            // of repeating the failure for up to 366 days in 16 shapes.
            ASSERT_TRUE(ok) << text.toStdString();
            ASSERT_EQ(t, (Triple{day.month(), day.day(), 2024})) << text.toStdString();
        }
    }
}
