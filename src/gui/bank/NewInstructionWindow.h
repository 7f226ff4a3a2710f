#pragma once

#include "core/bank/NewInstructionDialog.h"
#include "core/rules/Categories.h"
#include "core/rules/Descriptions.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace tallyfox {

class BankingCreditCardQIF;
class ZuNSComboBoxPlus;

// The new-instruction window of the bank and credit-card walk (`newInstructionWindow`): the
// transaction that no instruction matches, the match text (or category) of a new instruction,
// and what matching transactions get, with a second tab for an instruction for this amount
// only. It renders the state the converter computes, hands every edit and switch to the
// converter's feedback actions and renders what they answer, and ends with Save (`okButton`),
// Skip (`newInstructionSkipButton`), Back (`instructionBackButton`) or Cancel
// (`newInstructionCancelButton`; also Escape and the close box). Each widget's objectName is
// its outlet name.
class NewInstructionWindow : public QDialog {
    Q_OBJECT
public:
    NewInstructionWindow(BankingCreditCardQIF& converter, QWidget* parent = nullptr);
    ~NewInstructionWindow() override;

    NewInstructionDialogPresenter& presenter();

    void showState(const NewInstructionDialogState& state);
    void takeAway();

    // What the fields and switches hold now.
    NewInstructionInput input() const;

    void reject() override;

private:
    class Presenter;

    void render(const NewInstructionDialogState& state);
    void focus(const FocusControl& focus);
    void edited(NewInstructionField field);
    void
    switched(const NewInstructionDialogState& (BankingCreditCardQIF::*action)(const NewInstructionInput&));
    ZuNSComboBoxPlus* listField(const QString& objectName, StringListStore& store, NewInstructionField field,
                                QWidget* parent);
    QLineEdit* textField(const QString& objectName, NewInstructionField field, QWidget* parent);
    QCheckBox* switchBox(const QString& objectName, const QString& title, QWidget* parent);

    BankingCreditCardQIF& m_converter;
    Descriptions m_descriptions;
    Categories m_categories;
    FocusControl m_focused;
    bool m_rendering = false;

    QLabel* m_newInstructionPrompt = nullptr;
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
    QLineEdit* m_descriptionMatchText = nullptr;
    QLabel* m_matchDescriptionHelp = nullptr;
    QLabel* m_notContainedLabel = nullptr;
    QWidget* m_matchCategoryView = nullptr;
    QLabel* m_matchCategoryText = nullptr;
    QWidget* m_matchAmountView = nullptr;

    QTabWidget* m_instructionTabView = nullptr;
    QCheckBox* m_useDescriptionSwitch = nullptr;
    ZuNSComboBoxPlus* m_newDescriptionText = nullptr;
    QCheckBox* m_useMemoSwitch = nullptr;
    QLineEdit* m_newMemoText = nullptr;
    ZuNSComboBoxPlus* m_categoryText = nullptr;
    QLabel* m_categoryNewLabel = nullptr;
    QCheckBox* m_categoryConfirmSwitch = nullptr;
    QCheckBox* m_extractNumberSwitch = nullptr;
    QTableWidget* m_instructionSplitsTable = nullptr;

    QCheckBox* m_amountSwitch = nullptr;
    QLabel* m_amountSwitchLabel = nullptr;
    QLabel* m_amountSwitchFixed = nullptr;
    ZuNSComboBoxPlus* m_amountDescriptionText = nullptr;
    ZuNSComboBoxPlus* m_amountCategoryText = nullptr;
    QLabel* m_amountCategoryNewLabel = nullptr;
    QCheckBox* m_amountUseMemoSwitch = nullptr;
    QLineEdit* m_amountMemoText = nullptr;
    QCheckBox* m_amountConfirmSwitch = nullptr;
    QTableWidget* m_amountInstructionSplitsTable = nullptr;

    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QPushButton* m_backButton = nullptr;
    std::unique_ptr<Presenter> m_presenter;
};

} // namespace tallyfox
