// The instruction list opened from Edit > Instructions and driven as a user drives it: its
// rows, a double-click into the instruction window and back, Delete, OK and Cancel.
#include "core/rules/Instructions.h"
#include "core/rules/InstructionDialog.h"
#include "gui/widgets/ZuCellEditing.h"
#include "gui/widgets/ZuCellTableViewArray.h"
#include "support/QtPrinters.h"

#include "SessionWindowSupport.h"

using namespace tallyfox;
using namespace Qt::StringLiterals;

// Starts each test with three stored instructions, two that match on the description and one on
// the category. The tests work through editInstructions, which keeps the list open while their
// callback runs; a callback therefore has to end by pressing OK or Cancel, or the menu action
// never returns.
class InstructionListWindowTest : public test::SessionWindowTest {
protected:
    void SetUp() override
    {
        SessionWindowTest::SetUp();
        Instructions instructions;
        instructions.setInstruction(
            {{instr::descriptionMatch, u"AMAZON"_s}, {instr::category, u"Shopping"_s}});
        instructions.setInstruction({{instr::categoryMatch, u"Auto"_s}, {instr::category, u"Car"_s}});
        instructions.setInstruction({{instr::descriptionMatch, u"SAFEWAY"_s}, {instr::category, u"Food"_s}});
    }

    // Opens Edit > Instructions and acts on the list while it runs.
    void editInstructions(std::function<void(QWidget*, ZuCellTableViewArray*)> act)
    {
        bool shown = false;
        // The flag is captured by reference, which is sound because trigger() below returns only
        // after the list has closed.
        test::whenShown(u"editInstructionsWindow"_s, [&shown, act = std::move(act)](QWidget* list) {
            shown = true;
            auto* table = list->findChild<ZuCellTableViewArray*>(u"instructionsTable"_s);
            ASSERT_NE(table, nullptr);
            act(list, table);
        });
        action(u"editInstructionsMenuItem"_s)->trigger();
        // Tells a list that never opened from one whose checks passed, as the checks in the
        // callback run only if it shows.
        EXPECT_TRUE(shown);
        // The menu item has to be usable again once the list is closed.
        EXPECT_TRUE(action(u"editInstructionsMenuItem"_s)->isEnabled());
    }

    static QStringList rows(ZuCellTableViewArray* table, int column)
    {
        // Reads the texts from the view's model, so rows scrolled out of sight are included and
        // the order is the one shown.
        QStringList shown;
        const QAbstractItemModel* model = table->view()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            shown.append(model->index(row, column).data().toString());
        return shown;
    }
    static QPoint cellCentre(ZuCellTableViewArray* table, int row)
    {
        // visualRect gives viewport coordinates, which is why the clicks are sent to the viewport
        // and not to the view.
        return table->view()->visualRect(table->view()->model()->index(row, 0)).center();
    }
    static void doubleClickRow(ZuCellTableViewArray* table, int row)
    {
        QWidget* viewport = table->view()->viewport();
        // A plain press and release come before the double-click, as they do with a real mouse, so
        // the row is already selected when it arrives.
        QTest::mousePress(viewport, Qt::LeftButton, {}, cellCentre(table, row));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, cellCentre(table, row));
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, cellCentre(table, row));
    }
    static void press(QWidget* window, const QString& button)
    {
        QTest::mouseClick(window->findChild<QPushButton*>(button), Qt::LeftButton);
    }
    static QStringList matches()
    {
        // A new Instructions object is made for each call, so the answer comes from the store and
        // not from what a window holds.
        QStringList list;
        for (const QVariant& entry : Instructions().getInstructionsArray())
            list.append(Instructions::matchString(entry.toMap()));
        return list;
    }
    static QByteArray storeFile() { return test::readFile(gPrefs->prefsPath()); }
};

TEST_F(InstructionListWindowTest, aDoubleClickedInstructionIsChangedInItsWindowAndKeptByOK)
{
    editInstructions([](QWidget* list, ZuCellTableViewArray* table) {
        EXPECT_EQ(rows(table, 0), (QStringList{u"AMAZON"_s, u"Auto"_s, u"SAFEWAY"_s}));
        EXPECT_EQ(rows(table, 1), (QStringList{u"Description"_s, u"Category"_s, u"Description"_s}));
        EXPECT_FALSE(table->addButton()->isVisible());

        // Armed before the double-click, because doubleClickRow returns only after the instruction
        // window has closed.
        test::whenShown(u"instructionWindow"_s, [](QWidget* editor) {
            auto* match = editor->findChild<QLineEdit*>(u"matchText"_s);
            ASSERT_NE(match, nullptr);
            EXPECT_EQ(match->text(), u"SAFEWAY"_s);
            match->setFocus();
            match->selectAll();
            QTest::keyClicks(match, u"ALDI"_s);
            QTest::mouseClick(editor->findChild<QPushButton*>(u"saveChangesButton"_s), Qt::LeftButton);
        });
        doubleClickRow(table, 2);
        // The renamed row moves from the last place to the first, as ALDI sorts before AMAZON.
        EXPECT_EQ(rows(table, 0), (QStringList{u"ALDI"_s, u"AMAZON"_s, u"Auto"_s}));
        const QModelIndexList selected = table->view()->selectionModel()->selectedRows();
        ASSERT_EQ(selected.size(), 1);
        // The selection has to follow the instruction from row 2 to row 0 and not stay at its old
        // position.
        EXPECT_EQ(selected.first().row(), 0) << "the instruction where it now stands";
        press(list, u"okButton"_s);
    });
    freshPrefs();
    EXPECT_EQ(matches(), (QStringList{u"ALDI"_s, u"AMAZON"_s, u"Auto"_s}));
    for (const QVariant& entry : Instructions().getInstructionsArray()) {
        // Neither of these two keys may be left in a stored record.
        EXPECT_FALSE(entry.toMap().contains(instructiontext::typeKey));
        EXPECT_FALSE(entry.toMap().contains(instructiontext::matchKey));
    }
}

TEST_F(InstructionListWindowTest, renamingOntoAnotherInstructionIsRefusedInTheWindow)
{
    editInstructions([](QWidget* list, ZuCellTableViewArray* table) {
        test::whenShown(u"instructionWindow"_s, [](QWidget* editor) {
            auto* match = editor->findChild<QLineEdit*>(u"matchText"_s);
            match->setFocus();
            match->selectAll();
            // Lower case on purpose: the name counts as taken although the stored one is AMAZON.
            QTest::keyClicks(match, u"amazon"_s);
            auto* warning = editor->findChild<QLabel*>(u"notContainedLabel"_s);
            EXPECT_TRUE(warning->isVisible());
            EXPECT_EQ(warning->text(), instructiontext::matchTakenWarning);
            EXPECT_FALSE(editor->findChild<QPushButton*>(u"saveChangesButton"_s)->isEnabled());
            QTest::keyClick(match, Qt::Key_Return); // Save is the default button: refused too
            // The window has to be open still after Return; it is then left through Cancel.
            EXPECT_TRUE(editor->isVisible());
            QTest::mouseClick(editor->findChild<QPushButton*>(u"cancelButton"_s), Qt::LeftButton);
        });
        doubleClickRow(table, 2);
        press(list, u"okButton"_s);
    });
    // OK in the list after the refused rename keeps all three instructions as they were.
    EXPECT_EQ(matches(), (QStringList{u"AMAZON"_s, u"Auto"_s, u"SAFEWAY"_s}));
}

TEST_F(InstructionListWindowTest, cancelGivesUpDeletionsAndSavedInstructionsAlike)
{
    // Writes the instructions from SetUp to disk first, so that the bytes read next already hold
    // them.
    gPrefs->synchronize();
    const QByteArray before = storeFile();
    editInstructions([](QWidget* list, ZuCellTableViewArray* table) {
        QTest::mouseClick(table->view()->viewport(), Qt::LeftButton, {}, cellCentre(table, 0));
        // Delete becomes available through the row selected by the click above.
        ASSERT_TRUE(table->deleteButton()->isEnabled());
        QTest::mouseClick(table->deleteButton(), Qt::LeftButton);
        EXPECT_EQ(rows(table, 0), (QStringList{u"Auto"_s, u"SAFEWAY"_s}));
        // Deleted from its window.
        test::whenShown(u"instructionWindow"_s, [](QWidget* editor) {
            QTest::mouseClick(editor->findChild<QPushButton*>(u"deleteInstructionButton"_s), Qt::LeftButton);
        });
        // With AMAZON gone, SAFEWAY stands in row 1 and no longer in row 2.
        doubleClickRow(table, 1);
        EXPECT_EQ(rows(table, 0), QStringList{u"Auto"_s});
        press(list, u"cancelButton"_s);
    });
    // Compares the file byte for byte, so even a write that changed only the order or an unrelated
    // key would show.
    EXPECT_EQ(storeFile(), before);
    EXPECT_EQ(matches(), (QStringList{u"AMAZON"_s, u"Auto"_s, u"SAFEWAY"_s}));
}
