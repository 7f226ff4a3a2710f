#pragma once

#include "core/rules/ListTable.h"

#include <QWidget>

#include <functional>

class QDialog;
class QDialogButtonBox;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace tallyfox {

class ZuCellDelegate;
class ZuCellTableView;
class ZuNSComboBoxPlus;

// The one list-editing widget of the program: a table that edits, in place, a list its caller
// owns, with Add and Delete buttons and an error line under it, over the core's ListTable (which
// holds every rule: sorted insertion, "Unique", "NOCHANGE", "Nonalphabetized", the delegate's
// operations, Cancel restoring the list). The widget shows the list and hands the user's
// clicks, typing and selections to the ListTable; it keeps nothing of its own.
//
// An editor window puts one in its layout, binds it each time it opens, and ends its modal
// session from the table's OK and Cancel:
//
//     auto* table = new ZuCellTableViewArray(u"descriptionsTable"_s, window);
//     table->initWithArray(&list, {{u"UniqueDescription"_s, tr("Description")}}, {});
//     connect(okButton, &QPushButton::clicked, window, [=] { window->done(table->ok()); });
//     connect(cancelButton, &QPushButton::clicked, window, [=] { window->done(table->cancel()); });
//
// Its children carry the outlet names "tableView", "addButton", "deleteButton" and
// "errorMsgField"; the widget itself the name it is given. Double-click edits a cell, or opens
// the entry when the delegate has editEntryAtIndex. Columns with choices edit in a pop-up; a
// column can be given a list field (setListField) that completes from a store.
class ZuCellTableViewArray : public QWidget {
    Q_OBJECT
public:
    explicit ZuCellTableViewArray(const QString& outlet, QWidget* parent = nullptr);
    ~ZuCellTableViewArray() override;

    // Binds the table to `array` (ListTable::initWithArray) and shows it from the top, nothing
    // selected, the error line hidden. Called each time the editor opens.
    void initWithArray(QVariantList* array, const QList<ListTableColumn>& columns, const QStringList& keys,
                       ListTableDelegate delegate = {});

    // OK and Cancel of the window around the table: the cell being edited is stored (OK) or
    // abandoned (Cancel) first. Each answers the modal session's code (1 for OK, 0 for Cancel).
    int ok();
    int cancel();

    // The owner changed the list (or the table's selection) itself, or bound the table itself
    // (table().initWithArray): shown anew.
    void reloadData();

    // Makes the column's cells list fields, made by `make` (for example over the category list).
    void setListField(int column, std::function<ZuNSComboBoxPlus*(QWidget* parent)> make);
    // A table whose entries the owner adds itself, or that takes none, may hide Add.
    void setAddButtonShown(bool shown);
    // An owner's button of its own, put in the row of Add and Delete after them.
    void addToButtonRow(QWidget* button);

    ListTable& table() { return m_table; }
    const ListTable& table() const { return m_table; }
    ZuCellTableView* view() const { return m_view; }
    QPushButton* addButton() const { return m_addButton; }
    QPushButton* deleteButton() const { return m_deleteButton; }
    QLabel* errorMsgField() const { return m_errorMsgField; }

private:
    class Model;

    // Sets the view up for the table's columns: pop-up cells, what a double-click does.
    void configure();
    // Shows the list as the table now holds it (all rows read again), then its state.
    void reload();
    // Shows the table's state: the selection, the error line, Delete; then takes its requests
    // (a row to scroll to, a cell to edit).
    void render();
    // A cell's value, as the user typed it, handed to the table; the rows are shown anew.
    void cellEdited(const QModelIndex& index, const QVariant& value);
    void userSelectionChanged();

    ListTable m_table;
    Model* m_model = nullptr;
    ZuCellDelegate* m_delegate = nullptr;
    ZuCellTableView* m_view = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QLabel* m_errorMsgField = nullptr;
    QHBoxLayout* m_buttonRow = nullptr;
    bool m_rendering = false;
};

// OK and Cancel for a window around a list table, connected to the window's accept and reject.
// Return belongs to the cell being typed in, so neither button is a default button.
QDialogButtonBox* listTableButtons(QDialog* window);

} // namespace tallyfox
