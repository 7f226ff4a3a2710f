#pragma once

#include "core/bank/ConfirmationDialog.h"
#include "core/rules/Categories.h"
#include "core/rules/Descriptions.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tallyfox {

class BankingCreditCardQIF;
class ZuNSComboBoxPlus;

// The confirmation window of the bank and credit-card walk (`confirmInstructionWindow`): the
// transaction as read, and the description, memo and category to write, which the user may
// change for this transaction only. It renders the state the converter computes and hands every
// button to the converter's actions (OK, Skip, Skip Remaining, Back, Cancel, the swap, the date
// stepper, the instruction pop-up). It stays on the screen while the walk waits in it; closing
// it is Cancel. Each widget's objectName is its outlet name; the buttons are `confirmOKButton`,
// `confirmSkipButton`, `confirmSkipRemainingButton`, `confirmCancelButton`, `confirmSwapButton`
// and `confirmBackButton`.
class ConfirmationWindow : public QDialog {
    Q_OBJECT
public:
    ConfirmationWindow(BankingCreditCardQIF& converter, QWidget* parent = nullptr);
    ~ConfirmationWindow() override;

    // The converter's view of this window.
    ConfirmationDialogPresenter& presenter();

    // Shows the window filled from `state`; shows it again as the user left it; takes it away.
    void showState(const ConfirmationDialogState& state);
    void showAgain();
    void takeAway();

    // What the editable fields hold now.
    ConfirmationInput input() const;

    void reject() override;

private:
    class Presenter;

    void render(const ConfirmationDialogState& state);
    void focusInitially(const ConfirmationDialogState& state);
    void instructionChosen(int index);

    BankingCreditCardQIF& m_converter;
    Descriptions m_descriptions;
    Categories m_categories;

    QLabel* m_matchDescriptionPrompt = nullptr;
    QLabel* m_matchCategoryPrompt = nullptr;
    QLabel* m_confirmCategoryText = nullptr;
    QLabel* m_confirmDateText = nullptr;
    QWidget* m_dateStepper = nullptr; // "dateStepperDown" and "dateStepperUp"
    QLabel* m_confirmAmountLabel = nullptr;
    QLabel* m_confirmAmountText = nullptr;
    QLabel* m_confirmNumberLabel = nullptr;
    QLabel* m_confirmNumberText = nullptr;
    QLabel* m_confirmDescriptionText = nullptr;
    QLabel* m_confirmMemoLabel = nullptr;
    QLabel* m_confirmMemoText = nullptr;
    ZuNSComboBoxPlus* m_confirmedDescriptionText = nullptr;
    QLineEdit* m_confirmedMemoText = nullptr;
    QLabel* m_confirmedCategoryLabel = nullptr;
    ZuNSComboBoxPlus* m_confirmedCategoryText = nullptr;
    QLabel* m_confirmCategoryNewLabel = nullptr;
    QTableWidget* m_splitsTable = nullptr;
    QComboBox* m_confirmInstructionPopUp = nullptr;
    QPushButton* m_confirmBackButton = nullptr;
    QPushButton* m_okButton = nullptr;
    std::unique_ptr<Presenter> m_presenter;
};

} // namespace tallyfox
