/*
 * Checks two formatters that judge a proposed field text: one that, while its shorten-only mode is
 * on, takes only beginnings of a set text, and one that takes signed decimals with at most two
 * places. The table-driven tests hand a formatter the proposed text with the insertion point at
 * its end, plus the text and selection before the keystroke, and expect a refusal to give that
 * earlier state back. The mode tests switch the restriction on and off on one formatter, then
 * drive it through an EditedField, where each accepted text is the original of the next keystroke.
 */
#include "core/rules/ZuDescriptionMatchFormatter.h"
#include "core/rules/ZuDollarAmountFormatter.h"

#include "EditedField.h"

using namespace tallyfox;
using namespace Qt::StringLiterals;

struct MatchFieldCase {
    // Becomes the suffix of the test's name, so it has to be unique in the list and hold only
    // letters, digits and underscores.
    const char* name;
    QString proposed;
    bool valid;
};

class DescriptionMatchFormatterTest : public ::testing::TestWithParam<MatchFieldCase> {};

TEST_P(DescriptionMatchFormatterTest, inShortenOnlyModeTakesOnlyANonEmptyBeginning)
{
    const MatchFieldCase& c = GetParam();
    ZuDescriptionMatchFormatter formatter;
    formatter.shortenOnly(u"AMAZON MKTP SEATTLE"_s);
    const QString original = u"AMAZON MKTP SEATTLE"_s;
    const PartialStringCheck check =
        formatter.isPartialStringValid(c.proposed, {c.proposed.size(), 0}, original, {original.size(), 0});
    EXPECT_EQ(check.valid(), c.valid);
    if (!c.valid) {
        // Whatever was proposed, the refusal carries the original text with the insertion point at
        // its end, here 19.
        EXPECT_EQ(check, PartialStringCheck::refused(original, {original.size(), 0}));
    }
}

INSTANTIATE_TEST_SUITE_P(MatchField, DescriptionMatchFormatterTest,
                         ::testing::Values(MatchFieldCase{"shortened", u"AMAZON MKTP"_s, true},
                                           MatchFieldCase{"otherCase", u"amazon mk"_s, true},
                                           MatchFieldCase{"whole", u"AMAZON MKTP SEATTLE"_s, true},
                                           MatchFieldCase{"oneCharacter", u"A"_s, true},
                                           MatchFieldCase{"empty", u""_s, false},
                                           MatchFieldCase{"lengthened", u"AMAZON MKTP SEATTLE WA"_s, false},
                                           MatchFieldCase{"changedInside", u"AMAZON MKXP"_s, false},
                                           MatchFieldCase{"cutAtTheFront", u"MAZON"_s, false}),
                         [](const ::testing::TestParamInfo<MatchFieldCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(DescriptionMatchFormatterModeTest, withoutShortenOnlyEveryTextIsValid)
{
    ZuDescriptionMatchFormatter formatter;
    EXPECT_TRUE(formatter.isPartialStringValid(u""_s, {0, 0}, u"x"_s, {1, 0}).valid());
    formatter.shortenOnly(u"SHELL"_s);
    EXPECT_FALSE(formatter.isPartialStringValid(u"SHELLS"_s, {6, 0}, u"SHELL"_s, {5, 0}).valid());
    // Clearing the text lifts the restriction: "SHELLS", refused just above, passes again.
    formatter.shortenOnly(std::nullopt);
    EXPECT_FALSE(formatter.isShortenOnly());
    EXPECT_TRUE(formatter.isPartialStringValid(u"SHELLS"_s, {6, 0}, u"SHELL"_s, {5, 0}).valid());
}

TEST(DescriptionMatchFormatterModeTest, theFieldCanBeShortenedDownToOneCharacter)
{
    ZuDescriptionMatchFormatter formatter;
    formatter.shortenOnly(u"SHELL"_s);
    test::EditedField field([&formatter](const QString& p, TextRange ps, const QString& o, TextRange os) {
        return formatter.isPartialStringValid(p, ps, o, os);
    });
    field.setText(u"SHELL"_s);
    // Four of the five keystrokes shorten SHELL to S; the fifth proposes an empty text and is
    // refused, so the S stays.
    field.backspace().backspace().backspace().backspace().backspace();
    EXPECT_EQ(field.text(), u"S"_s);
    // The letters are compared without regard to case, but the field keeps them as typed. An "x"
    // in third place departs from SHELL and changes nothing.
    field.type(u"h"_s);
    EXPECT_EQ(field.text(), u"Sh"_s);
    field.type(u"x"_s);
    EXPECT_EQ(field.text(), u"Sh"_s);
}

struct AmountTextCase {
    QString text;
    bool valid;
};

class DollarAmountFormatterTest : public ::testing::TestWithParam<AmountTextCase> {};

TEST_P(DollarAmountFormatterTest, takesSignedDecimalsWithTwoPlaces)
{
    const AmountTextCase& c = GetParam();
    ZuDollarAmountFormatter formatter;
    const PartialStringCheck check =
        formatter.isPartialStringValid(c.text, {c.text.size(), 0}, u"1"_s, {1, 0});
    EXPECT_EQ(check.valid(), c.valid) << c.text.toStdString();
    if (!c.valid) {
        EXPECT_EQ(check, PartialStringCheck::refused(u"1"_s, {1, 0}));
    }
}

// Beginnings such as "-" and "12." have to pass, or the amounts that start with them could not be
// typed. Digits of other scripts are refused although Unicode counts them as digits.
INSTANTIATE_TEST_SUITE_P(
    AmountField, DollarAmountFormatterTest,
    ::testing::Values(AmountTextCase{u""_s, true}, AmountTextCase{u"-"_s, true}, AmountTextCase{u"+"_s, true},
                      AmountTextCase{u"12"_s, true}, AmountTextCase{u"12."_s, true},
                      AmountTextCase{u"-12.5"_s, true}, AmountTextCase{u"+0.99"_s, true},
                      AmountTextCase{u".5"_s, true}, AmountTextCase{u"12.345"_s, false},
                      AmountTextCase{u"1,000"_s, false}, AmountTextCase{u"1 000"_s, false},
                      AmountTextCase{u"1.2.3"_s, false}, AmountTextCase{u"--1"_s, false},
                      AmountTextCase{u"1-"_s, false}, AmountTextCase{u"$5"_s, false},
                      AmountTextCase{u"١٢"_s, false}, AmountTextCase{u"12.3a"_s, false}));
