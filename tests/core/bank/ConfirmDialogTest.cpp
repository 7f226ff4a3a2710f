// The confirmation dialogue: what it shows for a record, and what its actions do.
#include "WalkFixture.h"

#include "core/bank/DialogFeedback.h"
#include "core/outformat/OutputFormats.h"
#include "core/prefs/OutputDates.h"
#include "core/rules/Categories.h"
#include "core/rules/Descriptions.h"
#include "support/ScriptedPrompts.h"

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;

namespace {

// The two entries differ on purpose: the first has no amount and so takes the transaction's, and
// the second names a category missing from the list set in SetUp, which triggers the new-category
// label.
QVariantList twoSplits()
{
    return {
        QVariantMap{{split::category, u"Food"_s}, {split::memo, u"lunch"_s}, {split::amount, u""_s}},
        QVariantMap{{split::category, u"Brand New"_s}, {split::memo, u""_s}, {split::amount, u"-1.00"_s}}};
}

} // namespace

// Scripted answers are off by default here, so the walk stops at the dialogue. A test can then
// inspect the state, call the converter's actions directly, or script an answer and let it run.
class ConfirmDialogTest : public WalkTest {
protected:
    void SetUp() override
    {
        WalkTest::SetUp();
        user.answerByDefault = false;
        // This list decides what counts as a known category in these tests: names outside it bring
        // up the warning label, and accepting one adds it.
        Categories().setCategoriesArray({u"Dining"_s, u"Food"_s, u"Shop"_s});
    }

    // The confirmation shown for one record.
    const ConfirmationDialogState& shownFor(const QVariantMap& r)
    {
        // Starts a new run of a single record, so preferences, instructions and session values
        // must be in place before the call. The returned reference belongs to the converter, which
        // is why the tests read from it before they start another record.
        start({r});
        // An EXPECT, because GoogleTest's ASSERT macros return without a value and cannot be used
        // in a function that returns one.
        EXPECT_EQ(converter.waiting(), Dialogue::Confirmation);
        return converter.confirmationState();
    }
};

TEST_F(ConfirmDialogTest, thePromptSaysWhoseTransactionsAreConfirmedAndWhatMayChange)
{
    // Without mustConfirm the walk would write a matched record straight away; the confirm flag on
    // the instruction is what makes it stop here.
    addInstruction(instructionFor(
        u"SHOP"_s, keys({{instr::category, u"Shop"_s}, {instr::categoryConfirm, ruleFlagOn}})));
    const ConfirmationDialogState& byInstruction = shownFor(record(u"1/5/2024"_s, u"SHOP 1"_s, u"-1.00"_s));
    EXPECT_EQ(byInstruction.windowTitle, u"Confirm Transaction"_s);
    EXPECT_TRUE(byInstruction.matchDescriptionPrompt.visible);
    EXPECT_FALSE(byInstruction.matchCategoryPrompt.visible);
    EXPECT_EQ(
        byInstruction.matchDescriptionPrompt.text,
        u"You asked to confirm transactions with this description.  You can change the description, the "
        "memo, or the category for this transaction only."_s);

    // The instruction still carries its own confirm flag, so this also shows which reason wins:
    // the general choice replaces the wording about this description.
    converter.mustConfirm = true;
    EXPECT_EQ(
        shownFor(record(u"1/5/2024"_s, u"SHOP 1"_s, u"-1.00"_s)).matchDescriptionPrompt.text,
        u"You asked to confirm all transactions (the first start's choice: Edit > Preferences > General "
        "changes it).  You can change the description, the memo, or the category for this transaction "
        "only."_s);

    // With splits the category and memo belong to the split rows, so the prompt names those in
    // place of the separate memo and category fields.
    InstructionRecord split = instructionFor(u"SPLIT"_s, keys({{instr::category, u"Shop"_s}}));
    split.insert(instr::splits, twoSplits());
    addInstruction(split);
    EXPECT_EQ(
        shownFor(record(u"1/5/2024"_s, u"SPLIT"_s, u"-3.00"_s)).matchDescriptionPrompt.text,
        u"You asked to confirm all transactions (the first start's choice: Edit > Preferences > General "
        "changes it).  You can change the description or category/memo in the splits for this transaction "
        "only."_s);
}

TEST_F(ConfirmDialogTest, underCategoryInstructionsTheCategoryViewShowsTheInputCategory)
{
    setOptions({options::baseCategoriesOnCategories});
    // The instruction names "Groceries" while the record below has "Groceries:Fresh", so matching
    // does not need the whole category text to be equal.
    InstructionRecord byCategory{{instr::categoryMatch, u"Groceries"_s},
                                 {instr::category, u"Food"_s},
                                 {instr::categoryConfirm, ruleFlagOn}};
    addInstruction(byCategory);
    const ConfirmationDialogState& state = shownFor(
        record(u"1/5/2024"_s, u"MARKET"_s, u"-9.00"_s, keys({{txn::category, u"Groceries:Fresh"_s}})));
    EXPECT_TRUE(state.matchCategoryPrompt.visible);
    EXPECT_FALSE(state.matchDescriptionPrompt.visible);
    EXPECT_EQ(state.confirmCategoryText.text, u"Groceries:Fresh"_s);
    EXPECT_EQ(state.matchCategoryPrompt.text, u"You asked to confirm transactions with this category.  You "
                                              u"can change the description, the memo, or "
                                              "the category for this transaction only."_s);
    // The two similar names are different fields: confirmCategoryText holds the category as read,
    // confirmedCategoryText the editable one that will be written.
    EXPECT_EQ(state.confirmedCategoryText.text, u"Food"_s);
    // A category instruction offers no add-instruction items.
    EXPECT_TRUE(state.confirmInstructionPopUp.visible);
    EXPECT_FALSE(state.confirmInstructionPopUp.items[AddInstructionItem].enabled);
    EXPECT_FALSE(state.confirmInstructionPopUp.items[AddInstructionForAmountItem].enabled);
    // The menu is checked by item title, apart from the pop-up's enabled flags, and has to give
    // the same answer as they do.
    EXPECT_FALSE(converter.validateMenuItem(confirmtext::addNewInstructionForThisTransaction));
}

TEST_F(ConfirmDialogTest, splitsReplaceTheCategoryFieldAndTheLastSplitSetsTheWarning)
{
    converter.mustConfirm = true;
    InstructionRecord split = instructionFor(u"SPLIT"_s, keys({{instr::category, u"Shop"_s}}));
    split.insert(instr::splits, twoSplits());
    addInstruction(split);
    const ConfirmationDialogState& state = shownFor(record(u"1/5/2024"_s, u"SPLIT"_s, u"-3.00"_s));
    EXPECT_TRUE(state.splitsTable.visible);
    // The size is asserted first because the next check indexes the rows.
    ASSERT_EQ(state.splitsTable.rows.size(), 2);
    // The first split without an amount takes the transaction's.
    EXPECT_EQ(state.splitsTable.rows[0].toMap().value(split::amount).toString(), u"-3.00"_s);
    EXPECT_FALSE(state.confirmedCategoryText.visible);
    EXPECT_EQ(state.addRemoveSplitsButton.title, u"Remove Splits"_s);
    EXPECT_TRUE(state.addSplitButton.visible);
    EXPECT_TRUE(state.deleteSelectedSplitButton.visible);
    EXPECT_TRUE(state.confirmCategoryNewLabel.visible);
    // "Food" in the first row is known, so the label comes from "Brand New" in the last one.
    EXPECT_EQ(state.confirmCategoryNewLabel.text, u"NEW Category Above"_s);

    setOptions({options::baseSplitCategoriesOnCategories});
    // The split still contains the unknown "Brand New"; under this option the label stays hidden
    // all the same.
    EXPECT_FALSE(shownFor(record(u"1/5/2024"_s, u"SPLIT"_s, u"-3.00"_s)).confirmCategoryNewLabel.visible);

    // Without splits the splits button is offered for QIF output only.
    setOptions({options::dontAddCategories});
    // No instruction matches "PLAIN". With dontAddCategories and mustConfirm set, such a record
    // still comes to the confirmation, which gives the tests a dialogue without splits or a rule.
    const ConfirmationDialogState& plain = shownFor(record(u"1/5/2024"_s, u"PLAIN"_s, u"-3.00"_s));
    EXPECT_FALSE(plain.splitsTable.visible);
    EXPECT_TRUE(plain.confirmedCategoryText.visible);
    EXPECT_EQ(plain.addRemoveSplitsButton.title, u"Add Splits"_s);
    EXPECT_TRUE(plain.addRemoveSplitsButton.visible);
    EXPECT_FALSE(plain.deleteSelectedSplitButton.visible);
    OutputFormats delimited;
    delimited.setOutputFormatText(u"My CSV"_s);
    // The converter is given a pointer, so the formats object has to stay in scope while the walk
    // below uses it.
    converter.setOutputFormats(&delimited);
    EXPECT_FALSE(shownFor(record(u"1/5/2024"_s, u"PLAIN"_s, u"-3.00"_s)).addRemoveSplitsButton.visible);
}

TEST_F(ConfirmDialogTest, aFixedDateShowsBothDatesAndNoStepper)
{
    setOptions({options::dontAddCategories});
    converter.mustConfirm = true;
    // A session date replaces the date of the record, and it has to be set before the run starts
    // for the dialogue to show both.
    session.date = u"1/31/2024"_s;
    const ConfirmationDialogState& state = shownFor(record(u"1/5/2024"_s, u"A"_s, u"-1.00"_s));
    EXPECT_EQ(state.confirmDateText.text, u"1/5/2024 (will use 1/31/2024)"_s);
    EXPECT_FALSE(state.dateStepper.visible);
    // Hiding the stepper is not the only guard: the action itself leaves the fixed date alone when
    // it is called directly.
    EXPECT_EQ(converter.stepDate(-1).confirmDateText.text, u"1/5/2024 (will use 1/31/2024)"_s);
}

TEST_F(ConfirmDialogTest, theStepperMovesTheDateByDaysAcrossALeapDay)
{
    setOptions({options::dontAddCategories});
    converter.mustConfirm = true;
    const ConfirmationDialogState& state = shownFor(record(u"3/1/2024"_s, u"A"_s, u"-1.00"_s));
    EXPECT_EQ(state.confirmDateText.text, u"3/1/2024"_s);
    EXPECT_TRUE(state.dateStepper.visible);
    // 2024 is a leap year, so one day before March 1 is February 29. The date read stays in front
    // and the date to be written follows in parentheses.
    EXPECT_EQ(converter.stepDate(-1).confirmDateText.text, u"3/1/2024 (will use 2/29/2024)"_s);
    // The control goes back to 0 after a step, so its value is a change relative to the current
    // date and not a running total.
    EXPECT_EQ(converter.confirmationState().dateStepper.value, 0);
    // Back on the date that was read, the added "will use" text disappears.
    EXPECT_EQ(converter.stepDate(1).confirmDateText.text, u"3/1/2024"_s);
    // A step can cover several days. It starts from March 1, where the previous step ended, and so
    // reaches February 28.
    converter.stepDate(-2);
    EXPECT_EQ(converter.confirmationState().confirmDateText.text, u"3/1/2024 (will use 2/28/2024)"_s);
    user.confirmAsShown();
    user.answerAll();
    // Only the beginning of the output is compared, since the point is that the stepped date is
    // written in place of the one read.
    EXPECT_TRUE(output.startsWith(header + u"D2/28/2024\n"_s));

    // Day first dates are read and written in their own order.
    setDateFormatters(dayFirstOrder);
    // Read day first this is March 1, so one day back is February 29. Taken month first it would
    // be January 3, and the step would give January 2.
    shownFor(record(u"1/3/2024"_s, u"A"_s, u"-1.00"_s));
    EXPECT_EQ(converter.stepDate(-1).confirmDateText.text, u"1/3/2024 (will use 29/2/2024)"_s);
}

TEST_F(ConfirmDialogTest, theTransactionAsReadAndAsItWillBeWritten)
{
    // The two rules complement each other: this one supplies a memo and leaves the description
    // alone, while the next renames the description, takes the number from it and supplies no
    // memo.
    InstructionRecord shop = instructionFor(u"SHOP"_s, keys({{instr::category, u"Shop"_s},
                                                             {instr::newMemo, u"errand"_s},
                                                             {instr::categoryConfirm, ruleFlagOn}}));
    addInstruction(shop);
    InstructionRecord renamed = instructionFor(u"CAFE"_s, keys({{instr::category, u"Dining"_s},
                                                                {instr::newDescription, u"Cafe"_s},
                                                                {instr::number, ruleFlagOn},
                                                                {instr::categoryConfirm, ruleFlagOn}}));
    addInstruction(renamed);

    const ConfirmationDialogState& s1 = shownFor(record(u"1/5/2024"_s, u"SHOP 12"_s, u"-1234.5"_s));
    EXPECT_EQ(s1.confirmAmountText.text, u"-1,234.50"_s);
    // The record has no number or memo and this rule does not ask for a number, so those fields
    // are hidden, not shown empty. The memo "errand" from the rule appears in the editable field
    // alone.
    EXPECT_FALSE(s1.confirmNumberText.visible);
    EXPECT_FALSE(s1.confirmNumberLabel.visible);
    EXPECT_FALSE(s1.confirmMemoText.visible);
    EXPECT_EQ(s1.confirmDescriptionText.text, u"SHOP 12"_s);
    EXPECT_EQ(s1.confirmDescriptionText.toolTip, u"SHOP 12"_s);
    EXPECT_EQ(s1.input(), (ConfirmationInput{u"SHOP 12"_s, u"errand"_s, u"Shop"_s}));

    const ConfirmationDialogState& s2 =
        shownFor(record(u"1/5/2024"_s, u"CAFE 77 MAIN"_s, u"-4.00"_s,
                        keys({{txn::memo, u"latte"_s}, {txn::number, u"5"_s}})));
    // The record brought its own number "5", which the rule's number flag overrides with the
    // digits found in "CAFE 77 MAIN".
    EXPECT_EQ(s2.confirmNumberText.text, u"77"_s); // taken from the description
    EXPECT_EQ(s2.confirmMemoText.text, u"latte"_s);
    EXPECT_EQ(s2.confirmMemoText.toolTip, u"latte"_s);
    // This rule sets no memo, so the record's "latte" stays, next to the new description and
    // category.
    EXPECT_EQ(s2.input(), (ConfirmationInput{u"Cafe"_s, u"latte"_s, u"Dining"_s}));
    EXPECT_EQ(s2.keyViewLoop, (QStringList{u"confirmedDescriptionText"_s, u"confirmedMemoText"_s,
                                           u"confirmedCategoryText"_s}));
    EXPECT_EQ(s2.confirmedDescriptionText.numberOfVisibleItems, 10);

    session.number = u"900"_s;
    // The same rule would give 77 here; a number set for the session goes before it.
    EXPECT_EQ(shownFor(record(u"1/5/2024"_s, u"CAFE 77"_s, u"-4.00"_s)).confirmNumberText.text, u"900"_s);
    // Cleared again, because the session lasts for the whole test and "900" would otherwise
    // replace the 77 expected below.
    session.number.clear();

    // OK writes what the dialogue shows; the amount as the record has it, not in its grouped
    // display form.
    shownFor(record(u"1/5/2024"_s, u"CAFE 77"_s, u"-4.00"_s));
    user.confirmAsShown();
    user.answerAll();
    EXPECT_EQ(output, qifText({{u"1/5/2024"_s, u"Cafe"_s, u""_s, u"-4.00"_s, u"77"_s, u"Dining"_s}}));
    shownFor(record(u"1/5/2024"_s, u"SHOP 12"_s, u"-1234.5"_s));
    // The function receives the offered input by reference, so a field it does not touch keeps its
    // value: the category is still "Shop" in the output.
    user.confirmTyping([](ConfirmationInput& typed) {
        typed.description = u"Shop Twelve"_s;
        typed.memo = u"bolts"_s;
    });
    user.answerAll();
    // The amount is "-1234.5" as in the record, although the dialogue showed "-1,234.50".
    EXPECT_EQ(output, qifText({{u"1/5/2024"_s, u"Shop Twelve"_s, u"bolts"_s, u"-1234.5"_s, {}, u"Shop"_s}}));
    // An accepted description is added to the remembered ones, so looking it up now gives an
    // index.
    EXPECT_GE(Descriptions().indexOfItemWithStringValue(u"Shop Twelve"_s), 0);
}

TEST_F(ConfirmDialogTest, anAmountInstructionGivesItsTextsAndDisablesAddingOneForTheAmount)
{
    InstructionRecord gym =
        instructionFor(u"GYM"_s, keys({{instr::category, u"Health"_s}, {instr::newMemo, u"plain"_s}}));
    // The confirm flag sits on the entry for the amount -25.00 and not on the instruction itself.
    // The dialogue therefore opens only because the record's amount matches that entry.
    gym.insert(instr::amounts, QVariantList{QVariantMap{{amt::amount, u"-25.00"_s},
                                                        {amt::amountDescription, u"Gym Monthly"_s},
                                                        {amt::amountCategory, u"Health:Gym"_s},
                                                        {amt::amountMemo, u"membership"_s},
                                                        {amt::amountConfirm, ruleFlagOn}}});
    addInstruction(gym);
    const ConfirmationDialogState& state = shownFor(record(u"1/5/2024"_s, u"GYM"_s, u"-25.00"_s));
    // All three texts come from the amount's entry and replace "plain" and "Health", which the
    // instruction holds for other amounts.
    EXPECT_EQ(state.input(), (ConfirmationInput{u"Gym Monthly"_s, u"membership"_s, u"Health:Gym"_s}));
    EXPECT_TRUE(state.confirmInstructionPopUp.items[AddInstructionItem].enabled);
    // An entry for this amount already exists, so a second one is not offered, while a new
    // instruction for the description still is.
    EXPECT_FALSE(state.confirmInstructionPopUp.items[AddInstructionForAmountItem].enabled);
    EXPECT_TRUE(converter.validateMenuItem(confirmtext::addNewInstructionForThisTransaction));
    EXPECT_FALSE(converter.validateMenuItem(confirmtext::addNewInstructionForThisAmount));
    // Titles the converter has no rule for count as valid, so validation does not disable
    // unrelated menu items.
    EXPECT_TRUE(converter.validateMenuItem(u"Anything else"_s));
    // The disabled item does nothing.
    converter.confirmAddInstructionForAmount();
    // Had the action gone ahead, the new-instruction dialogue would be the one waiting.
    EXPECT_EQ(converter.waiting(), Dialogue::Confirmation);
}

TEST_F(ConfirmDialogTest, aTransactionPassingThroughHasNoInstructionActions)
{
    setOptions({options::useCategoriesIfPresent});
    converter.mustConfirm = true;
    // The record brings its own category and that is used, with no instruction in effect; this is
    // why the pop-up of instruction actions is hidden.
    const ConfirmationDialogState& state =
        shownFor(record(u"1/5/2024"_s, u"A"_s, u"-1.00"_s, keys({{txn::category, u"Food:"_s}})));
    EXPECT_FALSE(state.confirmInstructionPopUp.visible);
    EXPECT_EQ(state.confirmedCategoryText.text, u"Food:"_s);
    EXPECT_TRUE(state.confirmCategoryNewLabel.visible);
    // "Food:" is also absent from the category list, so the warning about the colon goes before
    // the one about a new category.
    EXPECT_EQ(state.confirmCategoryNewLabel.text, u"WARNING: a category cannot end with a :"_s);

    setOptions({options::dontAddCategories});
    EXPECT_EQ(shownFor(record(u"1/5/2024"_s, u"A"_s, u"-1.00"_s)).confirmedCategoryText.text, u""_s);
}

TEST_F(ConfirmDialogTest, okAddsANewCategoryAndRefusesATransferToAnUnknownAccount)
{
    setOptions({options::dontAddCategories});
    converter.mustConfirm = true;
    shownFor(record(u"1/5/2024"_s, u"A"_s, u"-1.00"_s));

    // A category in brackets names an account to transfer to. The refusal has three parts checked
    // below: one alert, nothing written after the header, and the same dialogue still waiting for
    // a better answer.
    EXPECT_FALSE(converter.confirmOK({u"A"_s, u""_s, u"[Nowhere]"_s}));
    ASSERT_EQ(prompts.alerts.size(), 1);
    EXPECT_EQ(prompts.alerts[0].message, u"Bad Category \"[Nowhere]\""_s);
    EXPECT_EQ(output, header);
    EXPECT_EQ(converter.waiting(), Dialogue::Confirmation);

    // The second answer goes to the same dialogue, so a refused attempt can simply be corrected.
    // An ordinary unknown category is accepted, unlike an unknown account.
    EXPECT_TRUE(converter.confirmOK({u"A"_s, u""_s, u"Books"_s}));
    // The new name is inserted in alphabetical order and not appended at the end.
    EXPECT_EQ(Categories().getCategoriesArray(),
              (QVariantList{u"Books"_s, u"Dining"_s, u"Food"_s, u"Shop"_s}));
    EXPECT_EQ(output, qifText({{u"1/5/2024"_s, u"A"_s, u""_s, u"-1.00"_s, {}, u"Books"_s}}));
    // The transaction is counted once, when it is written; the refused attempt adds nothing.
    EXPECT_EQ(end.count, 1);
}

TEST_F(ConfirmDialogTest, splitCategoriesAreAcceptedBeforeTheTransactionIsWritten)
{
    converter.mustConfirm = true;
    InstructionRecord split = instructionFor(u"SPLIT"_s, keys({{instr::category, u"Shop"_s}}));
    // The first split is acceptable and only the second names an unknown account. A converter that
    // checked and wrote the splits one by one would leave half a transaction behind.
    split.insert(instr::splits,
                 QVariantList{QVariantMap{{split::category, u"Food"_s}, {split::amount, u""_s}},
                              QVariantMap{{split::category, u"[Nowhere]/Trip"_s}, {split::amount, u"0"_s}}});
    addInstruction(split);
    shownFor(record(u"1/5/2024"_s, u"SPLIT"_s, u"-3.00"_s));
    EXPECT_FALSE(converter.confirmOK(converter.confirmationState().input()));
    EXPECT_EQ(prompts.alerts.size(), 1);
    // The output still ends at the header, so the check of the splits came before the first line
    // of the transaction was written.
    EXPECT_EQ(output, header);
}

TEST_F(ConfirmDialogTest, splitsInEffectSurviveANewInstructionDialogueThatWasCancelled)
{
    converter.mustConfirm = true;
    InstructionRecord split = instructionFor(u"SPLIT"_s, keys({{instr::category, u"Shop"_s}}));
    split.insert(instr::splits, twoSplits());
    addInstruction(split);
    // The answers are scripted before the run begins and are used in this order: open the
    // new-instruction dialogue, cancel it, then accept the confirmation that comes back.
    user.addInstruction();
    user.cancel(Dialogue::NewInstruction);
    user.confirmAsShown();
    start({record(u"1/5/2024"_s, u"SPLIT"_s, u"-3.00"_s)});
    user.answerAll();
    // Cancelling brings the existing confirmation back through showAgain, so the state built for
    // it, splits included, is kept and not worked out anew.
    EXPECT_EQ(user.confirmation.shownAgain, 1);
    EXPECT_EQ(end.count, 1);
    // The amount filled in for the first split, -3.00, is still there after the detour. In QIF a
    // split is written as its category (S), memo (E) and amount ($).
    EXPECT_EQ(output,
              header + u"D1/5/2024\nPSPLIT\nM\nT-3.00\nSFood\nElunch\n$-3.00\nSBrand New\nE\n$-1.00\n^\n"_s);
}

TEST_F(ConfirmDialogTest, aChangedDescriptionIsMatchedAgainUnderItsOption)
{
    addInstruction(instructionFor(
        u"AMZN"_s, keys({{instr::category, u"Shop"_s}, {instr::categoryConfirm, ruleFlagOn}})));
    addInstruction(instructionFor(
        u"AMAZON"_s, keys({{instr::category, u"Books"_s}, {instr::categoryConfirm, ruleFlagOn}})));

    shownFor(record(u"1/5/2024"_s, u"AMZN 1"_s, u"-9.00"_s));
    // False means that no new match was made. Without the option the typed text is just an edit of
    // the description, and the next check confirms that the dialogue was not shown a second time.
    EXPECT_FALSE(converter.confirmDescriptionTextChanged(u"AMAZON BOOKS"_s));
    EXPECT_EQ(user.confirmation.shown.size(), 1);

    setOptions({options::updateCategoryWhenDescriptionChanged});
    shownFor(record(u"1/5/2024"_s, u"AMZN 1"_s, u"-9.00"_s));
    EXPECT_FALSE(converter.confirmDescriptionTextChanged(u"AMZN 1"_s)); // unchanged
    // True means that the record was matched again under the typed text; the instruction for
    // "AMAZON" now applies in place of the one for "AMZN".
    EXPECT_TRUE(converter.confirmDescriptionTextChanged(u"AMAZON BOOKS"_s));
    const ConfirmationDialogState& state = converter.confirmationState();
    // The typed text also takes the place of the description as read, so both views of the
    // dialogue agree on what was matched.
    EXPECT_EQ(state.confirmDescriptionText.text, u"AMAZON BOOKS"_s);
    EXPECT_EQ(state.input(), (ConfirmationInput{u"AMAZON BOOKS"_s, u""_s, u"Books"_s}));
    // The next record starts afresh with its own description.
    user.confirmAsShown();
    user.answerAll();
    EXPECT_EQ(output, qifText({{u"1/5/2024"_s, u"AMAZON BOOKS"_s, u""_s, u"-9.00"_s, {}, u"Books"_s}}));
}

TEST_F(ConfirmDialogTest, addingAnInstructionFromTheConfirmationOpensTheNewInstructionDialogue)
{
    addInstruction(instructionFor(
        u"SHOP"_s, keys({{instr::category, u"Shop"_s}, {instr::categoryConfirm, ruleFlagOn}})));
    QVariantMap r = record(u"1/5/2024"_s, u"SHOP 12"_s, u"-5.00"_s);
    // Marks the record as having splits made by the user, so that the check below can show that
    // adding an instruction clears the mark.
    r.insert(txn::userSplits, true);
    shownFor(r);
    converter.confirmAddInstruction();
    EXPECT_EQ(converter.waiting(), Dialogue::NewInstruction);
    // This flag records where the new-instruction dialogue was opened from, so that cancelling it
    // leads back to the confirmation.
    EXPECT_TRUE(converter.cancelReturnsToConfirm);
    EXPECT_FALSE(converter.qif.marks(0).userSplits);
    // The confirmation is closed when the other dialogue opens, so the two are not up together.
    EXPECT_EQ(user.confirmation.closed, 1);
    const NewInstructionDialogState& state = converter.newInstructionState();
    EXPECT_EQ(
        state.newInstructionPrompt.text,
        u"Please specify how you would like transactions matching this description to be handled in the "
        "future."_s);
    // The match text is proposed from the record's whole description, and not from the "SHOP" of
    // the instruction that matched.
    EXPECT_EQ(state.descriptionMatchText.text, u"SHOP 12"_s);
    EXPECT_EQ(state.windowTitle, u"Create New Instruction"_s);
}

TEST_F(ConfirmDialogTest, theInstructionEditorIsBegunOnTheInstructionInEffect)
{
    addInstruction(instructionFor(
        u"SHOP"_s, keys({{instr::category, u"Shop"_s}, {instr::categoryConfirm, ruleFlagOn}})));
    // No editor has been connected to the converter yet, so the item is offered but disabled.
    EXPECT_FALSE(shownFor(record(u"1/5/2024"_s, u"SHOP 1"_s, u"-5.00"_s))
                     .confirmInstructionPopUp.items[EditInstructionItem]
                     .enabled);

    InstructionRecord edited;
    QString mustMatch;
    BankingCreditCardQIF::InstructionEditorDidEnd editorDidEnd;
    // Stands in for the editor: it keeps the arguments and the completion callback and returns at
    // once, so the test can decide later how the edit ended.
    converter.editInstruction = [&](const InstructionRecord& in, const QString& match,
                                    BankingCreditCardQIF::InstructionEditorDidEnd didEnd) {
        edited = in;
        mustMatch = match;
        editorDidEnd = std::move(didEnd);
    };
    EXPECT_TRUE(shownFor(record(u"1/5/2024"_s, u"SHOP 1"_s, u"-5.00"_s))
                    .confirmInstructionPopUp.items[EditInstructionItem]
                    .enabled);
    // The editor gets the rule itself, with its short match "SHOP", and separately the description
    // "SHOP 1" of the transaction the edited rule must match.
    converter.confirmEditInstruction();
    EXPECT_EQ(text(edited, instr::descriptionMatch), u"SHOP"_s);
    EXPECT_EQ(mustMatch, u"SHOP 1"_s);
    // Stops the test if the editor was not begun, since the callback called next would be empty.
    ASSERT_TRUE(editorDidEnd);

    editorDidEnd(true, 0); // cancelled: the dialogue again as it was
    EXPECT_EQ(user.confirmation.shownAgain, 1);
    // Takes the place of what the editor would save. The converter has to look the instructions up
    // again afterwards, because the rule found earlier still says "Shop".
    addInstruction(instructionFor(
        u"SHOP"_s, keys({{instr::category, u"Dining"_s}, {instr::categoryConfirm, ruleFlagOn}})));
    editorDidEnd(false, 0); // saved: the record is matched again
    EXPECT_EQ(converter.confirmationState().confirmedCategoryText.text, u"Dining"_s);
}

// The rule depends on the category list alone, so these tests use the plain bank fixture and run
// no walk.
class CategoryWarningRuleTest : public BankTest {};

TEST_F(CategoryWarningRuleTest, theLabelWarnsOfAColonAndOfNewCategories)
{
    Categories().setCategoriesArray({u"Food"_s, u"Auto:Fuel"_s});
    // "Auto:" is not in the list either, but the ending colon decides the warning.
    EXPECT_EQ(categoryWarningFor(u"Auto:"_s), categorywarning::endsWithColon);
    EXPECT_EQ(categoryWarningFor(u"food"_s), categorywarning::newCategory); // letter case counts
    EXPECT_EQ(categoryWarningFor(u"Food"_s), std::nullopt);
    EXPECT_EQ(categoryWarningFor(u""_s), std::nullopt);
    // When there is nothing to warn of, the label is hidden and its text emptied, so no old
    // warning is left in it.
    EXPECT_EQ(categoryWarningLabel(u"Auto:Fuel"_s), (TextControl{u""_s, false, true, u""_s}));
    EXPECT_EQ(categoryWarningLabel(u"Gifts"_s), (TextControl{u"NEW Category Above"_s, true, true, u""_s}));
}

TEST_F(ConfirmDialogTest, theAmountIsShownAtTheDisplayPrecisionAndWrittenAsTheRecordHasIt)
{
    setOptions({options::dontAddCategories});
    converter.mustConfirm = true;
    // Two decimals are shown, 12.34, while the output below keeps the record's 12.345. The
    // rounding is for display only.
    EXPECT_EQ(shownFor(record(u"1/5/2024"_s, u"A"_s, u"12.345"_s)).confirmAmountText.text, u"12.34"_s);
    user.confirmAsShown();
    user.answerAll();
    EXPECT_EQ(output, qifText({{u"1/5/2024"_s, u"A"_s, u""_s, u"12.345"_s, {}, u""_s}}));

    // The stored precision takes effect through setFormatters(), so it is called before the next
    // dialogue is opened.
    gPrefs->setInteger(3, settings::bccAmountsPrecision);
    converter.setFormatters();
    EXPECT_EQ(shownFor(record(u"1/5/2024"_s, u"A"_s, u"-2500"_s)).confirmAmountText.text, u"-2,500.000"_s);
    // Without an amount neither the label nor the field shows.
    QVariantMap none = record(u"1/5/2024"_s, u"A"_s, u""_s);
    // The key is taken out, since the case meant here is a record with no amount at all and not
    // one with an empty text.
    none.remove(txn::amount);
    const ConfirmationDialogState& state = shownFor(none);
    EXPECT_FALSE(state.confirmAmountText.visible);
    EXPECT_FALSE(state.confirmAmountLabel.visible);
}

namespace {

// The walk reads output production's templates once while it goes on alone, and anew after the
// user answered: a template changed while the dialogue waits is the one the answer writes with.
// A presenter that displays nothing (the batch converter) is given only what is written: the
// editable fields and the number. Taking each transaction as offered writes what OK in the
// displayed dialogue writes.
TEST_F(ConfirmDialogTest, aPresenterThatDisplaysNothingIsOfferedWhatTheDialogueWouldWrite)
{
    // Answers displays() with false and counts the calls of show(), so the test can tell that the
    // converter still offers each transaction to it.
    struct Unseen final : ConfirmationDialogPresenter {
        int shown = 0;
        void show(const ConfirmationDialogState&) override { ++shown; }
        void showAgain() override {}
        void close() override {}
        bool displays() const override { return false; }
    };
    addInstruction(instructionFor(u"CAFE"_s, keys({{instr::category, u"Dining"_s},
                                                   {instr::newDescription, u"Cafe"_s},
                                                   {instr::number, ruleFlagOn}})));
    InstructionRecord gym = instructionFor(u"GYM"_s, keys({{instr::category, u"Health"_s}}));
    gym.insert(instr::amounts, QVariantList{QVariantMap{{amt::amount, u"-25.00"_s},
                                                        {amt::amountDescription, u"Gym Monthly"_s},
                                                        {amt::amountCategory, u"Health:Gym"_s},
                                                        {amt::amountMemo, u"membership"_s}}});
    addInstruction(gym);
    addInstruction(
        instructionFor(u"SHOP"_s, keys({{instr::category, u"Shop"_s}, {instr::newMemo, u"errand"_s}})));
    // The records cover different sources of the written texts: a number taken from the
    // description, texts from a matching amount entry, a number of the record's own, and an amount
    // of -30.00 that has no entry and falls back to the instruction's category. That last record's
    // own category "Own" gives way to "Health".
    const QVariantList records = {
        record(u"1/5/2024"_s, u"CAFE 77 MAIN"_s, u"-4.00"_s, keys({{txn::memo, u"latte"_s}})),
        record(u"1/6/2024"_s, u"GYM 1"_s, u"-25.00"_s),
        record(u"1/7/2024"_s, u"SHOP 3"_s, u"-12.00"_s, keys({{txn::number, u"101"_s}})),
        record(u"1/8/2024"_s, u"GYM 2"_s, u"-30.00"_s, keys({{txn::category, u"Own"_s}})),
    };
    const QString written =
        qifText({{u"1/5/2024"_s, u"Cafe"_s, u"latte"_s, u"-4.00"_s, u"77"_s, u"Dining"_s},
                 {u"1/6/2024"_s, u"Gym Monthly"_s, u"membership"_s, u"-25.00"_s, {}, u"Health:Gym"_s},
                 {u"1/7/2024"_s, u"SHOP 3"_s, u"errand"_s, u"-12.00"_s, u"101"_s, u"Shop"_s},
                 {u"1/8/2024"_s, u"GYM 2"_s, u""_s, u"-30.00"_s, {}, u"Health"_s}});
    converter.mustConfirm = true;
    // SetUp switched default answers off; this walk needs them to run to its end.
    user.answerByDefault = true;
    // The first walk uses the fixture's displaying presenter and sets the standard; the second
    // repeats the same records with the other presenter and is held to the same text.
    walk(records);
    EXPECT_EQ(output, written);
    EXPECT_EQ(user.confirmation.shown.size(), records.size());

    Unseen unseen;
    converter.setConfirmationPresenter(&unseen);
    walk(records);
    EXPECT_EQ(output, written);
    EXPECT_EQ(end.count, records.size());
    // Displaying nothing does not skip the step: show() is still called once per record.
    EXPECT_EQ(unseen.shown, records.size());
}

TEST_F(ConfirmDialogTest, aTemplateChangedWhileTheDialogueWaitsIsTheOneWritten)
{
    // This rule has no confirm flag, so its record is written while the walk goes on alone, with
    // the first template. The next rule stops the walk at the second record.
    addInstruction(instructionFor(u"SHOP"_s, keys({{instr::category, u"Shop"_s}})));
    addInstruction(instructionFor(
        u"CAFE"_s, keys({{instr::category, u"Dining"_s}, {instr::categoryConfirm, ruleFlagOn}})));
    gPrefs->setObject(u"[%d]"_s, settings::descriptionOutput);
    start({record(u"1/5/2024"_s, u"SHOP 1"_s, u"-1.00"_s), record(u"1/6/2024"_s, u"CAFE 2"_s, u"-2.00"_s)});
    ASSERT_EQ(converter.waiting(), Dialogue::Confirmation);
    // Changed after the first record was written and before the second is answered, so the two
    // lines of output must show different brackets.
    gPrefs->setObject(u"<%d>"_s, settings::descriptionOutput);
    ConfirmationInput typed = converter.confirmationState().input();
    // The description is set to the plain text, so the template is applied to a known value and
    // has to give "<CAFE 2>".
    typed.description = u"CAFE 2"_s;
    ASSERT_TRUE(converter.confirmOK(typed));
    EXPECT_TRUE(output.contains(u"P[SHOP 1]\n"_s)) << output.toStdString();
    EXPECT_TRUE(output.contains(u"P<CAFE 2>\n"_s)) << output.toStdString();
}

} // namespace

// With the output's initial capitals on, both dialogues show the description as it was read;
// what is written is capitalised.
TEST_F(ConfirmDialogTest, theDescriptionAsReadIsShownWithoutTheOutputsCapitals)
{
    setOptions({options::initialCaps});
    addInstruction(instructionFor(u"ACME"_s, keys({{instr::category, u"Shop"_s}})));
    converter.mustConfirm = true;
    const ConfirmationDialogState& confirmation =
        shownFor(record(u"1/5/2024"_s, u"ACME STORE 12"_s, u"-1.00"_s));
    EXPECT_EQ(confirmation.confirmDescriptionText.text, u"ACME STORE 12"_s);
    // The editable field already has the capitals because it holds what will be written; the field
    // above keeps the text as read.
    EXPECT_EQ(confirmation.confirmedDescriptionText.text, u"Acme Store 12"_s);

    // Without mustConfirm, and with no instruction matching "CORNER SHOP", the walk stops at the
    // new-instruction dialogue, which is the second one to check.
    converter.mustConfirm = false;
    start({record(u"1/6/2024"_s, u"CORNER SHOP"_s, u"-2.00"_s)});
    ASSERT_EQ(converter.waiting(), Dialogue::NewInstruction);
    EXPECT_EQ(converter.newInstructionState().descriptionText.text, u"CORNER SHOP"_s);
}
