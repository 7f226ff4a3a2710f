// The list table widget driven as a user drives it: Add and typing into the new row, the error
// line, Delete and the selection, pop-up cells, double-click, OK and Cancel.
#include "gui/widgets/ZuCellEditing.h"
#include "gui/widgets/ZuCellTableViewArray.h"

#include "support/QtPrinters.h"

#include "GuiTestHelpers.h"

#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace tallyfox;
using namespace Qt::StringLiterals;

// The table edits the list it is bound to, so the tests act on the widget and then compare two
// things: array, which holds the entries, and rows(), which is what the view shows. A test sets
// the delegate's functions first, then calls bindStrings, which binds the list and shows the
// window.
class ListTableWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The dialog becomes the parent of the layout and the table and deletes them, so table is
        // a plain pointer.
        auto* layout = new QVBoxLayout(&window);
        table = new ZuCellTableViewArray(u"testTable"_s, &window);
        layout->addWidget(table);
        window.resize(400, 400);
    }

    void show()
    {
        window.show();
        window.activateWindow();
        // Keyboard focus needs an active window, and typeIntoCell checks that the cell's editor
        // has it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    void bindStrings(const QStringList& list, const QString& identifier = u"UniqueDescription"_s)
    {
        array.clear();
        for (const QString& s : list)
            array.append(s);
        // The table gets the address of array, so edits land in the test's own list. The third
        // part of a column lists its pop-up items and is empty here, which makes it a text column.
        table->initWithArray(&array, {{identifier, u"Description"_s, {}}}, {}, delegate);
        show();
    }

    QStringList rows() const
    {
        QStringList shown;
        const QAbstractItemModel* model = table->view()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            shown.append(model->index(row, 0).data().toString());
        return shown;
    }

    QPoint cellCentre(int row, int column = 0) const
    {
        return table->view()->visualRect(table->view()->model()->index(row, column)).center();
    }

    void clickRow(int row, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(table->view()->viewport(), Qt::LeftButton, modifiers, cellCentre(row));
    }

    // A double-click as the view takes one: the press of its first click, then the second.
    void doubleClickCell(int row, int column = 0)
    {
        // The viewport receives the mouse events, and cellCentre gives positions in its
        // coordinates.
        QWidget* viewport = table->view()->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, cellCentre(row, column));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, cellCentre(row, column));
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, cellCentre(row, column));
    }

    // Types into the cell being edited and ends with Return.
    void typeIntoCell(const QString& text)
    {
        auto* editor = qobject_cast<QLineEdit*>(table->view()->cellEditor());
        ASSERT_NE(editor, nullptr) << "no cell is being edited";
        EXPECT_TRUE(editor->hasFocus());
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // The cell's delegate stores it from the event loop.
        QApplication::processEvents();
    }

    QDialog window;
    ZuCellTableViewArray* table = nullptr;
    QVariantList array;
    ListTableDelegate delegate;
};

TEST_F(ListTableWidgetTest, addStartsTypingInANewRowThatThenGoesToItsPlace)
{
    int changes = 0;
    delegate.changed = [&changes] { ++changes; };
    bindStrings({u"Alpha"_s, u"Gamma"_s});
    // With no row selected there is nothing to delete; Add selects its new row, which is why the
    // button is enabled two steps later.
    EXPECT_FALSE(table->deleteButton()->isEnabled());
    QTest::mouseClick(table->addButton(), Qt::LeftButton);
    EXPECT_EQ(rows(), (QStringList{u"Alpha"_s, u"Gamma"_s, u""_s}));
    EXPECT_TRUE(table->deleteButton()->isEnabled());
    typeIntoCell(u"beta"_s);
    // The lower-case beta goes between Alpha and Gamma, so the order ignores case; by character
    // code it would come last.
    EXPECT_EQ(array, (QVariantList{u"Alpha"_s, u"beta"_s, u"Gamma"_s}));
    EXPECT_EQ(rows(), (QStringList{u"Alpha"_s, u"beta"_s, u"Gamma"_s}));
    EXPECT_EQ(table->view()->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table->view()->selectionModel()->selectedRows().first().row(), 1);
    // Adding the empty row and naming it count together as one change.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(table->view()->cellEditor(), nullptr);
}

// The refused text is not kept: the row is empty again and remains until OK, which drops it, so
// array ends with the two entries it began with.
TEST_F(ListTableWidgetTest, aDuplicateShowsTheErrorLineUntilTheNextClick)
{
    bindStrings({u"Alpha"_s, u"Gamma"_s});
    QTest::mouseClick(table->addButton(), Qt::LeftButton);
    typeIntoCell(u"Gamma"_s);
    EXPECT_TRUE(table->errorMsgField()->isVisible());
    EXPECT_EQ(table->errorMsgField()->text(), listtable::entryExists);
    EXPECT_EQ(rows(), (QStringList{u"Alpha"_s, u"Gamma"_s, u""_s}));
    clickRow(0);
    EXPECT_FALSE(table->errorMsgField()->isVisible());
    // ok() answers 1 and cancel() answers 0, as the Cancel test below shows.
    EXPECT_EQ(table->ok(), 1);
    EXPECT_EQ(array, (QVariantList{u"Alpha"_s, u"Gamma"_s}));
}

TEST_F(ListTableWidgetTest, deleteRemovesTheSelectedRowsAndCancelBringsThemBack)
{
    bindStrings({u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s});
    clickRow(3);
    // The shift-click extends the selection from row 3 to row 4, so Delete takes out D and E
    // together.
    clickRow(4, Qt::ShiftModifier);
    ASSERT_TRUE(table->deleteButton()->isEnabled());
    QTest::mouseClick(table->deleteButton(), Qt::LeftButton);
    EXPECT_EQ(rows(), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    const QModelIndexList selected = table->view()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    // The selection would have stood at row 3, which no longer exists, so it moves up to row 2,
    // the entry C.
    EXPECT_EQ(selected.first().row(), 2) << "the new last row";

    // Editing a cell by double-click, then Cancel: the list as it was bound.
    doubleClickCell(0);
    typeIntoCell(u"Z"_s);
    // Renaming A to Z also moves it, from the first place to the last.
    EXPECT_EQ(rows(), (QStringList{u"B"_s, u"C"_s, u"Z"_s}));
    EXPECT_EQ(table->cancel(), 0);
    // Cancel brings back both the deleted rows and the renamed one, not just the latest edit.
    EXPECT_EQ(array, (QVariantList{u"A"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s}));
}

// Return is not pressed, so the text is still only in the open editor when ok() is called, and
// ok() has to take it from there.
TEST_F(ListTableWidgetTest, okStoresTheCellBeingTypedIn)
{
    bindStrings({u"Alpha"_s});
    QTest::mouseClick(table->addButton(), Qt::LeftButton);
    auto* editor = qobject_cast<QLineEdit*>(table->view()->cellEditor());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, u"Beta"_s);
    EXPECT_EQ(table->ok(), 1);
    EXPECT_EQ(array, (QVariantList{u"Alpha"_s, u"Beta"_s}));
}

TEST_F(ListTableWidgetTest, popUpCellsStoreTheChosenItemsIndex)
{
    // Entries with several columns are maps. The type is kept as a number, the position of its
    // word in the pop-up list: 0 shows as Bank and 1 as Credit Card.
    array = {QVariantMap{{u"Name"_s, u"Checking"_s}, {u"TypeNumber"_s, qint64(0)}}};
    table->initWithArray(
        &array, {{u"Name"_s, u"Name"_s, {}}, {u"TypeNumber"_s, u"Type"_s, {u"Bank"_s, u"Credit Card"_s}}},
        {u"Name"_s, u"TypeNumber"_s}, delegate);
    show();
    EXPECT_EQ(table->view()->model()->index(0, 1).data().toString(), u"Bank"_s);
    doubleClickCell(0, 1);
    auto* popUp = qobject_cast<QComboBox*>(table->view()->cellEditor());
    ASSERT_NE(popUp, nullptr);
    popUp->setCurrentIndex(1);
    // The signal is what tells the table a choice was made, since setCurrentIndex does not send
    // it; the number is stored while it is handled, so no event loop run is needed before the
    // check.
    Q_EMIT popUp->activated(1);
    EXPECT_EQ(array.first().toMap().value(u"TypeNumber"_s).toLongLong(), 1);
    EXPECT_EQ(table->view()->model()->index(0, 1).data().toString(), u"Credit Card"_s);
}

// When the delegate has editEntryAtIndex, a double-click calls it with the row in place of opening
// the cell. The function changes array itself, so the new text appears only because the table
// reads the list again afterwards.
TEST_F(ListTableWidgetTest, doubleClickOpensTheEntryWhenTheDelegateEditsEntries)
{
    qsizetype opened = -1;
    delegate.editEntryAtIndex = [this, &opened](qsizetype row) {
        opened = row;
        array[row] = u"Alpha (edited)"_s;
    };
    bindStrings({u"Alpha"_s, u"Beta"_s}, listtable::noChange);
    doubleClickCell(0);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(table->view()->cellEditor(), nullptr) << "the cell itself is not edited";
    EXPECT_EQ(rows().first(), u"Alpha (edited)"_s) << "the table reloads afterwards";
}
