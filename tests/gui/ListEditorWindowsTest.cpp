// The list editors opened from the Edit menu and driven as a user drives them: the account
// editor's type words in its pop-up cells, the category editor's refusal, and Cancel in each
// leaving the store file as it was.
#include "core/rules/Accounts.h"
#include "core/rules/Categories.h"
#include "core/rules/Descriptions.h"
#include "core/rules/ListEditor.h"
#include "gui/widgets/ZuCellEditing.h"
#include "gui/widgets/ZuCellTableViewArray.h"
#include "support/QtPrinters.h"

#include "SessionWindowSupport.h"

#include <QComboBox>
#include <QHeaderView>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// Builds an entry in the form the store keeps, with the type as its stored word. It serves both to
// fill the list and to compare it afterwards, so an extra key in a stored entry would show as a
// difference.
QVariantMap account(const QString& name, const QString& type)
{
    return {{acct::name, name}, {acct::type, type}};
}

} // namespace

// edit() opens an editor from its menu item and hands its window to a function that must also
// close it. The other helpers work on the ZuCellTableViewArray inside that window, and the tests
// compare the stored lists, or the bytes of the store file, once the editor has gone.
class ListEditorWindowsTest : public test::SessionWindowTest {
protected:
    // Opens the editor from its menu item and acts on its window while it runs.
    void edit(const QString& menuItem, const QString& windowName, std::function<void(QWidget*)> act)
    {
        bool shown = false;
        // The callback is set up before the trigger, because the menu action does not return until
        // the editor is closed. It holds shown by reference, so it has to run within this call.
        test::whenShown(windowName, [&shown, act = std::move(act)](QWidget* editor) {
            shown = true;
            act(editor);
        });
        QAction* item = action(menuItem);
        ASSERT_TRUE(item->isEnabled());
        item->trigger();
        // If the window did not appear, the checks inside act never ran; without this flag the
        // test could pass having tested nothing.
        EXPECT_TRUE(shown) << windowName.toStdString();
        EXPECT_TRUE(item->isEnabled()) << "the menus are enabled again";
    }

    static ZuCellTableViewArray* tableIn(QWidget* editor)
    {
        auto* table = editor->findChild<ZuCellTableViewArray*>();
        EXPECT_NE(table, nullptr);
        return table;
    }
    static QPoint cellCentre(ZuCellTableViewArray* table, int row, int column)
    {
        return table->view()->visualRect(table->view()->model()->index(row, column)).center();
    }
    // An item view takes a double-click only on the cell it last saw pressed, so a full first
    // click on the same cell comes before it.
    static void doubleClickCell(ZuCellTableViewArray* table, int row, int column)
    {
        QWidget* viewport = table->view()->viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, cellCentre(table, row, column));
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, cellCentre(table, row, column));
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, cellCentre(table, row, column));
    }
    static void typeIntoNewRow(ZuCellTableViewArray* table, const QString& text)
    {
        QTest::mouseClick(table->addButton(), Qt::LeftButton);
        // Add opens an editor in the new row at once, so the text can be typed without clicking
        // the cell.
        auto* editor = qobject_cast<QLineEdit*>(table->view()->cellEditor());
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        // Qt's item delegate queues the commit that Return causes, so the event loop must run
        // before the list is read.
        QApplication::processEvents();
    }
    // Looks a row up by the text of its first column, since rows are moved into order as entries
    // change and a fixed number might point elsewhere. The result is -1 when there is no such row.
    static int rowOf(ZuCellTableViewArray* table, const QString& name)
    {
        const QAbstractItemModel* model = table->view()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data().toString() == name)
                return row;
        }
        return -1;
    }
    static void press(QWidget* editor, const QString& button)
    {
        QTest::mouseClick(editor->findChild<QPushButton*>(button), Qt::LeftButton);
    }
    static QByteArray storeFile() { return test::readFile(gPrefs->prefsPath()); }
};

TEST_F(ListEditorWindowsTest, theAccountEditorShowsTypesAndStoresTheWordsOfChangedOnes)
{
    // The stored words differ from those shown: Mutual appears as Investment and Oth L as Other.
    Accounts().setAccountsArray({account(u"Checking"_s, u"Bank"_s), account(u"Fund"_s, u"Mutual"_s),
                                 account(u"House"_s, u"Oth L"_s)});
    edit(u"editAccountsMenuItem"_s, u"editAccountsWindow"_s, [this](QWidget* editor) {
        EXPECT_FALSE(action(u"processFileMenuItem"_s)->isEnabled()) << "the menus are off while it runs";
        ZuCellTableViewArray* table = tableIn(editor);
        EXPECT_EQ(table->objectName(), u"accountsTable"_s);
        const QAbstractItemModel* model = table->view()->model();
        EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), u"Type"_s);
        EXPECT_EQ(model->index(rowOf(table, u"Fund"_s), 1).data().toString(), u"Investment"_s);
        EXPECT_EQ(model->index(rowOf(table, u"House"_s), 1).data().toString(), u"Other"_s);

        // Checking becomes Other through its pop-up cell.
        doubleClickCell(table, rowOf(table, u"Checking"_s), 1);
        auto* popUp = qobject_cast<QComboBox*>(table->view()->cellEditor());
        ASSERT_NE(popUp, nullptr);
        EXPECT_EQ(popUp->currentText(), u"Bank"_s);
        popUp->setCurrentIndex(3);
        // setCurrentIndex alone does not emit activated, which a user's choice would, so the
        // signal is sent by hand.
        Q_EMIT popUp->activated(3);
        typeIntoNewRow(table, u"Savings"_s);
        press(editor, u"okButton"_s);
    });
    // Other covers more than one stored word. Checking was changed to it and gets Oth A, while the
    // untouched House must keep Oth L; writing back the shown type for each row would lose that.
    // Savings, whose type was not chosen, is stored as Bank.
    EXPECT_EQ(Accounts().getAccountsArray(),
              (QVariantList{account(u"Checking"_s, u"Oth A"_s), account(u"Fund"_s, u"Mutual"_s),
                            account(u"House"_s, u"Oth L"_s), account(u"Savings"_s, u"Bank"_s)}));
    // A new account also adds its transfer category, which is the account's name in square
    // brackets.
    EXPECT_TRUE(Categories().getCategoriesArray().contains(u"[Savings]"_s));
}

// The refused name is in the bracketed form that stands for a transfer. The message stays until a
// valid entry is made, and the refused row leaves nothing behind in the saved list.
TEST_F(ListEditorWindowsTest, theCategoryEditorSaysWhyATransferIsRefused)
{
    Categories().setCategoriesArray({u"Food"_s, u"Rent"_s});
    edit(u"editCategoriesMenuItem"_s, u"editCategoriesWindow"_s, [](QWidget* editor) {
        ZuCellTableViewArray* table = tableIn(editor);
        typeIntoNewRow(table, u"[Savings]"_s);
        EXPECT_TRUE(table->errorMsgField()->isVisible());
        EXPECT_EQ(table->errorMsgField()->text(), listeditortext::noTransferCategories);
        typeIntoNewRow(table, u"Gifts"_s);
        EXPECT_FALSE(table->errorMsgField()->isVisible());
        press(editor, u"okButton"_s);
    });
    // Gifts was added last but is stored between Food and Rent, as the list is kept in order.
    EXPECT_EQ(Categories().getCategoriesArray(), (QVariantList{u"Food"_s, u"Gifts"_s, u"Rent"_s}));
}

TEST_F(ListEditorWindowsTest, cancelInEveryListEditorLeavesTheStoreFileAsItWas)
{
    Accounts().setAccountsArray({account(u"Checking"_s, u"Bank"_s)});
    Categories().setCategoriesArray({u"Food"_s, u"[Checking]"_s});
    Descriptions().setDescriptionsArray({u"Coffee"_s});
    // Taken after the three lists are set, so later differences can come only from the editors.
    const QByteArray before = storeFile();
    const QList<std::pair<QString, QString>> editorsOf = {
        {u"editAccountsMenuItem"_s, u"editAccountsWindow"_s},
        {u"editCategoriesMenuItem"_s, u"editCategoriesWindow"_s},
        {u"editDescriptionsMenuItem"_s, u"editDescriptionsWindow"_s}};
    for (const auto& [menuItem, windowName] : editorsOf) {
        edit(menuItem, windowName, [](QWidget* editor) {
            ZuCellTableViewArray* table = tableIn(editor);
            typeIntoNewRow(table, u"Zebra"_s);
            // Row 0 is selected so that Delete has something to remove; a row added and a row
            // deleted are then both pending when Escape is pressed.
            QTest::mouseClick(table->view()->viewport(), Qt::LeftButton, {}, cellCentre(table, 0, 0));
            press(table, u"deleteButton"_s);
            // Escape in the window is Cancel.
            QTest::keyClick(table->view(), Qt::Key_Escape);
        });
        // Compared after each editor, so a failure names the one that wrote to the file.
        EXPECT_EQ(storeFile(), before) << windowName.toStdString();
    }
}
