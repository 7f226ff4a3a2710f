#pragma once

#include "core/ports/DialogControls.h"

#include <QString>
#include <QStringList>

namespace tallyfox {

// The items of `confirmInstructionPopUp`, by index.
enum ConfirmInstructionItem : qsizetype {
    NeutralInstructionItem = 0,
    AddInstructionItem = 1,
    AddInstructionForAmountItem = 2,
    EditInstructionItem = 3,
};

// What the user has typed into the confirmation dialogue's editable fields when an action is
// taken: the description, memo and category to write.
struct ConfirmationInput {
    QString description; // confirmedDescriptionText
    QString memo;        // confirmedMemoText
    QString category;    // confirmedCategoryText

    bool operator==(const ConfirmationInput&) const = default;
};

// Everything the confirmation dialogue (window `confirmInstructionWindow`) shows for the walk's
// current transaction, computed by BankingCreditCardQIF::beginConfirmDialog. Each member is
// named after its outlet. Labels whose text is the layout's carry only their visibility. The
// dialogue's other buttons (OK, Skip, Skip Remaining, Cancel, swap) are always shown and
// enabled; their shortcuts and the layout are the view's.
struct ConfirmationDialogState {
    QString windowTitle;

    // The prompt: one of the two views is shown.
    TextControl matchDescriptionPrompt;
    TextControl matchCategoryPrompt;
    TextControl confirmCategoryText; // in the category view: the transaction's input category

    // The transaction as read and as it will be written.
    TextControl confirmDateText; // the date to be written, or "%@ (will use %@)"
    StepperControl dateStepper;  // moves the date by whole days (stepDate)
    ViewControl confirmAmountLabel;
    TextControl confirmAmountText; // shown with the confirmation amount formatter
    ViewControl confirmNumberLabel;
    TextControl confirmNumberText;
    TextControl confirmDescriptionText; // the description as read; tooltip the same
    ViewControl confirmMemoLabel;
    TextControl confirmMemoText; // the memo as read; tooltip: the memo to write

    // The editable fields: what will be written.
    ComboBoxControl confirmedDescriptionText; // over the description list
    TextControl confirmedMemoText;
    ComboBoxControl confirmedCategoryText; // over the category list; hidden while splits show
    TextControl confirmCategoryNewLabel;   // the category warning

    // The splits in effect, with their buttons.
    SplitTableControl splitsTable;
    ButtonControl addRemoveSplitsButton;
    ButtonControl addSplitButton;
    ButtonControl deleteSelectedSplitButton;

    // Instruction actions; items per ConfirmInstructionItem.
    PopUpControl confirmInstructionPopUp;
    ButtonControl confirmBackButton;

    // The keyboard order: description, memo, category and back to description.
    QStringList keyViewLoop;
    FocusControl initialFocus;

    // The fields as shown, as if the user accepted them unchanged.
    ConfirmationInput input() const
    {
        return {confirmedDescriptionText.text, confirmedMemoText.text, confirmedCategoryText.text};
    }

    bool operator==(const ConfirmationDialogState&) const = default;
};

// The confirmation dialogue's view: the desktop implements it with a window, tests with a
// scripted user. Every call returns at once; the view later calls the converter's actions
// (confirmOK, stepDate, swapDescriptionAndMemo, confirmAddInstruction,
// confirmAddInstructionForAmount, confirmEditInstruction, confirmDescriptionTextChanged, and the
// walk's skipTransaction, skipRemaining, back, cancel) with what the user typed.
class ConfirmationDialogPresenter {
public:
    virtual ~ConfirmationDialogPresenter() = default;
    // Shows the dialogue filled afresh from `state`: every field shows the state's text.
    virtual void show(const ConfirmationDialogState& state) = 0;
    // Shows the dialogue again as the user left it, with what was typed (the walk returns to
    // it unchanged, after the new-instruction dialogue was cancelled or an edit abandoned).
    virtual void showAgain() = 0;
    // Takes the dialogue off the screen: the walk has left it.
    virtual void close() = 0;
    // False for a presenter that shows nobody anything and takes each transaction as the
    // dialogue would offer it (the batch converter): the walk then fills in only what is
    // written (the editable fields and the number) and leaves the rest of the state at its
    // defaults, which is most of the cost of a transaction confirmed.
    virtual bool displays() const { return true; }
};

} // namespace tallyfox
