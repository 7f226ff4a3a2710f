#include "core/rules/EditInstructions.h"

#include "core/rules/Instructions.h"

namespace tallyfox {

QList<ListTableColumn> EditInstructions::columns()
{
    // Both columns only show: an instruction is changed in its own window.
    return {{listtable::noChange, instructiontext::matchKey, {}},
            {listtable::noChange, instructiontext::typeKey, {}}};
}

QStringList EditInstructions::keys()
{
    return {instructiontext::matchKey, instructiontext::typeKey};
}

QVariantList EditInstructions::withDisplayKeys(const QVariantList& instructions)
{
    QVariantList shown;
    shown.reserve(instructions.size());
    for (const QVariant& entry : instructions) {
        QVariantMap record = entry.toMap();
        const bool description = record.contains(instr::descriptionMatch);
        record.insert(instructiontext::typeKey,
                      description ? instructiontext::descriptionType : instructiontext::categoryType);
        record.insert(instructiontext::matchKey, Instructions::matchString(record));
        shown.append(record);
    }
    return shown;
}

QVariantList EditInstructions::withoutDisplayKeys(const QVariantList& instructions)
{
    QVariantList stored;
    stored.reserve(instructions.size());
    for (const QVariant& entry : instructions) {
        QVariantMap record = entry.toMap();
        record.remove(instructiontext::typeKey);
        record.remove(instructiontext::matchKey);
        stored.append(record);
    }
    return stored;
}

void EditInstructions::beginEditing(ListTable& table)
{
    if (disableMenuItems)
        disableMenuItems();
    m_draft.reset();
    m_draft.emplace(gPrefs);
    m_table = &table;
    m_instructions = withDisplayKeys(Instructions().getInstructionsArray());
    ListTableDelegate delegate;
    delegate.changed = [this] { changed(); };
    delegate.editEntryAtIndex = [this](qsizetype row) { editEntryAtIndex(row); };
    // Instructions are made from transactions, never added here. Answering for Add also keeps
    // the table from dropping "blank" rows on OK: an instruction whose match text is empty is
    // one the user made, not a row left empty.
    delegate.addEntry = [] { return true; };
    table.initWithArray(&m_instructions, columns(), keys(), delegate);
}

void EditInstructions::changed()
{
    // A deletion: the store follows the list (in the draft).
    Instructions().setInstructionsArray(withoutDisplayKeys(m_instructions));
}

void EditInstructions::editEntryAtIndex(qsizetype row)
{
    if (!editInstruction)
        return;
    // The list shows the stored instructions in their order, row for row.
    editInstruction(Instructions().instructionAtIndex(row),
                    [this](bool cancelled, qint64 index) { editInstructionDidEnd(cancelled, index); });
}

void EditInstructions::editInstructionDidEnd(bool cancelled, qint64 index)
{
    if (cancelled)
        return;
    m_instructions = withDisplayKeys(Instructions().getInstructionsArray());
    if (m_table) {
        m_table->selectRow(index);
        m_table->scrollRowToVisible(index);
    }
}

void EditInstructions::endEditing(int code)
{
    if (m_draft) {
        if (code == 1) {
            Instructions().setInstructionsArray(withoutDisplayKeys(m_instructions));
            m_draft->commit();
        }
        m_draft.reset();
    }
    m_instructions.clear();
    m_table = nullptr;
    if (enableMenuItems)
        enableMenuItems();
}

} // namespace tallyfox
