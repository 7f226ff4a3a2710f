/*
 * Checks the amount variants that an instruction record carries: finding, setting and deleting
 * them, and offering them in a combo box. The static functions work on the record they are given
 * and store nothing; a changed record lasts once it is passed to Instructions::setInstruction. An
 * Amounts object holds its own copy of one record's variants, taken by
 * initializeComboBoxForInstruction, and serves and completes from that copy.
 */
#include "core/rules/Amounts.h"

#include "EditedField.h"
#include "core/rules/Instructions.h"
#include "core/prefs/ZuPrefs.h"
#include "support/TestEnvironment.h"

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

AmountInstruction variant(const QString& amount, const QString& description)
{
    return {{amt::amount, amount}, {amt::amountDescription, description}, {amt::amountCategory, u""_s}};
}

// The two variants differ in nothing but the sign of the amount, so a match that dropped the sign
// would find the wrong description.
InstructionRecord paymentRule()
{
    InstructionRecord rule{{instr::descriptionMatch, u"CITY WATER"_s}, {instr::category, u"Utilities"_s}};
    Amounts::setAmount(variant(u"25.00"_s, u"Water bill"_s), rule);
    Amounts::setAmount(variant(u"-25.00"_s, u"Water refund"_s), rule);
    return rule;
}

// Keeps the stored order, so comparisons with its result check positions as well as contents.
QStringList amountsOf(const InstructionRecord& rule)
{
    QStringList amounts;
    for (const QVariant& entry : array(rule, instr::amounts))
        amounts.append(text(entry.toMap(), amt::amount));
    return amounts;
}

} // namespace

struct AmountMatchCase {
    const char* name;
    QString amount;
    QString expectedDescription; // empty: no variant applies
};

class AmountMatchingTest : public ::testing::TestWithParam<AmountMatchCase> {};

TEST_P(AmountMatchingTest, comparesTheNormalisedTextExactly)
{
    const AmountMatchCase& c = GetParam();
    const auto found = Amounts::amountMatching(c.amount, paymentRule());
    // An empty expectation stands for no match and must return here, before the result is
    // dereferenced.
    if (c.expectedDescription.isEmpty()) {
        EXPECT_FALSE(found.has_value());
        return;
    }
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(text(*found, amt::amountDescription), c.expectedDescription);
}

// Text is compared, not value: "25" and "25.0" equal 25.00 as numbers and still find nothing. A
// caller has to bring an amount into the stored form first.
INSTANTIATE_TEST_SUITE_P(
    Amounts, AmountMatchingTest,
    ::testing::Values(AmountMatchCase{"sameText", u"25.00"_s, u"Water bill"_s},
                      AmountMatchCase{"negativeIsAnotherAmount", u"-25.00"_s, u"Water refund"_s},
                      AmountMatchCase{"withoutDecimals", u"25"_s, u""_s},
                      AmountMatchCase{"oneDecimal", u"25.0"_s, u""_s},
                      AmountMatchCase{"explicitPlus", u"+25.00"_s, u""_s},
                      AmountMatchCase{"europeanComma", u"25,00"_s, u""_s},
                      AmountMatchCase{"empty", u""_s, u""_s}),
    [](const ::testing::TestParamInfo<AmountMatchCase>& info) { return std::string(info.param.name); });

TEST(AmountsTest, anInstructionWithoutVariantsHasNoneToMatch)
{
    const InstructionRecord rule{{instr::descriptionMatch, u"CITY WATER"_s}};
    EXPECT_FALSE(Amounts::amountMatching(u"25.00"_s, rule));
}

TEST(AmountsTest, theFirstVariantStartsTheList)
{
    InstructionRecord rule{{instr::descriptionMatch, u"CITY WATER"_s}};
    // The record has no amounts key yet; setAmount creates the list along with its first entry.
    Amounts::setAmount(variant(u"25.00"_s, u"Water bill"_s), rule);
    EXPECT_EQ(amountsOf(rule), QStringList{u"25.00"_s});
}

TEST(AmountsTest, settingAnExistingAmountReplacesItInPlace)
{
    InstructionRecord rule = paymentRule();
    // An amount not yet present goes to the end. The next call finds 25.00 at index 0 and swaps
    // the variant there, so the order becomes 25.00, -25.00, 10.00 and the description is the new
    // one.
    Amounts::setAmount(variant(u"10.00"_s, u"Late fee"_s), rule);
    Amounts::setAmount(variant(u"25.00"_s, u"Quarterly bill"_s), rule);
    EXPECT_EQ(amountsOf(rule), (QStringList{u"25.00"_s, u"-25.00"_s, u"10.00"_s}));
    EXPECT_EQ(text(*Amounts::amountMatching(u"25.00"_s, rule), amt::amountDescription), u"Quarterly bill"_s);
}

TEST(AmountsTest, deletingTheLastVariantRemovesTheAmountsKey)
{
    InstructionRecord rule = paymentRule();
    Amounts::deleteAmount(u"25.0"_s, rule); // no such amount: nothing changes
    EXPECT_EQ(amountsOf(rule), (QStringList{u"25.00"_s, u"-25.00"_s}));
    Amounts::deleteAmount(u"25.00"_s, rule);
    EXPECT_EQ(amountsOf(rule), QStringList{u"-25.00"_s});
    // With its last variant the record loses the key itself, not just the contents of the list,
    // and so looks like one that had no variants. Deleting once more changes nothing.
    Amounts::deleteAmount(u"-25.00"_s, rule);
    EXPECT_FALSE(rule.contains(instr::amounts));
    Amounts::deleteAmount(u"-25.00"_s, rule);
    EXPECT_FALSE(rule.contains(instr::amounts));
}

class AmountStoreTest : public test::IsolatedTest {};

TEST_F(AmountStoreTest, aChangedInstructionIsStoredByTheInstructionStore)
{
    freshPrefs();
    Instructions instructions;
    instructions.setInstruction(paymentRule());
    // The lookup ignores case. The record is copied out of the result, so the deletion below
    // touches the copy alone.
    InstructionRecord rule = *instructions.instructionFor(u"city water"_s);
    Amounts::deleteAmount(u"-25.00"_s, rule);
    // Changing the record alone stores nothing.
    EXPECT_EQ(amountsOf(*instructions.instructionFor(u"CITY WATER"_s)),
              (QStringList{u"25.00"_s, u"-25.00"_s}));
    instructions.setInstruction(rule);
    // The preferences are opened anew, so the shortened list must have been saved by
    // setInstruction.
    freshPrefs();
    EXPECT_EQ(amountsOf(*instructions.instructionFor(u"CITY WATER"_s)), QStringList{u"25.00"_s});
}

TEST(AmountsTest, theComboBoxListsACopyOfTheVariants)
{
    InstructionRecord rule = paymentRule();
    Amounts amounts;
    EXPECT_EQ(amounts.numberOfItems(), 0);
    amounts.initializeComboBoxForInstruction(rule);
    // Deleting from the record after the copy was taken leaves the combo box at two entries.
    Amounts::deleteAmount(u"25.00"_s, rule);
    EXPECT_EQ(amounts.numberOfItems(), 2);
    EXPECT_EQ(amounts.objectValueForItemAtIndex(1), u"-25.00"_s);
    EXPECT_EQ(amounts.objectValueForItemAtIndex(-1), u""_s);
    EXPECT_EQ(amounts.objectValueForItemAtIndex(2), u""_s);
    EXPECT_EQ(amounts.indexOfItemWithStringValue(u"-25.00"_s), 1);
    // An entry is found by its whole text, so the beginning "-25" is not enough.
    EXPECT_EQ(amounts.indexOfItemWithStringValue(u"-25"_s), Amounts::NotFound);
    // A record without variants clears the list left from the previous one.
    amounts.initializeComboBoxForInstruction(InstructionRecord{{instr::descriptionMatch, u"X"_s}});
    EXPECT_EQ(amounts.numberOfItems(), 0);
}

TEST(AmountsTest, theAmountFieldCompletesToTheShorterListedAmount)
{
    InstructionRecord rule{{instr::descriptionMatch, u"RENT"_s}};
    Amounts::setAmount(variant(u"250.00"_s, u"Garage"_s), rule);
    Amounts::setAmount(variant(u"25.00"_s, u"Storage"_s), rule);
    Amounts amounts;
    amounts.initializeComboBoxForInstruction(rule);
    // Both amounts begin with "2". The five characters of 25.00 win over the six of 250.00,
    // although 250.00 was added first.
    EXPECT_EQ(amounts.completedString(u"2"_s), u"25.00"_s);
    EXPECT_EQ(amounts.completedString(u"250"_s), u"250.00"_s);
    EXPECT_FALSE(amounts.completedString(u"3"_s));

    test::EditedField field([&amounts](const QString& p, TextRange ps, const QString& o, TextRange os) {
        return amounts.isPartialStringValid(p, ps, o, os);
    });
    field.type(u"2"_s);
    EXPECT_EQ(field.text(), u"25.00"_s);
    EXPECT_EQ(field.selectedText(), u"5.00"_s);
    field.type(u"9"_s); // no listed amount begins 29
    EXPECT_EQ(field.lastCheck().verdict, PartialStringCheck::Verdict::Refused);
    EXPECT_EQ(field.text(), u"25.00"_s);
    // The refused key left "5.00" selected, so "50" replaces it and makes "250", which 250.00
    // alone begins with.
    field.type(u"50"_s);
    EXPECT_EQ(field.text(), u"250.00"_s);
    EXPECT_EQ(field.selectedText(), u".00"_s);
}
