#pragma once

#include <QHash>
#include <QPersistentModelIndex>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

namespace tallyfox {

class ZuNSComboBoxPlus;

// The cell editors of the program's editable tables: a text field by default, a pop-up of fixed
// items for a column of choices (the model's edit value is the chosen item's index), or a list
// field that the table's owner makes (a ZuNSComboBoxPlus over a store, completing as the user
// types), whose text becomes the cell's value. Return stores the cell, Escape abandons it; a
// pop-up stores the item as soon as it is chosen.
class ZuCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void setChoices(int column, const QStringList& items);
    void setListField(int column, std::function<ZuNSComboBoxPlus*(QWidget* parent)> make);
    void clearColumns();

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

    // Ends the editing of a cell: the editor is closed first, then (with `store`) what it holds
    // goes to the model. In that order a model that shows its rows afresh on a change (sorted
    // anew, a split added) never pulls the editor from under the view that is closing it.
    void finishEditing(QWidget* editor, bool store);

protected:
    // Return, Tab and the focus leaving the cell store it; Return only that (the window's
    // default button is not pressed).
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    static QVariant editedValue(QWidget* editor);

    QHash<int, QStringList> m_choices;
    QHash<int, std::function<ZuNSComboBoxPlus*(QWidget*)>> m_listFields;
    mutable QHash<QWidget*, QPersistentModelIndex> m_editors; // open editors and their cells
};

// A table view whose cell being edited can be ended from outside: stored (as Return does) or
// abandoned (as Escape does). The editable tables end it before every button's action.
class ZuCellTableView : public QTableView {
    Q_OBJECT
public:
    using QTableView::QTableView;

    // Ends the editing of the cell being edited, if any: `store` puts what was typed into the
    // model first.
    void endEditing(bool store);
    // The editor of the cell being edited; none when no cell is.
    QWidget* cellEditor() const;
};

} // namespace tallyfox
