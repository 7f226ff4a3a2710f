#pragma once

#include "core/prefs/ZuPrefs.h"
#include "core/rules/InstructionDialog.h"
#include "core/rules/ListTable.h"

#include <QVariantList>

#include <functional>
#include <optional>

namespace tallyfox {

// The logic of the instruction list: every stored instruction in the list table, showing its
// match text and its kind ("Description" or "Category"), where instructions can be deleted
// and a double-click opens one in the instruction window (InstructionDialog). The list works
// in a draft of the store from beginEditing to endEditing: the deletions and whatever the
// instruction window saves are written once, when the list ends with OK; Cancel leaves the
// store as it was. The main window's Edit > Instructions opens it; its window binds the list
// table with beginEditing and ends with the table's code.
//
// The session installs the menu callbacks and `editInstruction`, which opens the instruction
// window on a record and calls the completion it is given when the window ends.
class EditInstructions {
public:
    // Disables the menus, takes the store's instructions (each with its display keys "Type"
    // and "Match") and binds `table` to them.
    void beginEditing(ListTable& table);
    // The list ended with `code` (1 OK, 0 Cancel): OK stores the list (without display keys)
    // and keeps the draft, Cancel gives it up; the menus are enabled.
    void endEditing(int code);

    QVariantList* list() { return &m_instructions; }
    static QList<ListTableColumn> columns();
    static QStringList keys();

    // The instruction window closed: unless it was cancelled, the list is read again from the
    // store and the row where the instruction now stands is selected.
    void editInstructionDidEnd(bool cancelled, qint64 index);

    // The records with the display keys, and without them (as they are stored).
    static QVariantList withDisplayKeys(const QVariantList& instructions);
    static QVariantList withoutDisplayKeys(const QVariantList& instructions);

    std::function<void()> disableMenuItems;
    std::function<void()> enableMenuItems;
    std::function<void(const InstructionRecord& instruction, InstructionDialog::DidEnd didEnd)>
        editInstruction;

private:
    void changed();
    void editEntryAtIndex(qsizetype row);

    ListTable* m_table = nullptr;
    QVariantList m_instructions;
    std::optional<ZuPrefs::Draft> m_draft;
};

} // namespace tallyfox
