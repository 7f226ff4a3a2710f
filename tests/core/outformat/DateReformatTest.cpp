/*
 * Checks how an output format's date setting, given in percent notation, ends up in the written
 * bank and card lines. One group of cases tests the translation of the notation into a date
 * pattern by itself. The others select a format with `use`, produce a transaction and compare the
 * date at the start of the output. Production also sets or clears the formatter held by `formats`,
 * so several tests run productions in sequence and look at what the earlier one left behind.
 */
#include "core/outformat/OutputFormats.h"

#include "OutputTestSupport.h"
#include "core/base/Clock.h"
#include "core/prefs/OutputDates.h"

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// `name` becomes part of the generated test's name, so it must be unique within the suite and hold
// only characters that GoogleTest accepts there.
struct PatternCase {
    const char* name;
    QString percent;
    QString pattern;
};

class ReformatPatternTest : public ::testing::TestWithParam<PatternCase> {};

TEST_P(ReformatPatternTest, turnsPercentNotationIntoADatePattern)
{
    EXPECT_EQ(OutputFormats::reformatDatePattern(GetParam().percent), GetParam().pattern);
}

// Day and month become the unpadded `d` and `M`, so "%m/%d/%Y" turns 5 January 2024 into 1/5/2024,
// not 01/05/2024. Forms without a translation, such as "%e", are kept with their percent sign.
INSTANTIATE_TEST_SUITE_P(
    Patterns, ReformatPatternTest,
    ::testing::Values(PatternCase{"editorDefault", u"%m/%d/%Y"_s, u"M/d/yyyy"_s},
                      PatternCase{"monthNames", u"%d %b %Y / %B"_s, u"d MMM yyyy / MMMM"_s},
                      PatternCase{"twoDigitYear", u"%y-%m-%d"_s, u"yy-M-d"_s},
                      PatternCase{"otherPercentFormsStay", u"%e %H %%"_s, u"%e %H %%"_s},
                      // The result is used as it stands: letters and quotes are pattern syntax.
                      PatternCase{"datePatternLettersPassThrough", u"EEE %d"_s, u"EEE d"_s},
                      PatternCase{"empty", u""_s, u""_s}),
    [](const ::testing::TestParamInfo<PatternCase>& info) { return std::string(info.param.name); });

class DateReformatTest : public test::OutputTest {
protected:
    void SetUp() override
    {
        OutputTest::SetUp();
        // A date without a year is completed from the current day. With the clock held at 10 June
        // 2024, "12/25" gives 25 December 2023; under the real clock the expected year would
        // change over time.
        clock::setNowForTesting(QDateTime(QDate(2024, 6, 10), QTime(12, 0)));
    }

    // The date must stay the first column, because `writtenDate` takes the text before the first
    // comma.
    OutputFormatRecord reformatting(const QString& percent)
    {
        OutputFormatRecord format = test::delimitedFormat(u"Dated"_s, outformat::comma,
                                                          {{column::date, true}, {column::amount, true}});
        format[outformat::reformatDate] = true;
        format[outformat::reformatDateFormat] = percent;
        return format;
    }

    QString writtenDate(const QString& date)
    {
        output.clear();
        formats.produceBankCCOutput(output, date, u"d"_s, u"m"_s, u"1.00"_s, std::nullopt, std::nullopt,
                                    std::nullopt, std::nullopt);
        // The second cut serves formats whose only column is the date: "01/15/2024\n" has no
        // comma, so the first cut leaves the line end in place.
        return output.section(u',', 0, 0).section(u'\n', 0, 0);
    }
};

struct DateCase {
    const char* name;
    QString percent;
    QString date;
    QString written;
};

// The parameter comes through `WithParamInterface` because the fixture already has a GoogleTest
// base; `TestWithParam` would add a second one.
class ConvertedDateTest : public DateReformatTest, public ::testing::WithParamInterface<DateCase> {};

TEST_P(ConvertedDateTest, writesTheDateInThePattern)
{
    const DateCase& c = GetParam();
    use(reformatting(c.percent));
    EXPECT_EQ(writtenDate(c.date), c.written);
}

// Text that can't be read as a date is written unchanged rather than dropped. A day past the end
// of its month counts on into the next: February 2023 has 28 days, so 2/30 becomes 2 March.
INSTANTIATE_TEST_SUITE_P(
    Dates, ConvertedDateTest,
    ::testing::Values(DateCase{"dayMonthNameYear", u"%d %b %Y"_s, u"01/15/2024"_s, u"15 Jan 2024"_s},
                      DateCase{"fullMonthName", u"%B %d %Y"_s, u"1/5/2024"_s, u"January 5 2024"_s},
                      DateCase{"twoDigitYearIn", u"%Y%m%d"_s, u"12/31/99"_s, u"19991231"_s},
                      DateCase{"twoDigitYearOut", u"%d.%m.%y"_s, u"3/4/2024"_s, u"4.3.24"_s},
                      DateCase{"leapDay", u"%d %b %Y"_s, u"2/29/2024"_s, u"29 Feb 2024"_s},
                      DateCase{"dashDate", u"%d %b %Y"_s, u"12-31-2024"_s, u"31 Dec 2024"_s},
                      DateCase{"yearFirst", u"%d %b %Y"_s, u"2024/07/04"_s, u"4 Jul 2024"_s},
                      DateCase{"noYearTakesTheRecentYear", u"%d %b %Y"_s, u"12/25"_s, u"25 Dec 2023"_s},
                      DateCase{"unreadableTextStays", u"%d %b %Y"_s, u"soon"_s, u"soon"_s},
                      DateCase{"textAfterTheDateStays", u"%d %b %Y"_s, u"01/15/2024 x"_s, u"01/15/2024 x"_s},
                      DateCase{"dotDatesAreNotRead", u"%d %b %Y"_s, u"15.01.2024"_s, u"15.01.2024"_s},
                      DateCase{"emptyDateStays", u"%d %b %Y"_s, u""_s, u""_s},
                      DateCase{"aDateBeyondTheCalendarStays", u"%d %b %Y"_s, u"99999999999999999999/1/2024"_s,
                               u"99999999999999999999/1/2024"_s},
                      DateCase{"aHugeYearStays", u"%d %b %Y"_s, u"1/1/9223372036854775807"_s,
                               u"1/1/9223372036854775807"_s},
                      DateCase{"outOfRangeDayRollsOver", u"%d %b %Y"_s, u"2/30/2023"_s, u"2 Mar 2023"_s}),
    [](const ::testing::TestParamInfo<DateCase>& info) { return std::string(info.param.name); });

TEST_F(DateReformatTest, withoutReformattingTheDateIsWrittenAsPassed)
{
    OutputFormatRecord format = reformatting(u"%d %b %Y"_s);
    // The percent text stays in the record, which shows that the flag alone turns reformatting
    // off.
    format[outformat::reformatDate] = false;
    use(format);
    EXPECT_EQ(writtenDate(u"01/15/2024"_s), u"01/15/2024"_s);
    EXPECT_FALSE(formats.reformatDateFormatter());
}

TEST_F(DateReformatTest, eachProductionSetsOrClearsTheFormatter)
{
    use(reformatting(u"%d %b %Y"_s));
    EXPECT_EQ(writtenDate(u"01/15/2024"_s), u"15 Jan 2024"_s);
    ASSERT_TRUE(formats.reformatDateFormatter());
    EXPECT_EQ(formats.reformatDateFormatter()->pattern(), u"d MMM yyyy"_s);

    // The next format has no reformatting: the formatter of the previous one must not apply.
    OutputFormatRecord plain = test::delimitedFormat(u"Plain"_s, outformat::comma, {{column::date, true}});
    use(plain);
    EXPECT_EQ(writtenDate(u"01/15/2024"_s), u"01/15/2024"_s);
    EXPECT_FALSE(formats.reformatDateFormatter());
    // With no formatter set, a direct conversion hands the text back unchanged.
    EXPECT_EQ(formats.convertedDate(u"01/15/2024"_s), u"01/15/2024"_s);
}

TEST_F(DateReformatTest, QIFOutputLeavesTheFormatterAlone)
{
    use(reformatting(u"%Y"_s));
    // Called only for its effect: this production leaves the "yyyy" formatter in `formats` that
    // the QIF production must neither apply nor clear.
    writtenDate(u"01/15/2024"_s);
    formats.setOutputFormatText(u"QIF"_s);
    output.clear();
    formats.produceBankCCOutput(output, u"01/15/2024"_s, std::nullopt, std::nullopt, std::nullopt,
                                std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_TRUE(output.startsWith(u"D01/15/2024\n"_s));
    ASSERT_TRUE(formats.reformatDateFormatter());
    EXPECT_EQ(formats.reformatDateFormatter()->pattern(), u"yyyy"_s);
}

TEST_F(DateReformatTest, dayFirstOutputDatesAreReadDayFirst)
{
    // With the day-and-month order "d/M" the run writes 3 January as 3/1/2024; reading it month
    // first would write 1 March.
    setDateFormatters(dayFirstOrder);
    use(reformatting(u"%d %b %Y"_s));
    EXPECT_EQ(writtenDate(u"3/1/2024"_s), u"3 Jan 2024"_s);
    EXPECT_EQ(writtenDate(u"15/01/2024"_s), u"15 Jan 2024"_s);
    EXPECT_EQ(writtenDate(u"2024/01/03"_s), u"3 Jan 2024"_s); // year first stays year, month, day
    // The format isn't selected again, so this also shows that the reading order is taken anew at
    // each production. It also puts back the month-first order that the other cases' dates rely
    // on.
    setDateFormatters(monthFirstOrder);
    EXPECT_EQ(writtenDate(u"3/1/2024"_s), u"1 Mar 2024"_s);
}

TEST_F(DateReformatTest, splitLinesAreReformattedToo)
{
    OutputFormatRecord format = reformatting(u"%Y-%m-%d"_s);
    format[outformat::splitsOutput] = outformat::splitsAsLines;
    use(format);
    formats.produceBankCCOutput(output, u"1/15/2024"_s, u"Coffee"_s, std::nullopt, u"-3.50"_s, std::nullopt,
                                std::nullopt, std::nullopt,
                                QVariantList{test::splitEntry(u"Food"_s, u""_s, u"-3.50"_s)});
    // The single split carries the full amount, so the transaction's two lines are identical. The
    // date lacks a leading zero in the month because "%m" becomes `M`.
    EXPECT_EQ(output, u"2024-1-15,-3.50\n2024-1-15,-3.50\n"_s);
}

} // namespace
