// The display patterns of the amount fields: writing a value and reading the text back.
#include "core/base/NumberFormatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// Checks NumberFormatter in both directions, writing a double by a display pattern and reading
// text back into a double. A pattern has up to three parts separated by semicolons, for positive,
// zero and negative values. Two tables of cases drive the parameterised tests, one for writing and
// one for reading. The single tests after them cover the default settings, refused settings, which
// must leave the formatter as it was, and values that are not finite.
const QString bank2 = u"#,###.00;0.00;-#,##0.00"_s;
const QString bank4 = u"#,###.0000;0.0000;-#,##0.0000"_s;
const QString investment2 = u"#,###.00;0.00;(#,##0.00)"_s;

// The name becomes the end of the test's name, so it must be unique in its table and made of
// letters and digits only.
struct FormatCase {
    const char* name;
    QString pattern;
    QChar separator;
    double value;
    QString text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FormatCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const FormatCase& c, std::ostream* out)
{
    *out << c.name;
}

class Formatting : public ::testing::TestWithParam<FormatCase> {};

// The way back is compared as text and not as a value, because writing rounds: 1234567.891 becomes
// 1,234,567.89, which reads back as 1234567.89 and is written the same again.
TEST_P(Formatting, writesThePatternAndReadsItBack)
{
    const FormatCase& c = GetParam();
    NumberFormatter formatter;
    ASSERT_TRUE(formatter.setPattern(c.pattern));
    ASSERT_TRUE(formatter.setDecimalSeparator(c.separator));
    EXPECT_EQ(formatter.format(c.value), c.text);
    const auto back = formatter.parse(c.text);
    // Has to abort the test, since the next line dereferences the result.
    ASSERT_TRUE(back.has_value()) << c.text.toStdString();
    EXPECT_EQ(formatter.format(*back), c.text);
}

// Rounding works on the shortest decimal form, with halves going to the even digit. The double
// nearest 2.675 lies just below it, yet it is taken as 2.675 and gives 2.68, while 1.125 gives
// 1.12. The sign is settled after rounding: -0.004 rounds to zero and uses the zero part, so no
// minus is written.
INSTANTIATE_TEST_SUITE_P(
    Bank, Formatting,
    ::testing::Values(
        FormatCase{"grouping", bank2, u'.', 1234567.891, u"1,234,567.89"_s},
        FormatCase{"noGroupBelowAThousand", bank2, u'.', 999.5, u"999.50"_s},
        // "#,###" asks for no integer digit: the positive pattern writes a fraction alone.
        FormatCase{"positiveFractionHasNoLeadingZero", bank2, u'.', 0.5, u".50"_s},
        FormatCase{"negativeFractionHasOne", bank2, u'.', -0.5, u"-0.50"_s},
        FormatCase{"negative", bank2, u'.', -1234.5, u"-1,234.50"_s},
        FormatCase{"zeroUsesTheZeroPattern", bank2, u'.', 0.0, u"0.00"_s},
        FormatCase{"negativeZeroToo", bank2, u'.', -0.0, u"0.00"_s},
        FormatCase{"whatRoundsToZeroToo", bank2, u'.', -0.004, u"0.00"_s},
        FormatCase{"roundsFromTheShortestDecimalForm", bank2, u'.', 2.675, u"2.68"_s},
        FormatCase{"roundsHalfToEven", bank2, u'.', 1.125, u"1.12"_s},
        FormatCase{"roundingCarriesIntoANewGroup", bank2, u'.', 999.999, u"1,000.00"_s},
        FormatCase{"fourDecimals", bank4, u'.', -12.34567, u"-12.3457"_s},
        FormatCase{"europeanSeparators", bank2, u',', -1234567.5, u"-1.234.567,50"_s},
        FormatCase{"europeanZero", bank2, u',', 0.0, u"0,00"_s},
        FormatCase{"investmentNegativeInParentheses", investment2, u'.', -1234.5, u"(1,234.50)"_s},
        FormatCase{"investmentPositive", investment2, u'.', 1234.5, u"1,234.50"_s},
        FormatCase{"largeValues", bank2, u'.', 12345678901234.5, u"12,345,678,901,234.50"_s},
        FormatCase{"tinyValues", bank2, u'.', 1e-7, u"0.00"_s},
        FormatCase{"withoutZeroAndNegativePatterns", u"#,##0.0#"_s, u'.', -1234.5, u"-1,234.5"_s},
        FormatCase{"optionalDecimalsAreWrittenWhenNeeded", u"#,##0.0#"_s, u'.', 3.14159, u"3.14"_s},
        FormatCase{"noDecimals", u"#,##0"_s, u'.', 1234.5, u"1,234"_s},
        FormatCase{"noGrouping", u"0.00"_s, u'.', 1234567.5, u"1234567.50"_s}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

// A value of nullopt means that the text must be refused.
struct ParseCase {
    const char* name;
    QChar separator;
    QString text;
    std::optional<double> value;
};

void PrintTo(const ParseCase& c, std::ostream* out)
{
    *out << c.name;
}

class Parsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(Parsing, readsFormattedAndPlainNumbers)
{
    const ParseCase& c = GetParam();
    NumberFormatter formatter;
    // This pattern writes negatives in parentheses, but a leading minus must be read as well, so
    // reading is not bound to the pattern's own notation.
    formatter.setPattern(investment2);
    formatter.setDecimalSeparator(c.separator);
    // Exact comparison works because the expected values, such as 7.25 and 0.5, have exact binary
    // forms.
    EXPECT_EQ(formatter.parse(c.text), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Bank, Parsing,
    ::testing::Values(
        ParseCase{"plain", u'.', u"1234.5"_s, 1234.5}, ParseCase{"plainNegative", u'.', u"-12"_s, -12.0},
        ParseCase{"explicitPlus", u'.', u"+3"_s, 3.0}, ParseCase{"leadingPoint", u'.', u".5"_s, 0.5},
        ParseCase{"trailingPoint", u'.', u"12."_s, 12.0},
        ParseCase{"blanksAround", u'.', u"  7.25\t"_s, 7.25},
        ParseCase{"grouped", u'.', u"1,234,567.5"_s, 1234567.5},
        ParseCase{"parentheses", u'.', u"(1,234.50)"_s, -1234.5},
        ParseCase{"minusAndGrouping", u'.', u"-1,234.50"_s, -1234.5},
        ParseCase{"europeanGrouped", u',', u"1.234,5"_s, 1234.5},
        ParseCase{"europeanPlain", u',', u"-12,5"_s, -12.5},
        // The wrong separator is not taken for grouping.
        ParseCase{"pointIsNoGroupingWhenItSplitsNoGroup", u',', u"12.5"_s, std::nullopt},
        ParseCase{"commaIsNoDecimalInUSNotation", u'.', u"12,5"_s, std::nullopt},
        ParseCase{"groupsOfThreeOnly", u'.', u"1,23,456"_s, std::nullopt},
        ParseCase{"noLeadingGroupSeparator", u'.', u",123"_s, std::nullopt},
        ParseCase{"twoPoints", u'.', u"1.2.3"_s, std::nullopt},
        ParseCase{"letters", u'.', u"12a"_s, std::nullopt}, ParseCase{"empty", u'.', u""_s, std::nullopt},
        ParseCase{"signAlone", u'.', u"-"_s, std::nullopt},
        ParseCase{"pointAlone", u'.', u"."_s, std::nullopt},
        ParseCase{"twoSigns", u'.', u"--5"_s, std::nullopt},
        ParseCase{"unbalancedParenthesis", u'.', u"(5"_s, std::nullopt}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(NumberFormatter, startsWithTheTwoDecimalBankPattern)
{
    NumberFormatter formatter;
    EXPECT_EQ(formatter.pattern(), bank2);
    EXPECT_EQ(formatter.decimalSeparator(), u'.');
    EXPECT_EQ(formatter.groupingSeparator(), u',');
}

TEST(NumberFormatter, refusesPatternsItCannotWriteAndKeepsItsOwn)
{
    NumberFormatter formatter;
    // Differs from the default pattern, so the check below can tell a kept pattern from one that
    // was reset.
    formatter.setPattern(bank4);
    // Among the faults are a second decimal point, grouping inside the decimals, a fourth part,
    // and a required decimal after an optional one.
    for (const QString& bad : {u""_s, u"abc"_s, u"#.##.#"_s, u"#,###.0,0"_s, u"#,.00"_s, u"0.00;x"_s,
                               u"0;0;0;0"_s, u"0.00 0"_s, u"#.#0"_s})
        EXPECT_FALSE(formatter.setPattern(bad)) << bad.toStdString();
    EXPECT_EQ(formatter.pattern(), bank4);
    EXPECT_EQ(formatter.format(1), u"1.0000"_s);
}

TEST(NumberFormatter, refusesOtherDecimalSeparators)
{
    NumberFormatter formatter;
    EXPECT_FALSE(formatter.setDecimalSeparator(u' '));
    EXPECT_EQ(formatter.decimalSeparator(), u'.');
}

TEST(NumberFormatter, writesValuesThatAreNoNumbers)
{
    NumberFormatter formatter;
    EXPECT_EQ(formatter.format(std::numeric_limits<double>::quiet_NaN()), u"NaN"_s);
    EXPECT_EQ(formatter.format(std::numeric_limits<double>::infinity()), u"∞"_s);
    EXPECT_EQ(formatter.format(-std::numeric_limits<double>::infinity()), u"-∞"_s);
    // The largest double has 309 integer digits. Groups of three need 102 separators, as 308 / 3
    // rounds down to 102, and the point with two decimals adds 3, which makes 414 characters.
    EXPECT_EQ(formatter.format(std::numeric_limits<double>::max()).size(), 309 + 102 + 3);
}

} // namespace
