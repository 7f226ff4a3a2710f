#pragma once

#include "core/ports/DialogControls.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <optional>

namespace tallyfox {

// Texts and column rules of the list table.
namespace listtable {
// A column of this identifier ignores edits.
inline const QString noChange = QStringLiteral("NOCHANGE");
// A column whose identifier begins so refuses a value another entry already has there.
inline const QString uniquePrefix = QStringLiteral("Unique");
// A first column whose identifier ends so keeps the list in the order it has; it is never sorted.
inline const QString nonAlphabetizedSuffix = QStringLiteral("Nonalphabetized");
// A column of this identifier shows its value as a check box, and a click stores true or false.
inline const QString checkBox = QStringLiteral("checkbox");
inline const QString entryExists = QStringLiteral("Error: Entry you specified already exists.");
} // namespace listtable

// A column of a list table, as the window that shows the table defines it.
struct ListTableColumn {
    QString identifier; // carries the rules above
    QString title;      // the header's text
    // A column of pop-up cells: the items offered, the value stored being the chosen item's index.
    // Empty: text cells.
    QStringList choices;
};

// What the owner of a table is asked, each operation only when it is set.
struct ListTableDelegate {
    // A row was double-clicked (its presence makes double-click open the entry instead of editing
    // the cell); the table reloads afterwards.
    std::function<void(qsizetype row)> editEntryAtIndex;
    // Add was pressed: true when the owner added the entry itself (the table then only reloads).
    // Its presence also makes the owner responsible for blank rows: OK keeps them.
    std::function<bool()> addEntry;
    // Before an edited value is stored, with the entry as it would become: an error text refuses
    // the change.
    std::function<std::optional<QString>(const QVariant& newEntry)> addEntryError;
    std::function<void()> selectionDidChange;
    // After an edit was stored or rows were deleted.
    std::function<void()> changed;
};

// A cell: a row and a column.
struct ListTableCell {
    qsizetype row = 0;
    int column = 0;

    bool operator==(const ListTableCell&) const = default;
};

// The logic of the one list-editing widget of the program (ZuCellTableViewArray in the gui): it
// edits, in place, a list that its caller owns, entries being strings (a one-column table
// without keys) or dictionaries shown one key per column. Add appends a blank entry to be typed
// in; an edited entry goes to its sorted place (without regard to case, by the first key) unless
// the list is "Nonalphabetized"; "Unique" columns and the delegate may refuse a value, which the
// error line says; Delete removes the selected rows; OK drops blank entries; Cancel puts back the
// contents the list had when the table was bound. Between binding and OK or Cancel the caller's
// list always holds the current state, so the caller may read it at any time.
//
// The editors bind it each time they open (initWithArray) and run its window modally until OK or
// Cancel; the widget renders rows and `state()` after each action and hands the user's clicks,
// edits and selections to the actions below. Main thread only.
class ListTable {
public:
    // Binds the table to `array` (which must outlive the binding), its columns as the window
    // defines them, and `keys` in column order (none: a list of strings, shown in the first
    // column). Keeps a copy for Cancel, hides the error line, clears the selection and disables
    // Delete.
    void initWithArray(QVariantList* array, const QList<ListTableColumn>& columns, const QStringList& keys,
                       ListTableDelegate delegate = {});
    bool isBound() const { return m_array != nullptr; }

    // ---- Data source ----

    qsizetype numberOfRows() const;
    int numberOfColumns() const { return int(m_columns.size()); }
    const QList<ListTableColumn>& columns() const { return m_columns; }
    // The value a cell shows: the entry's value under the column's key, or the entry itself.
    QVariant objectValue(qsizetype row, int column) const;
    // Whether the user may edit the column's cells ("NOCHANGE" columns ignore edits).
    bool isEditable(int column) const;
    // Whether the column's cells are check boxes ("checkbox" columns): ticked for a true value.
    bool isCheckBox(int column) const;
    // Whether a double-click opens the entry (the delegate edits it) rather than its cell.
    bool opensEntriesOnDoubleClick() const { return bool(m_delegate.editEntryAtIndex); }
    bool nonAlphabetized() const { return m_nonAlphabetized; }

    // ---- Actions ----

    // The Add button: a blank entry at the end, selected, its first cell being edited.
    void addEntryToTable();
    // The Delete button: the selected rows go; the row that takes the place of the first of them
    // is selected.
    void deleteSelectedEntriesFromTable();
    // A value typed (or chosen) into a cell, stored as the column's rules allow.
    void setObjectValue(const QVariant& value, int column, qsizetype row);
    // The user selected `rows`.
    void selectionDidChange(const QList<qsizetype>& rows);
    void doubleClicked(qsizetype row);
    // OK: drops blank entries (unless the delegate adds entries itself) and lets go of the list;
    // answers 1, the modal session's code for OK.
    int ok();
    // Cancel: the list gets back the contents it had when it was bound; answers 0.
    int cancel();

    // Puts `entry` where it belongs: at the end for a "Nonalphabetized" list or a blank entry,
    // otherwise before the first entry that sorts after it without regard to case. Answers its
    // index.
    qsizetype addEntryToArray(const QVariant& entry);
    // Removes every entry whose sort value is empty or missing.
    void removeBlankEntries();

    // The owner's hand on the selection (after it changed the list, for example).
    void selectRow(qsizetype row);
    void scrollRowToVisible(qsizetype row) { m_scrollRequest = row; }

    // ---- What the widget shows besides the rows ----

    struct State {
        State()
        {
            errorMsgField.visible = false;
            deleteButton.enabled = false;
        }

        TextControl errorMsgField;
        ButtonControl deleteButton;
        QList<qsizetype> selectedRows; // ascending

        bool operator==(const State&) const = default;
    };
    const State& state() const { return m_state; }

    // One-time requests of the last action, taken by the widget once it has reloaded: the row to
    // scroll to, and the cell to start editing (its text selected).
    std::optional<qsizetype> takeScrollRequest();
    std::optional<ListTableCell> takeEditRequest();

    // The widget's hand: ends the editing of a cell, storing what was typed (setObjectValue), as
    // every action does first.
    std::function<void()> endEditing;

private:
    const QVariant& entryAt(qsizetype row) const;
    QString sortValue(const QVariant& entry) const;
    bool isBlank(const QVariant& entry) const;
    QString keyOf(int column) const;
    void hideError();
    void showError(const QString& text);
    void editingEnds();
    // Sets the selection; when it changed, runs what a selection change does.
    void select(const QList<qsizetype>& rows);
    void selectionChanged();
    void unbind();

    QVariantList* m_array = nullptr;
    QVariantList m_originalArray;
    QList<ListTableColumn> m_columns;
    QStringList m_keys; // by column; empty for a list of strings
    QString m_alphabetizedKey;
    QVariant m_emptyItem;
    bool m_nonAlphabetized = false;
    ListTableDelegate m_delegate;
    State m_state;
    std::optional<qsizetype> m_scrollRequest;
    std::optional<ListTableCell> m_editRequest;
    bool m_endingEditing = false;
};

} // namespace tallyfox
