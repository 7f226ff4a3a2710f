#pragma once

#include "core/ports/DialogControls.h"

#include <QString>

namespace tallyfox {

// The tabs of `instructionTabView`.
enum InstructionTab : int { InstructionTabIndex = 0, AmountInstructionTabIndex = 1 };

// The fields of the new-instruction dialogue that feedback is given for.
enum class NewInstructionField {
    None,                 // no particular field (a switch, the tab)
    DescriptionMatchText, // the match field
    AmountDescriptionText,
    CategoryText,
    AmountCategoryText,
};

// What the user has typed and switched in the new-instruction dialogue when an action is taken.
struct NewInstructionInput {
    QString descriptionMatchText;
    bool useDescriptionSwitch = false;
    QString newDescriptionText;
    bool useMemoSwitch = false;
    QString newMemoText;
    QString categoryText;
    bool categoryConfirmSwitch = false;
    bool extractNumberSwitch = false;
    int instructionTab = InstructionTabIndex;
    bool amountSwitch = false;
    QString amountDescriptionText;
    QString amountCategoryText;
    bool amountUseMemoSwitch = false;
    QString amountMemoText;
    bool amountConfirmSwitch = false;

    bool operator==(const NewInstructionInput&) const = default;
};

// Everything the new-instruction dialogue (window `newInstructionWindow`) shows, computed by
// BankingCreditCardQIF::addNewInstructionForAmount and kept current by the dialogue's actions.
// Each member is named after its outlet; labels whose text is the layout's carry only their
// visibility.
struct NewInstructionDialogState {
    QString windowTitle;
    TextControl newInstructionPrompt;

    // The transaction as read.
    TextControl dateText;
    TextControl descriptionText; // tooltip the same
    ViewControl numberLabel;
    TextControl numberText;
    ViewControl memoLabel;
    TextControl memoText; // tooltip the same
    ViewControl amountLabel;
    TextControl amountText; // shown with the new-instruction amount formatter

    // Description mode: the match string and its explanation.
    ViewControl matchDescriptionView;
    TextControl matchLabel;
    TextControl descriptionMatchText;
    TextControl matchDescriptionHelp;
    ViewControl notContainedLabel;
    // While on, the match field may only be shortened from its end and stay a non-empty
    // beginning of `descriptionMatchMustBegin` (a ZuDescriptionMatchFormatter given that text).
    bool descriptionMatchShortenOnly = false;
    QString descriptionMatchMustBegin;
    // Category mode: the category the instruction is keyed on.
    ViewControl matchCategoryView;
    TextControl matchCategoryText;
    ViewControl matchAmountView;

    // What matching transactions get (tab 1).
    SwitchControl useDescriptionSwitch;
    ComboBoxControl newDescriptionText; // over the description list
    SwitchControl useMemoSwitch;
    TextControl newMemoText;
    ComboBoxControl categoryText; // over the category list
    TextControl categoryNewLabel; // the category warning
    SwitchControl categoryConfirmSwitch;
    SwitchControl extractNumberSwitch;

    TabViewControl instructionTabView;

    // The amount instruction (tab 2).
    SwitchControl amountSwitch;
    ViewControl amountSwitchLabel;
    ViewControl amountSwitchFixed; // replaces the switch when opened for an amount
    ComboBoxControl amountDescriptionText;
    ComboBoxControl amountCategoryText;
    TextControl amountCategoryNewLabel;
    SwitchControl amountUseMemoSwitch;
    TextControl amountMemoText;
    SwitchControl amountConfirmSwitch;

    // Split lists of the two tabs (empty and hidden until splits are added).
    ButtonControl instructionAddRemoveSplitsButton;
    SplitTableControl instructionSplitsTable;
    SplitTableControl amountInstructionSplitsTable;
    // Shown with their tab's table; delete only while some, but not every, row is selected.
    ButtonControl instructionAddSplitButton{.visible = false};
    ButtonControl instructionDeleteSelectedSplitButton{.visible = false, .enabled = false};
    ButtonControl amountInstructionAddSplitButton{.visible = false};
    ButtonControl amountInstructionDeleteSelectedSplitButton{.visible = false, .enabled = false};

    // A proposal from what the user taught before (the description's stable leading words and
    // the category given most to similar descriptions), shown with the key that puts it into the
    // match and category fields (BankingCreditCardQIF::acceptProposal). Hidden without one.
    TextControl proposalText{QString(), false, true, QString()};
    QString proposedMatch;
    QString proposedCategory;

    ButtonControl okButton;
    ButtonControl newInstructionCancelButton;
    ButtonControl instructionBackButton;

    FocusControl initialFocus;

    // The fields as shown, as if the user saved them unchanged.
    NewInstructionInput input() const
    {
        NewInstructionInput in;
        in.descriptionMatchText = descriptionMatchText.text;
        in.useDescriptionSwitch = useDescriptionSwitch.on;
        in.newDescriptionText = newDescriptionText.text;
        in.useMemoSwitch = useMemoSwitch.on;
        in.newMemoText = newMemoText.text;
        in.categoryText = categoryText.text;
        in.categoryConfirmSwitch = categoryConfirmSwitch.on;
        in.extractNumberSwitch = extractNumberSwitch.on;
        in.instructionTab = instructionTabView.selectedIndex;
        in.amountSwitch = amountSwitch.on;
        in.amountDescriptionText = amountDescriptionText.text;
        in.amountCategoryText = amountCategoryText.text;
        in.amountUseMemoSwitch = amountUseMemoSwitch.on;
        in.amountMemoText = amountMemoText.text;
        in.amountConfirmSwitch = amountConfirmSwitch.on;
        return in;
    }

    bool operator==(const NewInstructionDialogState&) const = default;
};

// The new-instruction dialogue's view: the desktop implements it with a window, tests with a
// scripted user. Every call returns at once. The view hands each edit to the converter's
// feedback actions (newInstructionTextDidChange, useDescription, useMemo, amountUseMemo,
// amountSwitchChanged, extractNumberSwitchChanged, selectInstructionTab), renders the state they
// answer, and ends the dialogue with saveNewInstruction or the walk's skipTransaction, back and
// cancel.
class NewInstructionDialogPresenter {
public:
    virtual ~NewInstructionDialogPresenter() = default;
    // Shows the dialogue filled afresh from `state`.
    virtual void show(const NewInstructionDialogState& state) = 0;
    // Takes the dialogue off the screen: the walk has left it.
    virtual void close() = 0;
    // False for a presenter that shows nobody anything and answers at once (the batch
    // converter): the walk keeps the options and output settings it read.
    virtual bool displays() const { return true; }
};

} // namespace tallyfox
