// The exact decimal amount: parsing plain decimal text, writing, arithmetic and the limits.
#include "core/base/Decimal.h"

#include <gtest/gtest.h>

#include <limits>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// Shortens the tests below. ASSERT cannot be used in a function that returns a value, so a text
// that fails to parse is recorded as a failure and zero-like default is returned, instead of
// reading an empty optional.
Decimal d(const char* text)
{
    const std::optional<Decimal> value = Decimal::parse(QString::fromLatin1(text));
    EXPECT_TRUE(value) << text;
    return value.value_or(Decimal());
}

} // namespace

TEST(Decimals, parseKeepsTheWrittenDecimalsAndRefusesAnythingElse)
{
    // A value is its units divided by ten to the power of its scale, so "12.50" is 1250 with scale
    // 2 and keeps its last zero.
    const struct {
        const char* text;
        qint64 units;
        int scale;
    } read[] = {
        {"0", 0, 0},
        {"12.50", 1250, 2},
        {"-12.50", -1250, 2},
        {"+7", 7, 0},
        {".5", 5, 1},
        {"5.", 5, 0},
        {"-0.05", -5, 2},
        {"007", 7, 0},
        {"9223372036854775807", std::numeric_limits<qint64>::max(), 0},
        {"-922337203685477580.7", -9223372036854775807, 1},
        {"0.000000000000000001", 1, 18},
    };
    for (const auto& c : read) {
        const std::optional<Decimal> value = Decimal::parse(QString::fromLatin1(c.text));
        ASSERT_TRUE(value) << c.text;
        EXPECT_EQ(value->units(), c.units) << c.text;
        EXPECT_EQ(value->scale(), c.scale) << c.text;
    }
    // The range is symmetric: -9223372036854775808 would fit a qint64 but is refused like its
    // positive counterpart, so negating a value cannot overflow. The last text has 19 decimals,
    // one more than the scale allows.
    for (const char* text : {"", "-", "+", ".", "1.2.3", "1,000", " 1", "1 ", "1e3", "NaN", "--1", "0x10",
                             "9223372036854775808", "-9223372036854775808", "0.0000000000000000001"})
        EXPECT_FALSE(Decimal::parse(QString::fromLatin1(text))) << text;
}

TEST(Decimals, writingRoundsHalfAwayFromZero)
{
    // Halves move away from zero on both sides: -12.345 at two decimals is -1234.5 hundredths and
    // becomes -12.35. A result rounded to zero loses its minus sign, as -0.004 shows, and a
    // negative number of decimals counts as none.
    const struct {
        const char* value;
        int decimals;
        const char* written;
    } cases[] = {
        {"12.5", 2, "12.50"},     {"12", 2, "12.00"},
        {"-12.345", 2, "-12.35"}, {"12.345", 2, "12.35"},
        {"12.344", 2, "12.34"},   {"0.125", 2, "0.13"},
        {"2.675", 2, "2.68"},     {"-0.004", 2, "0.00"},
        {"-0.005", 2, "-0.01"},   {"0.5", 0, "1"},
        {"-2.5", 0, "-3"},        {"7", 0, "7"},
        {"1.25", -1, "1"},        {"3", 4, "3.0000"},
        {"99.995", 2, "100.00"},  {"9223372036854775.807", 2, "9223372036854775.81"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(d(c.value).toString(c.decimals), QString::fromLatin1(c.written)) << c.value;
    // Without an argument the value's own scale decides, so the written zeros stay.
    EXPECT_EQ(d("-1234.50").toString(), u"-1234.50"_s);
    EXPECT_EQ(d("0.05").toString(), u"0.05"_s);
    EXPECT_EQ(d(".5").toString(), u"0.5"_s);
    EXPECT_EQ(d("-0.00").toString(), u"0.00"_s);
}

TEST(Decimals, compareAsNumbersWhateverTheirDecimals)
{
    // Equality goes by value, not by fields: 150 units at scale 2 equal 15 units at scale 1. Tests
    // that care about the scale must therefore check it separately.
    EXPECT_EQ(d("1.50"), d("1.5"));
    EXPECT_LT(d("-2"), d("-1.99"));
    EXPECT_GT(d("0.001"), d("0"));
    EXPECT_NE(d("12.34"), d("12.3"));
    // One side cannot be brought to the other's decimals: it is beyond any value the other holds.
    EXPECT_GT(d("9223372036854775807"), d("0.000000000000000001"));
    // Giving the left side one decimal would need ten times its units, which is past 64 bits, so
    // the order has to be found without that step.
    EXPECT_LT(d("-9223372036854775807"), d("-0.5"));
    EXPECT_LT(d("0.5"), d("92233720368547758"));
}

TEST(Decimals, arithmeticIsExactOrAnswersNothing)
{
    // The sum of the doubles 0.1 and 0.2 is not the double 0.3; here 1 + 2 tenths are exactly 3
    // tenths, and the scale stays 1.
    EXPECT_EQ(d("0.1").plus(d("0.2")), d("0.3"));
    EXPECT_EQ(d("0.1").plus(d("0.2"))->scale(), 1);
    EXPECT_EQ(d("-5.25").plus(d("5.25")), d("0"));
    EXPECT_EQ(d("12.5").negated(), d("-12.5"));
    EXPECT_EQ(d("-12.5").absolute(), d("12.5"));
    EXPECT_FALSE(d("9223372036854775807").plus(d("1")));
    EXPECT_FALSE(d("-9223372036854775807").plus(d("-1")));
    // Brought to more decimals than the units can carry.
    EXPECT_FALSE(d("922337203685477581").plus(d("0.01")));
    // Three more decimals multiply the units by 1000, giving about 9.2e19 where a qint64 ends near
    // 9.2e18.
    EXPECT_FALSE(d("92233720368547758").withScale(3));
    EXPECT_EQ(d("1.5").withScale(3)->units(), 1500);
    // Fewer decimals round as writing does: -1005 thousandths are -100.5 hundredths, which become
    // -101.
    EXPECT_EQ(d("-1.005").withScale(2)->units(), -101);
    EXPECT_FALSE(d("1").withScale(Decimal::maxScale + 1));
    // The smallest qint64 has no positive counterpart, so it is refused here just as in parsing.
    EXPECT_FALSE(Decimal::fromUnits(std::numeric_limits<qint64>::min(), 0));
    EXPECT_FALSE(Decimal::fromUnits(1, -1));
}

TEST(Decimals, theNearestDoubleIsTheOneTheTextReadsAs)
{
    // The doubles are compared for exact equality, so an error in the last bit fails.
    // 9007199254740993 is 2^53 + 1, the first whole number a double cannot hold, and must round as
    // std::stod rounds it.
    for (const char* text : {"0.1", "1234.56", "-0.07", "2.675", "9007199254740993", "0.000000000000000001"})
        EXPECT_EQ(d(text).toDouble(), std::stod(text)) << text;
}
