/*
 * Joins an editable QComboBox to a list kept elsewhere: callbacks in m_source supply the items, a
 * small model holds a copy of them, and the line edit filters the typing. The copy is refreshed
 * when the source is set, when the list drops down and before an arrow key steps through it.
 * QComboBox rewrites its text when its model or current item changes, so those refreshes run
 * inside keepingText(), which puts text and selection back. A choice by the user arrives in
 * chose(), typing through the line edit's own signal.
 */
#include "gui/widgets/ZuNSComboBoxPlus.h"

#include "core/rules/Accounts.h"
#include "core/rules/StringListStore.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QStringList>
#include <QWheelEvent>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace tallyfox {

// The items as the data source gave them when the list was last read.
class ZuNSComboBoxPlus::Model final : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // The list is flat: a valid parent is an item, and items have no children.
    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_items.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_items.size())
            return {};
        if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::ToolTipRole)
            return m_items.at(index.row());
        return {};
    }

    void setItems(const QStringList& items)
    {
        // An unchanged list skips the reset, which would make the combo box lose its current item
        // for nothing.
        if (items == m_items)
            return;
        beginResetModel();
        m_items = items;
        endResetModel();
    }

    const QStringList& items() const { return m_items; }

private:
    QStringList m_items;
};

ZuNSComboBoxPlus::ZuNSComboBoxPlus(QWidget* parent) : QComboBox(parent)
{
    m_model = new Model(this);
    setModel(m_model);
    m_field = new ZuFilteredLineEdit(this);
    // Makes the combo box editable and gives it a default completer, so the call that removes the
    // completer has to come after this one.
    setLineEdit(m_field);
    // The stores complete; the combo box's own completion and insertion would fight them.
    setCompleter(nullptr);
    setInsertPolicy(QComboBox::NoInsert);
    // The width follows the minimum length set below, not the items, so a reloaded list does not
    // shift the layout around the field.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(16);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMaxVisibleItems(10);

    connect(m_field, &ZuFilteredLineEdit::textEditedByUser, this, &ZuNSComboBoxPlus::textEditedByUser);
    // activated comes from the user's choices only, unlike currentIndexChanged, so a
    // setCurrentIndex() made by the program does not end up in chose().
    connect(this, &QComboBox::activated, this, &ZuNSComboBoxPlus::chose);
}

ZuNSComboBoxPlus::~ZuNSComboBoxPlus() = default;

void ZuNSComboBoxPlus::setDataSource(ComboBoxDataSource source)
{
    m_source = std::move(source);
    reloadData();
}

void ZuNSComboBoxPlus::setItems(const QStringList& items)
{
    // The test for a source matters on the first call: an empty list equals the still empty model,
    // yet its source has to be installed.
    if (m_source.numberOfItems && m_model->items() == items)
        return;
    // The callbacks share one copy of the list, which lives as long as the source holding them.
    // value() answers an empty string for an index out of range, and indexOf() answers -1 when
    // there is no match.
    auto shared = std::make_shared<const QStringList>(items);
    setDataSource({[shared] { return shared->size(); },
                   [shared](qsizetype index) { return shared->value(index); },
                   [shared](const QString& value) { return shared->indexOf(value); },
                   {}});
}

void ZuNSComboBoxPlus::setPartialStringFilter(PartialStringFilter filter)
{
    m_field->setPartialStringFilter(std::move(filter));
}

void ZuNSComboBoxPlus::setEditingBegins(std::function<void()> begins)
{
    m_field->setEditingBegins(std::move(begins));
}

// Replaces source, filter and typing callback together, so nothing of an earlier store stays
// bound. The store is asked for its items at once, and the callbacks keep the bare pointer.
void ZuNSComboBoxPlus::setStore(StringListStore* store)
{
    setDataSource({
        [store] { return store->numberOfItems(); },
        [store](qsizetype index) { return store->objectValueForItemAtIndex(index); },
        [store](const QString& value) { return store->indexOfItemWithStringValue(value); },
        {},
    });
    setPartialStringFilter([store](const QString& proposed, TextRange proposedSelection,
                                   const QString& original, TextRange originalSelection) {
        return store->isPartialStringValid(proposed, proposedSelection, original, originalSelection);
    });
    setEditingBegins([store] { store->comboBoxEntered(); });
}

void ZuNSComboBoxPlus::setStore(Accounts* accounts)
{
    setDataSource({
        [accounts] { return accounts->numberOfItems(); },
        [accounts](qsizetype index) { return accounts->objectValueForItemAtIndex(index); },
        [accounts](const QString& value) { return accounts->indexOfItemWithStringValue(value); },
        [accounts](const QString& typed) { return accounts->completedString(typed); },
    });
    setPartialStringFilter([accounts](const QString& proposed, TextRange proposedSelection,
                                      const QString& original, TextRange originalSelection) {
        return accounts->isPartialStringValid(proposed, proposedSelection, original, originalSelection);
    });
    // Clears the callback, so a StringListStore bound earlier is no longer told of typing in this
    // field.
    setEditingBegins({});
}

void ZuNSComboBoxPlus::setNumberOfVisibleItems(int count, bool selectIfOnlyOne)
{
    m_numberOfVisibleItems = count;
    reloadData();
    const int items = m_model->rowCount();
    // A count of 8 over 3 items gives 3 rows; an empty list still gives 1, the lower bound.
    setMaxVisibleItems(std::max(1, std::min(count, items)));
    if (selectIfOnlyOne && items == 1) {
        // Neither textEditedByUser nor itemChosen is sent here, so a caller that needs the new
        // text has to read it.
        setText(m_model->items().constFirst());
        selectAll();
    }
}

QString ZuNSComboBoxPlus::text() const
{
    return m_field->text();
}

void ZuNSComboBoxPlus::setText(const QString& text)
{
    // Setting an equal text would still move the cursor to the end and drop the undo history.
    if (m_field->text() != text)
        m_field->setText(text);
}

void ZuNSComboBoxPlus::selectAll()
{
    m_field->selectAll();
}

void ZuNSComboBoxPlus::reloadData()
{
    QStringList items;
    // Without a source the list becomes empty.
    if (m_source.numberOfItems && m_source.objectValueForItemAtIndex) {
        const qsizetype count = m_source.numberOfItems();
        items.reserve(count);
        for (qsizetype i = 0; i < count; ++i)
            items.append(m_source.objectValueForItemAtIndex(i));
    }
    keepingText([this, &items] { m_model->setItems(items); });
}

void ZuNSComboBoxPlus::keepingText(const std::function<void()>& change)
{
    // The combo box sets its text from the current item when its list or current item
    // changes; the field keeps what it showed.
    const QString text = m_field->text();
    const TextRange selection = m_field->textSelection();
    {
        // Only the combo box and the field are silenced. The model's signals still reach the combo
        // box, which needs them to notice a reset, while listeners outside see neither the passing
        // text nor its restoration.
        const QSignalBlocker blocker(this);
        const QSignalBlocker fieldBlocker(m_field);
        change();
        m_field->setText(text);
        m_field->setTextSelection(selection);
    }
}

void ZuNSComboBoxPlus::syncCurrentItem()
{
    // Read again first, so that an index answered by the source counts the same rows as the
    // model's copy.
    reloadData();
    const QString text = m_field->text();
    // Tries the exact item, then the source's own completion if it has one, then
    // shortestCompletion() over the copied items. An empty text skips all three and leaves no
    // current item, so the Down key starts at the first row.
    qsizetype index = -1;
    if (!text.isEmpty()) {
        if (m_source.indexOfItemWithStringValue)
            index = m_source.indexOfItemWithStringValue(text);
        if (index < 0 && m_source.completedString) {
            if (const std::optional<QString> completed = m_source.completedString(text))
                index = m_model->items().indexOf(*completed);
        }
        if (index < 0) {
            const QStringList& items = m_model->items();
            index = shortestCompletion(
                        items.size(), [&items](qsizetype i) { return items.at(i); }, text)
                        .value_or(-1);
        }
    }
    // The source's answer may lie beyond the copied rows; that counts as no item.
    if (index >= m_model->rowCount())
        index = -1;
    keepingText([this, index] { setCurrentIndex(int(index)); });
}

void ZuNSComboBoxPlus::showPopup()
{
    // Comes before the row limit, which needs the refreshed count, and before the popup, which
    // opens at the current item.
    syncCurrentItem();
    // The list may have grown or shrunk since the number was set.
    setMaxVisibleItems(std::max(1, std::min(m_numberOfVisibleItems, m_model->rowCount())));
    QComboBox::showPopup();
}

void ZuNSComboBoxPlus::keyPressEvent(QKeyEvent* event)
{
    // The arrow keys go through the list from the item the text names.
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // With Alt, the arrow opens the list instead of stepping, and showPopup() then does the
        // syncing.
        if (!(event->modifiers() & (Qt::AltModifier | Qt::ControlModifier)))
            syncCurrentItem();
        break;
    default:
        break;
    }
    // The base class steps from the current item and emits activated. With items a, b, c and the
    // text "b", the sync makes row 1 current, Down activates row 2, and chose(2) leaves "c"
    // selected.
    QComboBox::keyPressEvent(event);
}

void ZuNSComboBoxPlus::chose(int index)
{
    // The combo box also activates the item equal to the text when editing ends; only a choice
    // the user made counts.
    if (m_field->endingEditing() || index < 0 || index >= m_model->rowCount())
        return;
    // A copy, because a receiver of itemChosen may cause the list to be reloaded while the text is
    // still in use.
    const QString item = m_model->items().at(index);
    setText(item);
    selectAll();
    Q_EMIT itemChosen(item);
}

void ZuNSComboBoxPlus::wheelEvent(QWheelEvent* event)
{
    // Turning the wheel over a field must not change what it says; the window scrolls instead.
    event->ignore();
}

} // namespace tallyfox
