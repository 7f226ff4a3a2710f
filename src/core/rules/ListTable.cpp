/*
 * Edits a caller's list of rows in place, each row a plain value or a record of keyed fields.
 * initWithArray binds the list and keeps a copy of it; edits then go straight into the caller's
 * list until ok or cancel ends the binding, cancel putting the copy back first. An edited cell
 * passes through setObjectValue, which tests it, puts the entry at its sorted place and selects it
 * there. The view learns what to show from the state and from scroll and edit requests that are
 * cleared when taken.
 */
#include "core/rules/ListTable.h"

#include <QScopedValueRollback>
#include <QVariantMap>

#include <algorithm>
#include <utility>

namespace tallyfox {

void ListTable::initWithArray(QVariantList* array, const QList<ListTableColumn>& columns,
                              const QStringList& keys, ListTableDelegate delegate)
{
    // Only the pointer is kept, so the caller's list has to outlive the binding.
    m_array = array;
    m_originalArray = array ? *array : QVariantList();
    m_columns = columns;
    m_keys = keys;
    m_delegate = std::move(delegate);
    m_nonAlphabetized =
        !columns.isEmpty() && columns.first().identifier.endsWith(listtable::nonAlphabetizedSuffix);
    m_alphabetizedKey = keys.isEmpty() ? QString() : keys.first();
    if (keys.isEmpty()) {
        m_emptyItem = QString();
    } else {
        QVariantMap empty;
        for (const QString& key : keys)
            empty.insert(key, QString());
        m_emptyItem = empty;
    }
    m_state = State();
    m_editRequest.reset();
    m_scrollRequest = 0;
}

// ---- Data source ----

qsizetype ListTable::numberOfRows() const
{
    return m_array ? m_array->size() : 0;
}

const QVariant& ListTable::entryAt(qsizetype row) const
{
    // An invalid value that outlives the call, so that a reference can be returned for a row
    // outside the list.
    static const QVariant none;
    if (!m_array || row < 0 || row >= m_array->size())
        return none;
    return m_array->at(row);
}

QString ListTable::keyOf(int column) const
{
    return column >= 0 && column < m_keys.size() ? m_keys.at(column) : QString();
}

QVariant ListTable::objectValue(qsizetype row, int column) const
{
    const QVariant& entry = entryAt(row);
    if (!entry.isValid())
        return {};
    if (m_keys.isEmpty())
        return column == 0 ? entry : QVariant();
    const QString key = keyOf(column);
    if (key.isEmpty())
        return {};
    return entry.toMap().value(key);
}

bool ListTable::isEditable(int column) const
{
    return column >= 0 && column < m_columns.size() && m_columns.at(column).identifier != listtable::noChange;
}

bool ListTable::isCheckBox(int column) const
{
    return column >= 0 && column < m_columns.size() && m_columns.at(column).identifier == listtable::checkBox;
}

QString ListTable::sortValue(const QVariant& entry) const
{
    if (m_keys.isEmpty())
        return entry.toString();
    return entry.toMap().value(m_alphabetizedKey).toString();
}

bool ListTable::isBlank(const QVariant& entry) const
{
    // A record counts as blank by its first key alone, even if its other fields are filled.
    return sortValue(entry).isEmpty();
}

// ---- The parts every action shares ----

void ListTable::hideError()
{
    m_state.errorMsgField.visible = false;
}

void ListTable::showError(const QString& text)
{
    m_state.errorMsgField.text = text;
    m_state.errorMsgField.visible = true;
}

void ListTable::editingEnds()
{
    // Ending the editing stores the cell (setObjectValue), which must not end it again.
    if (!endEditing || m_endingEditing)
        return;
    const QScopedValueRollback<bool> rollback(m_endingEditing, true);
    endEditing();
}

void ListTable::select(const QList<qsizetype>& rows)
{
    QList<qsizetype> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // The same rows again, in whatever order, do not count as a change, and the delegate is not
    // called.
    if (sorted == m_state.selectedRows)
        return;
    m_state.selectedRows = sorted;
    selectionChanged();
}

void ListTable::selectionChanged()
{
    hideError();
    m_state.deleteButton.enabled = !m_state.selectedRows.isEmpty();
    if (m_delegate.selectionDidChange)
        m_delegate.selectionDidChange();
}

void ListTable::selectRow(qsizetype row)
{
    if (row >= 0 && row < numberOfRows())
        select({row});
    else
        select({});
}

std::optional<qsizetype> ListTable::takeScrollRequest()
{
    return std::exchange(m_scrollRequest, std::nullopt);
}

std::optional<ListTableCell> ListTable::takeEditRequest()
{
    return std::exchange(m_editRequest, std::nullopt);
}

void ListTable::unbind()
{
    // Without a list numberOfRows is 0 and later edits, additions and deletions return at once.
    m_array = nullptr;
    m_keys.clear();
    m_state.selectedRows.clear();
    m_state.deleteButton.enabled = false;
    m_editRequest.reset();
    m_scrollRequest.reset();
}

// ---- Actions ----

qsizetype ListTable::addEntryToArray(const QVariant& entry)
{
    if (!m_array)
        return -1;
    if (m_nonAlphabetized || entry == m_emptyItem) {
        m_array->append(entry);
        return m_array->size() - 1;
    }
    const QString value = sortValue(entry);
    for (qsizetype i = 0; i < m_array->size(); ++i) {
        // Strictly greater, so an equal value goes after those already there; banana added to
        // Apple, Cherry gets index 1.
        if (QString::compare(sortValue(m_array->at(i)), value, Qt::CaseInsensitive) > 0) {
            m_array->insert(i, entry);
            return i;
        }
    }
    m_array->append(entry);
    return m_array->size() - 1;
}

void ListTable::removeBlankEntries()
{
    if (!m_array)
        return;
    // From the end, so a removal does not shift the rows still to be looked at.
    for (qsizetype i = m_array->size() - 1; i >= 0; --i) {
        if (isBlank(m_array->at(i)))
            m_array->removeAt(i);
    }
}

void ListTable::addEntryToTable()
{
    if (!m_array)
        return;
    hideError();
    // Has to come before the append: storing the open cell removes blank rows when the edited row
    // is not the last, and would take the new row with them.
    editingEnds();
    if (m_delegate.addEntry && m_delegate.addEntry())
        return;
    m_array->append(m_emptyItem);
    const qsizetype row = m_array->size() - 1;
    select({row});
    m_scrollRequest = row;
    m_editRequest = ListTableCell{row, 0};
}

void ListTable::deleteSelectedEntriesFromTable()
{
    if (!m_array)
        return;
    hideError();
    editingEnds();
    // Read after the editing has ended, since storing the cell can move the entry and its
    // selection. A copy, because the selection is cleared below.
    const QList<qsizetype> rows = m_state.selectedRows;
    if (rows.isEmpty())
        return;
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        if (*it >= 0 && *it < m_array->size())
            m_array->removeAt(*it);
    }
    m_state.selectedRows.clear();
    if (!m_array->isEmpty()) {
        // With rows 1 and 3 of five deleted, row 1 is selected and row 0 scrolled to; with row 4
        // deleted, rows 3 and 2. The selection is set directly because select would see no change
        // when the same index now holds another entry.
        const qsizetype row = std::min(rows.first(), m_array->size() - 1);
        m_state.selectedRows = {row};
        m_scrollRequest = std::max<qsizetype>(0, row - 1);
    }
    selectionChanged();
    if (m_delegate.changed)
        m_delegate.changed();
}

void ListTable::setObjectValue(const QVariant& value, int column, qsizetype row)
{
    if (!m_array || row < 0 || row >= m_array->size() || column < 0 || column >= m_columns.size())
        return;
    const ListTableColumn& described = m_columns.at(column);
    // 1. A column that ignores edits.
    if (described.identifier == listtable::noChange)
        return;
    // 2. The same value again changes nothing.
    const QVariant old = objectValue(row, column);
    if (old.isValid() && old.toString() == value.toString())
        return;
    hideError();

    // 3. Blank rows left behind go, unless the edited row is the last (a row just added); the
    // edited entry stays whatever it holds.
    qsizetype at = row;
    if (row != m_array->size() - 1) {
        // Editing row 1 of "", Auto, Food, "" removes row 3, then row 0, and the edited entry
        // moves from 1 to 0.
        for (qsizetype i = m_array->size() - 1; i >= 0; --i) {
            if (i != at && isBlank(m_array->at(i))) {
                m_array->removeAt(i);
                if (i < at)
                    --at;
            }
        }
    }

    // 4. A value another entry already has in a "Unique" column.
    const QString key = keyOf(column);
    if (described.identifier.startsWith(listtable::uniquePrefix) && !value.toString().isEmpty()) {
        const QString typed = value.toString();
        for (const QVariant& entry : std::as_const(*m_array)) {
            const QString there = m_keys.isEmpty() ? entry.toString() : entry.toMap().value(key).toString();
            // Compared exactly, so food and Food can stand together although the sort takes them
            // as equal. The entry cannot meet itself: its own value has returned at step 2, and an
            // empty one is exempt.
            if (there == typed) {
                showError(listtable::entryExists);
                return;
            }
        }
    }

    // 5. The entry as it would become.
    QVariant newEntry;
    if (m_keys.isEmpty()) {
        newEntry = value.toString();
    } else {
        // A copy with one field changed; the record in the list stays as it was if the check
        // refuses.
        QVariantMap record = m_array->at(at).toMap();
        record.insert(key, value);
        newEntry = record;
    }

    // 6. The owner's check.
    if (m_delegate.addEntryError) {
        if (const std::optional<QString> error = m_delegate.addEntryError(newEntry)) {
            showError(*error);
            return;
        }
    }

    // 7. Stored in place, or at its sorted place when the sort value changed.
    if (m_nonAlphabetized || (!m_keys.isEmpty() && key != m_alphabetizedKey)) {
        (*m_array)[at] = newEntry;
    } else {
        // Taken out first, so the index answered is the one in the finished list: Fig changed to
        // Zucchini in Apple, Fig, Pear moves from 1 to 2.
        m_array->removeAt(at);
        at = addEntryToArray(newEntry);
    }

    // 8. The entry selected where it now stands.
    select({at});
    m_scrollRequest = at;
    if (m_delegate.changed)
        m_delegate.changed();
}

void ListTable::selectionDidChange(const QList<qsizetype>& rows)
{
    if (!m_array)
        return;
    editingEnds();
    QList<qsizetype> kept;
    for (const qsizetype row : rows) {
        if (row >= 0 && row < m_array->size())
            kept.append(row);
    }
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    // Assigned without the comparison that select makes, so the delegate is called even when the
    // rows are the same.
    m_state.selectedRows = kept;
    selectionChanged();
}

void ListTable::doubleClicked(qsizetype row)
{
    if (!m_array || !m_delegate.editEntryAtIndex || row < 0 || row >= m_array->size())
        return;
    m_delegate.editEntryAtIndex(row);
}

int ListTable::ok()
{
    // The open cell is stored while the list is still bound; after unbind, setObjectValue would
    // ignore it.
    editingEnds();
    // Where the delegate adds the entries itself, blank ones are kept.
    if (!m_delegate.addEntry)
        removeBlankEntries();
    unbind();
    return 1;
}

int ListTable::cancel()
{
    // The open cell is not stored first, as the copy replaces the whole list, with its old order
    // and blank rows.
    if (m_array)
        *m_array = m_originalArray;
    unbind();
    return 0;
}

} // namespace tallyfox
