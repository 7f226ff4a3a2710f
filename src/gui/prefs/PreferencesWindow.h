#pragma once

#include "core/prefs/PreferencesDialog.h"

#include <QDialog>
#include <QHash>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace tallyfox {

// The preferences window: a modal dialogue with the tabs General, Instructions, Output and
// Investments, over the logic of PreferencesDialog. It shows the state the logic computes and
// hands the user's clicks back to it; the controls themselves are all it holds. Every control
// carries its outlet name as objectName ("append", "clearedStatusBankTransactions",
// "categoryRadioButtons" for the category group with "categoryRadio0".."categoryRadio3" by tag,
// "cancelRadioButtons" with "cancelRadio0".."cancelRadio2" by row, "okButton", "cancelButton").
//
// The main window opens it with PreferencesWindow::display from its Edit > Preferences command.
class PreferencesWindow : public QDialog {
    Q_OBJECT
public:
    // Opens the preferences over `parent` and returns when the user has closed them: the logic
    // disables the menus, the window shows the stored settings, and OK stores what the window
    // shows while Cancel (the button, Escape or closing the window) stores nothing; both enable
    // the menus again. Answers whether the user confirmed.
    static bool display(QWidget* parent, PreferencesDialog& logic);

    explicit PreferencesWindow(PreferencesDialog& logic, QWidget* parent = nullptr);

    // Sets every control from `state`.
    void render(const PreferencesState& state);
    // What the controls show now.
    PreferencesState collect() const;

    // OK: the logic stores what the controls show. Cancel: the logic stores nothing.
    void accept() override;
    void reject() override;

private:
    QWidget* buildGeneralPage();
    QWidget* buildInstructionsPage();
    QWidget* buildOutputPage();
    QWidget* buildInvestmentsPage();

    QCheckBox* checkBox(const QString& outlet, const QString& title, QWidget* parent);
    QComboBox* menu(const QString& outlet, const QStringList& items, QWidget* parent);
    QComboBox* precisionMenu(const QString& outlet, QWidget* parent);
    QLineEdit* textField(const QString& outlet, QWidget* parent);

    // Hands a click on one of the linked controls to the logic and shows the outcome.
    void linkedControlChanged(const std::function<void(PreferencesState&)>& change);

    PreferencesDialog& m_logic;
    QTabWidget* m_tabs = nullptr;
    QHash<QString, QCheckBox*> m_checkBoxes;
    QHash<QString, QComboBox*> m_menus;
    QLabel* m_showAllAccountNamesHelp = nullptr;
    QWidget* m_updates = nullptr; // the group of the update check box, shown only where updates are checked
    QButtonGroup* m_categoryRadioButtons = nullptr;
    QButtonGroup* m_cancelRadioButtons = nullptr;
    QLineEdit* m_descriptionOutput = nullptr;
    QLineEdit* m_memoOutput = nullptr;
};

} // namespace tallyfox
