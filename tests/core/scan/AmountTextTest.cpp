// The amount check every reader makes: what reads as a number, and its exact value.
#include "core/scan/AmountText.h"

#include <gtest/gtest.h>

using namespace tallyfox;
using namespace Qt::StringLiterals;

// Each case gives the text, its value and the number of decimals. The decimals are those written,
// not those the value needs: "+1234.5000" is 1234.5 with 4 decimals, and "-130,00" is -130 with 2.
// A fraction counts the decimals of its exact value, so 3/8, which is 0.375, gives 3.
TEST(AmountTexts, theFormsOfBankAmountsReadAsTheirExactValue)
{
    const struct {
        QString text;
        const char* value;
        int decimals;
    } cases[] = {
        {u"-4.75"_s, "-4.75", 2},
        {u"+1234.5000 "_s, "1234.5", 4},
        {u"1,234.56"_s, "1234.56", 2},
        {u"1.234,56"_s, "1234.56", 2}, // a decimal comma
        {u"-130,00"_s, "-130", 2},
        {u"12,5"_s, "12.5", 1},
        {u"1,234"_s, "1234", 0},         // three digits after a comma: thousands
        {u"1,23,456.00"_s, "123456", 2}, // groups of two before the last
        {u"1 234,56"_s, "1234.56", 2},
        {u"1\u00A0234.56"_s, "1234.56", 2},
        {u"1\u202F234,56 \u20AC"_s, "1234.56", 2},
        {u"1'234.56"_s, "1234.56", 2},
        {u"(12.00)"_s, "-12", 2},
        {u"12.00-"_s, "-12", 2},
        {u"12.00 -"_s, "-12", 2},
        {u"- 7"_s, "-7", 0},
        {u"$-5.25"_s, "-5.25", 2},
        {u"-$1,000"_s, "-1000", 0},
        {u"($5)"_s, "-5", 0},
        {u"USD -1,234.56"_s, "-1234.56", 2},
        {u"AED4.75"_s, "4.75", 2},
        {u"4.75 EUR"_s, "4.75", 2},
        {u"US$3"_s, "3", 0},
        {u"\u00A312.50"_s, "12.5", 2},
        {u"12,50\u20AC"_s, "12.5", 2},
        {u"\u200F\u20AA 4.75"_s, "4.75", 2}, // a right-to-left mark and the shekel sign
        {u"\u200E-4.75\u200E"_s, "-4.75", 2},
        {u"$5 3/8"_s, "5.375", 3},
        {u"12 1/2-"_s, "-12.5", 1},
        {u".5"_s, "0.5", 1},
        {u"5."_s, "5", 0},
        {u"\t 0 \t"_s, "0", 0},
    };
    for (const auto& c : cases) {
        const AmountText amount = AmountText::read(c.text);
        // A failed ASSERT ends the whole test, so the cases after it are not tried; the value and
        // decimals are compared only for text that was read as an amount.
        ASSERT_TRUE(amount.isAmount()) << c.text.toStdString();
        EXPECT_EQ(amount.value, *Decimal::parse(QString::fromLatin1(c.value))) << c.text.toStdString();
        EXPECT_EQ(amount.decimals, c.decimals) << c.text.toStdString();
    }
}

// Many of these differ from an accepted form by one detail. "1,2345" has four digits after its
// comma, which fits neither thousands nor a decimal comma beside "1,234" and "12,5". "1 234'567"
// mixes two separators, "(-12)" has two signs, and "$5 USD" names a currency twice. "5 1/3" has no
// finite decimal value, unlike "5 3/8". 9223372036854775808 is 2^63, one more than a signed 64-bit
// integer holds.
TEST(AmountTexts, textThatIsNotANumberIsNotAnAmount)
{
    for (const QString& text : {u"12x.50"_s,
                                u"--4.75"_s,
                                u"NaN"_s,
                                u"INF"_s,
                                u"1e3"_s,
                                u"4 75"_s,
                                u"1 2"_s,
                                u"12 abc"_s,
                                u"1,2345"_s,
                                u"12,34.56"_s,
                                u"1.2.3"_s,
                                u"1,234,56"_s,
                                u"1 234'567"_s,
                                u"-"_s,
                                u"()"_s,
                                u"$"_s,
                                u"(12.00"_s,
                                u"12.00)"_s,
                                u"-(12)"_s,
                                u"(-12)"_s,
                                u"+12-"_s,
                                u"12+"_s,
                                u"$5 USD"_s,
                                u"USDX 5"_s,
                                u"usd 5"_s,
                                u"5 CR"_s,
                                u"12 3/4x"_s,
                                u"5 1/3"_s,
                                u"5 1/0"_s,
                                u"3/8"_s,
                                u"1.5 1/2"_s,
                                u"9223372036854775808"_s,
                                u"0.0000000000000000001"_s,
                                u"12\u0000"_s,
                                u"\uFFFD4.75"_s})
        EXPECT_EQ(AmountText::read(text).reading, AmountText::Reading::notAnAmount) << text.toStdString();
}

TEST(AmountTexts, blanksAloneAreAnEmptyAmount)
{
    // No-break spaces and direction marks count as blanks here, so a text made only of them is
    // empty and not a wrong amount.
    for (const QString& text : {u""_s, u"   "_s, u"\t\u00A0"_s, u"\u200F"_s})
        EXPECT_TRUE(AmountText::read(text).isEmpty()) << text.toStdString();
    // A written zero is an amount, so callers can tell it from an empty field.
    EXPECT_TRUE(AmountText::read(u"0"_s).isAmount());
}

TEST(AmountTexts, theSignIsKnownAlsoOfAZero)
{
    // `negative` records the sign as written, be it a leading minus, brackets or a trailing minus.
    EXPECT_TRUE(AmountText::read(u"-0"_s).negative);
    EXPECT_TRUE(AmountText::read(u"(0.00)"_s).negative);
    EXPECT_TRUE(AmountText::read(u"0.00-"_s).negative);
    EXPECT_FALSE(AmountText::read(u"+0"_s).negative);
    // The value of "-0" is plain zero and has lost the sign, so a caller who needs it has to ask
    // `negative`.
    EXPECT_FALSE(AmountText::read(u"-0"_s).value.isNegative());
}

TEST(AmountTexts, anAmountBeginningFreeTextMayBeFollowedByWordsButNotByAnotherNumber)
{
    for (const auto& [text, value] :
         {std::pair{u"-3.50 more text"_s, "-3.50"}, std::pair{u"12.00 CR"_s, "12"},
          std::pair{u"4.75 EUR pending"_s, "4.75"}, std::pair{u"(5) x"_s, "-5"}, std::pair{u"7"_s, "7"}}) {
        const AmountText amount = AmountText::readLeading(text);
        ASSERT_TRUE(amount.isAmount()) << text.toStdString();
        EXPECT_EQ(amount.value, *Decimal::parse(QString::fromLatin1(value))) << text.toStdString();
        // The stricter read has to refuse the same text once words follow. "7" has no blank and is
        // an amount for both, so the second condition exempts it.
        EXPECT_FALSE(AmountText::read(text).isAmount() && text.contains(u' ')) << text.toStdString();
    }
    // Words must be set off by a blank, which rules out "12.34abc", and must not start like a
    // number, which rules out "12.34 -5" and "12 .5". A bracket has to close before the words
    // begin, and the amount has to come first.
    for (const QString& text : {u"4 75"_s, u"12.34abc"_s, u"12.34 -5"_s, u"12 .5"_s, u"12,5 ,5"_s, u"(5 x)"_s,
                                u"12x.50"_s, u"x 12"_s})
        EXPECT_FALSE(AmountText::readLeading(text).isAmount()) << text.toStdString();
    EXPECT_TRUE(AmountText::readLeading(u"  "_s).isEmpty());
}
