#pragma once

#include "core/ports/DialogControls.h"
#include "core/rules/ListTable.h"
#include "core/scan/FormatKeys.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

namespace tallyfox {

class Formats;

// Texts of the input format editor and its windows.
namespace informateditortext {
inline const QString listTitle = QStringLiteral("Input Formats");
inline const QString deleteTypesTitle = QStringLiteral("Delete Types For Input Format: ");
inline const QString deleteSecuritiesTitle = QStringLiteral("Delete Securities For Input Format: ");
inline const QString alwaysSkip = QStringLiteral("Always Skip");
inline const QString yes = QStringLiteral("YES");
// The name of a duplicate: "%1 copy", then "%1 copy %2" with 2, 3, ...
inline const QString copyName = QStringLiteral("%1 copy");
inline const QString numberedCopyName = QStringLiteral("%1 copy %2");
inline const QString editTitlePrefix = QStringLiteral("Edit Input Format: ");

inline const QString nameEmpty = QStringLiteral("Error: An input format needs a name.");
inline const QString nameTaken = QStringLiteral("Error: An input format with this name already exists.");
inline const QString oneCharacter =
    QStringLiteral("Error: \"%1\" is one character, or one of the words Blank, Tab and Line end.");
// How the characters one cannot see or type in a field are shown in one-character entries.
inline const QString blankWord = QStringLiteral("Blank");
inline const QString tabWord = QStringLiteral("Tab");
inline const QString lineEndWord = QStringLiteral("Line end");
inline const QString returnWord = QStringLiteral("Return");
inline const QString notAColumn = QStringLiteral("Error: \"%1\" is the number of a column, 0 for the first.");
inline const QString notACount = QStringLiteral("Error: \"%1\" is a number of characters.");
inline const QString sameColumn = QStringLiteral("Error: \"%1\" and \"%2\" are both given column %3.");
inline const QString noAmount = QStringLiteral(
    "Error: A bank or credit-card format needs a column of amounts: give one on the Bank Amounts tab.");
inline const QString noIndicator = QStringLiteral(
    "Error: An amount with a mark needs the column of the marks and the mark of a debit or of a credit.");
} // namespace informateditortext

// The working entries the mapping windows show in each mapping: the type's name (or "Always
// Skip") and "YES" when a price of one is assumed.
namespace mappingdisplay {
inline const QString quickenTypeString = QStringLiteral("quickenTypeString");
inline const QString assumeDollar = QStringLiteral("assumeDollar");
} // namespace mappingdisplay

// What the list window's buttons and the gear menu offer for the selection.
struct EditFormatsButtons {
    ButtonControl duplicateButton;
    ButtonControl editButton; // opens the format window
    ButtonControl deleteTypeMenuItem;
    ButtonControl deleteSecurityMenuItem;
    ButtonControl gearPopupButton;

    bool operator==(const EditFormatsButtons&) const = default;
};

// One of the two mapping windows: the mappings of one format, rows deleted only.
struct FormatMappingWindow {
    QString title;
    QList<ListTableColumn> columns;
    QStringList keys;
    // Nothing is added here, and OK keeps every row: a mapping of the empty type text (which
    // matches a transaction without one) is a blank row to the table, and must not be dropped.
    ListTableDelegate delegate;
};

// The input format editor's list window (Edit > Input Formats…): the stored input formats in the
// list table under their name, match text and warning check box, on a working copy of the list
// that the store gets only when the window ends with OK (one write); Cancel stores nothing, the
// mapping windows' deletions included. Renaming refuses an empty name and one another format has
// (letter case aside), so that every format stays reachable by its name. Duplicate, the two
// mapping windows and the format window (every entry of one record) work on the copy.
//
// The window binds its table to `list()` with `columns()`, `keys()` and `delegate()`, sets
// `table`, and runs modally between `beginEditing` and `endEditing`. Main thread only.
class EditFormats {
public:
    explicit EditFormats(Formats& formats) : m_formats(formats) {}

    // Disables the menus and takes the working copy, each record with "Warn" set from
    // "dontWarn".
    void beginEditing();
    // The window ended with `code` (1 OK, 0 Cancel). OK stores the working list, each record's
    // "dontWarn" from its "Warn"; the menus are enabled again.
    void endEditing(int code);

    QVariantList* list() { return &m_list; }
    static QList<ListTableColumn> columns();
    static QStringList keys();
    ListTableDelegate delegate();
    // The list table the window shows (set by it): its selection decides the buttons.
    ListTable* table = nullptr;

    EditFormatsButtons buttons() const;

    // A record of the working list has exactly this name (letter case counts).
    bool extractFormatExistsWithName(const QString& name) const;
    // Puts `record` into the working list where its name sorts (without regard to case), an
    // equal name replacing that record; answers the position. Nothing is stored yet.
    qsizetype addFormat(const InputFormatRecord& record);
    // Duplicates the selected format under "<name> copy" (or "<name> copy 2", ...: the first
    // name no format has, letter case aside), selects it and answers its row.
    std::optional<qsizetype> duplicateSelectedTableEntry();

    // The mapping windows of the selected format: the window, and the mappings it shows in
    // `mappings()`; nothing when the selection has no such mappings. `endMappings` with the
    // window's code puts what is left back into the record (OK) or changes nothing.
    std::optional<FormatMappingWindow> deleteTypes();
    std::optional<FormatMappingWindow> deleteSecurities();
    QVariantList* mappings() { return &m_mappings; }
    void endMappings(int code);

    // The record the format window opens on, and the one it ended with (OK): answers the row
    // the record now has.
    std::optional<InputFormatRecord> recordAt(qsizetype row) const;
    qsizetype replaceRecord(qsizetype row, const InputFormatRecord& record);
    // Whether `name` is another format's than the one at `row`, letter case aside.
    bool nameTakenByOther(const QString& name, qsizetype row) const;

    std::function<void()> disableMenuItems;
    std::function<void()> enableMenuItems;
    // The name the type window shows for a type number (the type table's "DisplayName"), which
    // the investment layer above this one knows; unset, the number itself is shown.
    std::function<QString(int type)> displayNameOfType;

private:
    std::optional<qsizetype> selectedRow() const;
    qsizetype rowOfIdentity(qint64 identity) const;

    Formats& m_formats;
    QVariantList m_list;
    qint64 m_nextIdentity = 1;
    QVariantList m_mappings;
    QString m_mappingsKey;
    qint64 m_mappingsOf = 0;
};

// ---- The format window: every entry of one input format ----

// How an entry is edited.
enum class FormatFieldKind {
    text,      // free text; empty removes the entry
    character, // at most one character (a blank, tab or line end shown as its word); empty removes it
    choice,    // one of `values`, shown by `choices`
    flag,      // a check box: set (true) or removed
    boolean,   // a check box: true or false
    column,    // a field's column, 0 for the first; empty removes it
    count,     // a number of characters; empty removes it
};

// Which tab of the format window an entry is on.
enum class FormatFieldGroup { general, dates, columns, bankAmounts, investmentColumns, labels };

struct FormatFieldEntry {
    QString key;
    QString label;
    FormatFieldKind kind = FormatFieldKind::text;
    FormatFieldGroup group = FormatFieldGroup::general;
    QStringList values;  // choice: the values stored
    QStringList choices; // choice: what the user sees, by value
    QString whenEmpty;   // what an empty entry means to the readers, shown in its empty field
};

// Every entry of an input format record the format window edits, in the window's order.
const QList<FormatFieldEntry>& formatFieldEntries();

// One entry as the window shows it.
struct FormatFieldState {
    QString key;
    QString text;    // text, character, column, count
    bool on = false; // flag, boolean
    int choice = 0;  // choice: the index into the entry's values
    bool enabled = true;

    bool operator==(const FormatFieldState&) const = default;
};

struct InputFormatWindowState {
    QString windowTitle;
    QList<FormatFieldState> fields; // in the order of formatFieldEntries()
    TextControl errorMsg;           // the first thing that keeps OK from storing
    ButtonControl okButton;

    const FormatFieldState* field(const QString& key) const;
    bool operator==(const InputFormatWindowState&) const = default;
};

// The format window's logic: opens on one record of the list window's working copy, shows every
// entry the readers read, checks them as they are typed (names, one-character entries, column
// numbers, two fields in one column, the amount columns a bank format needs) and answers the
// record as edited when OK is pressed with nothing wrong. Entries it does not show (the mappings,
// labels of other fields) and entries nobody changed go through unchanged; an entry emptied is
// removed from the record.
class InputFormatEditor {
public:
    // `nameTaken` answers whether a name is another format's.
    void open(const InputFormatRecord& record, std::function<bool(const QString&)> nameTaken);

    const InputFormatWindowState& state() const { return m_state; }

    void textChanged(const QString& key, const QString& text);
    void switched(const QString& key, bool on);
    void chosen(const QString& key, int choice);

    // The record as the window now shows it.
    InputFormatRecord record() const;
    // OK: the record, when nothing is wrong.
    std::optional<InputFormatRecord> ok() const;

private:
    FormatFieldState* field(const QString& key);
    void check();

    InputFormatRecord m_original;
    // The entries the user changed: only those are written, so that an entry the window shows
    // but nobody touched keeps its stored form (absent stays absent).
    QSet<QString> m_touched;
    std::function<bool(const QString&)> m_nameTaken;
    InputFormatWindowState m_state;
};

} // namespace tallyfox
