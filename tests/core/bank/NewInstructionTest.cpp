// The new-instruction dialogue: what it shows, its typing feedback and OK rule, and saving.
#include "WalkFixture.h"

#include "core/rules/Categories.h"
#include "core/rules/Descriptions.h"
#include "support/ScriptedPrompts.h"

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;

namespace {

// Takes the walk to the new-instruction dialogue and checks what it shows, how it reacts to typing
// and what a save stores and writes. A test starts the walk with a record, turns the shown state
// into an editable input with input(), changes fields and hands that to a converter handler, which
// returns the next state. Options and stored instructions are set before the walk starts, since
// they decide which dialogue opens and how it is filled. The helper here asks the match formatter
// whether an edit from one text to another is accepted, with the cursor at the end of both.
bool accepts(const ZuDescriptionMatchFormatter& formatter, const QString& from, const QString& to)
{
    return formatter.isPartialStringValid(to, {to.size(), 0}, from, {from.size(), 0}).valid();
}

} // namespace

// Switches off default answers, so a test has to call the converter itself or queue what the
// scripted user types. Food and Shop are the categories known at the start, and tests that type
// another name see it handled as new.
class NewInstructionTest : public WalkTest {
protected:
    void SetUp() override
    {
        WalkTest::SetUp();
        user.answerByDefault = false;
        Categories().setCategoriesArray({u"Food"_s, u"Shop"_s});
    }

    // Runs the walk on one record up to the dialogue. The check does not abort the test, so if the
    // walk stops elsewhere the failure is reported and the later checks run against a dialogue
    // that is not waiting.
    const NewInstructionDialogState& shownFor(const QVariantMap& r)
    {
        start({r});
        EXPECT_EQ(converter.waiting(), Dialogue::NewInstruction);
        return converter.newInstructionState();
    }
};

// No instruction is stored, so nothing can match and the dialogue offers the whole description as
// the text to match.
TEST_F(NewInstructionTest, anUnmatchedTransactionProposesItsDescriptionAsThePrefix)
{
    const NewInstructionDialogState& s = shownFor(
        record(u"1/5/2024"_s, u"ACME STORE 12"_s, u"-12.5"_s,
               keys({{txn::memo, u"nails"_s}, {txn::number, u"101"_s}, {txn::category, u"Home:"_s}})));
    EXPECT_EQ(s.windowTitle, u"Create New Instruction"_s);
    EXPECT_EQ(s.newInstructionPrompt.text, walktext::noMatchPrompt);
    EXPECT_TRUE(s.matchDescriptionView.visible);
    EXPECT_TRUE(s.matchAmountView.visible);
    EXPECT_FALSE(s.matchCategoryView.visible);
    EXPECT_EQ(s.dateText.text, u"1/5/2024"_s);
    EXPECT_EQ(s.descriptionText.text, u"ACME STORE 12"_s);
    EXPECT_EQ(s.numberText.text, u"101"_s);
    EXPECT_EQ(s.memoText.text, u"nails"_s);
    // The record holds -12.5; the dialogue shows the amount with two decimals.
    EXPECT_EQ(s.amountText.text, u"-12.50"_s);
    EXPECT_EQ(s.matchLabel.text, u"When a description starts with:"_s);
    EXPECT_EQ(s.matchDescriptionHelp.text, u"(You can shorten the string above for future matches)"_s);
    EXPECT_EQ(s.descriptionMatchText.text, u"ACME STORE 12"_s);
    EXPECT_EQ(s.initialFocus, (FocusControl{u"descriptionMatchText"_s, false}));
    EXPECT_EQ(s.categoryText.text, u"Home:"_s);
    // The trailing colon only raises a warning. OK stays enabled, and the save further down stores
    // Home: just as it was typed.
    EXPECT_EQ(s.categoryNewLabel.text, u"WARNING: a category cannot end with a :"_s);
    EXPECT_TRUE(s.okButton.enabled);
    EXPECT_FALSE(s.useDescriptionSwitch.on);
    EXPECT_FALSE(s.newDescriptionText.visible);
    EXPECT_FALSE(s.amountSwitch.on);
    EXPECT_TRUE(s.amountSwitch.visible);
    EXPECT_FALSE(s.amountSwitchFixed.visible);
    EXPECT_EQ(s.instructionTabView.selectedIndex, InstructionTabIndex);
    EXPECT_EQ(s.newInstructionCancelButton.toolTip,
              u"Stops processing the transactions without changing the output file. (Esc)"_s);

    // The match field can be shortened, but not lengthened, changed inside or emptied.
    const ZuDescriptionMatchFormatter& formatter = converter.descriptionMatchFormatter();
    EXPECT_TRUE(s.descriptionMatchShortenOnly);
    EXPECT_TRUE(accepts(formatter, u"ACME STORE 12"_s, u"ACME"_s));
    EXPECT_FALSE(accepts(formatter, u"ACME STORE 12"_s, u"ACME STORE 123"_s));
    // This text has 12 characters against 13, so it is refused because it is no prefix of the old
    // text, not because of its length.
    EXPECT_FALSE(accepts(formatter, u"ACME STORE 12"_s, u"ACME SHOP 12"_s));
    EXPECT_FALSE(accepts(formatter, u"A"_s, u""_s));

    // Saving as shown stores a pass-through instruction and the walk writes the transaction.
    user.saveTyping([](NewInstructionInput& typed) { typed.descriptionMatchText = u"ACME"_s; });
    user.answerAll();
    EXPECT_EQ(end.count, 1);
    const std::optional<InstructionRecord> stored = Instructions().instructionFor(u"ACME"_s);
    ASSERT_TRUE(stored);
    // The whole record is compared, so this also shows that the transaction's memo and number stay
    // out of the instruction while their switches are off.
    EXPECT_EQ(*stored,
              (InstructionRecord{{instr::descriptionMatch, u"ACME"_s}, {instr::category, u"Home:"_s}}));
    // Saving adds the typed category to the category list as well, where it was not at the start.
    EXPECT_GE(Categories().indexOfCategory(u"Home:"_s), 0);
}

TEST_F(NewInstructionTest, inContainsModeOkWaitsForATextTheDescriptionContains)
{
    // Set before the dialogue opens, so that its label, help text and editing rule are those of
    // contains matching.
    setOptions({options::matchDescriptionWithContains});
    const NewInstructionDialogState& s = shownFor(record(u"1/5/2024"_s, u"POS ACME STORE"_s, u"-1.00"_s));
    EXPECT_EQ(s.matchLabel.text, u"When a description contains:"_s);
    EXPECT_EQ(s.matchDescriptionHelp.text,
              u"(You can edit the string above as long as it matches the description)"_s);
    EXPECT_FALSE(s.descriptionMatchShortenOnly);
    // In this mode the formatter lets any edit through. The check moves to
    // newInstructionTextDidChange, which turns OK off instead of refusing the keystroke.
    EXPECT_TRUE(accepts(converter.descriptionMatchFormatter(), u"x"_s, u"anything at all"_s));

    NewInstructionInput typed = s.input();
    // Lower case on purpose: acme is found in POS ACME STORE, so the comparison ignores case.
    typed.descriptionMatchText = u"acme"_s;
    const NewInstructionDialogState& contained =
        converter.newInstructionTextDidChange(typed, NewInstructionField::DescriptionMatchText);
    EXPECT_TRUE(contained.okButton.enabled);
    EXPECT_FALSE(contained.notContainedLabel.visible);

    // WALMART does not occur in POS ACME STORE, so OK goes off and the label gives the reason.
    typed.descriptionMatchText = u"WALMART"_s;
    const NewInstructionDialogState& other =
        converter.newInstructionTextDidChange(typed, NewInstructionField::DescriptionMatchText);
    EXPECT_FALSE(other.okButton.enabled);
    EXPECT_TRUE(other.notContainedLabel.visible);

    // A record with a category under category instructions may key on anything.
    setOptions({options::matchDescriptionWithContains, options::baseCategoriesOnCategories});
    shownFor(record(u"1/5/2024"_s, u"POS ACME STORE"_s, u"-1.00"_s, keys({{txn::category, u"Food"_s}})));
    // The input still holds WALMART, the text that switched OK off above. Here it passes, because
    // the instruction can be keyed on the record's category.
    EXPECT_TRUE(converter.newInstructionTextDidChange(typed, NewInstructionField::None).okButton.enabled);
}

// With this option a record that has a category is matched by that category, so the dialogue shows
// the category view in place of the description view.
TEST_F(NewInstructionTest, underCategoryInstructionsTheInstructionIsKeyedOnTheCategory)
{
    setOptions({options::baseCategoriesOnCategories});
    const NewInstructionDialogState& s =
        shownFor(record(u"1/5/2024"_s, u"MARKET"_s, u"-9.00"_s, keys({{txn::category, u"Groceries"_s}})));
    EXPECT_TRUE(s.matchCategoryView.visible);
    EXPECT_FALSE(s.matchDescriptionView.visible);
    EXPECT_EQ(s.matchCategoryText.text, u"Groceries"_s);
    EXPECT_EQ(s.initialFocus, (FocusControl{u"categoryText"_s, true}));
    EXPECT_EQ(converter.newInstructionForCategory, u"Groceries"_s);
    // Only the category to write is changed; the key stays Groceries, the category the transaction
    // came with.
    user.saveTyping([](NewInstructionInput& typed) { typed.categoryText = u"Food"_s; });
    user.answerAll();
    const std::optional<InstructionRecord> stored = Instructions().instructionFor(u"Groceries"_s);
    ASSERT_TRUE(stored);
    // The key is stored under categoryMatch and there is no descriptionMatch, so the instruction
    // is not tied to the description MARKET.
    EXPECT_EQ(*stored,
              (InstructionRecord{{instr::categoryMatch, u"Groceries"_s}, {instr::category, u"Food"_s}}));
    // The transaction is written with Food in place of Groceries, while its own description is
    // kept.
    EXPECT_EQ(output, qifText({{u"1/5/2024"_s, u"MARKET"_s, u""_s, u"-9.00"_s, {}, u"Food"_s}}));
}

// Works through the switches one at a time. After each handler the input is taken again from the
// returned state, so that text the handler filled in is carried into the next step instead of
// being overwritten by the older input.
TEST_F(NewInstructionTest, theSwitchesFillTheirFieldsAndTheNumberIsTakenFromTheDescription)
{
    const NewInstructionDialogState& s =
        shownFor(record(u"1/5/2024"_s, u"CHECK 1042 DEPOSIT"_s, u"-50.00"_s));
    // The record brings no number, so the number field stays hidden until the extract switch is
    // turned on.
    EXPECT_FALSE(s.numberText.visible);
    NewInstructionInput typed = s.input();

    typed.useDescriptionSwitch = true;
    const NewInstructionDialogState& description = converter.useDescription(typed);
    EXPECT_TRUE(description.newDescriptionText.visible);
    // Turning the switch on fills the field with the transaction's own description, as a starting
    // point for editing.
    EXPECT_EQ(description.newDescriptionText.text, u"CHECK 1042 DEPOSIT"_s);
    EXPECT_EQ(description.initialFocus.outlet, u"newDescriptionText"_s);
    typed = description.input();

    // Text left in the memo field before the switch is turned on does not survive it: the handler
    // clears the field, whereas the description switch fills its own.
    typed.newMemoText = u"old"_s;
    typed.useMemoSwitch = true;
    const NewInstructionDialogState& memo = converter.useMemo(typed);
    EXPECT_TRUE(memo.newMemoText.visible);
    EXPECT_EQ(memo.newMemoText.text, u""_s);
    typed = memo.input();

    typed.extractNumberSwitch = true;
    const NewInstructionDialogState& number = converter.extractNumberSwitchChanged(typed);
    EXPECT_TRUE(number.numberText.visible);
    // The digits are picked out of the middle of CHECK 1042 DEPOSIT.
    EXPECT_EQ(number.numberText.text, u"1042"_s);
    typed = number.input();
    typed.extractNumberSwitch = false;
    EXPECT_TRUE(
        converter.extractNumberSwitchChanged(typed).numberText.visible); // turning it off hides nothing

    typed.useDescriptionSwitch = false;
    EXPECT_FALSE(converter.useDescription(typed).newDescriptionText.visible);

    // Starts again from the state the converter holds now, because the calls above changed
    // switches that this older input does not reflect.
    typed = converter.newInstructionState().input();
    typed.descriptionMatchText = u"CHECK"_s;
    typed.useDescriptionSwitch = true;
    typed.newDescriptionText = u"Check"_s;
    typed.newMemoText = u"paper"_s;
    typed.extractNumberSwitch = true;
    typed.categoryConfirmSwitch = true;
    typed.categoryText = u"Bills"_s;
    EXPECT_TRUE(converter.saveNewInstruction(typed));
    // Under instr::number the instruction keeps a flag and not 1042, so a later match takes the
    // number from its own description.
    EXPECT_EQ(*Instructions().instructionFor(u"CHECK"_s),
              (InstructionRecord{{instr::descriptionMatch, u"CHECK"_s},
                                 {instr::newDescription, u"Check"_s},
                                 {instr::newMemo, u"paper"_s},
                                 {instr::category, u"Bills"_s},
                                 {instr::categoryConfirm, ruleFlagOn},
                                 {instr::number, ruleFlagOn}}));
    // The new description is also added to the list of known descriptions.
    EXPECT_GE(Descriptions().indexOfItemWithStringValue(u"Check"_s), 0);
    // The instruction asks for confirmation: the record is shown with its number.
    EXPECT_EQ(converter.waiting(), Dialogue::Confirmation);
    // The saved instruction is applied to the waiting record at once, so the number extracted from
    // its description already shows here.
    EXPECT_EQ(converter.confirmationState().confirmNumberText.text, u"1042"_s);
}

// An instruction can carry entries for single amounts. While the amount switch is on, OK depends
// on the amount's description too, even if the first tab is complete.
TEST_F(NewInstructionTest, anAmountInstructionNeedsADescriptionBeforeOk)
{
    const NewInstructionDialogState& s = shownFor(record(u"1/5/2024"_s, u"GYM"_s, u"-25.00"_s));
    NewInstructionInput typed = s.input();
    typed.instructionTab = AmountInstructionTabIndex;
    converter.selectInstructionTab(typed);
    typed.amountSwitch = true;
    const NewInstructionDialogState& on = converter.amountSwitchChanged(typed);
    // Nothing has been typed as the amount's description yet, so turning the switch on disables
    // OK.
    EXPECT_FALSE(on.okButton.enabled);
    EXPECT_EQ(on.amountConfirmSwitch.keyEquivalent, u"Ctrl+2"_s);
    typed = on.input();
    typed.amountDescriptionText = u"Gym Monthly"_s;
    typed.amountCategoryText = u"Health"_s;
    EXPECT_TRUE(converter.newInstructionTextDidChange(typed, NewInstructionField::AmountDescriptionText)
                    .okButton.enabled);
    // Health is not among the categories set up by the fixture, so the label for a new category
    // appears.
    EXPECT_TRUE(converter.newInstructionTextDidChange(typed, NewInstructionField::AmountCategoryText)
                    .amountCategoryNewLabel.visible);
    // Looking at the first tab and coming back keeps what was typed.
    typed.instructionTab = InstructionTabIndex;
    converter.selectInstructionTab(typed);
    typed.instructionTab = AmountInstructionTabIndex;
    EXPECT_EQ(converter.selectInstructionTab(typed).amountDescriptionText.text, u"Gym Monthly"_s);

    typed.amountUseMemoSwitch = true;
    typed = converter.amountUseMemo(typed).input();
    // Typed after the handler's state has been taken over, so nothing the handler leaves in the
    // field can replace it.
    typed.amountMemoText = u"membership"_s;
    typed.descriptionMatchText = u"GYM"_s;
    typed.categoryText = u"Health"_s;
    EXPECT_TRUE(converter.saveNewInstruction(typed));
    // The instruction asks for no confirmation, so saving it runs the walk to its end without
    // another dialogue.
    EXPECT_EQ(end.count, 1);
    // The amount entry supplies the description and memo that are written; without it the
    // description would have stayed GYM.
    EXPECT_EQ(output,
              qifText({{u"1/5/2024"_s, u"Gym Monthly"_s, u"membership"_s, u"-25.00"_s, {}, u"Health"_s}}));
    const InstructionRecord stored = *Instructions().instructionFor(u"GYM"_s);
    // The entry is keyed on the amount as normalised text, -25.00, with its sign.
    EXPECT_EQ(array(stored, instr::amounts),
              (QVariantList{QVariantMap{{amt::amount, u"-25.00"_s},
                                        {amt::amountDescription, u"Gym Monthly"_s},
                                        {amt::amountCategory, u"Health"_s},
                                        {amt::amountMemo, u"membership"_s}}}));
}

// The stored instruction has an entry for -30.00 and the transaction is -25.00, so that entry does
// not apply. The confirm flag stops the walk at the confirmation dialogue, from which the amount
// dialogue is opened.
TEST_F(NewInstructionTest, openingForAnAmountBuildsOnTheInstructionAndNeverAsksAboutReplacing)
{
    InstructionRecord gym = instructionFor(u"GYM"_s, keys({{instr::category, u"Health"_s},
                                                           {instr::categoryConfirm, ruleFlagOn},
                                                           {instr::number, ruleFlagOn},
                                                           {instr::newDescription, u"Gym"_s}}));
    gym.insert(instr::amounts, QVariantList{QVariantMap{{amt::amount, u"-30.00"_s},
                                                        {amt::amountDescription, u"Old"_s},
                                                        {amt::amountCategory, u"Health"_s}}});
    addInstruction(gym);
    start({record(u"1/5/2024"_s, u"GYM 7"_s, u"-25.00"_s)});
    converter.confirmAddInstructionForAmount();
    const NewInstructionDialogState& s = converter.newInstructionState();
    EXPECT_EQ(s.windowTitle, u"Add Instruction For Amount"_s);
    EXPECT_EQ(s.instructionTabView.selectedIndex, AmountInstructionTabIndex);
    // The match text is the key of the instruction in effect, GYM, and not the full description
    // GYM 7. That way the new amount is added to this instruction instead of starting another one.
    EXPECT_EQ(s.descriptionMatchText.text, u"GYM"_s);
    EXPECT_EQ(s.categoryText.text, u"Health"_s);
    EXPECT_TRUE(s.categoryConfirmSwitch.on);
    EXPECT_TRUE(s.extractNumberSwitch.on);
    EXPECT_TRUE(s.numberText.visible);
    // Extraction is already on in the instruction, so the number is taken from GYM 7 as the
    // dialogue opens.
    EXPECT_EQ(s.numberText.text, u"7"_s);
    EXPECT_TRUE(s.useDescriptionSwitch.on);
    EXPECT_EQ(s.newDescriptionText.text, u"Gym"_s);
    EXPECT_TRUE(s.amountSwitch.on);
    // The dialogue was opened for an amount, so the switch is on and cannot be turned off: the
    // fixed one is shown in its place.
    EXPECT_FALSE(s.amountSwitch.visible);
    EXPECT_TRUE(s.amountSwitchFixed.visible);
    // The description of the -30.00 entry is not offered for the new amount. OK therefore stays
    // disabled until one is typed.
    EXPECT_EQ(s.amountDescriptionText.text, u""_s);
    EXPECT_FALSE(s.okButton.enabled);
    EXPECT_EQ(s.initialFocus.outlet, u"amountDescriptionText"_s);
    EXPECT_EQ(s.newInstructionCancelButton.toolTip,
              u"Stops adding a new instruction and returns to the confirmation dialog. (Esc)"_s);

    user.saveTyping([](NewInstructionInput& typed) {
        typed.amountDescriptionText = u"Gym Day Pass"_s;
        typed.amountCategoryText = u"Health"_s;
    });
    // Saving leads back to the confirmation dialogue, because the instruction keeps its confirm
    // flag, so this second answer has to be queued too.
    user.confirmAsShown();
    user.answerAll();
    EXPECT_TRUE(prompts.alerts.isEmpty());
    const InstructionRecord stored = *Instructions().instructionFor(u"GYM"_s);
    // The -30.00 entry is kept and the one for -25.00 is added beside it.
    EXPECT_EQ(array(stored, instr::amounts).size(), 2);
    EXPECT_EQ(text(stored, instr::newDescription), u"Gym"_s);
    EXPECT_EQ(output, qifText({{u"1/5/2024"_s, u"Gym Day Pass"_s, u""_s, u"-25.00"_s, u"7"_s, u"Health"_s}}));
}

// Turning the switch off does not remove what the new instruction inherits. It starts as a copy of
// the one in effect, and only the category typed here differs.
TEST_F(NewInstructionTest, savingWithTheDescriptionSwitchOffKeepsTheInheritedDescription)
{
    addInstruction(instructionFor(u"SHOP"_s, keys({{instr::category, u"Shop"_s},
                                                   {instr::newDescription, u"The Shop"_s},
                                                   {instr::categoryConfirm, ruleFlagOn}})));
    start({record(u"1/5/2024"_s, u"SHOP 12"_s, u"-5.00"_s)});
    converter.confirmAddInstruction();
    // Queued ahead of the save, which raises the question because SHOP already matches SHOP 12.
    prompts.answerAlert(0); // replace: yes
    NewInstructionInput typed = converter.newInstructionState().input();
    EXPECT_TRUE(typed.useDescriptionSwitch); // it starts from the instruction in effect
    typed.useDescriptionSwitch = false;
    typed.categoryText = u"Food"_s;
    EXPECT_TRUE(converter.saveNewInstruction(typed));
    // Stored under SHOP 12, since the dialogue proposes the whole description and the test leaves
    // it unshortened.
    const InstructionRecord stored = *Instructions().instructionFor(u"SHOP 12"_s);
    EXPECT_EQ(text(stored, instr::newDescription), u"The Shop"_s);
    EXPECT_EQ(text(stored, instr::category), u"Food"_s);
    EXPECT_TRUE(stored.contains(instr::categoryConfirm));
}

TEST_F(NewInstructionTest, anInstructionThatAlreadyMatchesIsReplacedOnlyWhenTheUserAgrees)
{
    // The confirm flag makes the walk stop at the confirmation dialogue, from where a further
    // instruction can be added.
    addInstruction(instructionFor(
        u"AMAZON"_s, keys({{instr::category, u"Shop"_s}, {instr::categoryConfirm, ruleFlagOn}})));
    start({record(u"1/5/2024"_s, u"AMAZON MKTP"_s, u"-5.00"_s)});
    converter.confirmAddInstruction();
    NewInstructionInput typed = converter.newInstructionState().input();
    typed.categoryText = u"Books"_s;

    prompts.answerAlert(1); // No
    // Answering No makes the save return false: nothing is stored and the dialogue stays open, so
    // the same input can be saved again below.
    EXPECT_FALSE(converter.saveNewInstruction(typed));
    ASSERT_EQ(prompts.alerts.size(), 1);
    EXPECT_EQ(prompts.alerts[0].message, u"Instructions Already Exist"_s);
    EXPECT_EQ(
        prompts.alerts[0].informativeText,
        u"Instructions for \"AMAZON MKTP\" already exist.  If you save these changes, you will replace the "
        "existing instructions for \"AMAZON MKTP\".    Do you want to save the changes?."_s);
    EXPECT_EQ(prompts.alerts[0].buttons, (QStringList{u"Yes"_s, u"No"_s}));
    EXPECT_EQ(Instructions().numberOfInstructions(), 1);
    EXPECT_EQ(converter.waiting(), Dialogue::NewInstruction);

    prompts.answerAlert(0); // Yes: the new one is inserted beside the one that matched
    EXPECT_TRUE(converter.saveNewInstruction(typed));
    EXPECT_EQ(Instructions().numberOfInstructions(), 2);
    // instructionFor goes by the stored match text and not by prefix: AMAZON also matches this
    // description, yet the lookup returns the Books instruction.
    EXPECT_EQ(text(*Instructions().instructionFor(u"AMAZON MKTP"_s), instr::category), u"Books"_s);
    EXPECT_EQ(text(*Instructions().instructionFor(u"AMAZON"_s), instr::category), u"Shop"_s);
    // The record is matched again, first match in list order: the shorter AMAZON still wins.
    EXPECT_EQ(converter.confirmationState().confirmedCategoryText.text, u"Shop"_s);
}

TEST_F(NewInstructionTest, aRefusedCategoryStopsTheSave)
{
    shownFor(record(u"1/5/2024"_s, u"ACME"_s, u"-5.00"_s));
    NewInstructionInput typed = converter.newInstructionState().input();
    // Square brackets name an account in QIF, that is, a transfer. No account called Nowhere
    // exists here, so an alert is raised and the save is refused.
    typed.categoryText = u"[Nowhere]"_s;
    EXPECT_FALSE(converter.saveNewInstruction(typed));
    EXPECT_EQ(prompts.alerts.size(), 1);
    EXPECT_EQ(Instructions().numberOfInstructions(), 0);
    EXPECT_EQ(converter.waiting(), Dialogue::NewInstruction);

    // The main category is valid now, so the second alert can come only from the amount's
    // category.
    typed.categoryText = u"Shop"_s;
    typed.amountSwitch = true;
    typed.amountDescriptionText = u"Acme"_s;
    typed.amountCategoryText = u"[Nowhere]/Trip"_s;
    EXPECT_FALSE(converter.saveNewInstruction(typed));
    EXPECT_EQ(prompts.alerts.size(), 2);
    // One refused category stops the whole save, so the valid main part is not stored either.
    EXPECT_EQ(Instructions().numberOfInstructions(), 0);
}

TEST_F(NewInstructionTest, backAndSkipLeaveTheDialogue)
{
    // The instruction for A asks for no confirmation itself. With this set the walk still stops
    // there, which gives Back a dialogue to return to.
    converter.mustConfirm = true;
    user.confirmAsShown();
    // The answers run in order: A is confirmed, B opens this dialogue, Back returns to A, A is
    // skipped, and then B is skipped when its dialogue opens again.
    user.back(Dialogue::NewInstruction);
    user.skip(Dialogue::Confirmation);
    user.skip(Dialogue::NewInstruction);
    setOptions({});
    addInstruction(instructionFor(u"A"_s, keys({{instr::category, u"Shop"_s}})));
    start({record(u"1/5/2024"_s, u"A 1"_s, u"-5.00"_s), record(u"1/6/2024"_s, u"B"_s, u"-6.00"_s)});
    user.answerAll();
    EXPECT_TRUE(user.scriptDone());
    EXPECT_EQ(end.count, 0);
    // A had been confirmed before Back was used, but after it is skipped nothing of it remains:
    // only the header is left in the output.
    EXPECT_EQ(output, header);
    EXPECT_GE(user.newInstruction.closed, 1);
    // Back is offered at the first showing because the dialogue belongs to the second record, with
    // A before it.
    EXPECT_TRUE(user.newInstruction.shown[0].instructionBackButton.visible);
    EXPECT_TRUE(user.newInstruction.shown[0].instructionBackButton.enabled);
}
