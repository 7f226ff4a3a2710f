// Split editing in the confirmation and new-instruction dialogues: turning splits on and off,
// adding and deleting splits, typed cells and the balancing of the amounts.
#include "WalkFixture.h"

#include "core/rules/Categories.h"
#include "core/rules/SplitList.h"

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;

namespace {

// A row without an amount and a row with an empty one both give an empty string, because a
// QVariant that holds nothing turns into an empty text. The row must exist.
QString amountOf(const QVariantList& rows, qsizetype row)
{
    return rows.at(row).toMap().value(split::amount).toString();
}

// Rows without an amount stay in the list as empty strings, so comparing it also checks the number
// of rows and their order.
QStringList amounts(const QVariantList& rows)
{
    QStringList list;
    for (qsizetype row = 0; row < rows.size(); ++row)
        list.append(amountOf(rows, row));
    return list;
}

// Sets the three keys even when a text is empty. Maps are equal only if they have the same keys,
// so a split that lacked its memo would not equal one with an empty memo.
QVariantMap splitOf(const QString& category, const QString& memo, const QString& amount)
{
    return {{split::category, category}, {split::memo, memo}, {split::amount, amount}};
}

} // namespace

// Fixture for tests that hold a dialogue open and act on it as a user would. A test starts
// records, the converter stops at a dialogue, and each action on the converter returns the state
// that the dialogue then shows. The converter carries the splits from one action to the next, so
// the calls within a test build on each other.
class SplitEditingTest : public WalkTest {
protected:
    void SetUp() override
    {
        // GoogleTest calls only the SetUp of the most derived class, so the base's has to be
        // called from here.
        WalkTest::SetUp();
        gPrefs->setInteger(settings::defaultBccAmountsPrecision, settings::bccAmountsPrecision);
        // Comes after the precision is set, as the formatters are made from the settings. The
        // tests that change the amount options call it again for the same reason.
        converter.setFormatters();
        // The dialogues must stay open until a test acts on them.
        user.answerByDefault = false;
        Categories().setCategoriesArray({u"Dining"_s, u"Food"_s, u"Tips"_s});
        // Makes a transaction stop for confirmation even though an instruction matches it. Tests
        // that want the new-instruction dialogue turn this off and use a description without an
        // instruction.
        converter.mustConfirm = true;
        addInstruction(instructionFor(u"LUNCH"_s, keys({{instr::category, u"Dining"_s}})));
    }

    // The confirmation of one record of `amount`, memo "Lunch".
    const ConfirmationDialogState& confirming(const QString& amount, const QString& description = u"LUNCH"_s)
    {
        start({record(u"1/5/2024"_s, description, amount, keys({{txn::memo, u"Lunch"_s}}))});
        // EXPECT and not ASSERT: a failing ASSERT returns without a value, which does not compile
        // in a function that has one to return.
        EXPECT_EQ(converter.waiting(), Dialogue::Confirmation);
        return converter.confirmationState();
    }
    // Returns a copy, so a list taken before an action is not changed by it.
    QVariantList shownSplits() const { return converter.confirmationState().splitsTable.rows; }
};

TEST_F(SplitEditingTest, theConfirmationKeepsTheSplitsAddingUpToTheAmount)
{
    confirming(u"-45.00"_s);
    // The typed values are the description, the memo and the category, in that order. The category
    // typed, Food, goes into the first split and not the instruction's Dining.
    converter.confirmAddRemoveSplits({u"Lunch out"_s, u"Lunch"_s, u"Food"_s});
    ASSERT_EQ(converter.waiting(), Dialogue::Confirmation);
    const ConfirmationDialogState& on = converter.confirmationState();
    // The whole amount with the category and memo typed, and a split to fill in, being edited.
    ASSERT_EQ(on.splitsTable.rows.size(), 2);
    EXPECT_EQ(on.splitsTable.rows.at(0).toMap().value(split::category), u"Food"_s);
    EXPECT_EQ(on.splitsTable.rows.at(0).toMap().value(split::memo), u"Lunch"_s);
    EXPECT_EQ(amounts(on.splitsTable.rows), (QStringList{u"-45.00"_s, u""_s}));
    // The first split got its category from the field, so the second one is the row left to fill
    // in.
    EXPECT_EQ(on.splitsTable.editCategoryOfRow, 1);
    EXPECT_TRUE(on.splitsTable.visible);
    EXPECT_FALSE(on.confirmedCategoryText.visible);
    EXPECT_EQ(on.addRemoveSplitsButton.title, u"Remove Splits"_s);
    EXPECT_FALSE(on.deleteSelectedSplitButton.enabled);
    // What was typed is shown again.
    EXPECT_EQ(on.confirmedDescriptionText.text, u"Lunch out"_s);
    EXPECT_TRUE(converter.qif.marks(0).userSplits);

    struct Step {
        const char* what;
        // The lambdas must spell out a reference as their return type. With a plain lambda the
        // state would be returned by value, and the reference this function type hands on would
        // point to a copy that is already gone.
        std::function<const ConfirmationDialogState&()> act;
        QStringList expected;
    };
    // Each step starts from the rows the one before left, so they can't be reordered or run alone.
    // The total stays -45.00: typing -10.00 in the second split leaves -35.00 for the first,
    // changing the only split to -40.00 makes a second one of -5.00, and with three splits the
    // first becomes -45.00 + 5.00 + 2.50 = -37.50.
    const QList<Step> steps{
        {"the second split's amount typed: the first takes the rest",
         [&]() -> const auto& {return converter.confirmSplitCellEdited(1, split::amount, u"-10.00"_s);
}
,
{
    u"-35.00"_s, u"-10.00"_s
}
}
, {"the second split deleted: the first has the whole amount again",
   [&]() -> const auto& {return converter.confirmDeleteSelectedSplits({1});
}
,
{
    u"-45.00"_s
}
}
, {"the only split's amount changed: a second split takes the difference",
   [&]() -> const auto& {return converter.confirmSplitCellEdited(0, split::amount, u"-40.00"_s);
}
,
{
    u"-40.00"_s, u"-5.00"_s
}
}
, {"a split added, empty, being edited", [&]() -> const auto& {return converter.confirmAddSplit();
}
,
{
    u"-40.00"_s, u"-5.00"_s, u""_s
}
}
, {"a memo typed changes no amount",
   [&]() -> const auto& {return converter.confirmSplitCellEdited(2, split::memo, u"tip"_s);
}
,
{
    u"-40.00"_s, u"-5.00"_s, u""_s
}
}
, {"with three splits the first one is adjusted",
   [&]() -> const auto& {return converter.confirmSplitCellEdited(2, split::amount, u"-2.50"_s);
}
,
{
    u"-37.50"_s, u"-5.00"_s, u"-2.50"_s
}
}
,
}
;
for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    EXPECT_EQ(amounts(step.act().splitsTable.rows), step.expected);
}
// Typing into a cell ends the editing of the row that was added.
EXPECT_EQ(converter.confirmationState().splitsTable.editCategoryOfRow, std::nullopt);

converter.confirmSplitCellEdited(2, split::category, u"Tips"_s);
converter.confirmOK(converter.confirmationState().input());
// The split added by the balancing never got a category or memo, so its S and E lines are empty.
// The three amounts add up to the T line.
EXPECT_EQ(output, header + u"D1/5/2024\nPLunch out\nMLunch\nT-45.00\n"
                           "SFood\nELunch\n$-37.50\nS\nE\n$-5.00\nSTips\nEtip\n$-2.50\n^\n"_s);
}

TEST_F(SplitEditingTest, balancingIsExactToTheCentForLargeAmounts)
{
    // Single-precision numbers lose cents above about 100,000.00; the splits must not.
    struct Case {
        QString total;
        QString typed;
        QString first;
    };
    // The first split must be the total minus the typed amount: 100000.01 - 0.02 = 99999.99.
    // 16777217 is the first whole number that single precision can't hold, and the last case needs
    // fourteen digits.
    const QList<Case> cases{
        {u"-123456.78"_s, u"-0.01"_s, u"-123456.77"_s},
        {u"100000.01"_s, u"0.02"_s, u"99999.99"_s},
        {u"-9876543.21"_s, u"-1234567.89"_s, u"-8641975.32"_s},
        {u"16777217.00"_s, u"0.01"_s, u"16777216.99"_s},
        {u"999999999999.99"_s, u"0.98"_s, u"999999999999.01"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total.toStdString());
        confirming(c.total);
        converter.confirmAddRemoveSplits({u"LUNCH"_s, u"Lunch"_s, u"Food"_s});
        const QStringList shown =
            amounts(converter.confirmSplitCellEdited(1, split::amount, c.typed).splitsTable.rows);
        // The typed amount is left alone and only the first split gives way.
        EXPECT_EQ(shown, (QStringList{c.first, c.typed}));
        // Ends this walk so that the next case starts with a record of its own.
        converter.skipRemaining();
    }
}

TEST_F(SplitEditingTest, theBalancedAmountIsWrittenAsTheRunWritesAmounts)
{
    // A decimal comma under European output.
    setOptions({options::outputEuropeanAmounts});
    converter.setFormatters();
    confirming(u"-45.00"_s);
    EXPECT_EQ(converter.qif.text(converter.qif.at(0).amount), u"-45,00"_s);
    converter.confirmAddRemoveSplits({u"LUNCH"_s, u"Lunch"_s, u"Food"_s});
    // The typed text is read with the decimal comma and the rest is written with one: -45,00 less
    // -10,50 is -34,50.
    EXPECT_EQ(amounts(converter.confirmSplitCellEdited(1, split::amount, u"-10,50"_s).splitsTable.rows),
              (QStringList{u"-34,50"_s, u"-10,50"_s}));
    converter.skipRemaining();

    // With the sign inverted on input the amounts are already in output form: the adjusted
    // split must not be inverted a second time, or the splits would no longer add up.
    setOptions({});
    converter.setFormatters();
    converter.qifInputTypeTag = BankingCreditCardQIF::invertSignTag;
    confirming(u"45.00"_s);
    converter.confirmAddRemoveSplits({u"LUNCH"_s, u"Lunch"_s, u"Food"_s});
    EXPECT_EQ(amountOf(shownSplits(), 0), u"-45.00"_s);
    // -45.00 less -5.00 is -40.00. Inverted once more the first split would be 40.00, and the two
    // would add up to 35.00 instead of the T line's -45.00.
    EXPECT_EQ(amounts(converter.confirmSplitCellEdited(1, split::amount, u"-5.00"_s).splitsTable.rows),
              (QStringList{u"-40.00"_s, u"-5.00"_s}));
    converter.confirmOK(converter.confirmationState().input());
    EXPECT_TRUE(output.endsWith(u"T-45.00\nSFood\nELunch\n$-40.00\nS\nE\n$-5.00\n^\n"_s))
        << output.toStdString();
}

TEST_F(SplitEditingTest, turningSplitsOffKeepsTheInstructionsSplitsAway)
{
    InstructionRecord split = instructionFor(u"LUNCH"_s, keys({{instr::category, u"Dining"_s}}));
    split.insert(instr::splits,
                 QVariantList{splitOf(u"Food"_s, u""_s, u""_s), splitOf(u"Tips"_s, u""_s, u"-5.00"_s)});
    addInstruction(split);
    confirming(u"-45.00"_s);
    // The instruction's first split has no amount and takes that of the transaction; the second
    // keeps its saved -5.00.
    ASSERT_EQ(amounts(shownSplits()), (QStringList{u"-45.00"_s, u"-5.00"_s}));

    converter.confirmAddRemoveSplits({u"LUNCH"_s, u"Lunch"_s, u"Dining"_s});
    ASSERT_EQ(converter.waiting(), Dialogue::Confirmation);
    const ConfirmationDialogState& off = converter.confirmationState();
    EXPECT_FALSE(off.splitsTable.visible);
    EXPECT_TRUE(off.confirmedCategoryText.visible);
    EXPECT_EQ(off.confirmedCategoryText.text, u"Dining"_s);
    EXPECT_EQ(off.addRemoveSplitsButton.title, u"Add Splits"_s);
    // The two values together record a choice: the user has decided about splits, and the decision
    // is to have none. That is what keeps the instruction's splits from coming back when the
    // instructions run again.
    EXPECT_TRUE(converter.qif.marks(0).userSplits);
    EXPECT_FALSE(converter.qif.at(0).hasSplits);

    // Run again (the description swapped back and forth): still no splits.
    converter.swapDescriptionAndMemo();
    EXPECT_FALSE(converter.confirmationState().splitsTable.visible);
    converter.confirmOK({u"LUNCH"_s, u"Lunch"_s, u"Dining"_s});
    // An S at the start of a line would be a split line, so the search includes the line end
    // before it.
    EXPECT_FALSE(output.contains(u"\nS"_s)) << output.toStdString();
    EXPECT_TRUE(output.contains(u"LDining\n"_s)) << output.toStdString();
}

TEST_F(SplitEditingTest, aSplitTableNeverLosesItsLastSplit)
{
    confirming(u"-45.00"_s);
    converter.confirmAddRemoveSplits({u"LUNCH"_s, u"Lunch"_s, u""_s});
    // Without a category typed there is no second split.
    ASSERT_EQ(shownSplits().size(), 1);
    // With no category typed the first split itself is the row to fill in.
    EXPECT_EQ(converter.confirmationState().splitsTable.editCategoryOfRow, 0);
    converter.confirmAddSplit();
    ASSERT_EQ(shownSplits().size(), 2);

    struct Case {
        QList<qsizetype> selected;
        bool enabled;
    };
    // The button is on when something is selected and at least one row would remain: with two rows
    // {0} and {1} qualify, {} and {0, 1} do not.
    for (const Case& c : QList<Case>{{{}, false}, {{0}, true}, {{1}, true}, {{0, 1}, false}}) {
        SCOPED_TRACE(c.selected.size());
        EXPECT_EQ(converter.confirmSplitSelectionChanged(c.selected).deleteSelectedSplitButton.enabled,
                  c.enabled);
    }
    // Every row: nothing is deleted, whatever the view asks.
    EXPECT_EQ(converter.confirmDeleteSelectedSplits({0, 1}).splitsTable.rows.size(), 2);
    EXPECT_EQ(converter.confirmDeleteSelectedSplits({0}).splitsTable.rows.size(), 1);
    // With a single row left there is nothing that may be deleted, so the button is off again.
    EXPECT_FALSE(converter.confirmationState().deleteSelectedSplitButton.enabled);
}

TEST_F(SplitEditingTest, theNewInstructionsSplitsAreSavedAndAppliedToTheNextTransaction)
{
    // Without this flag the confirmations at the end of the test can only come from the
    // instruction saved in between.
    converter.mustConfirm = false;
    start({record(u"1/5/2024"_s, u"CAFE 1"_s, u"-12.00"_s, keys({{txn::memo, u"Lunch"_s}})),
           record(u"1/6/2024"_s, u"CAFE 2"_s, u"-20.00"_s, keys({{txn::memo, u"Dinner"_s}}))});
    ASSERT_EQ(converter.waiting(), Dialogue::NewInstruction);
    NewInstructionInput typed = converter.newInstructionState().input();
    // Just the part that both descriptions share, so that the saved instruction also matches CAFE
    // 2.
    typed.descriptionMatchText = u"CAFE"_s;
    typed.categoryText = u"Dining"_s;
    const NewInstructionDialogState& on = converter.instructionAddRemoveSplits(typed);
    EXPECT_EQ(on.instructionAddRemoveSplitsButton.title, u"Remove Splits"_s);
    EXPECT_TRUE(on.categoryConfirmSwitch.on) << "an instruction with splits asks for confirmation";
    EXPECT_FALSE(on.categoryText.visible);
    EXPECT_TRUE(on.instructionSplitsTable.visible);
    EXPECT_TRUE(on.instructionAddSplitButton.visible);
    // The category typed and the transaction's memo, and an empty split being edited.
    EXPECT_EQ(on.instructionSplitsTable.rows,
              (QVariantList{splitOf(u"Dining"_s, u"Lunch"_s, u""_s), SplitList::emptySplit()}));
    EXPECT_EQ(on.instructionSplitsTable.editCategoryOfRow, 1);

    // Taken from the dialogue again, since turning splits on has also changed the confirmation
    // switch; the old input would carry its former value into the next calls.
    typed = on.input();
    converter.instructionSplitCellEdited(typed, InstructionTabIndex, 1, split::category, u"Tips"_s);
    // The instruction's amounts are not balanced: they are for any amount.
    const NewInstructionDialogState& tip =
        converter.instructionSplitCellEdited(typed, InstructionTabIndex, 1, split::amount, u"-2.00"_s);
    EXPECT_EQ(amounts(tip.instructionSplitsTable.rows), (QStringList{u""_s, u"-2.00"_s}));
    converter.instructionAddSplit(typed, InstructionTabIndex);
    EXPECT_EQ(converter.newInstructionState().instructionSplitsTable.rows.size(), 3);
    // Selecting every row deletes nothing, as in the confirmation; selecting only the third leaves
    // two.
    EXPECT_EQ(converter.instructionDeleteSelectedSplits(typed, InstructionTabIndex, {0, 1, 2})
                  .instructionSplitsTable.rows.size(),
              3);
    EXPECT_EQ(converter.instructionDeleteSelectedSplits(typed, InstructionTabIndex, {2})
                  .instructionSplitsTable.rows.size(),
              2);

    ASSERT_TRUE(converter.saveNewInstruction(converter.newInstructionState().input()));
    const InstructionRecord saved =
        Instructions().instructionMatching(u"CAFE"_s, instr::descriptionMatch).value();
    // The first split is saved without an amount. That is what lets it take -12.00 for the first
    // transaction and -20.00 for the next, while the tip is -2.00 in both.
    EXPECT_EQ(saved.value(instr::splits).toList(),
              (QVariantList{splitOf(u"Dining"_s, u"Lunch"_s, u""_s), splitOf(u"Tips"_s, u""_s, u"-2.00"_s)}));
    EXPECT_EQ(saved.value(instr::categoryConfirm), ruleFlagOn);

    // The same transaction, then the next one, confirmed with the instruction's splits, the
    // first taking the transaction's amount.
    ASSERT_EQ(converter.waiting(), Dialogue::Confirmation);
    EXPECT_EQ(amounts(shownSplits()), (QStringList{u"-12.00"_s, u"-2.00"_s}));
    converter.confirmOK(converter.confirmationState().input());
    ASSERT_EQ(converter.waiting(), Dialogue::Confirmation);
    EXPECT_EQ(amounts(shownSplits()), (QStringList{u"-20.00"_s, u"-2.00"_s}));
}

TEST_F(SplitEditingTest, theAmountTabsSplitsAddUpToTheTransactionsAmount)
{
    converter.mustConfirm = false;
    start({record(u"1/5/2024"_s, u"CAFE 1"_s, u"-123456.78"_s)});
    ASSERT_EQ(converter.waiting(), Dialogue::NewInstruction);
    NewInstructionInput typed = converter.newInstructionState().input();
    // The tab in the input decides which of the two split lists the button turns on or off.
    typed.instructionTab = AmountInstructionTabIndex;
    typed.amountSwitch = true;
    typed.amountDescriptionText = u"Big"_s;
    typed.amountCategoryText = u"Food"_s;
    const NewInstructionDialogState& on = converter.instructionAddRemoveSplits(typed);
    EXPECT_TRUE(on.amountConfirmSwitch.on);
    EXPECT_FALSE(on.amountCategoryText.visible);
    EXPECT_FALSE(on.instructionSplitsTable.visible) << "the other tab keeps its own view";
    ASSERT_EQ(on.amountInstructionSplitsTable.rows.size(), 2);
    typed = on.input();
    // This tab's instruction is for one exact amount, so unlike the other tab's its splits are
    // balanced: -123456.78 less -100000.01 is -23456.77.
    EXPECT_EQ(amounts(converter
                          .instructionSplitCellEdited(typed, AmountInstructionTabIndex, 1, split::amount,
                                                      u"-100000.01"_s)
                          .amountInstructionSplitsTable.rows),
              (QStringList{u"-23456.77"_s, u"-100000.01"_s}));
    // Off again: the list is gone and the category field is back.
    const NewInstructionDialogState& off = converter.instructionAddRemoveSplits(typed);
    EXPECT_FALSE(off.amountInstructionSplitsTable.visible);
    EXPECT_TRUE(off.amountCategoryText.visible);
    EXPECT_EQ(off.instructionAddRemoveSplitsButton.title, u"Add Splits"_s);
    // The list is removed and not just emptied, so the category field counts again.
    EXPECT_FALSE(converter.amountSplits.has_value());
}
