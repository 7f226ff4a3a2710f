// Split editing in the bank and credit-card dialogues: the confirmation's splits in effect and
// the new-instruction dialogue's split lists of its two tabs.
#include "core/bank/BankingCreditCardQIF.h"

#include "core/bank/DialogFeedback.h"
#include "core/prefs/Options.h"
#include "core/prefs/Preferences.h"
#include "core/rules/CategoryWarning.h"
#include "core/rules/SplitList.h"

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

// The delete buttons never take every split away: some, but not every, row must be selected.
bool canDelete(const QList<qsizetype>& rows, qsizetype count)
{
    // Only the number of selected rows is compared with the list size: with three splits, one or
    // two rows pass, while none or all three are refused. A list of one split can never lose its
    // row this way.
    return !rows.isEmpty() && rows.size() < count;
}

} // namespace

// Changes the list in place so that its amounts fit the current record's amount, and returns the
// index of the entry that balance adjusted. With no such entry the caller's list stays as it was
// passed in. Editing an amount passes canCreate as true, deleting rows passes it as false.
std::optional<qsizetype> BankingCreditCardQIF::adjustSplitAmounts(RecordList& list, bool canCreate) const
{
    const bool european = Preferences::isOn(options::outputEuropeanAmounts);
    SplitList edited(list);
    const std::optional<qsizetype> adjusted =
        edited.balance(field(currentRecord().amount), canCreate, [this, european](const Decimal& amount) {
            // Balanced amounts are written the way the output wants them: with European amounts
            // on, 12.50 becomes 12,50.
            QString written = formattedAmount(amount);
            if (european)
                written.replace(u'.', u',');
            return written;
        });
    if (!adjusted)
        return std::nullopt;
    // Written in output form already: normalising it again would invert an inverted sign twice.
    edited.setEntryValue(*adjusted, split::amountAlreadyConverted, true);
    list = edited.entries();
    return adjusted;
}

// ---- The confirmation dialogue ----

void BankingCreditCardQIF::confirmAddRemoveSplits(const ConfirmationInput& typed)
{
    // The index is checked before it is used on qif below, and a toggle outside a waiting
    // confirmation dialogue does nothing.
    if (!m_walking || m_waiting != Waiting::Confirmation || currentTransactionIndex < 0 ||
        currentTransactionIndex >= qif.size())
        return;
    // A missing list and an empty one both count as no splits, so either turns splitting on.
    const bool turnOn = !splits || splits->isEmpty();
    Transaction& record = qif[currentTransactionIndex];
    WalkMarks& marks = qif.marks(currentTransactionIndex);
    if (turnOn) {
        // The end is taken before the append, so the pair given to takeSplits spans just the new
        // split: with an end of 7 before and 8 after, the record takes 7 up to 8.
        const quint32 first = qif.splitsEnd();
        // The first split carries the record's whole amount together with its
        // amountAlreadyConverted mark. The two must travel together, since the mark says which
        // form the amount is in.
        qif.appendSplit(
            {qif.store(typed.category), qif.store(typed.memo), record.amount, marks.amountAlreadyConverted});
        TransactionList::takeSplits(record, first, qif.splitsEnd());
    } else {
        // Only the record's hold on its splits is cleared here; the entries it pointed to are not
        // removed from qif.
        record.hasSplits = false;
        record.firstSplit = 0;
        record.splitCount = 0;
        splits.reset();
    }
    // The record's own splits (or none) now win over the instruction's on every run.
    marks.userSplits = true;
    // The typed input and the direction of the toggle are held just for this one rerun and cleared
    // after it, so a later run does not take them for its own.
    m_splitToggle = SplitToggle{typed, turnOn};
    processCurrentInstructionAndLoop(false);
    m_splitToggle.reset();
}

const ConfirmationDialogState& BankingCreditCardQIF::confirmAddSplit()
{
    // The request to edit a row's category holds for one answer only. It is cleared before the
    // checks, so even a refused call does not return an old request.
    m_confirmation.splitsTable.editCategoryOfRow.reset();
    if (!m_walking || m_waiting != Waiting::Confirmation || !splits || splits->isEmpty())
        return m_confirmation;
    splits->append(SplitList::emptySplit());
    m_confirmation.splitsTable.rows = *splits;
    // The size is read after the append, so the index is that of the new last row: two splits
    // become three and row 2 is edited.
    m_confirmation.splitsTable.editCategoryOfRow = splits->size() - 1;
    // The new row is selected, one of at least two.
    m_confirmation.deleteSelectedSplitButton.enabled = true;
    return m_confirmation;
}

const ConfirmationDialogState& BankingCreditCardQIF::confirmDeleteSelectedSplits(const QList<qsizetype>& rows)
{
    m_confirmation.splitsTable.editCategoryOfRow.reset();
    if (!m_walking || m_waiting != Waiting::Confirmation || !splits || !canDelete(rows, splits->size()))
        return m_confirmation;
    SplitList edited(*splits);
    edited.removeRows(rows);
    // canDelete judged by the count of rows alone; this looks at the actual result, and splits has
    // not been touched yet.
    if (edited.isEmpty())
        return m_confirmation;
    RecordList kept = edited.entries();
    // Deleting rows changes the sum: from 60, 30 and 10 for a record of 100, dropping the 10
    // leaves 90. If no entry is adjusted, the shortened list is kept as it is.
    adjustSplitAmounts(kept, false);
    splits = kept;
    m_confirmation.splitsTable.rows = kept;
    m_confirmation.deleteSelectedSplitButton.enabled = false;
    return m_confirmation;
}

const ConfirmationDialogState& BankingCreditCardQIF::confirmSplitCellEdited(qsizetype row, const QString& key,
                                                                            const QString& value)
{
    m_confirmation.splitsTable.editCategoryOfRow.reset();
    if (!m_walking || m_waiting != Waiting::Confirmation || !splits || row < 0 || row >= splits->size())
        return m_confirmation;
    SplitList edited(*splits);
    edited.setValue(row, key, value);
    RecordList list = edited.entries();
    // Only a change of amount can upset the sum, so edits of other columns skip the balancing.
    if (key == split::amount)
        adjustSplitAmounts(list, true);
    if (key == split::category && !Preferences::isOn(options::baseSplitCategoriesOnCategories))
        m_confirmation.confirmCategoryNewLabel = categoryWarningLabel(value);
    splits = list;
    // The whole table is refreshed, not just the edited cell, because balancing may have changed
    // another row.
    m_confirmation.splitsTable.rows = list;
    return m_confirmation;
}

const ConfirmationDialogState&
BankingCreditCardQIF::confirmSplitSelectionChanged(const QList<qsizetype>& rows)
{
    m_confirmation.splitsTable.editCategoryOfRow.reset();
    // Selecting rows changes no split data, so the state of the walk is not checked here; only the
    // list must exist for its size to be read.
    if (splits)
        m_confirmation.deleteSelectedSplitButton.enabled = canDelete(rows, splits->size());
    return m_confirmation;
}

// ---- The new-instruction dialogue ----

void BankingCreditCardQIF::showInstructionSplits(int tab)
{
    // Copies one tab's list into that tab's controls. Any index other than
    // AmountInstructionTabIndex means the category tab.
    NewInstructionDialogState& s = m_newInstruction;
    const bool amountTab = tab == AmountInstructionTabIndex;
    const std::optional<RecordList>& list = amountTab ? amountSplits : instructionSplits;
    SplitTableControl& table = amountTab ? s.amountInstructionSplitsTable : s.instructionSplitsTable;
    ButtonControl& add = amountTab ? s.amountInstructionAddSplitButton : s.instructionAddSplitButton;
    ButtonControl& remove =
        amountTab ? s.amountInstructionDeleteSelectedSplitButton : s.instructionDeleteSelectedSplitButton;
    // An absent list gives an empty, hidden table with both buttons hidden; a present one shows
    // all three. Callers therefore change the list first and call this afterwards.
    table.rows = list.value_or(RecordList());
    table.visible = list.has_value();
    add.visible = list.has_value();
    remove.visible = list.has_value();
}

const NewInstructionDialogState&
BankingCreditCardQIF::instructionAddRemoveSplits(const NewInstructionInput& typed)
{
    if (!m_walking || m_waiting != Waiting::NewInstruction)
        return m_newInstruction;
    // The typed input is applied first, because the category text read further down comes from the
    // dialogue state, not from typed.
    applyNewInstructionInput(typed);
    NewInstructionDialogState& s = m_newInstruction;
    // Both tabs' requests are cleared, so at most one table asks for a row to be edited.
    s.instructionSplitsTable.editCategoryOfRow.reset();
    s.amountInstructionSplitsTable.editCategoryOfRow.reset();
    const int tab = typed.instructionTab;
    const bool amountTab = tab == AmountInstructionTabIndex;
    std::optional<RecordList>& list = amountTab ? amountSplits : instructionSplits;
    ComboBoxControl& category = amountTab ? s.amountCategoryText : s.categoryText;
    TextControl& warning = amountTab ? s.amountCategoryNewLabel : s.categoryNewLabel;
    if (list) {
        // Turning splits off discards the rows entered so far; turning them on again builds a new
        // list from the category and memo.
        list.reset();
        s.instructionAddRemoveSplitsButton.title = newinstructiontext::addSplits;
        category.visible = true;
        // The typing feedback for the category field shown again.
        warning = categoryWarningLabel(category.text);
    } else {
        s.instructionAddRemoveSplitsButton.title = newinstructiontext::removeSplits;
        category.visible = false;
        warning.visible = false;
        // An instruction with splits asks for confirmation: the amounts are entered per
        // transaction.
        (amountTab ? s.amountConfirmSwitch : s.categoryConfirmSwitch).on = true;
        const bool ownMemo = amountTab ? typed.amountUseMemoSwitch : typed.useMemoSwitch;
        // The memo comes from the tab's own field when its memo switch is on, and otherwise from
        // the current record.
        const QString memo =
            ownMemo ? (amountTab ? typed.amountMemoText : typed.newMemoText) : field(currentRecord().memo);
        RecordList entries{
            QVariantMap{{split::category, category.text}, {split::memo, memo}, {split::amount, u""_s}}};
        // A category already typed fills the first row, so a second, empty row is added and
        // editing starts at row 1. Without one, the single row 0 is edited.
        if (!category.text.isEmpty())
            entries.append(SplitList::emptySplit());
        list = entries;
        (amountTab ? s.amountInstructionSplitsTable : s.instructionSplitsTable).editCategoryOfRow =
            entries.size() - 1;
    }
    showInstructionSplits(tab);
    updateOKButton();
    return m_newInstruction;
}

const NewInstructionDialogState& BankingCreditCardQIF::instructionAddSplit(const NewInstructionInput& typed,
                                                                           int tab)
{
    if (!m_walking || m_waiting != Waiting::NewInstruction)
        return m_newInstruction;
    applyNewInstructionInput(typed);
    NewInstructionDialogState& s = m_newInstruction;
    const bool amountTab = tab == AmountInstructionTabIndex;
    s.instructionSplitsTable.editCategoryOfRow.reset();
    s.amountInstructionSplitsTable.editCategoryOfRow.reset();
    std::optional<RecordList>& list = amountTab ? amountSplits : instructionSplits;
    if (!list)
        return m_newInstruction;
    list->append(SplitList::emptySplit());
    // This refreshes rows and visibility but neither the edit request nor the delete button's
    // enabled state, which are therefore set separately below.
    showInstructionSplits(tab);
    (amountTab ? s.amountInstructionSplitsTable : s.instructionSplitsTable).editCategoryOfRow =
        list->size() - 1;
    (amountTab ? s.amountInstructionDeleteSelectedSplitButton : s.instructionDeleteSelectedSplitButton)
        .enabled = true;
    return m_newInstruction;
}

const NewInstructionDialogState&
BankingCreditCardQIF::instructionDeleteSelectedSplits(const NewInstructionInput& typed, int tab,
                                                      const QList<qsizetype>& rows)
{
    if (!m_walking || m_waiting != Waiting::NewInstruction)
        return m_newInstruction;
    applyNewInstructionInput(typed);
    NewInstructionDialogState& s = m_newInstruction;
    const bool amountTab = tab == AmountInstructionTabIndex;
    s.instructionSplitsTable.editCategoryOfRow.reset();
    s.amountInstructionSplitsTable.editCategoryOfRow.reset();
    std::optional<RecordList>& list = amountTab ? amountSplits : instructionSplits;
    // The list is tested before its size is read, and a refused selection leaves both list and
    // table as they were.
    if (!list || !canDelete(rows, list->size()))
        return m_newInstruction;
    SplitList edited(*list);
    edited.removeRows(rows);
    if (edited.isEmpty())
        return m_newInstruction;
    list = edited.entries();
    showInstructionSplits(tab);
    (amountTab ? s.amountInstructionDeleteSelectedSplitButton : s.instructionDeleteSelectedSplitButton)
        .enabled = false;
    return m_newInstruction;
}

const NewInstructionDialogState&
BankingCreditCardQIF::instructionSplitCellEdited(const NewInstructionInput& typed, int tab, qsizetype row,
                                                 const QString& key, const QString& value)
{
    if (!m_walking || m_waiting != Waiting::NewInstruction)
        return m_newInstruction;
    applyNewInstructionInput(typed);
    NewInstructionDialogState& s = m_newInstruction;
    const bool amountTab = tab == AmountInstructionTabIndex;
    s.instructionSplitsTable.editCategoryOfRow.reset();
    s.amountInstructionSplitsTable.editCategoryOfRow.reset();
    std::optional<RecordList>& list = amountTab ? amountSplits : instructionSplits;
    if (!list || row < 0 || row >= list->size())
        return m_newInstruction;
    // On the category tab an amount is stored without balancing, as that instruction is not tied
    // to one record's amount.
    SplitList edited(*list);
    edited.setValue(row, key, value);
    RecordList entries = edited.entries();
    // The amount instruction is for this record's amount: its splits add up to it.
    if (amountTab && key == split::amount)
        adjustSplitAmounts(entries, true);
    list = entries;
    showInstructionSplits(tab);
    return m_newInstruction;
}

const NewInstructionDialogState&
BankingCreditCardQIF::instructionSplitSelectionChanged(int tab, const QList<qsizetype>& rows)
{
    NewInstructionDialogState& s = m_newInstruction;
    const bool amountTab = tab == AmountInstructionTabIndex;
    s.instructionSplitsTable.editCategoryOfRow.reset();
    s.amountInstructionSplitsTable.editCategoryOfRow.reset();
    // With no list on this tab the delete button is disabled. With three splits, selecting one
    // enables it and selecting all three disables it again.
    const std::optional<RecordList>& list = amountTab ? amountSplits : instructionSplits;
    (amountTab ? s.amountInstructionDeleteSelectedSplitButton : s.instructionDeleteSelectedSplitButton)
        .enabled = list && canDelete(rows, list->size());
    return m_newInstruction;
}

} // namespace tallyfox
