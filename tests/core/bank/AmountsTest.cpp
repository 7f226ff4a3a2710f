// The amount normalisation applied as the walk reaches each record, and the run's amount formats.
#include "core/base/Decimal.h"
#include "BankTestSupport.h"

#include "core/prefs/Settings.h"

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;

namespace {

// A row goes through both forms of a record in the test below, so its expected text has to hold
// for the dictionary and for the typed list. The qifTag is assigned whole to the converter's tag,
// which lets a row combine several bits.
struct NormalisationCase {
    const char* name;
    QString amount;
    bool europeanOutput;
    qint64 qifTag;
    QString expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the struct; a failure then prints the case's name instead of its raw bytes.
void PrintTo(const NormalisationCase& c, std::ostream* out)
{
    *out << c.name;
}

class Normalisation : public BankTest, public ::testing::WithParamInterface<NormalisationCase> {};

TEST_P(Normalisation, writesTheAmountForOutput)
{
    const NormalisationCase& c = GetParam();
    // The dictionary call below takes no flag and learns of European output from the options,
    // while normalizeAmountAt gets it as an argument. Both must be given the same choice, or the
    // two halves of the test would expect different texts.
    if (c.europeanOutput)
        setOptions({options::outputEuropeanAmounts});
    converter.qifInputTypeTag = c.qifTag;
    QVariantMap record{{txn::amount, c.amount}};
    const auto result = converter.normalizeQIFAmountIn(record);
    // An assertion that ends the test here, because the next line dereferences the optional.
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, c.expected);
    EXPECT_EQ(record.value(txn::amount).toString(), c.expected);
    // The type is checked apart from the value because toBool() also turns a number such as 1 into
    // true.
    EXPECT_EQ(record.value(txn::amountAlreadyConverted).typeId(), QMetaType::Bool);
    EXPECT_TRUE(record.value(txn::amountAlreadyConverted).toBool());

    // The same as the walk normalises a record of the run's list, marked converted once done.
    converter.qif.clear();
    // The record holds a reference into the list's text store, so the text is stored first and
    // read back later through text(). The list was emptied just before, which makes this record
    // index 0.
    Transaction transaction;
    transaction.amount = converter.qif.store(c.amount);
    converter.qif.append(transaction);
    converter.normalizeAmountAt(0, c.europeanOutput);
    EXPECT_EQ(converter.qif.text(converter.qif.at(0).amount), c.expected);
    EXPECT_TRUE(converter.qif.marks(0).amountAlreadyConverted);
    // Reached again (Back, a redisplay), the record is not normalised twice.
    converter.normalizeAmountAt(0, c.europeanOutput);
    // The inverting rows depend on this: "5.00" became "-5.00" on the first pass, and a second
    // inversion would give "5.00" again.
    EXPECT_EQ(converter.qif.text(converter.qif.at(0).amount), c.expected);
}

constexpr qint64 invert = BankingCreditCardQIF::invertSignTag;

// The rows fix the order of the steps. With European output "1,234.56-" has its minus moved to the
// front, loses its comma and only then has its point made a comma, giving "-1234,56"; dropping
// commas last would remove the new separator too. Inversion likewise comes after the sign is
// settled: "(5.00)" is first "-5.00", then "5.00". The lambda turns the case name into the test
// name, so names must be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Bank, Normalisation,
    ::testing::Values(
        NormalisationCase{"plainAmountStays", u"-12.34"_s, false, 0, u"-12.34"_s},
        NormalisationCase{"groupedAmountStays", u"+1,234.50"_s, false, 0, u"+1,234.50"_s},
        NormalisationCase{"aMinusAfterThePlusLeads", u"+1-"_s, false, 0, u"-+1"_s},
        NormalisationCase{"currencySignsAndBlanksAreRemoved", u" $1,234.56 "_s, false, 0, u"1,234.56"_s},
        NormalisationCase{"otherCurrencySignsAndNoBreakSpaces", u"€\u00A05 £6¥"_s, false, 0, u"56"_s},
        // ")" is among the removed characters, so "(" alone makes the sign.
        NormalisationCase{"parenthesesMakeANegative", u"(12.34)"_s, false, 0, u"-12.34"_s},
        NormalisationCase{"aTrailingMinusLeads", u"12.34-"_s, false, 0, u"-12.34"_s},
        NormalisationCase{"theFirstMinusMovesToTheFront", u"1-2-3"_s, false, 0, u"-12-3"_s},
        NormalisationCase{"europeanOutputDropsCommasAndMakesThePointAComma", u"1,234.56"_s, true, 0,
                          u"1234,56"_s},
        NormalisationCase{"europeanOutputWithATrailingMinus", u"1,234.56-"_s, true, 0, u"-1234,56"_s},
        NormalisationCase{"invertingANegative", u"-5.00"_s, false, invert, u"5.00"_s},
        NormalisationCase{"invertingAPositive", u"5.00"_s, false, invert, u"-5.00"_s},
        NormalisationCase{"invertingAfterTheTrailingMinusMoved", u"5.00-"_s, false, invert, u"5.00"_s},
        NormalisationCase{"invertingParentheses", u"(5.00)"_s, false, invert, u"5.00"_s},
        // An explicit plus sign is replaced, not put behind a minus.
        NormalisationCase{"invertingAnExplicitPlus", u"+5.00"_s, false, invert, u"-5.00"_s},
        // Nothing to invert: an empty amount does not become a lone minus.
        NormalisationCase{"invertingNothing", u""_s, false, invert, u""_s},
        NormalisationCase{"invertingOnlyCurrency", u"$ "_s, false, invert, u""_s},
        NormalisationCase{"theSwapBitAloneDoesNotInvert", u"5.00"_s, false,
                          BankingCreditCardQIF::swapDescriptionAndMemoTag, u"5.00"_s},
        NormalisationCase{"bothBits", u"5.00"_s, false,
                          invert | BankingCreditCardQIF::swapDescriptionAndMemoTag, u"-5.00"_s}),
    [](const ::testing::TestParamInfo<NormalisationCase>& info) { return std::string(info.param.name); });

class AmountNormalisation : public BankTest {};

TEST_F(AmountNormalisation, aMarkedAmountIsNotNormalisedAgain)
{
    converter.qifInputTypeTag = BankingCreditCardQIF::invertSignTag;
    QVariantMap record{{txn::amount, u"5.00"_s}};
    EXPECT_EQ(converter.normalizeQIFAmountIn(record), u"-5.00"_s);
    // The second call still returns the amount rather than an empty optional, so a caller can use
    // the result whether or not the record was converted before.
    EXPECT_EQ(converter.normalizeQIFAmountIn(record), u"-5.00"_s);
    EXPECT_EQ(record.value(txn::amount).toString(), u"-5.00"_s);

    // Presence of the mark counts, as a continuation file keeps it.
    QVariantMap marked{{txn::amount, u"(1.00)"_s}, {txn::amountAlreadyConverted, true}};
    // The inverting tag is still set here, so an unmarked "(1.00)" would have become "-1.00" and
    // then "1.00". The mark stops both steps.
    EXPECT_EQ(converter.normalizeQIFAmountIn(marked), u"(1.00)"_s);
}

TEST_F(AmountNormalisation, withoutAnAmountNothingChanges)
{
    QVariantMap record{{txn::description, u"A"_s}};
    EXPECT_FALSE(converter.normalizeQIFAmountIn(record).has_value());
    // The whole map is compared, so neither an empty amount nor a conversion mark may be inserted
    // when there was no amount to convert.
    EXPECT_EQ(record, (QVariantMap{{txn::description, u"A"_s}}));
}

TEST_F(AmountNormalisation, splitEntriesAreNormalisedTheSameWay)
{
    setOptions({options::outputEuropeanAmounts});
    // The result follows from the fixed order of the steps: "1.234,56" loses its comma and is
    // "1.23456", then the point becomes the comma of "1,23456".
    QVariantMap entry{{split::category, u"Food"_s}, {split::memo, u""_s}, {split::amount, u"1.234,56"_s}};
    // A split amount is kept as the file writes it; European output then drops every comma.
    EXPECT_EQ(converter.normalizeQIFAmountIn(entry), u"1,23456"_s);
    EXPECT_TRUE(entry.value(split::amountAlreadyConverted).toBool());
}

// ---- Amount formats ----

class AmountFormats : public BankTest {
protected:
    // This changes the stored preference alone. The tests call setFormatters() afterwards, which
    // is where the converter takes over the new precision.
    void setPrecision(qint64 precision) { gPrefs->setInteger(precision, settings::bccAmountsPrecision); }
};

TEST_F(AmountFormats, eachPrecisionFromTwoToSixSetsTheFormatAndBothDisplayPatterns)
{
    const struct {
        qint64 precision;
        const char* format;
        QString pattern;
    } cases[] = {
        {2, "%.2f", u"#,###.00;0.00;-#,##0.00"_s},
        {3, "%.3f", u"#,###.000;0.000;-#,##0.000"_s},
        {4, "%.4f", u"#,###.0000;0.0000;-#,##0.0000"_s},
        {5, "%.5f", u"#,###.00000;0.00000;-#,##0.00000"_s},
        {6, "%.6f", u"#,###.000000;0.000000;-#,##0.000000"_s},
    };
    // One converter serves all the rounds, so a pattern left over from the previous precision
    // would show up as a mismatch.
    for (const auto& c : cases) {
        setPrecision(c.precision);
        converter.setFormatters();
        EXPECT_EQ(converter.amountFormat, QString::fromLatin1(c.format));
        EXPECT_EQ(converter.confirmAmountTextFormatter.pattern(), c.pattern);
        EXPECT_EQ(converter.amountTextFormatter.pattern(), c.pattern);
    }
}

TEST_F(AmountFormats, otherPrecisionsLeaveTheDisplayPatternsAsTheyWere)
{
    // Precision 3 is set first to give the patterns a known state, so the loop can tell "left
    // alone" from "set to something else".
    setPrecision(3);
    converter.setFormatters();
    // The precision 0 has to stay last, because the check after the loop formats with what the
    // final round left: "%.0f" turns 3.25 into "3".
    for (qint64 precision : {7, 1, 0}) {
        setPrecision(precision);
        converter.setFormatters();
        EXPECT_EQ(converter.amountFormat, u"%."_s + QString::number(precision) + u'f');
        EXPECT_EQ(converter.confirmAmountTextFormatter.pattern(), u"#,###.000;0.000;-#,##0.000"_s);
        EXPECT_EQ(converter.amountTextFormatter.pattern(), u"#,###.000;0.000;-#,##0.000"_s);
    }
    EXPECT_EQ(converter.formattedAmount(3.25), u"3"_s);
}

TEST_F(AmountFormats, computedAmountsAreWrittenWithTheFormat)
{
    setPrecision(2);
    converter.setFormatters();
    EXPECT_EQ(converter.formattedAmount(-1234.5), u"-1234.50"_s);
    // 0.125 is exact in binary, so this is a true tie at two decimals, and it goes to the even
    // digit: "0.12", not "0.13".
    EXPECT_EQ(converter.formattedAmount(0.125), u"0.12"_s);
    setPrecision(7);
    converter.setFormatters();
    EXPECT_EQ(converter.formattedAmount(1.5), u"1.5000000"_s);
}

// The text reader writes its exact amounts with the bytes printf gives the double nearest to
// them: at every precision, for values it writes exactly (no more decimals than the precision)
// and for those where the double's own digits show (ties, more decimals, beyond 2^52 units).
TEST_F(AmountFormats, anExactAmountIsWrittenAsPrintfWritesItsNearestDouble)
{
    // The list mixes decimal ties whose double is not a tie, such as 2.675, which lies slightly
    // below and prints as 2.67, with amounts too long for a double: 123456789012345678 has
    // 123456789012345680 as its nearest double. Two entries carry the digits of the largest signed
    // 64-bit integer.
    const char* const amounts[] = {
        "0",
        "-0.00",
        "5",
        "-1234.5",
        "0.125",
        "2.675",
        "-2.675",
        "1.005",
        "0.1",
        "-0.001",
        "0.0049",
        "99.995",
        "1e0",
        "12.3456",
        "0.30000001",
        "7.25",
        "1234567.89",
        "-45035996273.70",
        "45035996273.71",
        "90071992547409.93",
        "123456789012345678",
        "9.223372036854775807",
        "-92233720368547758.07",
        "0.000000000000000001",
        "4503599627370495.5",
    };
    // The high precisions bring out the double's own digits: 0.1 at 20 decimals is
    // 0.10000000000000000555, which the exact path has to reproduce.
    for (const qint64 precision : {0, 1, 2, 3, 4, 6, 7, 15, 17, 18, 20}) {
        setPrecision(precision);
        converter.setFormatters();
        for (const char* text : amounts) {
            const std::optional<Decimal> amount = Decimal::parse(QString::fromLatin1(text));
            if (!amount)
                continue;
            // Two overloads are compared with each other, the exact one against the one for
            // doubles, so no expected texts are listed here.
            EXPECT_EQ(converter.formattedAmount(*amount), converter.formattedAmount(amount->toDouble()))
                << text << " at " << precision;
        }
    }
    // Of every amount of up to four decimals between -20 and 20, at the usual precisions.
    for (const qint64 precision : {2, 3}) {
        setPrecision(precision);
        converter.setFormatters();
        // The units are ten-thousandths, so -26750 stands for -2.6750 and the bounds for -20 and
        // 20.
        for (qint64 units = -200000; units <= 200000; ++units) {
            const Decimal amount = *Decimal::fromUnits(units, 4);
            // Ends the test at the first mismatch; otherwise one rounding error could report
            // thousands of the 400,001 values.
            ASSERT_EQ(converter.formattedAmount(amount), converter.formattedAmount(amount.toDouble()))
                << amount.toString().toStdString();
        }
    }
}

TEST_F(AmountFormats, aStoredPrecisionThatMakesNoFormatIsBroughtIntoRange)
{
    setPrecision(-3);
    converter.setFormatters();
    EXPECT_EQ(converter.amountFormat, u"%.0f"_s);
    // This value does not fit a 32-bit integer, so it has to be limited while still 64 bits wide;
    // the limits are 0 and 20 decimals.
    setPrecision(1'000'000'000'000);
    converter.setFormatters();
    EXPECT_EQ(converter.amountFormat, u"%.20f"_s);
}

TEST_F(AmountFormats, theDecimalSeparatorFollowsEuropeanOutput)
{
    setPrecision(2);
    setOptions({options::outputEuropeanAmounts});
    converter.setFormatters();
    EXPECT_EQ(converter.confirmAmountTextFormatter.decimalSeparator(), u',');
    EXPECT_EQ(converter.amountTextFormatter.decimalSeparator(), u',');
    EXPECT_EQ(converter.confirmAmountTextFormatter.format(-1234.5), u"-1.234,50"_s);
    // The computed amounts stay in the input's notation; normalisation converts them later.
    EXPECT_EQ(converter.formattedAmount(-1234.5), u"-1234.50"_s);

    // The list of options is replaced as a whole, so an empty one switches European output off.
    // The formatters take the point back once setFormatters() runs again.
    setOptions({});
    converter.setFormatters();
    EXPECT_EQ(converter.amountTextFormatter.decimalSeparator(), u'.');
    EXPECT_EQ(converter.amountTextFormatter.format(-1234.5), u"-1,234.50"_s);
}

} // namespace
