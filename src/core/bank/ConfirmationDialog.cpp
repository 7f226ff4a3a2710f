// The confirmation dialogue of the bank and credit-card walk: what it shows for the current
// record, and its actions.
#include "core/bank/ConfirmationDialog.h"

#include "core/bank/BankingCreditCardQIF.h"
#include "core/bank/DialogFeedback.h"
#include "core/prefs/Options.h"
#include "core/prefs/OutputDates.h"
#include "core/prefs/Preferences.h"
#include "core/rules/Amounts.h"
#include "core/rules/Categories.h"
#include "core/rules/Descriptions.h"
#include "core/rules/SplitList.h"

using namespace Qt::StringLiterals;

namespace tallyfox {

// Builds a fresh state for the current record and hands it to showConfirmation at the end. The
// number and the confirmed description, category and memo are worked out even when nothing is
// displayed; prompts, labels and tooltips are skipped then. The order matters: the add-instruction
// flags are set early, may be narrowed by an amount instruction, and only then reach the pop-up,
// while texts kept from a splits toggle go in last and win.
void BankingCreditCardQIF::beginConfirmDialog()
{
    const Transaction& record = currentRecord();
    const InstructionRecord& in = instruction;
    const bool haveInstruction = !in.isEmpty();
    // An unset list and an empty one both count as no splits, so the category field is used in
    // either case.
    const bool haveSplits = splits && !splits->isEmpty();
    // Nobody sees a dialogue the presenter does not display: only what is written is filled in.
    const bool displayed = !m_confirmationPresenter || m_confirmationPresenter->displays();
    // A new object each time, so nothing shown for the previous record carries over; a field not
    // set below keeps its default.
    ConfirmationDialogState state;

    if (displayed) {
        state.windowTitle = confirmtext::windowTitle;

        // 1. The action pop-up at its first item, no category warning.
        state.confirmInstructionPopUp.items = {{confirmtext::instructionMenu, true},
                                               {confirmtext::addNewInstructionForThisTransaction, true},
                                               {confirmtext::addNewInstructionForThisAmount, true},
                                               {confirmtext::editInstruction, bool(editInstruction)}};
        state.confirmInstructionPopUp.selectedIndex = NeutralInstructionItem;
        state.confirmCategoryNewLabel.visible = false;

        // 2. The splits in effect, or the category field.
        if (haveSplits) {
            state.splitsTable.visible = true;
            state.splitsTable.rows = *splits;
            state.confirmedCategoryText.visible = false;
            state.addRemoveSplitsButton.title = confirmtext::removeSplits;
            state.addRemoveSplitsButton.visible = true;
            state.addSplitButton.visible = true;
            state.deleteSelectedSplitButton.visible = true;
            // Enabled only while some, but not every, row is selected: none is yet.
            state.deleteSelectedSplitButton.enabled = false;
            if (!Preferences::isOn(options::baseSplitCategoriesOnCategories)) {
                for (const QVariant& entry : *splits)
                    state.confirmCategoryNewLabel =
                        categoryWarningLabel(text(entry.toMap(), split::category));
            }
        } else {
            state.splitsTable.visible = false;
            state.confirmedCategoryText.visible = true;
            state.addRemoveSplitsButton.title = confirmtext::addSplits;
            // Turning splits on is offered only when an output format produces QIF. The button
            // that removes existing splits, above, has no such condition.
            state.addRemoveSplitsButton.visible = outputFormats().producesQIF();
            state.addSplitButton.visible = false;
            state.deleteSelectedSplitButton.visible = false;
        }
    }

    // 3. The instruction actions, for a record with an instruction.
    enableAddInstruction = haveInstruction && in.contains(instr::descriptionMatch);
    // Starts equal to the general flag and can only be turned off later, when a matching amount
    // instruction supplies the category.
    enableAddInstructionForAmount = enableAddInstruction;
    state.confirmInstructionPopUp.visible = haveInstruction;

    if (displayed) {
        // 4. The prompt.
        if (Preferences::isOn(options::baseCategoriesOnCategories) && record.category.present() &&
            !haveSplits) {
            state.matchCategoryPrompt.visible = true;
            state.matchDescriptionPrompt.visible = false;
            state.confirmCategoryText.text = field(record.category);
            state.confirmCategoryText.visible = true;
            state.matchCategoryPrompt.text = fillIn(
                confirmtext::categoryPrompt,
                {mustConfirm ? confirmtext::allTransactions : confirmtext::transactionsWithThisCategory});
        } else {
            state.matchCategoryPrompt.visible = false;
            state.confirmCategoryText.visible = false;
            state.matchDescriptionPrompt.visible = true;
            state.matchDescriptionPrompt.text = fillIn(
                confirmtext::descriptionPrompt,
                {mustConfirm ? confirmtext::allTransactions : confirmtext::transactionsWithThisDescription,
                 haveSplits ? confirmtext::orCategoryMemoInSplits : confirmtext::memoOrCategory});
        }

        // 5. The date.
        if (!sessionOutputDate().isEmpty()) {
            // Hiding the stepper also locks the date: stepDate checks this visibility and returns
            // without a change. The text then names both the record's date and the one that will
            // replace it.
            state.dateStepper.visible = false;
            state.confirmDateText.text = fillIn(confirmtext::willUse, {field(record.date), changedDate});
        } else {
            state.dateStepper.visible = true;
            state.confirmDateText.text = changedDate;
        }

        // 6. The amount.
        if (const std::optional<QString> amount = optionalField(record.amount)) {
            state.confirmAmountText.text = shownAmount(*amount, confirmAmountTextFormatter);
        } else {
            state.confirmAmountLabel.visible = false;
            state.confirmAmountText.visible = false;
        }
    }

    // 7. The number.
    std::optional<QString> number;
    // The session's number wins over the extracted check number, which wins over the record's own.
    // With no session number, an extracted 1042 and a record number 7, the result is 1042. This
    // runs without a display too, because confirmOK reads the number back from the state.
    if (!sessionOutputNumber().isEmpty())
        number = sessionOutputNumber();
    else if (extractedCheckNumber)
        number = extractedCheckNumber;
    else
        number = optionalField(record.number);
    if (number) {
        state.confirmNumberText.text = *number;
    } else {
        // The hidden field is also the signal to confirmOK that there is no number: it then passes
        // an empty optional to write.
        state.confirmNumberLabel.visible = false;
        state.confirmNumberText.visible = false;
    }

    // 8. The description as read (not as the output's initial capitals make it).
    if (displayed) {
        const TextRef readDescription = qif.marks(currentTransactionIndex).descriptionAsRead;
        // A description changed by the user comes first, then the one marked as read, then the
        // record's. confirmEditInstruction hands this same text to the instruction editor.
        const QString asRead = changedDescription.value_or(
            field(readDescription.present() ? readDescription : record.description));
        state.confirmDescriptionText.text = asRead;
        state.confirmDescriptionText.toolTip = asRead;
    }

    // 9. The memo as read, and the memo to write.
    QString memoToWrite = in.contains(instr::newMemo) ? text(in, instr::newMemo) : field(record.memo);
    if (record.memo.present()) {
        if (displayed)
            state.confirmMemoText.text = field(record.memo);
    } else {
        state.confirmMemoLabel.visible = false;
        state.confirmMemoText.visible = false;
    }

    // 10. The description and category to write.
    const auto showCategory = [&state, displayed](const QString& category) {
        state.confirmedCategoryText.text = category;
        if (displayed)
            state.confirmCategoryNewLabel = categoryWarningLabel(category);
    };
    // When this is true, the record's category beats the one from the instruction, whether that is
    // the general category or an amount's.
    const bool ownCategory = Preferences::isOn(options::useCategoriesIfPresent) && record.category.present();
    const std::optional<AmountInstruction> amountInstruction =
        haveInstruction ? Amounts::amountMatching(field(record.amount), in) : std::nullopt;
    // An instruction for this amount is tried before the general one, so its description replaces
    // the general new description.
    if (haveInstruction && amountInstruction) {
        state.confirmedDescriptionText.text = text(*amountInstruction, amt::amountDescription);
        if (ownCategory) {
            showCategory(field(record.category));
        } else {
            state.confirmedCategoryText.text = text(*amountInstruction, amt::amountCategory);
            // The category already comes from an instruction for this amount, so adding another
            // for it is switched off. validateMenuItem and openFromConfirmation both follow this
            // flag.
            enableAddInstructionForAmount = false;
        }
        // The last step in the choice of memo: the amount's memo beats the instruction's new memo,
        // which beats the record's. An amount instruction without a memo leaves the earlier choice
        // in place.
        if (amountInstruction->contains(amt::amountMemo))
            memoToWrite = text(*amountInstruction, amt::amountMemo);
    } else if (haveInstruction) {
        if (ownCategory)
            showCategory(field(record.category));
        else
            state.confirmedCategoryText.text = text(in, instr::category);
        if (in.contains(instr::newDescription))
            state.confirmedDescriptionText.text = text(in, instr::newDescription);
        else
            state.confirmedDescriptionText.text = changedDescription.value_or(field(record.description));
    } else {
        state.confirmedDescriptionText.text = changedDescription.value_or(field(record.description));
        // With no instruction, the record's category is carried over only if one of these two
        // options is on; otherwise the field starts empty.
        if (Preferences::isOn(options::dontAddCategories) ||
            Preferences::isOn(options::useCategoriesIfPresent))
            showCategory(field(record.category));
        else
            state.confirmedCategoryText.text = QString();
    }
    state.confirmedMemoText.text = memoToWrite;

    if (displayed) {
        state.confirmMemoText.toolTip = memoToWrite;
        // This must follow step 10, which may have cleared the amount flag. The items exist only
        // when displayed, so indexing them outside this block would run past an empty list.
        state.confirmInstructionPopUp.items[AddInstructionItem].enabled = enableAddInstruction;
        state.confirmInstructionPopUp.items[AddInstructionForAmountItem].enabled =
            enableAddInstructionForAmount;

        // 11. Up to ten list items; the keyboard goes description, memo, category.
        state.confirmedDescriptionText.numberOfVisibleItems = 10;
        state.confirmedCategoryText.numberOfVisibleItems = 10;
        state.keyViewLoop = {u"confirmedDescriptionText"_s, u"confirmedMemoText"_s,
                             u"confirmedCategoryText"_s};
        state.initialFocus = {u"confirmedDescriptionText"_s, true};

        state.confirmBackButton.visible = m_backVisible;
        state.confirmBackButton.enabled = m_backEnabled;
    }

    // 12. The description as first shown, to tell a change by the user.
    confirmedDescriptionTextBeforeUserConfirmation = state.confirmedDescriptionText.text;

    // 13. Back from turning splits on or off: a split to fill in after the first when a
    // category was typed (not kept in the record), the last split's category edited, and the
    // texts as the user left them.
    if (m_splitToggle) {
        if (m_splitToggle->turnedOn && splits && !splits->isEmpty()) {
            // With one split and a typed category, an empty split is appended, giving two rows,
            // and row 1 is edited. With no typed category the list stays at one row and row 0 is
            // edited. The rows are copied again below because the list may have grown since the
            // first copy.
            if (!m_splitToggle->typed.category.isEmpty())
                splits->append(SplitList::emptySplit());
            state.splitsTable.rows = *splits;
            state.splitsTable.editCategoryOfRow = splits->size() - 1;
        }
        // These replace the texts worked out above, but the comparison text was stored before
        // them. A description typed before the toggle therefore still differs from it in
        // confirmDescriptionTextChanged.
        state.confirmedDescriptionText.text = m_splitToggle->typed.description;
        state.confirmedMemoText.text = m_splitToggle->typed.memo;
        state.confirmedCategoryText.text = m_splitToggle->typed.category;
    }
    m_confirmation = std::move(state);
    showConfirmation(false);
}

// Returns true once the transaction is written and the walk has moved on. Categories are settled
// before anything is written, so a refusal there returns false with the index and the count
// untouched and the same record still current.
bool BankingCreditCardQIF::confirmOK(const ConfirmationInput& typed)
{
    if (!m_walking || m_waiting != Waiting::Confirmation)
        return false;
    const bool haveSplits = splits && !splits->isEmpty();
    // With splits, the categories to add are those in the split rows; without them, it is the
    // single typed one.
    if (haveSplits) {
        if (!addCategoriesForSplits(*splits))
            return false;
    } else if (!Categories().addCategory(typed.category, &m_prompts)) {
        return false;
    }

    const Transaction& record = currentRecord();
    // The amount field shows the record's amount in display form (grouped, at the display
    // precision); the amount written is the record's own, as for a transaction not confirmed.
    const std::optional<QString> amount = optionalField(record.amount);
    // Taken from the state as beginConfirmDialog settled it, not from the typed input.
    const std::optional<QString> number = m_confirmation.confirmNumberText.visible
                                              ? std::optional<QString>(m_confirmation.confirmNumberText.text)
                                              : std::nullopt;
    write(record, typed.description, typed.memo, amount, number, typed.category);
    Descriptions().addDescription(typed.description);

    // The index moves only after write, since record refers to the transaction at the old
    // position.
    ++currentTransactionIndex;
    ++numberOfTransactionsAppended;
    // Cleared before the next transaction starts; otherwise this check number would take
    // precedence over the next record's own number.
    extractedCheckNumber.reset();
    startNewTransaction(false);
    return true;
}

// Moves the output date by a signed number of days from the date now in effect, not from the
// record's. A step of -1 on 1 March gives the last day of February. The state is returned in every
// case, changed or not.
const ConfirmationDialogState& BankingCreditCardQIF::stepDate(int steps)
{
    if (!m_walking || m_waiting != Waiting::Confirmation || steps == 0 || !m_confirmation.dateStepper.visible)
        return m_confirmation;
    // The date is held as text in the long output format, so it must parse before it can be moved;
    // if it does not, everything stays as it was.
    const std::optional<QDate> date = gOutputDateLongFormat.parse(changedDate);
    if (!date)
        return m_confirmation;
    changedDate = gOutputDateLongFormat.format(date->addDays(steps));
    const QString own = field(currentRecord().date);
    // If the record's date is 3 May, a step of 1 shows the wording with both dates, and a step of
    // -1 after that shows plain 3 May again. The test compares text, so it depends on both dates
    // being written in the same format.
    m_confirmation.confirmDateText.text =
        changedDate == own ? changedDate : fillIn(confirmtext::willUse, {own, changedDate});
    m_confirmation.dateStepper.value = 0;
    return m_confirmation;
}

// Exchanges no texts here: it raises the flag first, then runs the current record through its
// instruction again.
void BankingCreditCardQIF::swapDescriptionAndMemo()
{
    if (!m_walking || m_waiting != Waiting::Confirmation)
        return;
    doSwap = true;
    processCurrentInstructionAndLoop(false);
}

// Shared by both add actions. It checks the same flag that enables the menu item, so a direct call
// cannot get past a disabled one.
void BankingCreditCardQIF::openFromConfirmation(bool forAmount)
{
    if (!m_walking || m_waiting != Waiting::Confirmation)
        return;
    if (forAmount ? !enableAddInstructionForAmount : !enableAddInstruction)
        return;
    // The range is checked because marks is looked up by this index.
    if (currentTransactionIndex >= 0 && currentTransactionIndex < qif.size())
        qif.marks(currentTransactionIndex).userSplits = false;
    const Transaction& record = currentRecord();
    // Back to the neutral item, so that the chosen action does not stay selected in the pop-up.
    m_confirmation.confirmInstructionPopUp.selectedIndex = NeutralInstructionItem;
    cancelReturnsToConfirm = true;
    addNewInstructionForAmount(optionalField(record.amount), confirmtext::newInstructionPrompt, forAmount,
                               field(record.description), std::nullopt);
}

void BankingCreditCardQIF::confirmAddInstruction()
{
    openFromConfirmation(false);
}

void BankingCreditCardQIF::confirmAddInstructionForAmount()
{
    openFromConfirmation(true);
}

// Needs both an editor callback and a current instruction, the same condition validateMenuItem
// uses.
void BankingCreditCardQIF::confirmEditInstruction()
{
    if (!m_walking || m_waiting != Waiting::Confirmation || !editInstruction || instruction.isEmpty())
        return;
    if (currentTransactionIndex >= 0 && currentTransactionIndex < qif.size())
        qif.marks(currentTransactionIndex).userSplits = false;
    const Transaction& record = currentRecord();
    m_confirmation.confirmInstructionPopUp.selectedIndex = NeutralInstructionItem;
    const QString asRead = m_confirmation.confirmDescriptionText.text;
    // The outcome arrives through this callback, which runs the record again with the cancelled
    // flag and index it is given. It captures this object, which must still exist when the editor
    // finishes.
    editInstruction(instruction, asRead, [this](bool cancelled, qint64 index) {
        processCurrentInstructionAndLoop(cancelled, index);
    });
}

// Returns true only when the record was run again, so the caller knows that the dialogue's state
// may have been replaced. With the option off, the typed text is not even stored.
bool BankingCreditCardQIF::confirmDescriptionTextChanged(const QString& typed)
{
    if (!m_walking || m_waiting != Waiting::Confirmation ||
        !Preferences::isOn(options::updateCategoryWhenDescriptionChanged))
        return false;
    // Stored before the comparison, so typing the first shown text again also replaces an earlier
    // change, though it starts no new run.
    changedDescription = typed;
    if (typed == confirmedDescriptionTextBeforeUserConfirmation)
        return false;
    // Both description fields must be set before this run, which works from the members and is not
    // passed the text.
    m_editedDescription = typed;
    processCurrentInstructionAndLoop(false);
    return true;
}

// Reads the flags left by the last beginConfirmDialog. Titles it does not know are enabled.
bool BankingCreditCardQIF::validateMenuItem(const QString& title) const
{
    if (title == confirmtext::addNewInstructionForThisTransaction)
        return enableAddInstruction;
    if (title == confirmtext::addNewInstructionForThisAmount)
        return enableAddInstructionForAmount;
    if (title == confirmtext::editInstruction)
        return bool(editInstruction) && !instruction.isEmpty();
    return true;
}

} // namespace tallyfox
