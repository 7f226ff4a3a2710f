#pragma once

#include "core/bank/NewInstructionDialog.h"
#include "core/rules/Categories.h"
#include "core/rules/Descriptions.h"
#include "core/rules/ZuDescriptionMatchFormatter.h"

#include <QDialog>

class QCheckBox;
class QFormLayout;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace tallyfox {

class BankingCreditCardQIF;
class SplitTableView;
class ZuFilteredLineEdit;
class ZuNSComboBoxPlus;

// The window of the new-instruction dialogue ("newInstructionWindow"): the transaction as read,
// the match text (or the category) future transactions are matched by, and on two tabs what
// they are to get: the instruction, and an amount instruction for this amount. It shows the
// state the converter computes, hands each edit and switch to the converter's feedback actions
// and shows what they answer, and ends the dialogue with the converter's save, skip, back and
// cancel. It holds nothing the walk needs. Non-modal: show() returns at once.
//
// Every control carries its outlet name as objectName (descriptionMatchText, categoryText,
// amountSwitch, okButton, ...); the tabs of instructionTabView are instructionTab and
// amountInstructionTab, the Skip button is instructionSkipButton. OK is the default button
// (Return); Escape, Ctrl+. and closing the window are Cancel.
//
// Typing: the match field takes only what the match rule allows (in prefix mode the description
// can be shortened from its end, nothing else); the description and category fields complete
// from their lists; after each keystroke in the match, amount description and category fields
// the converter answers the warnings and whether OK is enabled.
//
// Splits: the split button turns splits on or off for the tab shown; with splits, the tab's
// category field gives way to its split table (instructionSplitsTable, amountInstructionSplitsTable)
// with Add Split and Delete Split (instructionAddSplitButton, instructionDeleteSelectedSplitButton
// and their amountInstruction... counterparts). Every cell may be edited, the category cells
// completing from the category list; the amount tab's amounts are kept adding up to the
// transaction's amount by the converter.
//
// Installed for a converter by BankDialogueWindows (gui/bank/BankDialogueWindows.h).
class NewInstructionWindow final : public QDialog, public NewInstructionDialogPresenter {
    Q_OBJECT
public:
    explicit NewInstructionWindow(BankingCreditCardQIF& converter, QWidget* parent = nullptr);
    ~NewInstructionWindow() override;

    // NewInstructionDialogPresenter. close() takes the window off the screen, as the walk asks
    // (QWidget::close is hidden by it).
    using QDialog::show;
    void show(const NewInstructionDialogState& state) override;
    void close() override;

    // Sets every control from `state`.
    void render(const NewInstructionDialogState& state);
    // What the fields and switches hold now.
    NewInstructionInput input() const;

    // OK: the converter builds, checks and stores the instruction (or leaves the window open).
    // Cancel: the converter's cancel (back to the confirmation, or how to stop).
    void accept() override;
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildTransactionBox();
    QWidget* buildMatchViews();
    QWidget* buildInstructionTab();
    QWidget* buildAmountTab();
    QWidget* buildButtons();

    // A switch the user clicked: the converter's action for it, then what it answers, with the
    // focus where the answer puts it.
    void switchAction(
        const NewInstructionDialogState& (BankingCreditCardQIF::*action)(const NewInstructionInput&));
    // The user typed in a field the converter gives feedback for.
    void typed(NewInstructionField field);
    // A split action's answer shown, the category cell it asks for put into editing.
    void splitAnswer(const NewInstructionDialogState& state);
    // The split table of a tab with its Add and Delete buttons, wired to the converter.
    QWidget* buildSplitView(int tab, QWidget* page);
    SplitTableView* splitTable(int tab) const;
    QPushButton* deleteSplitButton(int tab) const;

    BankingCreditCardQIF& m_converter;
    Descriptions m_newDescriptions;
    Descriptions m_amountDescriptions;
    Categories m_categories;
    Categories m_amountCategories;
    ZuDescriptionMatchFormatter m_matchFormatter;
    FocusControl m_shownFocus; // where the state shown last put the cursor

    QLabel* m_newInstructionPrompt = nullptr;
    QFormLayout* m_transactionForm = nullptr;
    QLabel* m_dateText = nullptr;
    QLabel* m_descriptionText = nullptr;
    QLabel* m_numberLabel = nullptr;
    QLabel* m_numberText = nullptr;
    QLabel* m_memoLabel = nullptr;
    QLabel* m_memoText = nullptr;
    QLabel* m_amountLabel = nullptr;
    QLabel* m_amountText = nullptr;

    QWidget* m_matchDescriptionView = nullptr;
    QLabel* m_matchLabel = nullptr;
    ZuFilteredLineEdit* m_descriptionMatchText = nullptr;
    QLabel* m_matchDescriptionHelp = nullptr;
    QLabel* m_notContainedLabel = nullptr;
    QWidget* m_matchCategoryView = nullptr;
    QLabel* m_matchCategoryText = nullptr;
    QWidget* m_matchAmountView = nullptr;

    QCheckBox* m_useDescriptionSwitch = nullptr;
    ZuNSComboBoxPlus* m_newDescriptionText = nullptr;
    QCheckBox* m_useMemoSwitch = nullptr;
    QLineEdit* m_newMemoText = nullptr;
    ZuNSComboBoxPlus* m_categoryText = nullptr;
    QLabel* m_categoryNewLabel = nullptr;
    QCheckBox* m_categoryConfirmSwitch = nullptr;
    QCheckBox* m_extractNumberSwitch = nullptr;
    QLabel* m_categoryCaption = nullptr;
    SplitTableView* m_instructionSplitsTable = nullptr;
    QPushButton* m_instructionAddSplitButton = nullptr;
    QPushButton* m_instructionDeleteSelectedSplitButton = nullptr;

    QTabWidget* m_instructionTabView = nullptr;

    QCheckBox* m_amountSwitch = nullptr;
    QLabel* m_amountSwitchLabel = nullptr;
    QLabel* m_amountSwitchFixed = nullptr;
    ZuNSComboBoxPlus* m_amountDescriptionText = nullptr;
    ZuNSComboBoxPlus* m_amountCategoryText = nullptr;
    QLabel* m_amountCategoryNewLabel = nullptr;
    QCheckBox* m_amountUseMemoSwitch = nullptr;
    QLineEdit* m_amountMemoText = nullptr;
    QCheckBox* m_amountConfirmSwitch = nullptr;
    QLabel* m_amountCategoryCaption = nullptr;
    SplitTableView* m_amountInstructionSplitsTable = nullptr;
    QPushButton* m_amountInstructionAddSplitButton = nullptr;
    QPushButton* m_amountInstructionDeleteSelectedSplitButton = nullptr;

    QPushButton* m_instructionAddRemoveSplitsButton = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_newInstructionCancelButton = nullptr;
    QPushButton* m_instructionBackButton = nullptr;
    bool m_rendering = false; // a table's selection is being set from a state
};

} // namespace tallyfox
