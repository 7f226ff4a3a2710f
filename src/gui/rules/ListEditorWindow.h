#pragma once

#include <QDialog>

class QPushButton;

namespace tallyfox {

class ListEditor;
class ZuCellTableViewArray;

// The window of a list editor (descriptions, categories, accounts): the list table over the
// editor's working list, with OK and Cancel. Modal; it holds nothing but its controls. The
// window is named after its editor ("editDescriptionsWindow", "editCategoriesWindow",
// "editAccountsWindow"), its table "descriptionsTable", "categoriesTable" or "accountsTable"
// (see ZuCellTableViewArray for the table's own parts), its buttons "okButton" and
// "cancelButton". Return in a cell stores the cell; Escape is Cancel.
//
// The main window opens one from its Edit menu with ListEditorWindow::run.
class ListEditorWindow : public QDialog {
    Q_OBJECT
public:
    // Runs the editor's window over `parent` until OK or Cancel: the editor takes its working
    // copy (and disables the menus), the window edits it, and the editor stores it on OK (and
    // enables the menus). Answers 1 for OK and 0 for Cancel.
    static int run(QWidget* parent, ListEditor& editor, const QString& windowName, const QString& tableName);

    ListEditorWindow(ListEditor& editor, const QString& windowName, const QString& tableName,
                     QWidget* parent = nullptr);

    ZuCellTableViewArray* table() const { return m_table; }

    // OK and Cancel end the table first; closing the window is Cancel.
    void accept() override;
    void reject() override;

private:
    ListEditor& m_editor;
    ZuCellTableViewArray* m_table = nullptr;
    QPushButton* m_okButton = nullptr;
};

} // namespace tallyfox
