// The split tables of the confirmation and new-instruction windows driven as a user drives
// them: splits turned on, cells typed into, splits added and deleted, and what is written.
#include "BankWindowsFixture.h"

#include "core/rules/Categories.h"
#include "gui/widgets/SplitTableView.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTabWidget>

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;

// Adds a known category list and helpers that reach the split tables by mouse and keyboard, so
// that selection, cell editors and completion take part as they do for a user. Results are read
// back from the table's model.
class SplitTablesTest : public BankWindowsTest {
protected:
    void SetUp() override
    {
        BankWindowsTest::SetUp();
        gPrefs->setInteger(settings::defaultBccAmountsPrecision, settings::bccAmountsPrecision);
        converter.setFormatters();
        // Chosen with completion in mind: Tips and Tools share the T, so "Ti" and "Too" each lead
        // to just one of them.
        Categories().setCategoriesArray({u"Dining"_s, u"Food"_s, u"Tips"_s, u"Tools"_s});
    }

    // A cell is edited either in a combo box, whose inner field is returned, or in a plain line
    // edit. The result is null when no editor is open.
    static QLineEdit* cellField(SplitTableView* table)
    {
        QWidget* editor = table->cellEditor();
        if (auto* box = qobject_cast<ZuNSComboBoxPlus*>(editor))
            return box->field();
        return qobject_cast<QLineEdit*>(editor);
    }
    // Double-clicks a cell and types `text` in place of what it holds, then Return.
    static void typeIntoCell(SplitTableView* table, int row, int column, const QString& text)
    {
        // Mouse events for a table go to its viewport, and `visualRect` gives the cell's place in
        // the viewport's coordinates.
        const QPoint at = table->visualRect(table->model()->index(row, column)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
        QLineEdit* field = cellField(table);
        // An ASSERT in a helper ends the helper alone; the calling test goes on and fails at its
        // next comparison.
        ASSERT_NE(field, nullptr) << "no cell editor at " << row << "," << column;
        field->selectAll();
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        // Lets events queued by the Return run before the caller reads the table.
        QApplication::processEvents();
    }
    static void selectRow(SplitTableView* table, int row)
    {
        const QPoint at = table->visualRect(table->model()->index(row, 1)).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
    }
    // Returns one string for each row, so comparing it with a list also checks the number of
    // splits.
    static QStringList column(SplitTableView* table, int column)
    {
        QStringList values;
        for (int row = 0; row < table->model()->rowCount(); ++row)
            values.append(table->model()->index(row, column).data().toString());
        return values;
    }
};

TEST_F(SplitTablesTest, theConfirmationSplitsATransactionOfMinus45)
{
    // One instruction fits both lunches and asks for confirmation, so each of the two transactions
    // stops at the confirmation window.
    InstructionRecord lunch{{instr::descriptionMatch, u"LUNCH CAFE"_s},
                            {instr::category, u"Dining"_s},
                            {instr::categoryConfirm, ruleFlagOn}};
    addInstruction(lunch);
    walk(u"two-lunches.qif"_s);
    QWidget* window = confirmation();
    ASSERT_TRUE(window);
    auto* table = find<SplitTableView>(window, u"splitsTable"_s);
    EXPECT_FALSE(table->isVisible());
    EXPECT_TRUE(find<QPushButton>(window, u"addRemoveSplitsButton"_s)->isEnabled());

    type(window, u"confirmedCategoryText"_s, u"Food"_s);
    click(window, u"addRemoveSplitsButton"_s);
    window = confirmation();
    ASSERT_TRUE(window);
    EXPECT_TRUE(table->isVisible());
    EXPECT_FALSE(isShown(window, u"confirmedCategoryText"_s));
    EXPECT_EQ(find<QPushButton>(window, u"addRemoveSplitsButton"_s)->text(), u"Remove Splits"_s);
    // The first split takes over the transaction's category, memo and whole amount, and an empty
    // second one is ready to be filled in.
    EXPECT_EQ(column(table, 0), (QStringList{u"Food"_s, u""_s}));
    EXPECT_EQ(column(table, 1), (QStringList{u"Lunch"_s, u""_s}));
    EXPECT_EQ(column(table, 2), (QStringList{u"-45.00"_s, u""_s}));

    // The second split's category is being typed in and completes from the category list.
    QLineEdit* category = cellField(table);
    ASSERT_NE(category, nullptr);
    QTest::keyClicks(category, u"Ti"_s);
    EXPECT_EQ(category->text(), u"Tips"_s);
    QTest::keyClick(category, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible()) << "Return stores the cell; it does not press OK";
    EXPECT_EQ(column(table, 0), (QStringList{u"Food"_s, u"Tips"_s}));

    typeIntoCell(table, 1, 2, u"-10.00"_s);
    // The first split gives up what the second takes, so the sum stays the transaction's amount:
    // -45.00 less -10.00 is -35.00.
    EXPECT_EQ(column(table, 2), (QStringList{u"-35.00"_s, u"-10.00"_s}));

    // Delete: for some splits, never all of them.
    auto* remove = find<QPushButton>(window, u"deleteSelectedSplitButton"_s);
    table->selectAll();
    QApplication::processEvents();
    // With all rows selected nothing would be left to carry the amount, so the button is off.
    EXPECT_FALSE(remove->isEnabled());
    table->clearSelection();
    selectRow(table, 1);
    EXPECT_TRUE(remove->isEnabled());
    click(window, u"deleteSelectedSplitButton"_s);
    // The deleted amount goes back to the first split: -35.00 and -10.00 make -45.00 again.
    EXPECT_EQ(column(table, 2), (QStringList{u"-45.00"_s}));
    EXPECT_FALSE(remove->isEnabled());

    // The only split's amount changed: a second split takes the difference.
    typeIntoCell(table, 0, 2, u"-40.00"_s);
    // The new row makes up the rest: -45.00 less -40.00 is -5.00. Its category stays empty, which
    // shows in the output below.
    EXPECT_EQ(column(table, 2), (QStringList{u"-40.00"_s, u"-5.00"_s}));

    click(window, u"addSplitButton"_s);
    ASSERT_EQ(table->model()->rowCount(), 3);
    category = cellField(table);
    ASSERT_NE(category, nullptr) << "the new split's category is being edited";
    QTest::keyClicks(category, u"Too"_s);
    QTest::keyClick(category, Qt::Key_Return);
    typeIntoCell(table, 2, 2, u"-1.25"_s);
    // The third amount comes out of the first split and not the second: -40.00 less -1.25 is
    // -38.75. All three still add up to -45.00.
    EXPECT_EQ(column(table, 2), (QStringList{u"-38.75"_s, u"-5.00"_s, u"-1.25"_s}));

    click(window, u"confirmOKButton"_s);
    window = confirmation();
    ASSERT_TRUE(window);
    // The next lunch has its instruction's category, no splits.
    EXPECT_FALSE(table->isVisible());
    click(window, u"confirmOKButton"_s);
    EXPECT_EQ(ends, 1);
    // The splits are written in table order after the total. The second has neither category nor
    // memo, so its S and E lines are empty but still present.
    EXPECT_EQ(output, header +
                          u"D1/5/2024\nPLUNCH CAFE 1\nMLunch\nT-45.00\n"
                          "SFood\nELunch\n$-38.75\nS\nE\n$-5.00\nSTools\nE\n$-1.25\n^\n"_s +
                          qif(u"1/6/2024"_s, u"LUNCH CAFE 2"_s, u"Dinner"_s, u"-30.00"_s, u"Dining"_s));
}

TEST_F(SplitTablesTest, anInstructionWithSplitsFromTheNewInstructionWindowSplitsTheNextTransaction)
{
    // No instruction is stored yet, so the walk stops at the first lunch to ask for a new one.
    walk(u"two-lunches.qif"_s);
    QWidget* window = newInstruction();
    ASSERT_TRUE(window);
    // The match shortened to what both lunches begin with.
    key(window, u"descriptionMatchText"_s, Qt::Key_Backspace, 2);
    type(window, u"categoryText"_s, u"Food"_s);
    click(window, u"instructionAddRemoveSplitsButton"_s);
    EXPECT_EQ(find<QPushButton>(window, u"instructionAddRemoveSplitsButton"_s)->text(), u"Remove Splits"_s);
    // Turning on splits also turns on the confirmation, which is why both lunches are shown for
    // confirming after the save.
    EXPECT_TRUE(find<QCheckBox>(window, u"categoryConfirmSwitch"_s)->isChecked());
    EXPECT_FALSE(isShown(window, u"categoryText"_s));
    auto* table = find<SplitTableView>(window, u"instructionSplitsTable"_s);
    EXPECT_TRUE(table->isVisible());
    EXPECT_EQ(column(table, 0), (QStringList{u"Food"_s, u""_s}));
    EXPECT_EQ(column(table, 1), (QStringList{u"Lunch"_s, u""_s}));

    QLineEdit* category = cellField(table);
    ASSERT_NE(category, nullptr);
    QTest::keyClicks(category, u"Tips"_s);
    QTest::keyClick(category, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible()) << "Return stores the cell; it does not save";
    typeIntoCell(table, 1, 2, u"-3.00"_s);
    // The instruction's amounts stay as typed: they are for every amount.
    EXPECT_EQ(column(table, 2), (QStringList{u""_s, u"-3.00"_s}));

    // A third split added and deleted again.
    click(window, u"instructionAddSplitButton"_s);
    ASSERT_EQ(table->model()->rowCount(), 3);
    // Adding a split opens its category for editing; Escape closes that editor before the row is
    // selected for deletion.
    QTest::keyClick(cellField(table), Qt::Key_Escape);
    selectRow(table, 2);
    click(window, u"instructionDeleteSelectedSplitButton"_s);
    ASSERT_EQ(table->model()->rowCount(), 2);

    // The amount tab has its own split list.
    auto* tabs = find<QTabWidget>(window, u"instructionTabView"_s);
    tabs->setCurrentIndex(AmountInstructionTabIndex);
    // The button follows the tab in front. Splits were added on the first tab only, so here it
    // still offers to add them.
    EXPECT_EQ(find<QPushButton>(window, u"instructionAddRemoveSplitsButton"_s)->text(), u"Add Splits"_s);
    tabs->setCurrentIndex(InstructionTabIndex);

    click(window, u"okButton"_s);
    // Looked up by the shortened match: "LUNCH CAFE 1" without its last two characters, which also
    // fits the second lunch.
    const std::optional<InstructionRecord> saved =
        Instructions().instructionMatching(u"LUNCH CAFE"_s, instr::descriptionMatch);
    ASSERT_TRUE(saved);
    // Two splits, as the deleted third must not be saved.
    EXPECT_EQ(saved->value(instr::splits).toList().size(), 2);

    // Both lunches are confirmed with the instruction's splits, the first split taking the
    // transaction's amount (and keeping the memo of the transaction it was made from).
    window = confirmation();
    ASSERT_TRUE(window);
    auto* splits = find<SplitTableView>(window, u"splitsTable"_s);
    // The amount left empty in the instruction is filled from each transaction, -45.00 here and
    // -30.00 for the next lunch, while the typed -3.00 stays the same for both.
    EXPECT_EQ(column(splits, 2), (QStringList{u"-45.00"_s, u"-3.00"_s}));
    click(window, u"confirmOKButton"_s);
    window = confirmation();
    ASSERT_TRUE(window);
    EXPECT_EQ(column(splits, 0), (QStringList{u"Food"_s, u"Tips"_s}));
    EXPECT_EQ(column(splits, 2), (QStringList{u"-30.00"_s, u"-3.00"_s}));
    click(window, u"confirmOKButton"_s);
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(output.endsWith(u"T-30.00\nSFood\nELunch\n$-30.00\nSTips\nE\n$-3.00\n^\n"_s))
        << output.toStdString();
}

// On the amount tab the instruction is for one known amount, so its splits can be balanced as in
// the confirmation window, unlike those of the other tab.
TEST_F(SplitTablesTest, theAmountTabsSplitsAreBalancedAgainstTheAmount)
{
    walk(u"two-lunches.qif"_s);
    QWidget* window = newInstruction();
    ASSERT_TRUE(window);
    auto* tabs = find<QTabWidget>(window, u"instructionTabView"_s);
    tabs->setCurrentIndex(AmountInstructionTabIndex);
    click(window, u"amountSwitch"_s);
    type(window, u"amountDescriptionText"_s, u"Big lunch"_s);
    type(window, u"amountCategoryText"_s, u"Food"_s);
    click(window, u"instructionAddRemoveSplitsButton"_s);
    EXPECT_TRUE(find<QCheckBox>(window, u"amountConfirmSwitch"_s)->isChecked());
    auto* table = find<SplitTableView>(window, u"amountInstructionSplitsTable"_s);
    ASSERT_EQ(table->model()->rowCount(), 2);
    // The second split's category is open for editing after the click; it is left empty, since
    // only the amounts matter here.
    QTest::keyClick(cellField(table), Qt::Key_Escape);
    typeIntoCell(table, 1, 2, u"-15.00"_s);
    // The first split is reduced by what was typed into the second: -45.00 less -15.00 is -30.00.
    EXPECT_EQ(column(table, 2), (QStringList{u"-30.00"_s, u"-15.00"_s}));
    EXPECT_FALSE(find<SplitTableView>(window, u"instructionSplitsTable"_s)->isVisibleTo(window));
}
