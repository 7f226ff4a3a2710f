#pragma once

#include "core/outformat/OutputFormatKeys.h"
#include "core/ports/DialogControls.h"
#include "core/rules/ListTable.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>

namespace tallyfox {

class OutputFormats;

// Texts of the output format windows.
namespace outformattext {
inline const QString createTitle = QStringLiteral("Create Output Format");
inline const QString editTitlePrefix = QStringLiteral("Edit Output Format: ");
inline const QString defineFormat = QStringLiteral("Define Format");
inline const QString acceptChanges = QStringLiteral("Accept Changes");
inline const QString nameTaken = QStringLiteral("An output format with this name already exists.");
inline const QString listTitle = QStringLiteral("Output Formats");
inline const QString newName = QStringLiteral("new");
// The name of a duplicate: "%1 copy", then "%1 copy %2" with 2, 3, ...
inline const QString copyName = QStringLiteral("%1 copy");
inline const QString numberedCopyName = QStringLiteral("%1 copy %2");
} // namespace outformattext

// The tags of the format window's choices; each choice stores its title in the record.
namespace outformattag {
enum Separator { comma = 0, tab = 1 };
enum Type { bank = 0, creditCard = 1, investment = 2 };
enum Amount { oneAmount = 0, debitCredit = 1 };
} // namespace outformattag

// The six column sets of the format window, one per layout: bank and credit card with one
// amount column or with debit and credit; investment likewise, each with or without the cash
// actions of Quicken 2003 and later (which carry a check number).
enum class ColumnSet {
    bankCCAmount,
    bankCC,
    investmentAmount,
    investmentAmountQ2003,
    investment,
    investmentQ2003
};

// The column identifiers a set offers, in the order a new format shows them.
QStringList columnsOf(ColumnSet set);
// The set shown for the type and amount tags and the option "quicken2003".
ColumnSet columnSetFor(int typeTag, int amountTag, bool quicken2003);

// One column of the set shown: its identifier and whether it is written.
struct OutputColumn {
    QString identifier;
    bool written = false;

    bool operator==(const OutputColumn&) const = default;
};

// What the format window shows.
struct OutputFormatWindowState {
    QString windowTitle;
    TextControl nameText;
    TextControl errorMsg; // the name is another format's
    ButtonControl okButton;
    int separatorTag = outformattag::comma;
    int typeTag = outformattag::bank;
    bool typeEnabled = true; // the three type choices
    int amountTag = outformattag::oneAmount;
    int splitsItem = outformat::splitsNotWritten;
    ViewControl splitsView;
    bool reformatDate = false;
    QString reformatDateFormat;
    ColumnSet columnSet = ColumnSet::bankCCAmount;
    QList<OutputColumn> columns; // in display (output) order

    bool operator==(const OutputFormatWindowState&) const = default;
};

// The format window's logic: creates one output format or edits one, and stores it on OK in
// the output format list of `formats` (which reads and writes the store). The window renders
// `state()` after each action and hands the user's actions to the members below; the caller
// runs it modally until `ok` or `cancel` ends it.
class OutputFormatEditor {
public:
    explicit OutputFormatEditor(OutputFormats& formats) : m_formats(formats) {}

    // Opens the window on the format at `index` among the formats without the QIF record, or,
    // with index -1, on a new format named `name` made unique; `forceType` fixes the type
    // choice, `quicken2003` chooses the investment column sets.
    void open(qsizetype index, const QString& name, bool forceType, bool quicken2003);
    // The same for a new format whose type the input fixes (the main window's field): its type
    // tag from the input's type code (0 bank, 1 credit card, 2 investment, other codes bank).
    void openNew(const QString& name, qint64 inputType, bool quicken2003);

    const OutputFormatWindowState& state() const { return m_state; }

    void nameChanged(const QString& text);
    void separatorChosen(int tag) { m_state.separatorTag = tag; }
    // The type or amount choice changed: the matching column set is shown with its defaults.
    void typeChosen(int tag);
    void amountChosen(int tag);
    void splitsChosen(int item) { m_state.splitsItem = item; }
    void reformatDateSwitched(bool on) { m_state.reformatDate = on; }
    void reformatDateFormatChanged(const QString& text) { m_state.reformatDateFormat = text; }
    // A column dragged from `from` to `to` (display positions); a blank one becomes written.
    void columnMoved(int from, int to);
    // A column's check box clicked.
    void columnWrittenChanged(int position, bool written);

    // OK (when enabled): the record is stored and the window ends; answers the saved format's
    // position among the formats without the QIF record.
    std::optional<qsizetype> ok();
    // Cancel: nothing stored; answers the index the window was opened with.
    qsizetype cancel() const { return m_originalIndex; }

    // The record OK stores, as the window now shows it.
    OutputFormatRecord record() const;

private:
    void showColumnSet();

    OutputFormats& m_formats;
    OutputFormatWindowState m_state;
    QString m_originalName;
    qsizetype m_originalIndex = -1;
    bool m_quicken2003 = false;
};

// The list window's logic: the user's output formats (without the QIF record) in the list table
// under their names, renamed and deleted in place, duplicated, added and opened in the format
// window. Every change is stored at once. The window binds its table to `list()` with `columns()`,
// `keys()` and `delegate()`, and runs modally between `beginEditing` and `endEditing`.
class EditOutputFormats {
public:
    explicit EditOutputFormats(OutputFormats& formats) : m_formats(formats) {}

    void beginEditing();
    void endEditing();

    QVariantList* list() { return &m_list; }
    static QList<ListTableColumn> columns();
    static QStringList keys() { return {outformat::name}; }
    // Add and double-click open the format window (`editFormat`); edits and deletions store.
    ListTableDelegate delegate();

    // Duplicate: the selected format copied under a new name; answers its row. Enabled exactly
    // when one row is selected.
    std::optional<qsizetype> duplicate(qsizetype row);
    static bool duplicateEnabled(const QList<qsizetype>& selectedRows) { return selectedRows.size() == 1; }
    bool outputFormatExistsWithName(const QString& name) const;

    // The list table the window shows (set by it), for the selection after a double-click.
    ListTable* table = nullptr;
    // Runs the format window on a format (index -1: a new one named `name`, type not fixed);
    // answers the saved position, or the given index when cancelled.
    std::function<qsizetype(qsizetype index, const QString& name)> editFormat;
    std::function<void()> disableMenuItems;
    std::function<void()> enableMenuItems;

private:
    void store();
    void reload();

    OutputFormats& m_formats;
    QVariantList m_list;
};

} // namespace tallyfox
