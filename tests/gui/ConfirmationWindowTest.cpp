// The confirmation window driven as a user drives it, over a real walk of a small QIF file.
#include "BankWindowsFixture.h"

#include "core/rules/Categories.h"
#include "core/rules/Descriptions.h"
#include "gui/bank/ConfirmationWindow.h"
#include "gui/widgets/SplitTableView.h"
#include "gui/widgets/ZuStepper.h"

#include <QStyle>
#include <QStyleOptionSpinBox>

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;

namespace {

// Builds the record these tests store with addInstruction(). The match and the category go in
// every time. The confirm flag and the new description get a key only when asked for, so
// instruction(u"ACME"_s, u"Hardware"_s, false) yields a record of two keys.
InstructionRecord instruction(const QString& match, const QString& category, bool confirm,
                              const std::optional<QString>& newDescription = std::nullopt)
{
    // An absent confirm key, rather than one set to an off value, is how these records say that a
    // transaction may pass without being shown.
    InstructionRecord record{{instr::descriptionMatch, match}, {instr::category, category}};
    if (confirm)
        record.insert(instr::categoryConfirm, ruleFlagOn);
    // An empty optional leaves the key out, and the transaction then keeps the description it was
    // read with. ACME STORE 12 is written unchanged for this reason.
    if (newDescription)
        record.insert(instr::newDescription, *newDescription);
    return record;
}

} // namespace

// Tests of one walk over a coffee, an ACME purchase and a payroll deposit. With the instructions
// from SetUp() the walk stops once, at the coffee. A test that needs other behaviour adds its
// instructions or sets its options before it calls walk(), then drives the window and compares the
// output text, the count written and the number of ends.
class ConfirmationWindowTest : public BankWindowsTest {
protected:
    // The base class is set up first, since the category list and the instructions are stored in
    // the environment it prepares.
    void SetUp() override
    {
        BankWindowsTest::SetUp();
        // A temporary is enough here because the list outlives the object: tests read it back
        // through other temporaries. These three names also decide which categories count as new,
        // so Treats and Cake must stay out of the list.
        Categories().setCategoriesArray({u"Dining"_s, u"Hardware"_s, u"Salary"_s});
        // The coffee is confirmed; the other two are converted as their instructions say.
        addInstruction(instruction(u"COFFEE"_s, u"Dining"_s, true, u"Coffee House"_s));
        // Neither this record nor the next has the confirm flag, so both transactions are
        // converted and written without a window as soon as the coffee is dealt with.
        addInstruction(instruction(u"ACME"_s, u"Hardware"_s, false));
        addInstruction(instruction(u"PAYROLL"_s, u"Salary"_s, false));
    }

    // Everything after the coffee, as the instructions write it.
    static QString theOtherTwo()
    {
        // The arguments are date, description, memo, amount and category. The ACME purchase has no
        // memo, hence the null string. The order is that of the walk, because tests append this
        // text to the coffee's and compare the whole output.
        return qif(u"1/6/2024"_s, u"ACME STORE 12"_s, QString(), u"-45.00"_s, u"Hardware"_s) +
               qif(u"1/7/2024"_s, u"PAYROLL DEPOSIT"_s, u"January"_s, u"1500.00"_s, u"Salary"_s);
    }
};

// Checks the window at its first stop, before any input: the values as read, the values to be
// written, which controls are offered and where the focus is.
TEST_F(ConfirmationWindowTest, showsTheTransactionAsReadAndAsItWillBeWritten)
{
    walk(u"three-for-the-dialogues.qif"_s);
    QWidget* window = confirmation();
    // Fatal on purpose: the lines below hand this pointer to helpers and dereference it.
    ASSERT_TRUE(window);
    EXPECT_EQ(window->windowTitle(), u"Confirm Transaction"_s);
    EXPECT_FALSE(window->isModal());
    EXPECT_TRUE(isShown(window, u"matchDescriptionPrompt"_s));
    EXPECT_FALSE(isShown(window, u"matchCategoryPrompt"_s));
    EXPECT_EQ(
        textOf(window, u"matchDescriptionPrompt"_s),
        u"You asked to confirm transactions with this description.  You can change the description, the "
        "memo, or the category for this transaction only."_s);

    // The confirm… fields hold what was read and the confirmed… fields what will be written. The
    // instruction changes COFFEE HOUSE 1234 to Coffee House and supplies Dining, while the memo
    // Morning is carried over as it is.
    expectShown(window, {
                            {"confirmDateText", u"1/5/2024"_s},
                            {"confirmAmountText", u"-4.50"_s},
                            {"confirmDescriptionText", u"COFFEE HOUSE 1234"_s},
                            {"confirmMemoText", u"Morning"_s},
                            {"confirmedDescriptionText", u"Coffee House"_s},
                            {"confirmedMemoText", u"Morning"_s},
                            {"confirmedCategoryText", u"Dining"_s},
                        });
    EXPECT_EQ(find<QLabel>(window, u"confirmDescriptionText"_s)->toolTip(), u"COFFEE HOUSE 1234"_s);
    // Fields with nothing to show are hidden rather than left empty: the coffee has no number and
    // no category of its own. Back is hidden too, as just one transaction is confirmed here;
    // skipBackAndSkipRemaining covers the case where it shows.
    expectHidden(window, {"confirmNumberLabel", "confirmNumberText", "confirmCategoryText", "splitsTable",
                          "addSplitButton", "deleteSelectedSplitButton", "confirmCategoryNewLabel",
                          "confirmBackButton"});
    EXPECT_TRUE(isShown(window, u"dateStepper"_s));
    EXPECT_TRUE(isShown(window, u"addRemoveSplitsButton"_s));
    EXPECT_EQ(find<QAbstractButton>(window, u"addRemoveSplitsButton"_s)->text(), u"Add Splits"_s);

    // The instruction actions: the two add items are offered for a description instruction;
    // editing needs an instruction editor, which none is installed here.
    EXPECT_TRUE(isShown(window, u"confirmInstructionPopUp"_s));
    EXPECT_EQ(find<QPushButton>(window, u"confirmInstructionPopUp"_s)->text(), u"Instruction"_s);
    using Item = std::pair<QString, bool>;
    // The parentheses round the expected list are needed because the preprocessor would otherwise
    // split the macro's arguments at the commas inside the braces.
    EXPECT_EQ(menuItems(window, u"confirmInstructionPopUp"_s),
              (QList<Item>{{u"Add New Instruction For This Transaction"_s, true},
                           {u"Add New Instruction For This Amount"_s, true},
                           {u"Edit Instruction…"_s, false}}));

    // The cursor is in the description to write, its whole text selected.
    QLineEdit* description = lineEdit(window, u"confirmedDescriptionText"_s);
    // With the whole text selected, the first key typed replaces the proposed description.
    EXPECT_TRUE(description->hasFocus());
    EXPECT_EQ(description->selectedText(), u"Coffee House"_s);
}

// Covers the window when no instruction applies. The options have to be set before the walk
// starts, as it reaches the first transaction at once.
TEST_F(ConfirmationWindowTest, withNoInstructionInEffectTheInstructionMenuIsHidden)
{
    // Every transaction passes through with its own category, and each is confirmed.
    setOptions({options::dontAddCategories, options::confirmAllTransactions});
    walk(u"three-for-the-dialogues.qif"_s);
    QWidget* window = confirmation();
    ASSERT_TRUE(window);
    EXPECT_FALSE(isShown(window, u"confirmInstructionPopUp"_s));
    EXPECT_EQ(textOf(window, u"confirmedDescriptionText"_s), u"COFFEE HOUSE 1234"_s);
    // The coffee was read without a category and no instruction adds one, so the field is empty
    // instead of showing Dining.
    EXPECT_EQ(textOf(window, u"confirmedCategoryText"_s), u""_s);
    // The first OK accepts the coffee and the second the ACME purchase, which brings up the
    // payroll, the one transaction with a category of its own.
    click(window, u"confirmOKButton"_s);
    click(window, u"confirmOKButton"_s);
    // The payroll's own category is shown.
    EXPECT_EQ(textOf(window, u"confirmedCategoryText"_s), u"Salary"_s);
    // Salary is in the list stored by SetUp(), so it is not announced as new.
    EXPECT_FALSE(isShown(window, u"confirmCategoryNewLabel"_s));
}

// Accepts the proposed values untouched. One click is enough to end the walk, since the two
// transactions after the coffee need no confirmation.
TEST_F(ConfirmationWindowTest, okWritesTheTransactionAsShownAndTheWalkGoesOn)
{
    walk(u"three-for-the-dialogues.qif"_s);
    click(confirmation(), u"confirmOKButton"_s);
    EXPECT_EQ(ends, 1);
    // The count takes in the confirmed coffee and the two written without a window.
    EXPECT_EQ(written, 3);
    EXPECT_EQ(output, header + qif(u"1/5/2024"_s, u"Coffee House"_s, u"Morning"_s, u"-4.50"_s, u"Dining"_s) +
                          theOtherTwo());
    EXPECT_FALSE(visibleWindow(u"confirmInstructionWindow"_s)) << "the walk took the window off the screen";
    // The description that went through the window is remembered; ACME STORE 12 and PAYROLL
    // DEPOSIT, written without being shown, are not.
    EXPECT_EQ(Descriptions().getDescriptionsArray(), QVariantList{u"Coffee House"_s});
}

TEST_F(ConfirmationWindowTest, returnIsOKAndWritesWhatWasTyped)
{
    walk(u"three-for-the-dialogues.qif"_s);
    QWidget* window = confirmation();
    type(window, u"confirmedDescriptionText"_s, u"Café Crème"_s);
    // The false keeps the text already in the field and types after it: Morning and " with cake"
    // become "Morning with cake". The calls without this argument replace the text.
    type(window, u"confirmedMemoText"_s, u" with cake"_s, false);
    type(window, u"confirmedCategoryText"_s, u"Treats"_s);
    // A category the list does not have yet is pointed out while it is typed.
    EXPECT_TRUE(isShown(window, u"confirmCategoryNewLabel"_s));
    EXPECT_EQ(textOf(window, u"confirmCategoryNewLabel"_s), u"NEW Category Above"_s);
    key(window, u"confirmedCategoryText"_s, Qt::Key_Return);

    EXPECT_EQ(ends, 1);
    EXPECT_EQ(output,
              header + qif(u"1/5/2024"_s, u"Café Crème"_s, u"Morning with cake"_s, u"-4.50"_s, u"Treats"_s) +
                  theOtherTwo());
    // The new category and description are kept in their lists, in order.
    EXPECT_EQ(Categories().getCategoriesArray(),
              (QVariantList{u"Dining"_s, u"Hardware"_s, u"Salary"_s, u"Treats"_s}));
    // The list gets the description as typed, not the Coffee House that the instruction proposed.
    EXPECT_EQ(Descriptions().getDescriptionsArray(), QVariantList{u"Café Crème"_s});
}

// The label below the category field is judged by the text standing in the field after completion,
// not by the keys typed.
TEST_F(ConfirmationWindowTest, theCategoryFieldCompletesFromTheListAndWarnsOfAFinalColon)
{
    walk(u"three-for-the-dialogues.qif"_s);
    QWidget* window = confirmation();
    type(window, u"confirmedCategoryText"_s, u"Ha"_s);
    EXPECT_EQ(textOf(window, u"confirmedCategoryText"_s), u"Hardware"_s);
    EXPECT_EQ(lineEdit(window, u"confirmedCategoryText"_s)->selectedText(), u"rdware"_s);
    // Ha is no listed category, but the field now holds Hardware, which is, so nothing is reported
    // as new.
    EXPECT_FALSE(isShown(window, u"confirmCategoryNewLabel"_s));
    // Nothing in the list begins with Tools:, so the text stays as typed and ends with the colon.
    // The warning then takes the place of the message about a new category.
    type(window, u"confirmedCategoryText"_s, u"Tools:"_s);
    EXPECT_EQ(textOf(window, u"confirmCategoryNewLabel"_s), u"WARNING: a category cannot end with a :"_s);
    EXPECT_TRUE(isShown(window, u"confirmCategoryNewLabel"_s));
}

// A bracketed category names an account to transfer to, and no account called Nowhere exists. The
// refusal must leave the walk waiting at the same transaction so that the user can correct the
// entry.
TEST_F(ConfirmationWindowTest, aTransferToAnUnknownAccountIsRefusedAndTheWindowStays)
{
    walk(u"three-for-the-dialogues.qif"_s);
    QWidget* window = confirmation();
    type(window, u"confirmedCategoryText"_s, u"[Nowhere]/Trip"_s);
    click(window, u"confirmOKButton"_s);
    ASSERT_EQ(user.alerts.size(), 1);
    EXPECT_EQ(user.alerts.at(0).message, u"Bad Category \"[Nowhere]/Trip\""_s);
    // The header is already in the output when the first window opens, so an output equal to the
    // header means that no transaction has been added.
    EXPECT_EQ(output, header) << "nothing is written";
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(textOf(window, u"confirmedCategoryText"_s), u"[Nowhere]/Trip"_s) << "the typing stays";

    // After the refusal the same window accepts a valid category, and the walk runs to its end.
    type(window, u"confirmedCategoryText"_s, u"Dining"_s);
    click(window, u"confirmOKButton"_s);
    EXPECT_EQ(ends, 1);
}

// Follows the output text through skipping, accepting, going back and skipping the rest. All three
// transactions are shown in the same window, so the pointer taken at the start stays good
// throughout.
TEST_F(ConfirmationWindowTest, skipBackAndSkipRemaining)
{
    setOptions({options::confirmAllTransactions});
    walk(u"three-for-the-dialogues.qif"_s);
    QWidget* window = confirmation();
    // Every transaction is confirmed: Back is shown, and usable past the first one.
    EXPECT_TRUE(isShown(window, u"confirmBackButton"_s));
    // At the coffee there is no earlier transaction to return to, so the button is visible but
    // disabled.
    EXPECT_FALSE(find<QWidget>(window, u"confirmBackButton"_s)->isEnabled());

    click(window, u"confirmSkipButton"_s);
    EXPECT_EQ(textOf(window, u"confirmDescriptionText"_s), u"ACME STORE 12"_s);
    // A skipped transaction can be returned to as well: Back becomes usable although nothing has
    // been written yet.
    EXPECT_TRUE(find<QWidget>(window, u"confirmBackButton"_s)->isEnabled());
    EXPECT_EQ(output, header) << "the skipped coffee is not written";

    click(window, u"confirmOKButton"_s);
    EXPECT_EQ(textOf(window, u"confirmDescriptionText"_s), u"PAYROLL DEPOSIT"_s);
    EXPECT_EQ(output, header + qif(u"1/6/2024"_s, u"ACME STORE 12"_s, QString(), u"-45.00"_s, u"Hardware"_s));

    // Back takes the ACME purchase out of the output and shows it again.
    click(window, u"confirmBackButton"_s);
    EXPECT_EQ(textOf(window, u"confirmDescriptionText"_s), u"ACME STORE 12"_s);
    EXPECT_EQ(output, header);

    click(window, u"confirmSkipRemainingButton"_s);
    EXPECT_EQ(ends, 1);
    // Nothing remains written: the coffee was skipped, the ACME purchase was taken out again by
    // Back, and the rest, ACME included, was skipped.
    EXPECT_EQ(written, 0);
    EXPECT_FALSE(window->isVisible());
}

// Tries two of the answers to the cancel question in one walk. The first lets the walk go on and
// the second ends it, so they must come in this order.
TEST_F(ConfirmationWindowTest, cancelAsksHowToStop)
{
    walk(u"three-for-the-dialogues.qif"_s);
    QWidget* window = confirmation();

    // Finish now: the user goes on converting; the window stays as it was.
    type(window, u"confirmedMemoText"_s, u"kept"_s);
    // The answer is supplied before the click, because the question is put and answered while the
    // click is being handled.
    user.answerCancel({CancelAnswer::FinishNow});
    click(window, u"confirmCancelButton"_s);
    EXPECT_EQ(user.cancelSheets, 1);
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(textOf(window, u"confirmedMemoText"_s), u"kept"_s);

    // Escape is Cancel; finish later hands the run over to be kept.
    user.answerCancel({CancelAnswer::FinishLater});
    key(window, u"confirmedMemoText"_s, Qt::Key_Escape);
    // The counter runs on through the test: one question from the Cancel button and one from
    // Escape.
    EXPECT_EQ(user.cancelSheets, 2);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(written, 0);
    ASSERT_TRUE(continuation.has_value());
    // The kept run points to the transaction that was on the screen, counted from zero. The coffee
    // is the first, and it had not been accepted.
    EXPECT_EQ(continuation->value(continuationkey::currentTransactionIndex).toLongLong(), 0);
    EXPECT_FALSE(window->isVisible());
}

// Closing from the title bar must ask the same question as the Cancel button. The Stop answer ends
// the walk without a continuation, unlike FinishLater.
TEST_F(ConfirmationWindowTest, closingTheWindowIsCancelAndStopLeavesNothing)
{
    walk(u"three-for-the-dialogues.qif"_s);
    QWidget* window = confirmation();
    user.answerCancel({CancelAnswer::Stop});
    window->close(); // the title bar's close button
    EXPECT_EQ(user.cancelSheets, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(written, 0);
    EXPECT_FALSE(continuation.has_value());
    EXPECT_FALSE(window->isVisible());
}

// Checks the stepper by its look, by the date text after each key and finally by the date written.
TEST_F(ConfirmationWindowTest, theDateStepperMovesTheDateByDays)
{
    walk(u"three-for-the-dialogues.qif"_s);
    QWidget* window = confirmation();
    auto* stepper = find<ZuStepper>(window, u"dateStepper"_s);
    // Only its arrows show: no empty text box beside them.
    QStyleOptionSpinBox option;
    // initFrom() fills in just the general widget state. The settings particular to a spin box are
    // added by hand below, so that the style can work out the layout of the parts.
    option.initFrom(stepper);
    option.subControls = QStyle::SC_All;
    option.buttonSymbols = QAbstractSpinBox::UpDownArrows;
    option.frame = true;
    option.rect = stepper->rect();
    EXPECT_LE(stepper->style()
                  ->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxEditField, stepper)
                  .width(),
              0);
    stepper->setFocus();
    QTest::keyClick(stepper, Qt::Key_Up);
    QTest::keyClick(stepper, Qt::Key_Up);
    // Two steps up move 1/5 to 1/7. The date read stays in front and the one to be used follows in
    // brackets.
    EXPECT_EQ(textOf(window, u"confirmDateText"_s), u"1/5/2024 (will use 1/7/2024)"_s);
    QTest::keyClick(stepper, Qt::Key_Down);
    EXPECT_EQ(textOf(window, u"confirmDateText"_s), u"1/5/2024 (will use 1/6/2024)"_s);
    // What was typed stays while the date moves.
    type(window, u"confirmedMemoText"_s, u"late"_s);
    // Down and up again take the date from 1/6 to 1/5 and back, so the text is redrawn twice with
    // the memo already typed. The date written below is therefore 1/6/2024.
    QTest::keyClick(stepper, Qt::Key_Down);
    QTest::keyClick(stepper, Qt::Key_Up);
    EXPECT_EQ(textOf(window, u"confirmedMemoText"_s), u"late"_s);
    click(window, u"confirmOKButton"_s);
    EXPECT_EQ(output, header + qif(u"1/6/2024"_s, u"Coffee House"_s, u"late"_s, u"-4.50"_s, u"Dining"_s) +
                          theOtherTwo());
}

// A date set for the whole session replaces the transaction's own, which leaves nothing to step.
// It has to be set before walk(), because the window opens during that call.
TEST_F(ConfirmationWindowTest, aFixedDateShowsBothDatesAndNoStepper)
{
    session.date = u"1/31/2024"_s;
    walk(u"three-for-the-dialogues.qif"_s);
    QWidget* window = confirmation();
    EXPECT_EQ(textOf(window, u"confirmDateText"_s), u"1/5/2024 (will use 1/31/2024)"_s);
    EXPECT_FALSE(isShown(window, u"dateStepper"_s));
}

// Swapping changes the text that instructions are matched against, so the transaction is matched
// afresh and may leave this window for the other one.
TEST_F(ConfirmationWindowTest, swapShowsTheMemoAsTheDescription)
{
    // Without an instruction's own description the record's description is written.
    addInstruction(instruction(u"COFFEE"_s, u"Dining"_s, true));
    walk(u"three-for-the-dialogues.qif"_s);
    QWidget* window = confirmation();
    click(window, u"swapDescriptionAndMemoButton"_s);
    // Swapped, the coffee no longer matches COFFEE: the new-instruction window asks for one.
    EXPECT_FALSE(window->isVisible());
    QWidget* asked = newInstruction();
    ASSERT_TRUE(asked);
    EXPECT_EQ(textOf(asked, u"descriptionText"_s), u"Morning"_s);
    EXPECT_EQ(textOf(asked, u"memoText"_s), u"COFFEE HOUSE 1234"_s);
    // The proposed match text is taken from the swapped description, which was the memo until the
    // click.
    EXPECT_EQ(textOf(asked, u"descriptionMatchText"_s), u"Morning"_s);
}

// Tab stays within the three editable fields and passes over the buttons. Both ends are tried: Tab
// from the category wraps to the description, and Backtab from the description wraps to the
// category.
TEST_F(ConfirmationWindowTest, tabGoesRoundTheFieldsToWrite)
{
    walk(u"three-for-the-dialogues.qif"_s);
    QWidget* window = confirmation();
    QLineEdit* description = lineEdit(window, u"confirmedDescriptionText"_s);
    QLineEdit* memo = lineEdit(window, u"confirmedMemoText"_s);
    QLineEdit* category = lineEdit(window, u"confirmedCategoryText"_s);
    ASSERT_TRUE(description->hasFocus());
    QTest::keyClick(description, Qt::Key_Tab);
    EXPECT_TRUE(memo->hasFocus());
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_TRUE(category->hasFocus());
    QTest::keyClick(category, Qt::Key_Tab);
    EXPECT_TRUE(description->hasFocus());
    QTest::keyClick(description, Qt::Key_Backtab);
    EXPECT_TRUE(category->hasFocus());
}

// A detour through the new-instruction window must cost the user nothing: the confirmation window
// is hidden meanwhile and its typed text survives.
TEST_F(ConfirmationWindowTest, addingAnInstructionFromTheMenuAndCancellingComesBack)
{
    walk(u"three-for-the-dialogues.qif"_s);
    QWidget* window = confirmation();
    type(window, u"confirmedMemoText"_s, u"typed before"_s);
    chooseFromMenu(window, u"confirmInstructionPopUp"_s, u"Add New Instruction For This Transaction"_s);
    EXPECT_FALSE(window->isVisible());
    QWidget* asked = newInstruction();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->windowTitle(), u"Create New Instruction"_s);
    EXPECT_EQ(
        textOf(asked, u"newInstructionPrompt"_s),
        u"Please specify how you would like transactions matching this description to be handled in the "
        "future."_s);
    EXPECT_EQ(find<QWidget>(asked, u"newInstructionCancelButton"_s)->toolTip(),
              u"Stops adding a new instruction and returns to the confirmation dialog. (Esc)"_s);

    click(asked, u"newInstructionCancelButton"_s);
    EXPECT_FALSE(asked->isVisible());
    // The same window object comes back, which is why the pointer from before the detour can still
    // be used.
    ASSERT_EQ(confirmation(), window);
    EXPECT_EQ(textOf(window, u"confirmedMemoText"_s), u"typed before"_s) << "shown again as the user left it";
    // Cancel in the new-instruction window means going back here, so the question of how to stop
    // the walk is not put.
    EXPECT_EQ(user.cancelSheets, 0);
}

// Follows an amount instruction from the menu to the stored record and on to the output.
TEST_F(ConfirmationWindowTest, addingAnInstructionForTheAmountOpensTheAmountTab)
{
    walk(u"three-for-the-dialogues.qif"_s);
    chooseFromMenu(confirmation(), u"confirmInstructionPopUp"_s, u"Add New Instruction For This Amount"_s);
    QWidget* asked = newInstruction();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->windowTitle(), u"Add Instruction For Amount"_s);
    EXPECT_EQ(find<QTabWidget>(asked, u"instructionTabView"_s)->currentIndex(), 1);
    // The menu item has already settled that this is an amount instruction, so the fixed form of
    // the switch is shown in place of the one that can be changed.
    EXPECT_TRUE(isShown(asked, u"amountSwitchFixed"_s));
    EXPECT_FALSE(isShown(asked, u"amountSwitch"_s));
    EXPECT_TRUE(lineEdit(asked, u"amountDescriptionText"_s)->hasFocus());
    EXPECT_FALSE(find<QWidget>(asked, u"okButton"_s)->isEnabled())
        << "an amount instruction needs a description";

    type(asked, u"amountDescriptionText"_s, u"Small Coffee"_s);
    EXPECT_TRUE(find<QWidget>(asked, u"okButton"_s)->isEnabled());
    type(asked, u"amountCategoryText"_s, u"Dining"_s);
    click(asked, u"okButton"_s);
    // The amount instruction is kept in COFFEE's instruction and the coffee is shown again,
    // now with its values, for it asks for confirmation through the instruction.
    const std::optional<InstructionRecord> stored =
        Instructions().instructionMatching(u"COFFEE"_s, instr::descriptionMatch);
    ASSERT_TRUE(stored.has_value());
    // The amount is kept as an entry inside the COFFEE record, not as an instruction of its own,
    // so the lookup goes by the description match first.
    const QVariantList amounts = stored->value(instr::amounts).toList();
    ASSERT_EQ(amounts.size(), 1);
    EXPECT_EQ(amounts.at(0).toMap().value(amt::amount).toString(), u"-4.50"_s);
    EXPECT_EQ(amounts.at(0).toMap().value(amt::amountDescription).toString(), u"Small Coffee"_s);
    EXPECT_EQ(ends, 1) << "the amount instruction does not ask for confirmation";
    // The new entry's amount -4.50 is the coffee's, so its description Small Coffee is written
    // instead of Coffee House. The memo was not part of the instruction and stays Morning.
    EXPECT_EQ(output, header + qif(u"1/5/2024"_s, u"Small Coffee"_s, u"Morning"_s, u"-4.50"_s, u"Dining"_s) +
                          theOtherTwo());
}

// With this option, Return in an edited description first looks for a matching instruction, and
// the user has to see the result before it can be accepted. Two presses are therefore needed.
TEST_F(ConfirmationWindowTest, returnInAChangedDescriptionMatchesItAgain)
{
    setOptions({options::updateCategoryWhenDescriptionChanged});
    addInstruction(instruction(u"CAFE"_s, u"Treats"_s, true));
    walk(u"three-for-the-dialogues.qif"_s);
    QWidget* window = confirmation();
    type(window, u"confirmedDescriptionText"_s, u"CAFE NOIR"_s);
    key(window, u"confirmedDescriptionText"_s, Qt::Key_Return);
    // The typed description matches CAFE: the coffee is shown anew with CAFE's category. The
    // same Return did not also accept it.
    EXPECT_EQ(ends, 0);
    ASSERT_EQ(confirmation(), window);
    // The typed text now stands on the side of the values as read too, so the transaction is
    // treated as if it had come in as CAFE NOIR.
    EXPECT_EQ(textOf(window, u"confirmDescriptionText"_s), u"CAFE NOIR"_s);
    EXPECT_EQ(textOf(window, u"confirmedCategoryText"_s), u"Treats"_s);
    EXPECT_EQ(output, header);

    // Return again, with the description as now shown, accepts it.
    key(window, u"confirmedDescriptionText"_s, Qt::Key_Return);
    EXPECT_EQ(output, header + qif(u"1/5/2024"_s, u"CAFE NOIR"_s, u"Morning"_s, u"-4.50"_s, u"Treats"_s) +
                          theOtherTwo());
}

// Covers an instruction that divides the transaction: the table stands in for the category field,
// and OK writes the split lines.
TEST_F(ConfirmationWindowTest, splitsInEffectReplaceTheCategoryField)
{
    InstructionRecord split = instruction(u"COFFEE"_s, u"Dining"_s, true);
    split.insert(
        instr::splits,
        QVariantList{
            QVariantMap{{split::category, u"Dining"_s}, {split::memo, u"cup"_s}, {split::amount, u""_s}},
            QVariantMap{{split::category, u"Cake"_s}, {split::memo, u""_s}, {split::amount, u"-1.00"_s}}});
    // This record has the same match as the one from SetUp() and is the one in effect during the
    // walk. It carries no new description, so the coffee keeps the name it was read with.
    addInstruction(split);
    walk(u"three-for-the-dialogues.qif"_s);
    QWidget* window = confirmation();
    auto* table = find<SplitTableView>(window, u"splitsTable"_s);
    EXPECT_TRUE(table->isVisible());
    ASSERT_EQ(table->model()->rowCount(), 2);
    // Reads the displayed text through the model. The columns are category, memo and amount, in
    // that order.
    const auto cell = [table](int row, int column) {
        return table->model()->index(row, column).data().toString();
    };
    EXPECT_EQ(cell(0, 0), u"Dining"_s);
    EXPECT_EQ(cell(0, 1), u"cup"_s);
    EXPECT_EQ(cell(0, 2), u"-4.50"_s) << "the first split takes the amount";
    EXPECT_EQ(cell(1, 0), u"Cake"_s);
    EXPECT_EQ(table->rowHeight(0), 22);
    EXPECT_FALSE(isShown(window, u"confirmedCategoryText"_s));
    EXPECT_TRUE(isShown(window, u"addSplitButton"_s));
    EXPECT_EQ(find<QAbstractButton>(window, u"addRemoveSplitsButton"_s)->text(), u"Remove Splits"_s);
    // The last split's category is new.
    EXPECT_EQ(textOf(window, u"confirmCategoryNewLabel"_s), u"NEW Category Above"_s);

    click(window, u"confirmOKButton"_s);
    // Categories from splits join the list on OK just as one typed in the category field does.
    EXPECT_TRUE(Categories().getCategoriesArray().contains(u"Cake"_s));
    // Each split is written as an S, an E and a $ line. The E line is there even when the memo is
    // empty, as for Cake.
    EXPECT_EQ(output, header +
                          u"D1/5/2024\nPCOFFEE HOUSE 1234\nMMorning\nT-4.50\n"
                          "SDining\nEcup\n$-4.50\nSCake\nE\n$-1.00\n^\n"_s +
                          theOtherTwo());
}
