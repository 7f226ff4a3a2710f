#pragma once

#include "core/bank/ConfirmationDialog.h"
#include "core/rules/Categories.h"
#include "core/rules/Descriptions.h"

#include <QDialog>
#include <QHash>

class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tallyfox {

class BankingCreditCardQIF;
class SplitTableView;
class ZuNSComboBoxPlus;
class ZuStepper;

// The window of the confirmation dialogue ("confirmInstructionWindow"): the transaction as read
// and as it will be written, with the description, memo and category to write editable. It
// shows the state the converter computes and hands every button to the converter's actions with
// what the user typed; it holds nothing the walk needs. Non-modal: show() returns at once, and
// the walk goes on when the user presses a button.
//
// Every control carries its outlet name as objectName (confirmedDescriptionText, splitsTable,
// confirmInstructionPopUp, a button with the instruction actions' menu, ...). The buttons the
// state does not name are confirmOKButton (the
// default button, Return), confirmSkipButton, confirmSkipRemainingButton, confirmCancelButton
// (Escape, Ctrl+., closing the window) and swapDescriptionAndMemoButton. The date stepper steps
// the date by days (Up and Down while it has the focus).
//
// Typing: the category field completes from the category list and keeps the category warning
// current; the description field completes from the description list. Return in the
// description field, or choosing a description from its list, tells the converter the
// description changed (confirmDescriptionTextChanged); when that re-matched the transaction the
// window is filled anew and Return does not also press OK. Tab goes round the description, memo
// and category fields in the state's key view loop.
//
// Splits: "Add Splits"/"Remove Splits" turns splitting of the transaction on or off (the window
// comes back filled anew with what was typed), Add Split and Delete Split add a split and
// delete the selected ones, and every cell of the splits table may be edited, the category
// cells completing from the category list. An amount typed keeps the splits adding up to the
// transaction's amount; the converter balances them and the table shows its answer.
//
// Installed for a converter by BankDialogueWindows (gui/bank/BankDialogueWindows.h).
class ConfirmationWindow final : public QDialog, public ConfirmationDialogPresenter {
    Q_OBJECT
public:
    explicit ConfirmationWindow(BankingCreditCardQIF& converter, QWidget* parent = nullptr);
    ~ConfirmationWindow() override;

    // ConfirmationDialogPresenter. close() takes the window off the screen, as the walk asks
    // (QWidget::close is hidden by it).
    using QDialog::show;
    void show(const ConfirmationDialogState& state) override;
    void showAgain() override;
    void close() override;

    // Sets every control from `state`.
    void render(const ConfirmationDialogState& state);
    // What the editable fields hold now.
    ConfirmationInput input() const;

    // OK: the converter writes the transaction (or, refusing the category, leaves the window
    // open). Cancel: the converter asks how to stop.
    void accept() override;
    void reject() override;

protected:
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildTransactionBox();
    QWidget* buildWriteBox();
    QWidget* buildButtons();
    void instructionItemChosen(int index);
    void categoryTyped(const QString& text);
    void descriptionChanged();
    // The split table and its buttons from a split action's answer, and the category cell
    // it asks for put into editing.
    void renderSplits(const ConfirmationDialogState& state);
    void editRequestedSplit(const ConfirmationDialogState& state);

    BankingCreditCardQIF& m_converter;
    // The lists the fields complete from; each field keeps its own typed text.
    Descriptions m_descriptions;
    Categories m_categories;
    QStringList m_keyViewLoop;

    QLabel* m_matchDescriptionPrompt = nullptr;
    QLabel* m_matchCategoryPrompt = nullptr;
    QFormLayout* m_readForm = nullptr;
    QLabel* m_confirmCategoryCaption = nullptr;
    QLabel* m_confirmCategoryText = nullptr;
    QLabel* m_confirmDateText = nullptr;
    ZuStepper* m_dateStepper = nullptr;
    QLabel* m_confirmAmountLabel = nullptr;
    QLabel* m_confirmAmountText = nullptr;
    QLabel* m_confirmNumberLabel = nullptr;
    QLabel* m_confirmNumberText = nullptr;
    QLabel* m_confirmDescriptionText = nullptr;
    QLabel* m_confirmMemoLabel = nullptr;
    QLabel* m_confirmMemoText = nullptr;

    QFormLayout* m_writeForm = nullptr;
    ZuNSComboBoxPlus* m_confirmedDescriptionText = nullptr;
    QLineEdit* m_confirmedMemoText = nullptr;
    QLabel* m_confirmedCategoryCaption = nullptr;
    ZuNSComboBoxPlus* m_confirmedCategoryText = nullptr;
    QLabel* m_confirmCategoryNewLabel = nullptr;
    SplitTableView* m_splitsTable = nullptr;
    QPushButton* m_addRemoveSplitsButton = nullptr;
    QPushButton* m_addSplitButton = nullptr;
    QPushButton* m_deleteSelectedSplitButton = nullptr;

    QPushButton* m_confirmInstructionPopUp = nullptr;
    QPushButton* m_confirmBackButton = nullptr;
    QPushButton* m_okButton = nullptr;
    bool m_rendering = false; // the table's selection is being set from a state
};

} // namespace tallyfox
