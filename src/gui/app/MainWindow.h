#pragma once

#include "core/ports/MainWindowPort.h"
#include "core/prefs/PreferencesDialog.h"
#include "gui/app/QtProgress.h"
#include "gui/app/ZuNSWindow.h"

#include <QHash>
#include <QList>

#include <utility>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QListWidget;
class QStackedWidget;
class QTableWidget;
class QToolButton;

#include <memory>

namespace tallyfox {

class BankDialogueWindows;
class ConfirmationWindow;
class Controller;
class InvestmentWindow;
class QtSupportMailHost;
class NewInstructionWindow;
class ZuNSComboBoxPlus;

// The main window: the welcome page while no input is being converted, and the session's form
// while one is. It renders the state the session computes (MainWindowPort), hands every edit
// and click back to the session, holds the menus (validated by the session) and takes files
// dropped on it; every activation of the application is handed to the session (the clipboard
// scan). Every widget that the session names carries that name as its objectName; the
// three range cells are `allTransactionsCell`, `lastMonthCell` and `dateRangeCell` in the group
// `whichTransactions`.
class MainWindow : public ZuNSWindow, public MainWindowPort {
    Q_OBJECT
public:
    explicit MainWindow(Controller& controller, QWidget* parent = nullptr);
    ~MainWindow() override;

    // ---- MainWindowPort ----
    void render(const MainWindowState& state) override;
    void display() override;
    void orderOut() override;
    void focus(MainWindowField field) override;
    void menusChanged() override;
    std::optional<QString> clipboardText() const override;
    bool modalWindowShown() const override;

    void showHelp(const QString& anchor) override;

    // Whether the session's form is the page shown (rather than the welcome).
    bool sessionShown() const;
    // Edit > Preferences…: the preferences window, modal, over this window.
    void openPreferences();

    PreferencesDialog& preferences() { return m_preferences; }
    // The walk's two dialogues, installed as the bank converter's presenters.
    ConfirmationWindow* confirmationWindow() const;
    InvestmentWindow* investmentWindow() const { return m_investmentWindow; }
    NewInstructionWindow* newInstructionWindow() const;
    // The progress of the session's long work, given to the Controller.
    QtProgress& progress() { return m_progress; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Quit ends an open session and the program; a run in progress is asked about first.
    void quitRequested() override;

private:
    QWidget* buildSession();
    QWidget* buildInputPart(QWidget* parent);
    QWidget* buildAccountPart(QWidget* parent);
    QWidget* buildTransactionsPart(QWidget* parent);
    QWidget* buildOutputPart(QWidget* parent);
    QWidget* buildTablePart(QWidget* parent);
    // The welcome page's Open button and the recent files under it.
    void buildWelcomeStart();
    void fillRecentFiles();
    void renderTable(const TransactionsTableState& state);
    // Grows the window where what it shows would not fit.
    void fitToContent();
    void buildMenus();
    QAction* command(QMenu* menu, const QString& objectName, const QString& title, MenuCommand validation);
    QToolButton* helpButton(const QString& objectName, const QString& anchor, QWidget* parent);
    ZuNSComboBoxPlus* comboField(const QString& objectName, MainWindowField field, QWidget* parent);
    QLineEdit* textField(const QString& objectName, MainWindowField field, QWidget* parent);
    QWidget* widgetOf(MainWindowField field) const;
    void rebuildExportMenu();
    void pressReturnToProcess();

    Controller& m_controller;
    std::unique_ptr<QtSupportMailHost> m_mailHost;
    PreferencesDialog m_preferences;
    std::unique_ptr<BankDialogueWindows> m_dialogues;
    InvestmentWindow* m_investmentWindow = nullptr; // a child of the window
    QtProgress m_progress{this};
    QStackedWidget* m_pages = nullptr;
    QWidget* m_welcome = nullptr;
    QWidget* m_session = nullptr;

    // Input part.
    QLabel* m_inputFrom = nullptr;
    QLabel* m_inputAccountType = nullptr;
    QLabel* m_inputFormatLabel = nullptr;
    ZuNSComboBoxPlus* m_inputFormatText = nullptr;
    QLabel* m_extractFormatPrompt = nullptr;
    QLabel* m_extractFormatPrompt2 = nullptr;
    QWidget* m_qifTypePopUp = nullptr;
    QComboBox* m_inputQIFType = nullptr;
    QPushButton* m_dontTreatAsQIFButton = nullptr;
    QWidget* m_qfxTypePopUp = nullptr;
    QComboBox* m_qfxInputType = nullptr;

    // Account part.
    ZuNSComboBoxPlus* m_quickenAccountText = nullptr;
    QLabel* m_quickenAccountFixed = nullptr;

    // Transactions part.
    QWidget* m_transactionsNormal = nullptr;
    QWidget* m_transactionsContinuation = nullptr;
    QButtonGroup* m_whichTransactions = nullptr;
    QLineEdit* m_dateFromString = nullptr;
    QLabel* m_toLabel = nullptr;
    QLineEdit* m_dateToString = nullptr;
    QLabel* m_invalidRangeWarning = nullptr;

    // Output part.
    ZuNSComboBoxPlus* m_outputFormatText = nullptr;
    QLabel* m_outputFormatFixed = nullptr;
    QLabel* m_outputFormatPrompt1 = nullptr;
    QLabel* m_outputFormatPrompt2 = nullptr;
    QCheckBox* m_sameDateSwitch = nullptr;
    QLineEdit* m_outputDateString = nullptr;
    QCheckBox* m_sameNumberSwitch = nullptr;
    QLineEdit* m_outputNumberString = nullptr;
    QWidget* m_appendView = nullptr;
    QCheckBox* m_appendSwitch = nullptr;
    QComboBox* m_appendPopUp = nullptr;
    QLabel* m_outputFileName = nullptr;
    QLabel* m_outputFileMessage = nullptr;

    // The input's transactions.
    QWidget* m_tableBox = nullptr;
    QTableWidget* m_transactionsTable = nullptr;
    QLabel* m_transactionsSummary = nullptr;
    QList<TransactionRow> m_tableRows;

    // The welcome page's start.
    QListWidget* m_recentFiles = nullptr;

    QLabel* m_continuationWarning = nullptr;
    QPushButton* m_processTheTransactionsButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QHash<QString, QToolButton*> m_helpButtons;

    QList<std::pair<QAction*, MenuCommand>> m_commands;
    QMenu* m_exportMenu = nullptr;
    bool m_quitting = false; // the window closes because the program ends
};

} // namespace tallyfox
