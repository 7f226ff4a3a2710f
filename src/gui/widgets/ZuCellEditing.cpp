/*
 * Opens, reads and closes the cell editors of the editable tables. The delegate's createEditor
 * picks the kind of editor by column and notes it with its cell in m_editors; that entry marks the
 * editing as still open. Return, Tab, loss of focus, a chosen pop-up item and the view's
 * endEditing all lead to finishEditing, which takes the entry out, closes the editor and then
 * stores the value. The view finds the open editor itself and falls back to Qt's own commit and
 * close when it has another delegate.
 */
#include "gui/widgets/ZuCellEditing.h"

#include "gui/widgets/ZuNSComboBoxPlus.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace tallyfox {

void ZuCellDelegate::setChoices(int column, const QStringList& items)
{
    m_choices.insert(column, items);
}

void ZuCellDelegate::setListField(int column, std::function<ZuNSComboBoxPlus*(QWidget* parent)> make)
{
    m_listFields.insert(column, std::move(make));
}

void ZuCellDelegate::clearColumns()
{
    m_choices.clear();
    m_listFields.clear();
}

QWidget* ZuCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    QWidget* editor = nullptr;
    const int column = index.column();
    // Choices win over a list field if a column has both; a column with neither gets Qt's standard
    // editor.
    if (const auto choices = m_choices.constFind(column); choices != m_choices.constEnd()) {
        auto* popUp = new QComboBox(parent);
        popUp->addItems(*choices);
        popUp->setFrame(false);
        // A chosen item is stored at once, as a pop-up cell does.
        connect(popUp, &QComboBox::activated, this,
                [this, popUp] { const_cast<ZuCellDelegate*>(this)->finishEditing(popUp, true); });
        editor = popUp;
    } else if (const auto make = m_listFields.constFind(column); make != m_listFields.constEnd()) {
        ZuNSComboBoxPlus* field = (*make)(parent);
        field->setFrame(false);
        editor = field;
    } else {
        editor = QStyledItemDelegate::createEditor(parent, option, index);
    }
    // The persistent index follows its cell when rows are inserted or removed while the editor is
    // open.
    if (editor)
        m_editors.insert(editor, QPersistentModelIndex(index));
    return editor;
}

void ZuCellDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    // Editors closed by other routes, such as Escape, leave the table here, so that no entry
    // points to a deleted widget. After finishEditing the entry is already gone.
    m_editors.remove(editor);
    QStyledItemDelegate::destroyEditor(editor, index);
}

// A list field gives its text and a pop-up the index of its item, the form in which the model
// keeps choices. Any other widget gives an invalid value, on which setModelData turns to Qt's own
// handling.
QVariant ZuCellDelegate::editedValue(QWidget* editor)
{
    if (auto* field = qobject_cast<ZuNSComboBoxPlus*>(editor))
        return field->text();
    if (auto* popUp = qobject_cast<QComboBox*>(editor))
        return qint64(popUp->currentIndex());
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        return line->text();
    return {};
}

void ZuCellDelegate::finishEditing(QWidget* editor, bool store)
{
    // Closing an editor can take the focus from it and bring the event filter back here. The entry
    // is removed before closeEditor, so the second call stops at this test and the value is stored
    // once.
    const auto open = m_editors.constFind(editor);
    if (open == m_editors.constEnd())
        return;
    // Index and value are copied now, because neither the entry nor the editor can be relied on
    // after the close.
    const QPersistentModelIndex index = *open;
    const QVariant value = editedValue(editor);
    m_editors.remove(editor);
    Q_EMIT closeEditor(editor, QAbstractItemDelegate::NoHint);
    // If the row vanished meanwhile, the index is invalid and the typed value is dropped.
    if (store && index.isValid())
        const_cast<QAbstractItemModel*>(index.model())->setData(index, value, Qt::EditRole);
}

void ZuCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* field = qobject_cast<ZuNSComboBoxPlus*>(editor)) {
        field->setText(index.data(Qt::EditRole).toString());
        field->selectAll();
        return;
    }
    if (auto* popUp = qobject_cast<QComboBox*>(editor)) {
        popUp->setCurrentIndex(int(index.data(Qt::EditRole).toLongLong()));
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void ZuCellDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    const QVariant value = editedValue(editor);
    if (value.isValid())
        model->setData(index, value, Qt::EditRole);
    else
        QStyledItemDelegate::setModelData(editor, model, index);
}

void ZuCellDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    // A list field is taller than a row: it keeps its own height, centred on the cell.
    if (qobject_cast<QComboBox*>(editor)) {
        QRect rect = option.rect;
        // For a row at y 44 to 65 and an editor 30 high, the centre is 54, so the editor starts at
        // 39 and covers 39 to 68.
        const int height = std::max(rect.height(), editor->sizeHint().height());
        rect.setTop(rect.center().y() - height / 2);
        rect.setHeight(height);
        editor->setGeometry(rect);
    }
}

bool ZuCellDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(object);
    if (!editor || !m_editors.contains(editor))
        return QStyledItemDelegate::eventFilter(object, event);
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            // Answering true keeps the key from going further. The close carries no hint, so Tab
            // stores the cell without opening the next one.
            event->accept();
            finishEditing(editor, true);
            return true;
        }
    } else if (event->type() == QEvent::FocusOut) {
        // Into a part of the cell itself (a list field's drop-down list) is no leaving.
        for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
            if (w == editor)
                return false;
        }
        // A pop-up window that takes the focus, such as a context menu, must not end the editing
        // either.
        if (!editor->isActiveWindow() && static_cast<QFocusEvent*>(event)->reason() == Qt::PopupFocusReason)
            return false;
        // The value is stored, but the answer is false so that the editor still handles its own
        // loss of focus.
        finishEditing(editor, true);
        return false;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

QWidget* ZuCellTableView::cellEditor() const
{
    if (state() != QAbstractItemView::EditingState)
        return nullptr;
    // The editors are the viewport's widgets; the one shown is being typed in.
    const QList<QWidget*> children = viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // A closed editor can remain a hidden child until it is deleted, which is why visibility
    // decides.
    for (QWidget* child : children) {
        if (child->isVisible())
            return child;
    }
    return nullptr;
}

void ZuCellTableView::endEditing(bool store)
{
    QWidget* editor = cellEditor();
    if (!editor)
        return;
    // The program's own delegate closes first and stores afterwards; another delegate needs the
    // value committed while its editor still exists.
    if (auto* cells = qobject_cast<ZuCellDelegate*>(itemDelegate())) {
        cells->finishEditing(editor, store);
        return;
    }
    if (store)
        commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

} // namespace tallyfox
