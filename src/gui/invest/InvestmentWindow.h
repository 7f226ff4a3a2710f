#pragma once

#include "core/invest/InvestmentQIF.h"
#include "core/invest/Securities.h"
#include "core/rules/Categories.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace tallyfox {

class InvestmentEditSheet;
class ZuNSComboBoxPlus;
class ZuStepper;

// The one confirmation window of the investment walk. Above, the transaction as the walk sees
// it (date with its stepper, type, security, amount, shares, price, commission and the two
// switches that correct them); below, one view at a time that answers the walk's question: the
// type (its text, the type menu, assume a security), cannot-define, always-skip, the security
// (the securities list), a missing field, and the confirmation of an investment action (memo)
// or of a cash action (description, memo, category, number). It shows the converter's state as
// the converter computes it and hands every button to the converter's actions with what the
// user typed; it holds nothing the walk needs.
//
// Made for one converter, it installs itself as the converter's `onWaiting` and takes itself
// out again when it goes. Non-modal: the walk goes on when the user presses a button, and the
// window hides itself once the walk no longer waits for it. Every control carries an object
// name (investOKButton, typeMenu, securityComboBox, ...). OK is the default button (Return);
// Escape, Ctrl+. and closing the window ask how to stop. The walk's end callback runs inside a
// button's click: the session must not delete this window or the converter from there.
class InvestmentWindow final : public QDialog {
    Q_OBJECT
public:
    explicit InvestmentWindow(InvestmentQIF& converter, QWidget* parent = nullptr);
    ~InvestmentWindow() override;

    // Sets every control from `state` and shows the window in front.
    void show(const InvestmentWindowState& state);
    void render(const InvestmentWindowState& state);

    // The edit-input sheet, while it is open (for tests and screenshots).
    InvestmentEditSheet* editSheet() const { return m_editSheet; }

    // OK by its title; Cancel asks how to stop.
    void accept() override;
    void reject() override;

private:
    QWidget* buildTransactionBox();
    QWidget* buildTypePage();
    QWidget* buildSecurityPage();
    QWidget* buildAlwaysSkipPage();
    QWidget* buildInvestmentPage();
    QWidget* buildBankingPage();
    QWidget* buildButtons();
    QWidget* promptPage(const QString& outlet, QLabel** prompt);

    // After an answer: hidden when the walk no longer waits (it moved on without a question, or
    // ended).
    void followWalk();
    InvestmentQIF::TypeAnswer typeAnswer() const;
    // The type menu's items enabled as the transaction allows, and OK and Use Type with them.
    void updateTypeControls();
    void openEditSheet();
    void fitHeight();

    InvestmentQIF& m_converter;
    InvestmentWindowState m_state;
    Securities m_securities;
    Categories m_categories;

    QLabel* m_dateText = nullptr;
    ZuStepper* m_dateStepper = nullptr;
    QLabel* m_typeText = nullptr;
    QPushButton* m_redefineTypeButton = nullptr;
    QLabel* m_securityLabel = nullptr;
    QLabel* m_securityText = nullptr;
    QPushButton* m_redefineSecurityButton = nullptr;
    QFormLayout* m_valueForm = nullptr;
    QLabel* m_amountLabel = nullptr;
    QLabel* m_amountText = nullptr;
    QLabel* m_sharesLabel = nullptr;
    QLabel* m_sharesText = nullptr;
    QLabel* m_priceLabel = nullptr;
    QLabel* m_priceText = nullptr;
    QLabel* m_commissionLabel = nullptr;
    QLabel* m_commissionText = nullptr;
    QCheckBox* m_adjustSharesSwitch = nullptr;
    QCheckBox* m_assumeDollarSwitch = nullptr;

    QLabel* m_windowPrompt = nullptr;
    QStackedWidget* m_views = nullptr;
    QWidget* m_typePage = nullptr;
    QLineEdit* m_typeField = nullptr;
    QComboBox* m_typeMenu = nullptr;
    QCheckBox* m_assumeSecuritySwitch = nullptr;
    QLineEdit* m_assumedSecurityField = nullptr;
    QPushButton* m_useTypeButton = nullptr;
    QWidget* m_cannotDefinePage = nullptr;
    QWidget* m_alwaysSkipPage = nullptr;
    QLineEdit* m_skipTypeField = nullptr;
    QWidget* m_securityPage = nullptr;
    ZuNSComboBoxPlus* m_securityCombo = nullptr;
    QWidget* m_missingFieldPage = nullptr;
    QLabel* m_missingFieldPrompt = nullptr;
    QWidget* m_investmentPage = nullptr;
    QLineEdit* m_investmentMemo = nullptr;
    QWidget* m_bankingPage = nullptr;
    QLineEdit* m_bankingDescription = nullptr;
    QLineEdit* m_bankingMemo = nullptr;
    ZuNSComboBoxPlus* m_bankingCategory = nullptr;
    QFormLayout* m_bankingForm = nullptr;
    QLabel* m_numberLabel = nullptr;
    QLineEdit* m_bankingNumber = nullptr;
    QPushButton* m_addInstructionForAmountButton = nullptr;

    QPushButton* m_backButton = nullptr;
    QPushButton* m_skipButton = nullptr;
    QPushButton* m_alwaysSkipButton = nullptr;
    QPushButton* m_okButton = nullptr;
    InvestmentEditSheet* m_editSheet = nullptr;
    bool m_rendering = false;
};

// The sheet that edits the transaction's values as read: each value editable beside the value
// the input gave. The date cannot be changed while the run writes one date for every
// transaction. OK hands the values to the converter, which processes the transaction again;
// Revert puts the input's date, type, security, symbol and numbers back.
class InvestmentEditSheet final : public QDialog {
    Q_OBJECT
public:
    InvestmentEditSheet(const InvestmentQIF::EditedValues& original, bool dateCanChange, QWidget* parent);

    InvestmentQIF::EditedValues values() const;
    void revert();

private:
    InvestmentQIF::EditedValues m_original;
    bool m_dateCanChange = true;
    QList<QLineEdit*> m_fields; // in the order of EditedValues' members
};

} // namespace tallyfox
