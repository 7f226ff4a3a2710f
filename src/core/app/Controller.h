#pragma once

#include "core/app/StatusAlert.h"
#include "core/bank/BankingCreditCardQIF.h"
#include "core/base/DateFormatter.h"
#include "core/informat/Formats.h"
#include "core/outformat/OutputFormats.h"
#include "core/ports/MainWindowPort.h"
#include "core/ports/PdfText.h"
#include "core/ports/Ports.h"
#include "core/ports/Progress.h"
#include "core/prefs/OutputDates.h"
#include "core/rules/AccountType.h"
#include "core/rules/Accounts.h"
#include "core/session/Input.h"
#include "core/session/Intake.h"
#include "core/session/Preview.h"
#include "core/session/Run.h"
#include "core/session/RunSettings.h"
#include "core/session/Session.h"
#include "core/session/SessionText.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace tallyfox {

// The main window's presenter: the session as the window shows it. It takes the input (a file,
// the clipboard on command or by itself on activation) through the intake, fills in the main
// window from the input's classification and the remembered run settings, turns the window's
// edits into the run settings and keeps the process button's rules (RunSettings), chooses the
// output file in the panels and hands the run (Run) the rest, turning its outcome into the
// information alert. It also guards the menus while a session is open.
//
// It reaches the main window through MainWindowPort (which it computes the whole state for),
// the user through the prompts and file panels it is given (rendering the window before each
// question), and the stores through gPrefs. The desktop creates one after start-up (startUp)
// and connects the window's actions to the operations below; tests drive it with scripted
// ports. Main thread only.
class Controller {
public:
    // The session talks to the user through `prompts` and `filePanels`, which must outlive it.
    Controller(MainWindowPort* window, Prompts& prompts, FilePanels& filePanels);
    ~Controller();

    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    void setWindow(MainWindowPort* window);
    // How PDF files are read (the reader and the password prompt, which must outlive the
    // session); none: they are refused.
    void setPdfReading(PdfReading* pdf) { m_pdf = pdf; }
    // Where long work says how far it has come (the intake, the run); none: nowhere. It must
    // outlive the Controller.
    void setProgress(Progress* progress) { m_progress = progress; }

    // ---- Intake ----

    // File > Open…: an open panel for the inputs the program reads, then actuallyProcessFile.
    void processFile();
    // A file handed to the application (its command line, a drop on the window, the platform's
    // open request). Refused (false) while a session is open, unless the application has just
    // become active.
    bool application(const QString& openFile);
    // Reads the file by its extension: a continuation file, an exported input format (imported,
    // no intake), or any other input; then processInput.
    void actuallyProcessFile(const QString& path);
    // File > Process Clipboard.
    void processClipboard();
    // The application became active: the clipboard is taken, 1.0 second later, when it holds
    // new text with a date in it and no session is open.
    void applicationDidBecomeActive();
    // Classifies the input and prepares the window.
    void processInput();
    // Reads input that was taken for QIF as text instead.
    void dontTreatAsQIF();
    // Applies the input format named in the input format field.
    void inputFormatSet();
    // The learning dialogue ended, with the name of the format it stored (the field then names
    // it and the text is read with it) or without one; the window comes back either way.
    void learningEnded(const std::optional<QString>& learnedFormat);

    // ---- The main window's edits and actions ----

    void controlTextDidChange(MainWindowField field, const QString& text);
    void controlTextDidBeginEditing(MainWindowField field);
    // An item chosen from a combo box's list.
    void comboBoxSelectionDidChange(MainWindowField field, qsizetype index);
    // The range cells.
    void selectWhichTransactions(qint64 tag);
    void radioButtonNotDateRange();
    void radioButtonDateRange();
    // A date field's action (Return, or leaving it).
    void checkDateRange();
    void setSameDateSwitch(bool on);
    void setSameNumberSwitch(bool on);
    void checkOutputDate();
    void checkOutputNumber();
    void setAppendSwitch(bool on);
    void selectAppendPopUp(qsizetype index);
    void selectInputQIFType(qsizetype index);
    void selectQFXInputType(qsizetype index);
    // The input format field's action; `returnKey` when Return triggered it.
    void learn(bool returnKey);
    // The output format field's action.
    void defineOutputFormat(bool returnKey);
    void outputFormatSet();
    // Edit > Continue From Where I Stopped Last Time.
    void continueFromWhereIStoppedLastTime();
    // The main window's Cancel: ends the session.
    void cancel();
    // A help button: `anchor` is its anchor, "controlHelpAnchor" for the input's own.
    void showHelp(const QString& anchor);

    // ---- Run settings ----

    void fillInTransactionPartOfDialog();
    void fillInAccountAndOutputPartOfDialog();
    void checkEverythingFilledIn();
    // The output date order ("M/d" or "d/M") changes: new formatters, the date fields rewritten.
    void setDateFormatters(const QString& order);
    // The formatters were made anew elsewhere (the preferences dialogue): the date fields are
    // rewritten from the order they were shown in to the new one.
    void dateFormattersChanged();

    // ---- Menus ----

    bool validateMenuItem(MenuCommand command) const;
    void disableMenuItems();
    void enableMenuItems();
    // Export Input Format: the items, and the export of one.
    QStringList exportMenuItems() const { return m_formats.menuNeedsUpdate(); }
    void exportFormat(const QString& title);
    void importFormat();
    // File > Import Instructions… and Export Instructions…: the instructions as a CSV file
    // (instructionfile); an import with a bad row changes nothing and names the row.
    void importInstructions();
    void exportInstructions();

    // ---- List checks ----

    bool checkCategories();
    bool checkAccountsForAppend();
    bool checkSecurities();

    // ---- The run ----

    // The process button, Return in the format fields, or at once after intake under the
    // option "runAutomatically".
    void processTheTransactions();
    void saveAs();
    // A file panel of the run ended: the chosen path, or nothing when cancelled.
    void filePanelDidEnd(const std::optional<QString>& path);
    // The settings the window shows, as the run takes them.
    RunSettings runSettings() const;

    // ---- What the walk of the last run asked ----

    QString outputDate() const { return m_run ? m_run->outputDate() : QString(); }
    QString outputNumber() const { return m_run ? m_run->outputNumber() : QString(); }
    bool markAsCleared() const { return m_run && m_run->markAsCleared(); }
    bool markAsUncleared() const { return m_run && m_run->markAsUncleared(); }
    QVariantMap continuationSettings() const { return m_run ? m_run->continuationSettings() : QVariantMap(); }
    bool useOutputNumber() const { return m_window.sameNumberSwitch.on; }

    // ---- Life cycle ----

    // The launch has finished: the menus are enabled once.
    void applicationDidFinishLaunching();
    // Ends the session: releases the input, takes the window off the screen, enables the menus.
    void doneWithFile();

    // ---- Other modules' hooks ----

    // Starts learning a new input format of that name from the session's text; installed by
    // the format-learning module. Without it, text no stored format matches cannot be converted.
    std::function<void(const QString& formatName)> learnFormat;
    // Opens the output format editor for a new format of that name, fixed to the input's
    // account type; answers whether it stored one. Installed by the output format editor.
    std::function<bool(const QString& name, qint64 forceType)> editOutputFormat;

    // ---- State, for the views and tests ----

    const MainWindowState& windowState() const { return m_window; }
    const SessionState& session() const { return m_session; }
    // How the session reaches the user (for the views that ask on its behalf).
    Prompts& prompts() { return m_prompts; }
    Ports& ports() { return m_ports; }
    // The application became active without the clipboard being looked at (tests).
    void setJustActivated(bool on) { m_session.justActivated = on; }
    const Input& input() const { return m_input; }
    QString fileAsString() const { return m_input.text(); }
    QStringList fileAsLines() const { return m_input.lines.toStringList(); }
    const char* fileAsCString() const { return m_input.bytes(); }
    const char* fileAsCStringWithNewlineAtStart() const { return m_input.bytesAfterNewline(); }
    const QString& source() const { return m_input.source; }
    const std::optional<QVariantMap>& continuationData() const { return m_input.continuation; }
    bool doingExtract() const { return m_doingExtract; }
    bool doingClipboard() const { return m_input.fromClipboard; }
    const QString& lastProcessedClipboard() const { return m_lastProcessedClipboard; }
    qsizetype skippedLines() const { return m_input.skippedLines; }
    const QString& controlHelpAnchor() const { return m_controlHelpAnchor; }
    const std::optional<QString>& outputFilePath() const { return m_outputFilePath; }
    QString outputFileAsString() const { return m_run ? m_run->output() : QString(); }
    bool doAppend() const { return m_doAppend; }
    bool dateRangeOK() const { return m_dateRangeOK; }
    bool running() const { return m_run && m_run->walking(); }
    bool sessionWindowShown() const { return m_sessionWindowShown; }
    bool clipboardIntakePending() const { return m_clipboardTimer.isActive(); }
    // The extension of the output file the run writes: "qif", or "csv" or "txt" by the output
    // format's separator.
    QString outputExtension() const;
    // The run's date range as the last run computed it.
    QDate runFromDate() const { return m_run ? m_run->fromDate() : QDate(); }
    QDate runToDate() const { return m_run ? m_run->toDate() : QDate(); }
    // The input's transactions as read before the run (the window's table).
    const Preview& preview() const { return m_preview; }

    BankingCreditCardQIF& bankingCreditCardQIF() { return m_bank; }
    InvestmentQIF& investmentQIF() { return m_invest; }
    Formats& formats() { return m_formats; }
    OutputFormats& outputFormats() { return m_outputFormats; }
    Accounts& accounts() { return m_accounts; }

private:
    class Update;
    friend class Update;
    class Asking;
    friend class Asking;

    // What the menus' availability depends on; the window is told when it changes.
    struct MenuSignature {
        bool processing = false;
        bool windowShown = false;
        bool continuationLayout = false;
        bool running = false;
        bool operator==(const MenuSignature&) const = default;
    };

    // The ports the session hands the run and the stores: every question and panel renders the
    // window first, so that it shows what is asked about.
    class RenderFirst final : public Prompts, public FilePanels {
    public:
        RenderFirst(Controller& controller, Prompts& prompts, FilePanels& panels)
            : m_controller(controller), m_prompts(prompts), m_panels(panels)
        {
        }
        int alert(const QString& message, const QString& informativeText, const QStringList& buttons) override;
        TransactionWarningAnswer transactionWarning(const TransactionWarningState& state) override;
        CancelSheetAnswer cancelSheet() override;
        void informationalSheet(const QString& title, const QString& text) override;
        std::optional<QString> openFile(const OpenPanelRequest& request) override;
        std::optional<QString> saveFile(const SavePanelRequest& request) override;

    private:
        Controller& m_controller;
        Prompts& m_prompts;
        FilePanels& m_panels;
    };

    void render();
    // A question of the session's, or another modal window, waits for the user.
    bool waitingForUser() const;
    void display();
    void focus(MainWindowField field);
    void clipboardTimerFired();
    // What the first launch or opened file does once: the menus become usable.
    void initializeOnce();
    void setNormalLayout();
    void setContinuationLayout();
    // The window for a classified input: QIF and OFX, or text.
    void showClassification();
    void showText();
    void commonEnd();
    void setAccountFilter(qint64 filter);
    // Sets the account type and offers the accounts of that type (bank and credit-card accounts
    // together for either when the option to show all names is on).
    void setAccountType(qint64 type);
    // Hides the extraction prompts and the input format field, and shows the QIF or the OFX
    // reading options, their pop-ups back at the first item.
    void showReadingOptions(bool qifOptions, bool qfxOptions);
    void fillOutputFormatList();
    void setDateField(FieldState& field, const QDate& date);
    std::optional<QDate> readDateField(FieldState& field);
    // The open panel of the file to append to.
    void chooseFileToAppendTo();
    // What the output panels refuse: the store and the input itself.
    PanelRefusal outputRefusal() const;
    // Reads the input's transactions for the table; date fields that hold no remembered range
    // show the input's span.
    void readPreview();
    void showSpanInDateFields();
    // The range holds none of the input's transactions: said before the output file is chosen.
    bool rangeHoldsNothing();
    // The input's dates prove the other order of month and day than the run would read them in:
    // the user is offered that order (which then is stored) or goes back to the window (false).
    bool confirmDateOrder();
    void startRun();
    void runEnded(const Outcome& outcome);
    void refuse(const QString& title, const QString& format);
    void refuse(const intake::Refusal& refusal);

    MainWindowPort* m_port = nullptr;
    PdfReading* m_pdf = nullptr;
    Progress* m_progress = nullptr;
    // Tells the progress how far the intake has come; false when the user stopped it (the
    // session has then ended).
    bool intakeReported(qint64 done, qint64 total);
    Prompts& m_prompts;
    FilePanels& m_panels;
    RenderFirst m_renderFirst;
    SessionStatusAlert m_statusAlert;
    Ports m_ports;
    SessionState m_session;
    MainWindowState m_window;
    std::optional<MainWindowState> m_rendered;
    std::optional<MenuSignature> m_menuSignature;
    int m_updateDepth = 0;
    int m_asking = 0; // questions of the session waiting for the user
    bool m_sessionWindowShown = false;
    bool m_continuationLayout = false;
    std::optional<MainWindowField> m_firstResponder;

    // The stores the window's fields are served by, and the converter of the run.
    Accounts m_accounts;
    Formats m_formats;
    OutputFormats m_outputFormats;
    BankingCreditCardQIF m_bank;
    InvestmentQIF m_invest;

    // The input and what it was found to be.
    Input m_input;
    intake::Classification m_classification;
    bool m_doingExtract = false;
    QString m_lastProcessedClipboard;
    QString m_controlHelpAnchor;
    QTimer m_clipboardTimer;
    QString m_pendingClipboard;
    QString m_lastTakenClipboard; // the text the scan or the clipboard command took last

    // The run: the last one, kept until the next starts (its output and settings stay readable).
    std::unique_ptr<Run> m_run;
    std::optional<QString> m_outputFilePath;
    bool m_outputChosenInSavePanel = false;
    bool m_doAppend = false;

    // Run settings.
    DateFormatter m_fieldsDateFormat{gOutputDateLongFormat}; // what the date fields were written with
    qint64 m_whichTransactionsTag = 0;
    bool m_dateRangeOK = false;
    // The date fields hold no range of the user's (none remembered, none typed): they show the
    // input's span.
    bool m_datesFromSpan = false;
    Preview m_preview;

    bool m_initialized = false;
};

} // namespace tallyfox
