#include "gui/widgets/ZuCellEditing.h"

#include "gui/widgets/ZuNSComboBoxPlus.h"

#include <QComboBox>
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
    const int column = index.column();
    if (const auto choices = m_choices.constFind(column); choices != m_choices.constEnd()) {
        auto* popUp = new QComboBox(parent);
        popUp->addItems(*choices);
        popUp->setFrame(false);
        // A chosen item is stored at once, as a pop-up cell does.
        connect(popUp, &QComboBox::activated, this, [this, popUp] {
            auto* self = const_cast<ZuCellDelegate*>(this);
            Q_EMIT self->commitData(popUp);
            Q_EMIT self->closeEditor(popUp);
        });
        return popUp;
    }
    if (const auto make = m_listFields.constFind(column); make != m_listFields.constEnd()) {
        ZuNSComboBoxPlus* field = (*make)(parent);
        field->setFrame(false);
        return field;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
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
    if (auto* field = qobject_cast<ZuNSComboBoxPlus*>(editor)) {
        model->setData(index, field->text(), Qt::EditRole);
        return;
    }
    if (auto* popUp = qobject_cast<QComboBox*>(editor)) {
        model->setData(index, qint64(popUp->currentIndex()), Qt::EditRole);
        return;
    }
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        model->setData(index, line->text(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

void ZuCellDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    // A list field is taller than a row: it keeps its own height, centred on the cell.
    if (qobject_cast<QComboBox*>(editor)) {
        QRect rect = option.rect;
        const int height = std::max(rect.height(), editor->sizeHint().height());
        rect.setTop(rect.center().y() - height / 2);
        rect.setHeight(height);
        editor->setGeometry(rect);
    }
}

QWidget* ZuCellTableView::cellEditor() const
{
    if (state() != QAbstractItemView::EditingState)
        return nullptr;
    // The editors are the viewport's widgets; the one shown is being typed in.
    const QList<QWidget*> children = viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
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
    if (store)
        commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

} // namespace tallyfox
