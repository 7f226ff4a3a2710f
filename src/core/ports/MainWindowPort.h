#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tallyfox {

// The main window's editable fields, as the session names them when it reports edits, asks for
// the focus or sets the tab order.
enum class MainWindowField {
    inputFormatText,
    quickenAccountText,
    dateFromString,
    dateToString,
    outputFormatText,
    outputDateString,
    outputNumberString,
};

// The commands of the menus that the session validates (validateMenuItem).
enum class MenuCommand {
    processFile,                       // File > Open…
    processClipboard,                  // File > Process Clipboard
    importExtractFormat,               // File > Import Input Format…
    exportExtractFormat,               // File > Export Input Format
    continueFromWhereIStoppedLastTime, // Edit > Continue From Where I Stopped Last Time
    preferences,                       // Edit > Preferences…
    editInstructions,                  // Edit > Instructions…
    editDescriptions,                  // Edit > Descriptions…
    editAccounts,                      // Edit > Accounts…
    editCategories,                    // Edit > Categories…
    editOutputFormats,                 // Edit > Output Formats…
    help,                              // Help > Tallyfox Help
    readingOption,                     // the items of the QIF and OFX reading-option pop-ups
    importInstructions,                // File > Import Instructions…
    exportInstructions,                // File > Export Instructions…
    editSecurities,                    // Edit > Securities…
    editFormats,                       // Edit > Input Formats…
};

// A text field or combo box of the main window.
struct FieldState {
    bool shown = true;
    bool editable = true;
    QString text;

    bool operator==(const FieldState&) const = default;
};

// A combo box whose list the session fills: the texts it offers and how many rows its list
// shows at most.
struct ComboBoxState {
    bool shown = true;
    QString text;
    QStringList items;
    int numberOfVisibleItems = 10;

    bool operator==(const ComboBoxState&) const = default;
};

struct LabelState {
    bool shown = true;
    QString text;

    bool operator==(const LabelState&) const = default;
};

struct SwitchState {
    bool shown = true;
    bool enabled = true;
    bool on = false;

    bool operator==(const SwitchState&) const = default;
};

struct PopUpState {
    bool shown = true;
    QStringList items;
    qsizetype selected = 0;

    bool operator==(const PopUpState&) const = default;
};

// One transaction as the input holds it, as the main window's table shows it.
struct TransactionRow {
    QString date;
    QString description;
    QString amount;

    bool operator==(const TransactionRow&) const = default;
};

// The read-only table of the input's transactions before the run, and the line under it: how
// many there are and the days they span.
struct TransactionsTableState {
    bool shown = false;
    QList<TransactionRow> rows;
    QString summary;

    bool operator==(const TransactionsTableState&) const = default;
};

// Everything the main window shows while a session is open. Each member is named after the
// widget (its objectName) that shows it; a bool member is whether that widget is shown. The
// session computes it; the window renders it and hands every edit back to the session.
struct MainWindowState {
    // Input part.
    QString inputFrom;        // the file's name, or "Clipboard"
    QString inputAccountType; // "Bank", "Credit Card", "Investment", "Bank or Credit Card", "Unknown"
    ComboBoxState inputFormatText;
    bool extractFormatPrompt = false;  // name an input format
    bool extractFormatPrompt2 = false; // the name is new: Return learns it
    bool dontTreatAsQIFButton = false; // read input taken for QIF as text instead
    // The QIF reading options (with the pop-up `inputQIFType` inside) and the OFX ones.
    bool qifTypePopUp = false;
    PopUpState inputQIFType;
    bool qfxTypePopUp = false;
    PopUpState qfxInputType;

    // Account part.
    ComboBoxState quickenAccountText;
    LabelState quickenAccountFixed{false, {}};

    // Transactions part: the normal range choice, or the continuation's explanation.
    bool transactionsNormal = true;
    bool transactionsContinuation = false;
    qint64 whichTransactions = 0; // the tag of the selected range cell: 0 all, 1 last month, 2 range
    FieldState dateFromString{false, true, {}};
    bool toLabel = false;
    FieldState dateToString{false, true, {}};
    bool invalidRangeWarning = false;

    // The input's transactions (`transactionsTable`, with `transactionsSummary` under it).
    TransactionsTableState transactionsTable;

    // Output part.
    ComboBoxState outputFormatText;
    LabelState outputFormatFixed{false, {}};
    bool outputFormatPrompt1 = true;  // name an output format
    bool outputFormatPrompt2 = false; // the name is new: Return defines it
    FieldState outputDateString;
    SwitchState sameDateSwitch;
    FieldState outputNumberString;
    SwitchState sameNumberSwitch;

    // Output file part.
    LabelState outputFileName{false, {}};
    bool outputFileMessage = true;
    SwitchState appendSwitch{false, true, false};
    PopUpState appendPopUp{false, {}, 0};

    bool processTheTransactionsButton = false; // enabled

    // Help buttons and the continuation's warning.
    bool helpButtonInput = true;
    bool helpButtonAccount = true;
    bool helpButtonTransactions = true;
    bool helpButtonOutput = true;
    bool helpButtonContinuation = false;
    bool continuationWarning = false;

    // The keyboard order through the visible fields; the last one leads back to the first.
    QList<MainWindowField> tabOrder;

    bool operator==(const MainWindowState&) const = default;
};

// How the session reaches the main window and the desktop around it. The desktop implements it
// with the Qt main window; tests with a scripted window that records what it was given.
class MainWindowPort {
public:
    virtual ~MainWindowPort() = default;

    // Shows the state; called after every change the session makes.
    virtual void render(const MainWindowState& state) = 0;
    // Brings the window to the front with its session fields (as displayWithTitle does, with no
    // title).
    virtual void display() = 0;
    // Takes the session fields off the screen: the session has ended.
    virtual void orderOut() = 0;
    // Gives the keyboard focus to a field.
    virtual void focus(MainWindowField field) = 0;
    // The menus' commands may have changed their availability (validateMenuItem answers anew).
    virtual void menusChanged() = 0;

    // The clipboard's plain text; nothing when it holds none.
    virtual std::optional<QString> clipboardText() const = 0;

    // Whether a modal window of the desktop's (an alert, a panel, a dialogue) waits for the user;
    // nothing starts by itself meanwhile.
    virtual bool modalWindowShown() const { return false; }

    // Opens the help at `anchor` ("QIF", "QFX", "Text", "Account", "Transactions", "Output",
    // "Continuation"; empty: the start of the help).
    virtual void showHelp(const QString& anchor) = 0;
};

} // namespace tallyfox
