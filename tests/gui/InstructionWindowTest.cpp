// The instruction window driven as a user drives it: opened from the confirmation's pop-up,
// changed, and the transaction converted again with the change; its amount tab with splits
// kept adding up and category cells that complete; the amount field that holds only the
// instruction's amounts.
#include "BankWindowsFixture.h"

#include "core/rules/Amounts.h"
#include "core/rules/Categories.h"
#include "core/rules/CategoryWarning.h"
#include "core/rules/InstructionDialog.h"
#include "gui/bank/ConfirmationWindow.h"
#include "gui/rules/Editors.h"
#include "gui/rules/InstructionWindow.h"
#include "gui/widgets/SplitTableView.h"

#include <QTabWidget>

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;

namespace {

// Builds a record that matches on the description. The confirm flag is added only when it is
// wanted; otherwise the key is absent, not set to an off value.
InstructionRecord instruction(const QString& match, const QString& category, bool confirm)
{
    InstructionRecord record{{instr::descriptionMatch, match}, {instr::category, category}};
    if (confirm)
        record.insert(instr::categoryConfirm, ruleFlagOn);
    return record;
}

} // namespace

class InstructionWindowTest : public BankWindowsTest {
protected:
    void SetUp() override
    {
        BankWindowsTest::SetUp();
        gPrefs->setInteger(2, settings::bccAmountsPrecision);
        // Groceries and Groom share their first three letters, so that typing "Gro" leaves two
        // candidates for the completion test.
        Categories().setCategoriesArray(
            {u"Dining"_s, u"Groceries"_s, u"Groom"_s, u"Hardware"_s, u"Salary"_s});
        // Of these three only COFFEE HOUSE asks for confirmation; the tests that walk the file
        // stop at its transaction.
        addInstruction(instruction(u"COFFEE HOUSE"_s, u"Dining"_s, true));
        addInstruction(instruction(u"ACME"_s, u"Hardware"_s, false));
        addInstruction(instruction(u"PAYROLL"_s, u"Salary"_s, false));
        // The store is on disk before a test starts, which the byte comparison of the cancel test
        // builds on.
        gPrefs->synchronize();
    }

    // The cell being edited in a split table.
    static QLineEdit* cellField(SplitTableView* table)
    {
        // A cell is edited either in a combo box, whose inner field is returned, or in a plain
        // line edit. With no editor open the result is null, so callers check it before use.
        QWidget* editor = table->cellEditor();
        if (auto* box = qobject_cast<ZuNSComboBoxPlus*>(editor))
            return box->field();
        return qobject_cast<QLineEdit*>(editor);
    }
    static void doubleClickCell(SplitTableView* table, int row, int column)
    {
        const QPoint at = table->visualRect(table->model()->index(row, column)).center();
        QTest::mousePress(table->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
    }
    static QString cell(SplitTableView* table, int row, const QString& key)
    {
        // Translates a split key to its column: category 0, memo 1, and any other key 2, the
        // amount.
        const int column = key == split::category ? 0 : key == split::memo ? 1 : 2;
        return table->model()->index(row, column).data().toString();
    }
    static QByteArray storeFile() { return test::readFile(gPrefs->prefsPath()); }
};

TEST_F(InstructionWindowTest, anInstructionChangedFromTheConfirmationConvertsTheTransactionAgain)
{
    // Has to be in place before the walk, since the pop-up's Edit Instruction item is what opens
    // this editor.
    editors::installInstructionEditor(converter, windows->confirmationWindow(), user);
    walk(u"three-for-the-dialogues.qif"_s);
    QWidget* window = confirmation();
    ASSERT_TRUE(window);
    EXPECT_EQ(textOf(window, u"confirmedCategoryText"_s), u"Dining"_s);
    using Item = std::pair<QString, bool>;
    EXPECT_TRUE(menuItems(window, u"confirmInstructionPopUp"_s).contains(Item{u"Edit Instruction…"_s, true}));

    bool edited = false;
    whenShown(u"instructionWindow"_s, [&edited](QWidget* editor) {
        edited = true;
        EXPECT_TRUE(editor->isModal());
        EXPECT_EQ(editor->windowTitle(), u"COFFEE HOUSE"_s);
        expectShown(editor, {{"matchLabel", instructiontext::startsWithLabel},
                             {"matchText", u"COFFEE HOUSE"_s},
                             {"matchDescriptionHelp", instructiontext::mustMatchHelp},
                             {"categoryText", u"Dining"_s}});
        // Save stays off until something has been changed.
        EXPECT_FALSE(find<QPushButton>(editor, u"saveChangesButton"_s)->isEnabled());
        // The match may only be shortened: the description must go on matching.
        type(editor, u"matchText"_s, u"X"_s, false);
        EXPECT_EQ(textOf(editor, u"matchText"_s), u"COFFEE HOUSE"_s);
        // Six backspaces take away " HOUSE", the space included, and leave "COFFEE", which the
        // description still starts with.
        key(editor, u"matchText"_s, Qt::Key_Backspace, 6);
        EXPECT_EQ(textOf(editor, u"matchText"_s), u"COFFEE"_s);
        EXPECT_FALSE(isShown(editor, u"notContainedLabel"_s));
        type(editor, u"categoryText"_s, u"Coffee Shops"_s);
        // "Coffee Shops" is not among the categories of SetUp, so the window announces it as new.
        expectShown(editor, {{"categoryNewLabel", categorywarning::newCategory}});
        click(editor, u"useDescriptionSwitch"_s);
        type(editor, u"newDescriptionText"_s, u"Coffee House"_s);
        ASSERT_TRUE(find<QPushButton>(editor, u"saveChangesButton"_s)->isEnabled());
        click(editor, u"saveChangesButton"_s);
    });
    chooseFromMenu(window, u"confirmInstructionPopUp"_s, u"Edit Instruction…"_s);
    // Checked first, because the expectations inside the callback count for nothing if the window
    // never opened.
    ASSERT_TRUE(edited);
    EXPECT_FALSE(visibleWindow(u"instructionWindow"_s));

    // The walk ran the transaction again with the changed instruction.
    window = confirmation();
    // The confirmation is fetched anew, as the transaction was converted a second time.
    ASSERT_TRUE(window);
    // Both values come from the edit: the category was "Dining" before, and the description is the
    // one typed with its switch on.
    EXPECT_EQ(textOf(window, u"confirmedCategoryText"_s), u"Coffee Shops"_s);
    EXPECT_EQ(textOf(window, u"confirmedDescriptionText"_s), u"Coffee House"_s);
    click(window, u"confirmOKButton"_s);
    // One OK is enough to finish the walk, as no other instruction here asks for confirmation.
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(output.startsWith(
        header + qif(u"1/5/2024"_s, u"Coffee House"_s, u"Morning"_s, u"-4.50"_s, u"Coffee Shops"_s)));
    const InstructionRecord stored = Instructions().instructionFor(u"COFFEE"_s).value();
    EXPECT_EQ(text(stored, instr::descriptionMatch), u"COFFEE"_s);
    EXPECT_FALSE(Instructions().instructionFor(u"COFFEE HOUSE"_s)) << "renamed, not copied";
    // Saving the instruction also put its new category into the stored list.
    EXPECT_TRUE(Categories().getCategoriesArray().contains(u"Coffee Shops"_s));
}

TEST_F(InstructionWindowTest, cancelFromTheConfirmationShowsItAgainAndLeavesTheStoreAlone)
{
    editors::installInstructionEditor(converter, windows->confirmationWindow(), user);
    walk(u"three-for-the-dialogues.qif"_s);
    QWidget* window = confirmation();
    ASSERT_TRUE(window);
    // Text typed before the editor opens shows whether a cancel brings the confirmation back
    // untouched or converts the transaction again, which would lose it.
    type(window, u"confirmedMemoText"_s, u"typed before"_s);
    const QByteArray before = storeFile();
    whenShown(u"instructionWindow"_s, [](QWidget* editor) {
        type(editor, u"categoryText"_s, u"Elsewhere"_s);
        // Escape is sent from the field that was just edited and has to close the window without
        // saving.
        QTest::keyClick(lineEdit(editor, u"categoryText"_s), Qt::Key_Escape);
    });
    chooseFromMenu(window, u"confirmInstructionPopUp"_s, u"Edit Instruction…"_s);
    window = confirmation();
    ASSERT_TRUE(window);
    EXPECT_EQ(textOf(window, u"confirmedMemoText"_s), u"typed before"_s) << "shown again as it was left";
    EXPECT_EQ(textOf(window, u"confirmedCategoryText"_s), u"Dining"_s);
    EXPECT_EQ(storeFile(), before);
}

TEST_F(InstructionWindowTest, amountSplitsAreTypedWithCompletingCategoriesAndKeptInBalance)
{
    InstructionRecord record = instruction(u"SAFEWAY"_s, u"Groceries"_s, false);
    // Gives the record one amount of its own, 100.00, which is why the window has a second tab and
    // its amount field has nothing to choose from.
    Amounts::setAmount({{amt::amount, u"100.00"_s},
                        {amt::amountDescription, u"Safeway"_s},
                        {amt::amountCategory, u"Groceries"_s}},
                       record);
    addInstruction(record);
    bool saved = false;
    // Armed before InstructionWindow::run further down, which returns only when the window has
    // closed.
    whenShown(u"instructionWindow"_s, [](QWidget* editor) {
        // Keyboard focus is given only in an active window, and the focus check on the category
        // cell depends on it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(editor));
        auto* tabs = find<QTabWidget>(editor, u"instructionTabView"_s);
        ASSERT_EQ(tabs->count(), 2);
        EXPECT_EQ(tabs->currentIndex(), 0);
        EXPECT_FALSE(find<ZuNSComboBoxPlus>(editor, u"amountText"_s)->isEnabled()) << "one amount";
        tabs->setCurrentIndex(1);
        click(editor, u"addRemoveSplitsButton"_s);
        EXPECT_EQ(find<QPushButton>(editor, u"addRemoveSplitsButton"_s)->text(),
                  instructiontext::removeSplits);
        EXPECT_TRUE(find<QCheckBox>(editor, u"amountConfirmSwitch"_s)->isChecked());
        auto* table = find<SplitTableView>(editor, u"amountSplitsTable"_s);
        // Adding splits makes two rows at once: the first takes over the category and the whole
        // 100.00, the second is there to be filled in.
        ASSERT_EQ(table->model()->rowCount(), 2);
        EXPECT_EQ(cell(table, 0, split::category), u"Groceries"_s);
        EXPECT_EQ(cell(table, 0, split::amount), u"100.00"_s);

        // The new split's category cell is being typed in, and completes from the list.
        QLineEdit* category = cellField(table);
        ASSERT_NE(category, nullptr);
        EXPECT_TRUE(category->hasFocus());
        QTest::keyClicks(category, u"Gro"_s);
        // "Gro" fits Groceries and Groom, and the shorter is proposed, although Groceries comes
        // first in the stored list.
        EXPECT_EQ(category->text(), u"Groom"_s);
        // The proposed tail is selected, so the next key replaces it: "c" turns "Gro" into "Groc",
        // which only Groceries fits.
        EXPECT_EQ(category->selectedText(), u"om"_s);
        QTest::keyClicks(category, u"c"_s);
        EXPECT_EQ(category->text(), u"Groceries"_s);
        QTest::keyClick(category, Qt::Key_Backspace);
        EXPECT_EQ(category->text(), u"Groc"_s) << "the completed tail goes, what was typed stays";
        QTest::keyClicks(category, u"eries"_s);
        QTest::keyClick(category, Qt::Key_Return);
        // Lets events queued by the end of the edit run before the cell is read.
        QApplication::processEvents();
        EXPECT_EQ(cell(table, 1, split::category), u"Groceries"_s);

        // 40 for the second: the first, the balancing split, takes the rest.
        doubleClickCell(table, 1, 2);
        QLineEdit* amount = cellField(table);
        ASSERT_NE(amount, nullptr);
        amount->selectAll();
        QTest::keyClicks(amount, u"40"_s);
        QTest::keyClick(amount, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_TRUE(editor->isVisible()) << "Return stores the cell, it does not save the instruction";
        // The total stays at 100.00: with 40 in the second split, the first falls to 60.00.
        EXPECT_EQ(cell(table, 0, split::amount), u"60.00"_s);
        // The typed amount is kept as it was entered, while the calculated one has two decimals.
        EXPECT_EQ(cell(table, 1, split::amount), u"40"_s);

        // Delete is offered for some splits, not all.
        const QPoint second = table->visualRect(table->model()->index(1, 0)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, second);
        auto* remove = find<QPushButton>(editor, u"amountDeleteSelectedSplitButton"_s);
        EXPECT_TRUE(remove->isEnabled());
        table->selectAll();
        // With both rows selected, deleting would leave no split, so the button goes off.
        EXPECT_FALSE(remove->isEnabled());
        click(editor, u"saveChangesButton"_s);
    });
    // The last argument is told whether the window was cancelled; saved stays false unless it was
    // closed by saving.
    InstructionWindow::run(nullptr, user, record, std::nullopt,
                           [&saved](bool cancelled, qint64) { saved = !cancelled; });
    ASSERT_TRUE(saved);
    // The variant is still found under 100.00, the sum of its splits, and not under the amount of
    // either one.
    const AmountInstruction variant =
        Amounts::amountMatching(u"100.00"_s, Instructions().instructionFor(u"SAFEWAY"_s).value()).value();
    const QVariantList splits = array(variant, amt::splits);
    ASSERT_EQ(splits.size(), 2);
    EXPECT_EQ(splits.at(0).toMap().value(split::amount), QVariant(u"60.00"_s));
    EXPECT_EQ(splits.at(1).toMap().value(split::category), QVariant(u"Groceries"_s));
}

TEST_F(InstructionWindowTest, theAmountFieldHoldsOnlyTheInstructionsAmounts)
{
    InstructionRecord record = instruction(u"RENT"_s, u"Housing"_s, false);
    // The order matters: 250.00 is set first and is the amount the window opens with. Two amounts
    // begin with 2 and one with a minus sign, so each key typed below has a known result.
    for (const auto& [amount, description] :
         {std::pair{u"250.00"_s, u"Deposit"_s}, std::pair{u"25.00"_s, u"Fee"_s},
          std::pair{u"-1200.00"_s, u"Rent"_s}})
        Amounts::setAmount({{amt::amount, amount},
                            {amt::amountDescription, description},
                            {amt::amountCategory, u"Housing"_s}},
                           record);
    whenShown(u"instructionWindow"_s, [](QWidget* editor) {
        find<QTabWidget>(editor, u"instructionTabView"_s)->setCurrentIndex(1);
        EXPECT_EQ(textOf(editor, u"amountText"_s), u"250.00"_s);
        EXPECT_EQ(textOf(editor, u"amountDescriptionText"_s), u"Deposit"_s);
        QLineEdit* amount = lineEdit(editor, u"amountText"_s);
        amount->setFocus();
        amount->selectAll();
        // Replaces the selected text with "2", which both 250.00 and 25.00 begin with.
        QTest::keyClicks(amount, u"2"_s);
        EXPECT_EQ(amount->text(), u"25.00"_s) << "the shortest amount it begins";
        EXPECT_EQ(amount->selectedText(), u"5.00"_s);
        EXPECT_EQ(textOf(editor, u"amountDescriptionText"_s), u"Fee"_s) << "the amount's own instruction";
        QTest::keyClicks(amount, u"x"_s);
        // No amount begins with "2x", so both the text and the proposal stay.
        EXPECT_EQ(amount->text(), u"25.00"_s) << "a keystroke that leads to no amount is refused";
        QTest::keyClick(amount, Qt::Key_Backspace);
        EXPECT_EQ(amount->text(), u"25.00"_s);
        // Only "2" counted as typed; taking it back leaves the amount in place with all of it
        // selected.
        EXPECT_EQ(amount->selectedText(), u"25.00"_s) << "Delete moves the boundary back";
        QTest::keyClick(amount, Qt::Key_Backspace);
        EXPECT_EQ(amount->text(), u"25.00"_s) << "nothing is left to move back over";
        QTest::keyClicks(amount, u"-"_s);
        // With everything selected the minus sign starts afresh, and just one amount begins with
        // it.
        EXPECT_EQ(amount->text(), u"-1200.00"_s);
        EXPECT_EQ(textOf(editor, u"amountDescriptionText"_s), u"Rent"_s);
        click(editor, u"cancelButton"_s);
    });
    // No callback is passed, since the window is cancelled and the checks were made while it was
    // open.
    InstructionWindow::run(nullptr, user, record, std::nullopt, {});
}
