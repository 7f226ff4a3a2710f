// Reading amounts, European amounts, values next to labels, and the small text helpers.
#include "core/scan/find.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tallyfox;
using namespace Qt::StringLiterals;

TEST(Amounts, readMagnitudeAndSignFromBankAmounts)
{
    struct Case {
        const char* text;
        double magnitude; // -1: not an amount
        bool negative;
    };
    const Case cases[] = {
        {"USD -1,234.56", 1234.56, true},
        {"(12.00)", 12, true},
        {"12.00-", 12, true},
        {"$5 3/8", 5.375, false},
        {"12 1/2 shares", 12.5, false},
        {"12.34abc", -1, false},
        {"", 0, false},
        {"   ", 0, false},
        {"12.34<TRNAMT>", 12.34, false}, // the start of a tag
        {"12.34\xCA"
         "EUR",
         12.34, false}, // a non-breaking space
        {"12.34\t", 12.34, false},
        {"12.34\n", 12.34, false},
        {"12.34\v", 12.34, false},
        {"12.34+", 12.34, false},
        {"-$1,000", 1000, true},
        {"$-5.25", 5.25, true},
        {"+7", 7, false},
        {"- 7", 7, true},
        {"\xA3"
         "12.50",
         12.5, false}, // pound sign
        {"\xDB"
         "12.50",
         12.5, false}, // euro sign
        {"$\xA3\xDB 3", 3, false},
        {"\xDB$3", -1, false}, // the signs come in their order only
        {"USD12", 12, false},
        {"usd12", -1, false},
        {"1.2.3", 1.5, false}, // a second point starts again at tenths
        {"0.125", 0.125, false},
        {".5", 0.5, false},
        {"12 abc", 12, false}, // after a blank without a fraction: what was read
        {"12 3/", 12, false},
        {"12 3/4x", -1, false}, // the fraction read, then a wrong byte
        {"12 3/4-", 12.75, true},
        {"12 3/0", 12, false},  // no fraction: a zero denominator
        {"12 -3/4", 12, false}, // ...nor a negative part
        {"12 3/-4", 12, false},
        {"1 2", 1, false},
        {"12-x", -1, true},
        {"(5", 5, true},
        {"12,34", 1234, false},
        {"5\xE9", -1, false},
    };
    for (const Case& c : cases) {
        double magnitude = 99;
        bool negative = !c.negative;
        findAmount(c.text, &magnitude, &negative);
        EXPECT_DOUBLE_EQ(magnitude, c.magnitude) << c.text;
        EXPECT_EQ(negative, c.negative) << c.text;
    }
}

TEST(Amounts, europeanAmountsExchangeDecimalCommaAndThousandsPoints)
{
    struct Case {
        QString text;
        QString converted;
    };
    const Case cases[] = {
        {u"1.234,56"_s, u"1,234.56"_s},
        {u"12,5"_s, u"12.5"_s},
        {u"1,234"_s, u"1,234"_s},
        {u"1,234.56"_s, u"1,234.56"_s},
        {u"-0,42"_s, u"-0.42"_s},
        {u"1.234.567,89"_s, u"1,234,567.89"_s},
        {u"100,00 EUR"_s, u"100.00 EUR"_s},
        {u"1,23x4"_s, u"1.23x4"_s},
        {u",50"_s, u".50"_s},
        {u"1,234,56"_s, u"1.234.56"_s},
        {u"12"_s, u"12"_s},
        {u""_s, u""_s},
        {u"1,2345"_s, u"1,2345"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(convertEuropeanAmount(c.text), c.converted) << c.text.toStdString();
}

TEST(Labels, valuesAreFoundAfterOrBeforeTheirLabel)
{
    struct Case {
        const char* text;
        const char* label;
        bool after;
        long offset; // -1: none
    };
    const Case cases[] = {
        {"Shares:   12.5 Price: 3", "Shares:", true, 10},
        {"Shares:\t\n12.5", "Shares:", true, 9},
        {"Shares:", "Shares:", true, 7}, // the end of the string
        {"x 12.5 shares of ACME", "shares", false, 2},
        {"x 12.5   \t shares", "shares", false, 2},
        {"12.5 shares", "shares", false, -1}, // the word begins the string
        {"shares", "shares", false, -1},
        {"x\x01"
         "12.5 shares",
         "shares", false, 2}, // any unprintable byte ends the word
        {"x\xE9"
         "12.5 shares",
         "shares", false, 2}, // bytes above 127 are unprintable here
        {"a b", "c", true, -1},
        {"a b", "", true, -1},
        {"a b", "", false, -1},
    };
    for (const Case& c : cases) {
        const char* found = matchField(c.text, c.label, c.after);
        EXPECT_EQ(found ? long(found - c.text) : -1L, c.offset) << c.text << " / " << c.label;
    }
    EXPECT_EQ(matchField("a b", nullptr, true), nullptr);
}

TEST(TextHelpers, replacingIgnoresCaseAndGoesOnAfterTheReplacement)
{
    struct Case {
        QString text, target, replacement, result;
    };
    const Case cases[] = {
        {u"Pay AMAZON amazon.com"_s, u"amazon"_s, u"Amazon"_s, u"Pay Amazon Amazon.com"_s},
        {u"aaa"_s, u"a"_s, u"aa"_s, u"aaaaaa"_s}, // never replaces inside its own replacement
        {u"abc"_s, u"x"_s, u"y"_s, u"abc"_s},
        {u"ABAB"_s, u"ab"_s, u""_s, u""_s},
        {u"abc"_s, u""_s, u"x"_s, u"abc"_s}, // an empty target replaces nothing
        {u""_s, u"a"_s, u"b"_s, u""_s},
        {u"Caf\u00C9 caf\u00E9"_s, u"caf\u00E9"_s, u"Cafe"_s, u"Cafe Cafe"_s},
    };
    for (const Case& c : cases) {
        QString text = c.text;
        caseInsensitiveReplace(&text, c.target, c.replacement);
        EXPECT_EQ(text, c.result) << c.text.toStdString();
    }
}

TEST(TextHelpers, nonNullMinPrefersTheEarlierPosition)
{
    const char text[] = "abc";
    EXPECT_EQ(nonNullMin(text, text + 2), text);
    EXPECT_EQ(nonNullMin(text + 2, text), text);
    EXPECT_EQ(nonNullMin(nullptr, text + 1), text + 1);
    EXPECT_EQ(nonNullMin(text + 1, nullptr), text + 1);
    EXPECT_EQ(nonNullMin(nullptr, nullptr), nullptr);
    EXPECT_EQ(tallyfox::max(-3, 2), 2);
    EXPECT_EQ(tallyfox::max(std::numeric_limits<qint64>::min(), -1), -1);
}
