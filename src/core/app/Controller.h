#pragma once

#include "core/app/StatusAlert.h"
#include "core/bank/BankingCreditCardQIF.h"
#include "core/base/DateFormatter.h"
#include "core/base/PropertyList.h"
#include "core/informat/Formats.h"
#include "core/listimport/ImportQuickenExport.h"
#include "core/outformat/OutputFormats.h"
#include "core/prefs/OutputDates.h"
#include "core/ports/MainWindowPort.h"
#include "core/ports/Ports.h"
#include "core/ports/WalkHost.h"
#include "core/rules/AccountType.h"
#include "core/rules/Accounts.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace tallyfox {

// The session's messages. "%@" is the input's `source` unless said otherwise.
namespace sessiontext {
inline const QString fileSource = QStringLiteral("File \"%@\"");
inline const QString continuationSource = QStringLiteral("Continuation file \"%@\"");
inline const QString clipboardSource = QStringLiteral("The clipboard");
inline const QString clipboardInputFrom = QStringLiteral("Clipboard");

inline const QString clipboardEmptyTitle = QStringLiteral("Clipboard Empty");
inline const QString clipboardEmptyText =
    QStringLiteral("The clipboard does not appear to contain any text and cannot be processed.");
inline const QString noTransactionsTitle = QStringLiteral("No Transactions");
inline const QString noTransactionsText = QStringLiteral("%@ contains no QIF transactions to process.");
inline const QString invalidInputTitle = QStringLiteral("Invalid Input");
inline const QString multipleAccountsText = QStringLiteral(
    "%@ contains transactions for multiple accounts; it cannot be processed.  Tallyfox handles only one "
    "account at a time.");
inline const QString noTypeLineText = QStringLiteral("%@ contains no transactions; it cannot be processed.");
inline const QString investmentQIFText =
    QStringLiteral("%@ contains INVESTMENT QIF, which is not supported by Tallyfox. It cannot be processed.");
inline const QString notStatementOFXText = QStringLiteral(
    "%@ appears to contain QFX/OFX but does not represent Bank or Credit Card transactions; it cannot be "
    "processed.");
inline const QString noDateText = QStringLiteral(
    "The input is not in QIF format, and does not appear to contain a date.  It cannot be processed.");
inline const QString corruptedQIFText =
    QStringLiteral("%@ appears to contain corrupted QIF on line %ld; it cannot be processed.");
inline const QString invalidFormatTitle = QStringLiteral("Invalid Format");
inline const QString invalidFormatText =
    QStringLiteral("The text cannot be interpreted using the selected format.");
// A file that the system cannot read ("%@" the source, "%2" the system's reason).
inline const QString fileNotReadTitle = QStringLiteral("File Not Read");
inline const QString fileNotReadText = QStringLiteral("%@ could not be read: %2.");
// Inputs that are not read at all: not a regular file ("%2" what it is instead), larger than the
// setting "MaximumInputSize" allows ("%2" its size, "%3" the limit), or text in a wide encoding
// that the scanners cannot read ("%2" "UTF-16" or "UTF-32", "%3" the encoding's exact name).
inline const QString notRegularFileText =
    QStringLiteral("%@ is %2, not a regular file, so it was not read.  Tallyfox reads transactions from "
                   "files and from the clipboard.");
inline const QString inputTooLargeTitle = QStringLiteral("Input Too Large");
inline const QString inputTooLargeText = QStringLiteral(
    "%@ is %2; Tallyfox reads inputs of at most %3 (the setting \"MaximumInputSize\"), so it was not "
    "read.  Convert the transactions in smaller parts, or raise the setting.");
inline const QString clipboardTooLargeText = QStringLiteral(
    "The clipboard holds %2 of text; Tallyfox reads inputs of at most %3 (the setting "
    "\"MaximumInputSize\"), so it was not read.  Copy the transactions in smaller parts, or raise the "
    "setting.");
inline const QString wideTextTitle = QStringLiteral("Unreadable Text Encoding");
inline const QString wideTextText = QStringLiteral(
    "%@ is %2 text, which this version of Tallyfox cannot read.  Save it again as UTF-8 or plain text "
    "(in a text editor, or with \"iconv -f %3 -t UTF-8\") and open the new file.");
// A continuation file that does not hold a continuation.
inline const QString continuationNotReadTitle = QStringLiteral("Continuation File Not Read");
inline const QString continuationNotReadText =
    QStringLiteral("%@ is not a continuation file that Tallyfox can read, so there is nothing to continue.");

// No stored input format matches the text, and no format can be learned here.
inline const QString noInputFormatTitle = QStringLiteral("No Input Format");
inline const QString noInputFormatText = QStringLiteral(
    "No stored input format matches this text, and this version of Tallyfox cannot learn a new input "
    "format (\"%@\").  If you have the input format as a file, import it with File > Import Input Format… "
    "and open the text again.");
// An output format name that is not stored, and no editor to define it.
inline const QString noOutputFormatTitle = QStringLiteral("No Such Output Format");
inline const QString noOutputFormatText = QStringLiteral(
    "There is no output format named \"%@\", and this version of Tallyfox cannot define new output "
    "formats.  Choose one of the output formats in the list, or QIF.");
// Investment input, whose converter this version does not have.
inline const QString investmentTitle = QStringLiteral("Investment Transactions");
inline const QString investmentText = QStringLiteral(
    "%@ holds investment transactions, which cannot be converted by this version of Tallyfox yet.");

// The list checks.
inline const QString noCategoriesTitle = QStringLiteral("No Categories");
inline const QString noCategoriesText = QStringLiteral(
    "Warning: If you are using financial software that supports categories and you use categories, you "
    "should export your Categories into a QIF file, and then open the resulting file with Tallyfox before "
    "proceeding. Alternatively you can use the Edit->Categories function to enter categories yourself. You "
    "will receive this warning only once.");
inline const QString noAccountsTitle = QStringLiteral("No Accounts");
inline const QString noAccountsText = QStringLiteral(
    "You specified in the preferences that you wanted the option to append your transactions to your "
    "previous file. To do this Tallyfox must know the account names(s) that will be meaningful to your "
    "financial software. If possible, you should export your Accounts from your financial software into a "
    "QIF file, and then open the resulting file with Tallyfox before proceeding. Alternatively you can use "
    "the Edit->Accounts function to enter account names and types yourself.");
inline const QString needSecuritiesTitle = QStringLiteral("Need Security Names");
inline const QString needSecuritiesText = QStringLiteral(
    "In order to process investment transactions, Tallyfox needs to know the names and optionally symbols "
    "that your financial software uses.\r\rIf your financial software supports it (Quicken 2007 does), you "
    "can export your Securities info into a QIF file, and then open the resulting file with Tallyfox "
    "before proceeding.\r\rOtherwise, you can enter each security when prompted, or use Edit->Securities "
    "to enter the information yourself.");

// The end of a run.
inline const QString finishedTitle = QStringLiteral("Finished Processing Transactions");
inline const QString noTransactionsOutput = QStringLiteral("No transactions output.");
// "%1" the count, "%2" "" or "s", "%3" the output file's name.
inline const QString transactionsOutput = QStringLiteral("\r\r%1 transaction%2 output to file \"%3\".");
inline const QString appendPanelPrompt = QStringLiteral("Append To");
inline const QString appendFileSelectedLater = QStringLiteral("File Selected after \"Process Transactions\"");
inline const QString outputFileSelectedLater = QStringLiteral("File selected after \"Process Transactions\"");
// The output could not be written, or the file to append to could not be read ("%1" the file's
// name, "%2" the system's reason, "%3" the count with its noun).
inline const QString outputNotWrittenTitle = QStringLiteral("Output File Not Written");
inline const QString outputNotWrittenText = QStringLiteral(
    "The %3 of this run could not be written to the file \"%1\": %2.\r\rChoose another file to save them "
    "in, or they will be lost.");
inline const QString appendNotReadText = QStringLiteral(
    "The file \"%1\" could not be read to append the %3 of this run to it: %2.  Nothing was written to "
    "it.\r\rChoose another file to save the new transactions in, or they will be lost.");
inline const QString saveElsewhereButton = QStringLiteral("Save in Another File…");
// Files the output never goes into (the reasons of the messages above and below).
inline const QString storeFileReason = QStringLiteral("It is the file Tallyfox keeps its settings in");
inline const QString inputFileReason = QStringLiteral("It is the file being converted");
// A file chosen for the output that cannot take it ("%1" its name, "%2" the reason).
inline const QString outputRefusedTitle = QStringLiteral("Output File Not Usable");
inline const QString outputRefusedText =
    QStringLiteral("The output cannot be saved in the file \"%1\": %2.\r\rChoose another file for it.");
inline const QString discardButton = QStringLiteral("Discard Them");
inline const QString outputDiscardedTitle = QStringLiteral("Transactions Not Saved");
inline const QString outputDiscardedText = QStringLiteral("The %1 of this run were not saved in any file.");

// The account texts shown in place of the account field.
inline const QString specifyAccount = QStringLiteral("(Specify proper account in your financial software.)");
inline const QString noAccountOfType = QStringLiteral("(ERROR: No account of above type found.)");
inline const QString accountNotInFormat = QStringLiteral("(Account not specified in output format.)");

// The account type labels.
inline const QString bankLabel = QStringLiteral("Bank");
inline const QString creditCardLabel = QStringLiteral("Credit Card");
inline const QString investmentLabel = QStringLiteral("Investment");
inline const QString bankOrCreditCardLabel = QStringLiteral("Bank or Credit Card");
inline const QString unknownLabel = QStringLiteral("Unknown");
} // namespace sessiontext

// Continuation files: the unfinished run kept to be finished later.
namespace continuation {
inline const QString extension = QStringLiteral("qifk");
// The keys of the continuation data.
inline const QString qif = QStringLiteral("qif");
inline const QString iqif = QStringLiteral("iqif");
inline const QString format = QStringLiteral("format");
inline const QString fileAsString = QStringLiteral("fileAsString");
inline const QString currentTransactionIndex = QStringLiteral("currentTransactionIndex");
inline const QString numberOfTransactionsAppended = QStringLiteral("numberOfTransactionsAppended");
inline const QString outputFormatText = QStringLiteral("outputFormatText");
inline const QString sameDateSwitch = QStringLiteral("sameDateSwitch");
inline const QString sameNumberSwitch = QStringLiteral("sameNumberSwitch");
inline const QString outputDateString = QStringLiteral("outputDateString");
inline const QString outputNumberString = QStringLiteral("outputNumberString");
inline const QString account = QStringLiteral("account");
// The reading options of the run, so that the transactions not yet reached are read as those
// before the break were (files without them read with the plain options).
inline const QString qifInputTypeTag = QStringLiteral("qifInputTypeTag");
inline const QString qfxInputTypeIndex = QStringLiteral("qfxInputTypeIndex");

inline const QString notCreatedTitle = QStringLiteral("Continuation File Not Created");
inline const QString cancelledText = QStringLiteral(
    "No transactions were placed in the output file.\r\rThe continuation file was not created.");
inline const QString createdTitle = QStringLiteral("Continuation File Created");
inline const QString createdText = QStringLiteral(
    "No transactions were placed in the output file.\r\rA continuation file with both your processed and "
    "unprocessed transactions was created.  You can open it later with Tallyfox to finish processing your "
    "transactions and place all of them in the output file you choose when you continue.");
inline const QString failedText = QStringLiteral(
    "No transactions were placed in the output file.\r\rThe continuation file could not be created because "
    "of an unknown error.");
// A failed write, before the user gives up ("%1" the file's name, "%2" the system's reason).
inline const QString notWrittenText = QStringLiteral(
    "The continuation file could not be written to \"%1\": %2.\r\rChoose another place for it, or the work "
    "of this run will be lost.");
inline const QString anotherPlaceButton = QStringLiteral("Choose Another Place…");
inline const QString giveUpButton = QStringLiteral("Discard the Run");

// What a continuation file may hold: far more than any run has (a hundred thousand
// transactions stay well inside), far less than would exhaust memory.
plist::Limits limits();
} // namespace continuation

// The state of the open session that the menus, the converters and the output read: the input's
// account type (the filter of the account and output format lists), the account the input names
// itself, whether a session is open, and whether the application has just become active.
struct SessionState {
    qint64 type = UnknownType;
    QString account;
    bool processing = false;
    bool justActivated = false;
};

// The remembered run settings ("ControlSettings") and their keys.
namespace runsettings {
inline const QString whichTransactions = QStringLiteral("whichTransactions");
inline const QString dateFrom = QStringLiteral("dateFrom");
inline const QString dateTo = QStringLiteral("dateTo");
inline const QString outputDate = QStringLiteral("outputDate");
inline const QString outputNumberString = QStringLiteral("outputNumberString");
inline const QString outputFilePath = QStringLiteral("outputFilePath");
inline const QString outputFormat = QStringLiteral("outputFormat");
inline const QString inputQIFType = QStringLiteral("inputQIFType");

// The ends of the range "all transactions".
inline const QDate distantPast = QDate(1, 1, 1);
inline const QDate distantFuture = QDate(4001, 1, 1);
} // namespace runsettings

// The tags of the range cells.
enum WhichTransactions : qint64 { allTransactions = 0, lastMonth = 1, dateRange = 2 };

// An item of the reading-option pop-ups: its title and the tag the converter reads.
struct ReadingOption {
    QString title;
    qint64 tag = 0;
};
// The QIF reading options: the tag's bits are BankingCreditCardQIF::swapDescriptionAndMemoTag
// and invertSignTag. The OFX reading options: the item's index is what the converter reads.
const QList<ReadingOption>& qifReadingOptions();
const QList<ReadingOption>& qfxReadingOptions();

// The conversion session: the one object that owns what is being converted. It takes the input
// (a file, the clipboard on command or by itself on activation), classifies it, fills in the
// main window from the remembered run settings, keeps the process button's rules, runs the
// conversion through the bank converter's reader and walk, writes or appends the output file,
// and saves and resumes continuation files. It also guards the menus while a session is open.
//
// It reaches the main window through MainWindowPort (which it computes the whole state for),
// the user through the prompts and file panels it is given, and the stores through gPrefs. The desktop
// creates one after start-up (startUp) and connects the window's actions to the operations
// below; tests drive it with scripted ports. Main thread only.
class Controller : public WalkHost {
public:
    // The session talks to the user through `prompts` and `filePanels`, which must outlive it.
    Controller(MainWindowPort* window, Prompts& prompts, FilePanels& filePanels);
    ~Controller() override;

    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    void setWindow(MainWindowPort* window);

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
    // Classifies fileAsString and prepares the window.
    void processInput();
    // The text branch: checks for a date and chooses an input format.
    void extract();
    // Reads input that was taken for QIF as text instead.
    void dontTreatAsQIF();
    // Applies the input format named in the input format field.
    void inputFormatSet();
    void allocFileAsCStringFromFileAsString();
    void freeFileAsCString();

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
    void actuallyProcessTheTransactions();
    // The walk's end: the number of transactions written, and the continuation data when the
    // user chose to finish later.
    void processInstructionsDidEnd(qint64 count, const std::optional<QVariantMap>& continuationData);

    // ---- What the walk asks (WalkHost) ----

    QString outputDate() const override { return m_outputDate; }
    QString outputNumber() const override { return m_outputNumber; }
    bool markAsCleared() const override { return m_markAsCleared; }
    bool markAsUncleared() const override { return m_markAsUncleared; }
    QVariantMap continuationSettings() const override;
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
    // Asked when a walk has ended with transactions to write, before the output file is
    // touched: answering false leaves the file as it is and ends the session without a word.
    // The batch converter uses it to refuse a run in which transactions needed a decision.
    std::function<bool(qint64 count)> outputWanted;

    // ---- State, for the views and tests ----

    const MainWindowState& windowState() const { return m_window; }
    const SessionState& session() const { return m_session; }
    // How the session reaches the user (for the views that ask on its behalf).
    Prompts& prompts() { return m_prompts; }
    Ports& ports() { return m_ports; }
    // The application became active without the clipboard being looked at (tests).
    void setJustActivated(bool on) { m_session.justActivated = on; }
    const QString& fileAsString() const { return m_fileAsString; }
    const QStringList& fileAsLines() const { return m_fileAsLines; }
    const char* fileAsCString() const;
    const char* fileAsCStringWithNewlineAtStart() const;
    const QString& source() const { return m_source; }
    const std::optional<QVariantMap>& continuationData() const { return m_continuationData; }
    bool doingExtract() const { return m_doingExtract; }
    bool doingClipboard() const { return m_doingClipboard; }
    const QString& lastProcessedClipboard() const { return m_lastProcessedClipboard; }
    qsizetype skippedLines() const { return m_skippedLines; }
    const QString& controlHelpAnchor() const { return m_controlHelpAnchor; }
    const std::optional<QString>& outputFilePath() const { return m_outputFilePath; }
    const QString& outputFileAsString() const { return m_outputFileAsString; }
    bool doAppend() const { return m_doAppend; }
    bool dateRangeOK() const { return m_dateRangeOK; }
    bool running() const { return m_running; }
    bool sessionWindowShown() const { return m_sessionWindowShown; }
    bool clipboardIntakePending() const { return m_clipboardTimer.isActive(); }
    // The extension of the output file the run writes: "qif", or "csv" or "txt" by the output
    // format's separator.
    QString outputExtension() const;
    // The run's date range as the last run computed it.
    QDate runFromDate() const { return m_fromDate; }
    QDate runToDate() const { return m_toDate; }

    BankingCreditCardQIF& bankingCreditCardQIF() { return m_bank; }
    Formats& formats() { return m_formats; }
    OutputFormats& outputFormats() { return m_outputFormats; }
    Accounts& accounts() { return m_accounts; }

private:
    class Update;
    friend class Update;

    // What the menus' availability depends on; the window is told when it changes.
    struct MenuSignature {
        bool processing = false;
        bool windowShown = false;
        bool continuationLayout = false;
        bool running = false;
        bool operator==(const MenuSignature&) const = default;
    };

    void render();
    void display();
    void focus(MainWindowField field);
    void clipboardTimerFired();
    // The clipboard becomes the session's input: shown as its source, no continuation with it.
    void takeInputFromClipboard();
    // What the first launch or opened file does once: the menus become usable.
    void initializeOnce();
    void setNormalLayout();
    void setContinuationLayout();
    void qifBranch(qsizetype typeLine);
    void ofxBranch();
    void commonEnd();
    void setAccountFilter(qint64 filter);
    // Sets `gType` and offers the accounts of that type (bank and credit-card accounts together
    // for either when the option to show all names is on).
    void setAccountType(qint64 type);
    // The category and (when appending) account checks that come before reading any input.
    bool checkListsBeforeReading();
    // Hides the extraction prompts and the input format field, and shows the QIF or the OFX
    // reading options, their pop-ups back at the first item.
    void showReadingOptions(bool qifOptions, bool qfxOptions);
    void fillOutputFormatList();
    bool readInputFile(const QString& path);
    // Lets go of the input's text, lines and byte copy.
    void releaseInput();
    bool readContinuationFile(const QString& path);
    std::optional<QVariantMap> readRunSettings();
    QVariantMap defaultRunSettings() const;
    void setDateField(FieldState& field, const QDate& date);
    std::optional<QDate> readDateField(FieldState& field);
    bool runGoesToInvestmentConverter() const;
    QString qifHeader() const;
    // The bank converter's text reader over the byte copy, and the walk started or resumed.
    bool readFormattedText(const char* bytes, const InputFormatRecord& format);
    void prepareWalk();
    void startWalk();
    void continueWalk();
    // The open panel of the file to append to.
    void chooseFileToAppendTo();
    // Why the session must not write a file: it is the preference store, or the input. Empty
    // when it may.
    QString whyNotForOutput(const QString& path) const;
    void writeOutput(qint64 count);
    void finished(qint64 count, const QString& fileName);
    void saveOutputElsewhere(QString message, qint64 count);
    void saveContinuation(const QVariantMap& data);
    void refuse(const QString& title, const QString& format);

    MainWindowPort* m_port = nullptr;
    Prompts& m_prompts;
    FilePanels& m_panels;
    SessionStatusAlert m_statusAlert;
    Ports m_ports;
    SessionState m_session;
    MainWindowState m_window;
    std::optional<MainWindowState> m_rendered;
    std::optional<MenuSignature> m_menuSignature;
    int m_updateDepth = 0;
    bool m_sessionWindowShown = false;
    bool m_continuationLayout = false;
    std::optional<MainWindowField> m_firstResponder;

    // The stores the window's fields are served by, and the converter of the run.
    Accounts m_accounts;
    Formats m_formats;
    OutputFormats m_outputFormats;
    ImportQuickenExport m_importQuickenExport;
    BankingCreditCardQIF m_bank;

    // The input.
    QString m_fileAsString;
    QStringList m_fileAsLines;
    QByteArray m_cStringBlock; // a newline, the text in Mac OS Roman, a zero byte
    bool m_haveCString = false;
    QString m_source;
    QString m_inputPath; // the file last taken in (the clipboard aside)
    std::optional<QVariantMap> m_continuationData;
    bool m_doingExtract = false;
    bool m_doingClipboard = false;
    QString m_lastProcessedClipboard;
    qsizetype m_skippedLines = 0;
    QString m_controlHelpAnchor;
    QTimer m_clipboardTimer;
    QString m_pendingClipboard;

    // The run.
    bool m_running = false; // between the start of the walk and its end
    std::optional<QString> m_outputFilePath;
    bool m_outputChosenInSavePanel = false;
    QString m_outputFileAsString;
    bool m_doAppend = false;
    bool m_markAsCleared = false;
    bool m_markAsUncleared = false;
    QString m_outputDate;
    QString m_outputNumber;
    QDate m_fromDate;
    QDate m_toDate;

    // Run settings.
    DateFormatter m_fieldsDateFormat{gOutputDateLongFormat}; // what the date fields were written with
    QVariantMap m_controlSettings;
    qint64 m_whichTransactionsTag = 0;
    bool m_dateRangeOK = false;

    bool m_initialized = false;
};

} // namespace tallyfox
