#pragma once

#include "core/bank/ConfirmationDialog.h"
#include "core/bank/NewInstructionDialog.h"
#include "core/rules/TransactionCodec.h"
#include "core/ports/Progress.h"
#include "core/ports/WalkHost.h"
#include "core/base/NumberFormatter.h"
#include "core/base/Records.h"
#include "core/informat/ErrorWarning.h"
#include "core/informat/Extract.h"
#include "core/scan/FormatKeys.h"
#include "core/scan/TextLines.h"
#include "core/outformat/OutputFormats.h"
#include "core/outformat/OutputText.h"
#include "core/rules/RuleKeys.h"
#include "core/rules/ZuDescriptionMatchFormatter.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace tallyfox {

// The messages of the error records that the OFX reader leaves in place of a defective
// transaction; the transaction's text follows each in the record's "errorText".
namespace ofxerror {
inline const QString noDate =
    QStringLiteral("The following OFX transaction does not contain a date; it cannot be processed: ");
inline const QString noAmount =
    QStringLiteral("The following OFX transaction has no amount; it cannot be processed: ");
inline const QString noType =
    QStringLiteral("The following OFX transaction has no type; it cannot be processed: ");
// "%ld" is the line of the statement where the transaction or the text begins.
inline const QString amountNotANumber = QStringLiteral(
    "The following OFX transaction (line %ld) has an amount that is not a number; it cannot be processed: ");
inline const QString impossibleDate = QStringLiteral(
    "The following OFX transaction (line %ld) has a date that does not exist (a month above 12, "
    "or a day after the end of its month); it cannot be processed: ");
inline const QString cutOff = QStringLiteral("The following OFX transaction (line %ld) is cut off by the end "
                                             "of the statement; it cannot be processed: ");
inline const QString notMarked =
    QStringLiteral("The following OFX text (line %ld) looks like a transaction but is not marked as one with "
                   "<STMTTRN>; it cannot be processed: ");
// A statement that ends before its closing tags: the session says so and reads what is whole.
// "%@" names the input.
inline const QString incompleteTitle = QStringLiteral("Incomplete Statement");
inline const QString incompleteText =
    QStringLiteral("%@ ends before the end of its OFX statement, as a download that was cut short does. The "
                   "transactions that are whole are read; a transaction that is cut off is left out.");
} // namespace ofxerror

// The messages of the formatted-text reader about a transaction it leaves out; the
// transaction's text follows each.
namespace texterror {
inline const QString amountNotANumber =
    QStringLiteral("The following transaction has an amount that is not a number; it cannot be processed: ");
inline const QString cutOff =
    QStringLiteral("The following transaction is cut off by the end of the text; it cannot be processed: ");
} // namespace texterror

// The messages of the error records that the QIF reader leaves in place of a transaction it
// cannot read; "%ld" is the line of the input, and the transaction's lines follow each in the
// record's "errorText".
namespace qiferror {
inline const QString amountNotANumber = QStringLiteral(
    "The following QIF transaction (line %ld) has an amount that is not a number; it cannot be processed: ");
inline const QString impossibleDate = QStringLiteral(
    "The following QIF transaction (line %ld) has a date that does not exist (a month above 12, "
    "or a day after the end of its month); it cannot be processed: ");
inline const QString secondDate =
    QStringLiteral("The following QIF transaction (line %ld) has a second date, as if the \"^\" that ends a "
                   "transaction were missing before it; it cannot be processed: ");
inline const QString cutOff = QStringLiteral(
    "The following QIF transaction (line %ld) is cut off by the end of the input; it cannot be processed: ");
} // namespace qiferror

// The tags of the OFX statement text that the reader looks for.
namespace ofxtag {
inline const QString transaction = QStringLiteral("<STMTTRN>");
inline const QString statement = QStringLiteral("<OFX>");
inline const QString datePosted = QStringLiteral("<DTPOSTED>");
inline const QString refNum = QStringLiteral("<REFNUM>");
inline const QString checkNum = QStringLiteral("<CHECKNUM>");
inline const QString memo = QStringLiteral("<MEMO>");
inline const QString name = QStringLiteral("<NAME>");
inline const QString amount = QStringLiteral("<TRNAMT>");
inline const QString type = QStringLiteral("<TRNTYPE>");
inline const QString fitid = QStringLiteral("<FITID>");
// Texts that tell a credit-card statement and a bank statement.
inline const QString creditCardMessages = QStringLiteral("CREDITCARDMSG");
inline const QString bankMessages = QStringLiteral("BANKMSG");
inline const QString debit = QStringLiteral("DEBIT");
} // namespace ofxtag

// The entry of the application's information list that names the characters the amount
// normalisation deletes (currency signs, blanks, the closing parenthesis).
inline const QString removeFromAmountsKey = QStringLiteral("ZuRemoveFromAmounts");

// Texts of the instruction walk.
namespace walktext {
// The default button of the warning about a transaction that cannot be read.
inline const QString skipTransaction = QStringLiteral("Skip Transaction");
// The description of a transaction that has none (unless blank descriptions stay blank).
inline const QString noDescription = QStringLiteral("NO DESCRIPTION");
// The prompt of the new-instruction dialogue for a transaction that no instruction matches.
inline const QString noMatchPrompt = QStringLiteral(
    "The transaction shown above does not match any instruction that Tallyfox already knows about.  Please "
    "specify how you would like transactions matching this description to be handled in the future.");
} // namespace walktext

// The keys of the continuation data a bank or credit-card walk hands over when the user
// chooses to finish later, and takes back to resume. The walk writes "qif", "fileAsString",
// "currentTransactionIndex" and "numberOfTransactionsAppended"; the other keys come from the
// session (WalkHost::continuationSettings) and are kept as the session gives them.
namespace continuationkey {
inline const QString qif = QStringLiteral("qif");
inline const QString fileAsString = QStringLiteral("fileAsString");
inline const QString currentTransactionIndex = QStringLiteral("currentTransactionIndex");
inline const QString numberOfTransactionsAppended = QStringLiteral("numberOfTransactionsAppended");
inline const QString outputFormatText = QStringLiteral("outputFormatText");
inline const QString sameDateSwitch = QStringLiteral("sameDateSwitch");
inline const QString sameNumberSwitch = QStringLiteral("sameNumberSwitch");
inline const QString outputDateString = QStringLiteral("outputDateString");
inline const QString outputNumberString = QStringLiteral("outputNumberString");
inline const QString account = QStringLiteral("account");
} // namespace continuationkey

struct WalkOptions; // what the walk reads from the option list (BankingCreditCardQIFWalk.cpp)

// The bank and credit-card converter of one run. The readers (QIF transaction lines, OFX/QFX
// statements, formatted text through the extraction engine) fill its transaction list `qif`
// with transaction records in input order, each replacing the list of the run before; the
// instruction walk then takes the records one by one, applies the user's instructions, writes
// each finished transaction to the session's output text, and stops for the confirmation and
// new-instruction dialogues, whose logic it holds. It also owns the run's amount formats: the
// printf-style format for amounts it computes and the number formatters of its dialogues'
// amount fields.
//
// What the session sets up before a run:
//  - setFormatters, once at the start of every run, before the reader;
//  - the reading options of the main window (qifInputTypeTag, qfxInputTypeIndex), for every
//    run, a resumed one included;
//  - setHost: the run-wide values (same date, same number, cleared marks) and its part of
//    the continuation data;
//  - setOutputFormats: the output formats whose outputFormatText names the run's output format
//    (without one the converter's own instance writes QIF);
//  - the two presenters (setConfirmationPresenter, setNewInstructionPresenter). A walk that
//    needs a dialogue for which no presenter is installed ends at once as a stopped run;
//  - optionally setExtract (the engine the formatted-text reader drives; by default its own),
//    editInstruction (the instruction editor; without it the edit item is disabled), and
//    the converter's warning about unreadable transactions keeps "do not warn again" in the input
//    format (errorWarning()).
// The store must hold the settings that start-up writes (the output templates, the precision
// "bccAmountsPrecision"). Then one reader, then processInstructionsAndAppendToString (or
// continueWith for a continuation). The walk runs on the caller's stack until it needs the
// user; it then hands the dialogue's state to its presenter and returns. The view later calls
// the dialogue's actions below, which take the walk on. Every walk ends with exactly one call
// of the WalkDidEnd callback, which can come before the call that started the walk returns (a
// list that needs no dialogue) or from inside a dialogue's action; the dialogues are closed
// before it. Options and settings are read from `gPrefs`, which must exist. Main thread only.
//
// Between runs the new-instruction dialogue also serves the investment converter for a cash
// transaction (investmentBankingAddNewInstructionForAmount): doingInvestmentBankingTransaction is
// set, and saving, Skip, Back and Cancel go back to the investment walk through its calls.
class BankingCreditCardQIF {
public:
    // The converter asks the user through `prompts` (the warnings about transactions that cannot
    // be read, the cancel question, the question before an instruction is replaced, a refused
    // category), which must outlive it.
    explicit BankingCreditCardQIF(Prompts& prompts);

    // ---- Reading options: the selected items of the main window's input-type choices ----

    // Bits of the tag of the QIF input-type choice's selected item.
    static constexpr qint64 swapDescriptionAndMemoTag = 1; // the walk swaps description and memo
    static constexpr qint64 invertSignTag = 4;             // amount normalisation inverts the sign
    // The item of the QFX input-type choice that swaps description and memo.
    static constexpr qint64 swapDescriptionAndMemoQFXIndex = 1;

    // The tag of the QIF input-type choice's selected item (0: read amounts and texts as they
    // stand). Governs every kind of input, OFX and text included, so the session sets it for
    // every run (0 when the choice is hidden with its first item selected).
    qint64 qifInputTypeTag = 0;
    // The index of the QFX input-type choice's selected item (0: as they stand).
    qint64 qfxInputTypeIndex = 0;

    // ---- Readers ----

    // Reads QIF transaction lines (the header lines before the first transaction already
    // removed; `linesBefore` counts them, for the line numbers in messages) into the transaction
    // list, keeping the transactions dated from `fromDate` to `toDate`, both included. Every "^"
    // line ends a transaction, also indented (in a file without any "^" line, every empty line
    // does); a transaction without a date in the range is dropped there with all of its fields,
    // whatever the order of its lines. A transaction that cannot be written becomes an error
    // record naming its line: an amount ("T" or "$") that is not a number, a date that is no day
    // of the calendar, a second date (a missing "^"), or no "^" before the end of the input (cut
    // off). Answers 0 when every line was read, or the 1-based position in `lines` of the first
    // "D" line whose date cannot be read at all (unless it is the last line of text, which the
    // end of the input cut short): reading stops there and the records read before it stay in
    // the list.
    qint64 fromQIFLines(const TextLines& lines, QDate fromDate, QDate toDate, qint64 linesBefore = 0);
    // The same of lines given as text (each in Mac OS Roman, none holding a line end).
    qint64 fromQIFLines(const QStringList& lines, QDate fromDate, QDate toDate, qint64 linesBefore = 0);

    // Reads the transactions of an OFX/QFX bank or credit-card statement (SGML or XML form)
    // dated from `fromDate` to `toDate` into the transaction list, in one pass over its tags.
    // Tags are read as OFX writes them, names in either case and blanks inside the angle
    // brackets allowed. A transaction without a readable date, an amount or (under the option
    // "useOFXTRNTYPE") a type becomes an error record in its place, and so, naming the line,
    // does one whose amount is not a number or whose date is no day of the calendar, one cut off
    // by the end of the statement, and a block that holds a date posted or an amount without
    // being marked as a transaction; nothing stops the read. Answers whether the statement is
    // whole: false when its closing "</OFX>" is missing after the last transaction, as in a
    // download cut short (the caller says so; what is whole is read all the same).
    // The statement's bytes are in `encoding`; the tags are ASCII in every encoding read, so they
    // are found on the bytes, and a value of ASCII is stored as it stands.
    bool fromOFX(QByteArrayView bytes, TextEncoding encoding, QDate fromDate, QDate toDate);
    // The same of a statement given as text.
    bool fromOFX(const QString& text, QDate fromDate, QDate toDate);

    // Sets `field` of the record to the value after the first `ofxLabel` (the tag with its
    // angle brackets, found as fromOFX finds tags; any other label as it stands) in the
    // transaction's text: white space after it passed over, up to the next line end or "<" or
    // the end of the text. Answers whether the tag was found; when not, the record is unchanged.
    static bool addField(const QString& field, QStringView ofxLabel, QStringView fromOFXTransaction,
                         QVariantMap& toQIFTransaction);

    // ---- Amounts ----

    // Normalises the "amount" of a transaction record or split entry in place for output (the
    // characters of "ZuRemoveFromAmounts" removed, European output separators, parenthesised
    // and trailing minus signs made leading ones, the sign inverted under invertSignTag) and
    // marks it, so that a revisited record is not normalised twice. Answers the amount, or
    // nothing when the dictionary has none.
    std::optional<QString> normalizeQIFAmountIn(QVariantMap& record) const;
    // The same for the transaction at `index` of the list, in place (the record then holds the
    // amount to write), marked in the walk's marks. `europeanOutput` is the option
    // "outputEuropeanAmounts", read by the walk once.
    void normalizeAmountAt(qsizetype index, bool europeanOutput);
    // The normalisation of one amount text.
    QString normalizedAmount(QString amount, bool europeanOutput) const;

    // Prepares the run's amount formats from the setting "bccAmountsPrecision" and the option
    // "outputEuropeanAmounts": `amountFormat` and the two dialogue amount formatters.
    void setFormatters();

    // Gives the formatter the display pattern of a precision of 2 to 6 decimals; any other
    // precision leaves it as it is.
    static void setPrecision(int precision, NumberFormatter& number);

    // An amount computed as a number, written with `amountFormat` as printf writes it in the C
    // locale (whatever the locale the program runs in).
    QString formattedAmount(double amount) const;
    // A computed exact amount, written with the same bytes as formattedAmount writes the double
    // nearest to it: exactly, where that double is close enough to the value to give the same
    // digits (an amount with no more decimals than the precision, and not beyond 2^52 units
    // at the precision); otherwise through that double.
    QString formattedAmount(const Decimal& amount) const;

    // ---- Formatted text ----

    // Reads the transactions of `text` (a NUL-terminated Mac OS Roman byte string) with the input
    // format, dated from `fromDate` to `toDate` (both included), through the extraction engine.
    // Each transaction's fields give a record: "date" from the format's "Date" field, "number",
    // "description", "memo" and "category" from "Check", "Description", "Memo" and "Category",
    // and the amount from the "Credit", "Debit/Credit" with its indicator, and "Debit" columns,
    // written with `amountFormat`. An empty amount column is no amount (0); one that holds text
    // that is not a number (AmountText::readLeading) leaves its transaction out. So does the last
    // transaction of a text without a final line end when its fields show it was cut off there.
    // A transaction left out, and one the engine cannot read, is shown in the warning with
    // "Skip Transaction". Answers true when the list was built (possibly empty); false when
    // the text holds no transaction (nothing else changes then) or the user stopped at a
    // warning (the list keeps what was read). `mustConfirm` comes from
    // "textConfirmAllTransactions".
    bool fromFormattedText(const char* text, const InputFormatRecord& format, QDate fromDate, QDate toDate);

    // The warning about transactions that cannot be read, which the readers and the walk show.
    ErrorWarning& errorWarning() { return m_errorWarning; }

    // The engine the formatted-text reader drives; until one is set, the converter's own.
    void setExtract(Extract* extract) { m_extract = extract; }

    // ---- The session and the views ----

    void setHost(WalkHost* host) { m_host = host; }
    // Told how far the walk has come every `progressInterval` transactions (a report that answers
    // false ends the walk with nothing output), and that it stops showing while a dialogue waits.
    void setProgress(Progress* progress) { m_progress = progress; }
    static constexpr qsizetype progressInterval = 1024;
    void setOutputFormats(OutputFormats* formats) { m_outputFormats = formats; }
    void setConfirmationPresenter(ConfirmationDialogPresenter* presenter)
    {
        m_confirmationPresenter = presenter;
    }
    void setNewInstructionPresenter(NewInstructionDialogPresenter* presenter)
    {
        m_newInstructionPresenter = presenter;
    }
    // The output formats the walk writes through.
    OutputFormats& outputFormats() { return m_outputFormats ? *m_outputFormats : m_ownOutputFormats; }

    // The instruction editor, begun on the instruction in effect with the description it must
    // still match; it ends by calling its last argument with whether the edit was cancelled and
    // the index of the transaction (processCurrentInstructionAndLoop). Installed by the editor.
    using InstructionEditorDidEnd = std::function<void(bool cancelled, qint64 index)>;
    std::function<void(const InstructionRecord& instruction, const QString& descriptionToMatch,
                       InstructionEditorDidEnd didEnd)>
        editInstruction;

    // ---- The walk ----

    // Starts the walk at the list's current position (0 after a reader), appending each written
    // transaction to `output`, which must live until the walk ends. The written count starts at 0.
    void processInstructionsAndAppendToString(QString* output, WalkDidEnd didEnd);
    // The same, appending to the output's bytes or text.
    void processInstructionsAndAppend(OutputText output, WalkDidEnd didEnd);
    // Resumes a run kept as continuation data: the output text becomes its "fileAsString", the
    // list its "qif", the position and the written count its "currentTransactionIndex" and
    // "numberOfTransactionsAppended"; `mustConfirm` comes from "confirmAllTransactions".
    void continueWith(const QVariantMap& continuationData, QString* output, WalkDidEnd didEnd);
    void continueWith(const QVariantMap& continuationData, OutputText output, WalkDidEnd didEnd);
    // Starts the current record afresh (no changed description), then goes on as below.
    void startNewTransaction(bool redisplay);
    // With `redisplay`, shows the confirmation dialogue again unchanged; otherwise walks on from
    // the current record until the list ends or a record needs the user. `index` is not used
    // (the instruction editor's callback passes it).
    void processCurrentInstructionAndLoop(bool redisplay, qint64 index = 0);
    // Installs the splits in effect for the current record: copies of the entries, the first
    // one given the record's amount when it has none, each amount normalised. None or an empty
    // list: no splits.
    void processSplits(const std::optional<QVariantList>& splitList);
    // Adds each split's category to the category list, in order; false at the first refusal.
    bool addCategoriesForSplits(const QVariantList& splitList);

    // The actions both dialogues offer. Each does nothing unless the walk waits in a dialogue.
    // Skip: the current record is not written; the walk goes on with the next.
    void skipTransaction();
    // Pass: the current record is written as it was read and prepared (its own description,
    // memo, amount, number and category, the splits it carries: what a record passing through
    // without instructions gets), and the walk goes on with the next. For a front end that has
    // no user to make an instruction and takes such transactions as they stand.
    void passTransaction();
    // Ends the run now, keeping what was written.
    void skipRemaining();
    // Back to the record before, whose output is cut from the text; the written count is
    // lowered only when that record's output was in the text.
    void back();
    // From the new-instruction dialogue opened from the confirmation: back to the confirmation.
    // Otherwise asks how to stop (CancelConfirm): stop (nothing is output), finish later (the
    // continuation data), or finish now (the dialogue stays).
    void cancel();

    // Whether a walk is running, and which dialogue it waits in.
    enum class Waiting { Nothing, Confirmation, NewInstruction };
    bool walking() const { return m_walking; }
    Waiting waiting() const { return m_waiting; }

    // ---- The confirmation dialogue ----

    // Fills the dialogue for the current record and shows it.
    void beginConfirmDialog();
    const ConfirmationDialogState& confirmationState() const { return m_confirmation; }
    // OK: adds the category (or the splits' categories) to the category list, writes the
    // transaction with what was typed, the date, number and splits shown and the record's
    // amount, adds the description to the description list, and walks on. A refused category
    // writes nothing and answers false; the dialogue stays.
    bool confirmOK(const ConfirmationInput& typed);
    // The date stepper moved by `steps` days: the date to write and its text change; answers
    // the state, in which only confirmDateText and dateStepper changed.
    const ConfirmationDialogState& stepDate(int steps);
    // Swaps the record's description and memo and shows it again.
    void swapDescriptionAndMemo();
    // Opens the new-instruction dialogue for the record's description, or for its amount (an
    // amount instruction of the instruction in effect); its Cancel returns here.
    void confirmAddInstruction();
    void confirmAddInstructionForAmount();
    // Opens the instruction editor on the instruction in effect (when one is installed).
    void confirmEditInstruction();
    // The user changed the description to write. Under "updateCategoryWhenDescriptionChanged",
    // when it differs from the one shown at first, the record is matched again with it and the
    // dialogue filled anew; answers whether that happened.
    bool confirmDescriptionTextChanged(const QString& typed);
    // Menu validation of the action pop-up's items.
    bool validateMenuItem(const QString& title) const;

    // ---- The new-instruction dialogue ----

    // Fills the dialogue for the current record and shows it: `amount` the record's amount,
    // `prompt` the description prompt (none: an instruction keyed on `category`),
    // `newAmountForInstruction` for an amount instruction of the instruction in effect.
    void addNewInstructionForAmount(const std::optional<QString>& amount,
                                    const std::optional<QString>& prompt, bool newAmountForInstruction,
                                    const QString& description, const std::optional<QString>& category);
    const NewInstructionDialogState& newInstructionState() const { return m_newInstruction; }

    // The investment walk's side of the dialogue while it serves a cash transaction.
    struct InvestmentBankingCalls {
        std::function<void()> saved;     // the instruction is stored: process the transaction again
        std::function<void()> cancelled; // show the transaction in the investment window again
        std::function<void()> skip;      // leave the transaction out
        std::function<void()> back;      // back to the transaction before
        bool backShown = false;          // the Back button as the investment window has it
        bool backEnabled = false;
    };
    // Whether the dialogue can serve the investment converter now: no bank walk is running and a
    // presenter shows the dialogue to a person.
    bool canServeInvestmentBanking() const;
    // Opens the dialogue for an investment cash transaction: the instruction in effect becomes a
    // copy of `toInstruction`, the transaction list one record {date, description, amount, memo:
    // the description}. Answers false (and opens nothing) when it cannot serve now.
    bool investmentBankingAddNewInstructionForAmount(const QString& amount,
                                                     const InstructionRecord& toInstruction,
                                                     const QString& prompt, bool newAmountForInstruction,
                                                     const QString& date, const QString& description,
                                                     InvestmentBankingCalls calls);
    // Typing feedback: the not-contained warning (for the match field), the category warnings and
    // the OK rule, for what is typed now.
    const NewInstructionDialogState& newInstructionTextDidChange(const NewInstructionInput& typed,
                                                                 NewInstructionField changed);
    // The switch actions, with the switch as the user left it in `typed`.
    const NewInstructionDialogState& useDescription(const NewInstructionInput& typed);
    // Puts the shown proposal into the match field and (when it has one) the category field.
    const NewInstructionDialogState& acceptProposal(const NewInstructionInput& typed);
    const NewInstructionDialogState& useMemo(const NewInstructionInput& typed);
    const NewInstructionDialogState& amountUseMemo(const NewInstructionInput& typed);
    const NewInstructionDialogState& amountSwitchChanged(const NewInstructionInput& typed);
    const NewInstructionDialogState& extractNumberSwitchChanged(const NewInstructionInput& typed);
    // The tab shown changed to `typed.instructionTab`.
    const NewInstructionDialogState& selectInstructionTab(const NewInstructionInput& typed);
    // The formatter the match field uses while typing (shorten-only in prefix mode).
    const ZuDescriptionMatchFormatter& descriptionMatchFormatter() const { return m_matchFormatter; }
    // OK: builds the instruction from the instruction in effect and what was typed, checks it
    // (categories, an instruction that already matches), stores it and walks on with the same
    // record. Answers false when the save stopped; the dialogue stays with everything as typed.
    bool saveNewInstruction(const NewInstructionInput& typed);
    // Stores the built instruction and walks on with the same record.
    void saveNewInstruction();

    // ---- Split editing ----

    // The confirmation dialogue. Turning splits on gives the current record one split of its
    // whole amount with the category and memo typed, turning them off takes its splits away;
    // either way the record keeps the user's choice ("userSplits") and is run again, and the
    // dialogue comes back with what was typed. Splits turned on with a category get a second,
    // empty split, whose category is edited.
    void confirmAddRemoveSplits(const ConfirmationInput& typed);
    // An empty split appended to the splits in effect, its category edited.
    const ConfirmationDialogState& confirmAddSplit();
    // The rows removed (never every split), the rest balanced without a new split.
    const ConfirmationDialogState& confirmDeleteSelectedSplits(const QList<qsizetype>& rows);
    // A value typed into a cell ("category", "memo" or "amount"); an amount keeps the splits
    // adding up to the record's amount, with a new split when there is only one.
    const ConfirmationDialogState& confirmSplitCellEdited(qsizetype row, const QString& key,
                                                          const QString& value);
    // The delete button: enabled while some, but not every, row is selected.
    const ConfirmationDialogState& confirmSplitSelectionChanged(const QList<qsizetype>& rows);

    // The new-instruction dialogue, for the tab `typed.instructionTab` or `tab`: splits on
    // (the first split from the tab's category and memo, the tab's confirm switch on) or off,
    // add, delete (not balanced), a typed cell (the amount tab's amounts balanced against the
    // record's amount), the selection.
    const NewInstructionDialogState& instructionAddRemoveSplits(const NewInstructionInput& typed);
    const NewInstructionDialogState& instructionAddSplit(const NewInstructionInput& typed, int tab);
    const NewInstructionDialogState& instructionDeleteSelectedSplits(const NewInstructionInput& typed,
                                                                     int tab, const QList<qsizetype>& rows);
    const NewInstructionDialogState& instructionSplitCellEdited(const NewInstructionInput& typed, int tab,
                                                                qsizetype row, const QString& key,
                                                                const QString& value);
    const NewInstructionDialogState& instructionSplitSelectionChanged(int tab, const QList<qsizetype>& rows);

    // Keeps the split amounts adding up to the current record's amount, as exact decimals: one
    // split takes the difference, written as the run writes computed amounts (with a decimal
    // comma under "outputEuropeanAmounts") and kept as normalised. Answers the row adjusted.
    std::optional<qsizetype> adjustSplitAmounts(RecordList& list, bool canCreate) const;

    // ---- Run state ----

    TransactionList qif;                            // the run's transaction list
    qint64 currentTransactionIndex = 0;             // index of the record being processed
    qint64 maxTransactionIndex = 0;                 // number of records in `qif`
    std::optional<RecordList> splits;               // the splits in effect (walk)
    bool mustConfirm = false;                       // every converted transaction is confirmed
    bool doingInvestmentBankingTransaction = false; // serving the investment converter
    QString amountFormat = QStringLiteral("%.2f");  // printf-style format of computed amounts

    // The number formatters of the confirmation dialogue's amount field (`confirmAmountText`)
    // and the new-instruction dialogue's amount field (`amountText`).
    NumberFormatter confirmAmountTextFormatter;
    NumberFormatter amountTextFormatter;

    // ---- Walk state ----

    OutputText fileAsString;                     // the output being built (the session's)
    WalkDidEnd didEnd;                           // the session's end callback
    qint64 numberOfTransactionsAppended = 0;     // transactions written in this run
    qint64 stoppedWithLeft = 0;                  // the user stopped the walk with these not reached
    InstructionRecord instruction;               // the instruction in effect for the current record
    std::optional<QString> extractedCheckNumber; // number taken from the description
    QString changedDate;                         // the date that will be written for the current record
    bool doSwap = false;                         // the user asked to swap description and memo
    bool cancelReturnsToConfirm = false;         // the new-instruction dialogue came from the confirmation
    std::optional<QString> changedDescription;   // the description the user typed (re-matched)

    // Confirmation dialogue state.
    bool enableAddInstruction = false;
    bool enableAddInstructionForAmount = false;
    QString confirmedDescriptionTextBeforeUserConfirmation;

    // New-instruction dialogue state: the category in category mode, and the split lists being
    // edited for the instruction (tab 1) and the amount instruction (tab 2). These are the new
    // dialogue's own: opening it leaves the splits in effect of the confirmation in place.
    std::optional<QString> newInstructionForCategory;
    std::optional<RecordList> instructionSplits;
    std::optional<RecordList> amountSplits;

    // The most decimals a computed amount is written with.
    static constexpr int maxAmountPrecision = 20;

private:
    // The start of every reader: empty list, mustConfirm from the option, not serving the
    // investment converter.
    void beginRead();
    // The position after a reader: the first record, the number of records, no splits.
    void endRead();

    // The walk's steps.
    // The record being processed (an empty one past the list's end).
    const Transaction& currentRecord() const;
    // A text of a record of the list.
    QString field(TextRef ref) const { return qif.text(ref); }
    std::optional<QString> optionalField(TextRef ref) const { return qif.optionalText(ref); }
    // A record's own splits in the form of the splits in effect.
    RecordList splitRecords(const Transaction& record) const;
    void endWalk(qint64 count, const std::optional<QVariantMap>& continuation);
    QVariantMap continuationData() const;
    // Writes the current record through output production with the date to write and the
    // splits in effect. The values are views: texts, or the list's bytes as they are.
    void write(const Transaction& record, OutputValue description, OutputValue memo, OutputValue amount,
               OutputValue number, OutputValue category);
    // The record's own splits (none: no splits) as the splits in effect.
    void installOwnSplits(const Transaction& record);
    // Writes the record with its own description, memo, number and category: what a record that
    // passes through without instructions gets. `sameNumber` is the session's, "" for none.
    void writeAsRead(const Transaction& record, const std::optional<QString>& amount,
                     const QString& sameNumber);
    std::optional<QString> clearedFor(const Transaction& record) const;
    QString sessionOutputDate() const;
    QString sessionOutputNumber() const;
    void showConfirmation(bool again);
    void showNewInstruction();
    void closeDialogues();
    // The amount as an amount field shows it with its formatter.
    static QString shownAmount(const QString& amount, const NumberFormatter& formatter);
    void applyNewInstructionInput(const NewInstructionInput& typed);
    // Fills in the proposal for a transaction no instruction matches.
    void proposeFor(NewInstructionDialogState& state, const QString& description) const;
    void updateOKButton();
    void openFromConfirmation(bool forAmount);
    // The walk's options and the output's settings, read when the walk sets out and held until
    // it waits for a person or ends.
    const WalkOptions& holdWhatTheWalkReads();
    void releaseWhatTheWalkReads();

    int m_amountPrecision = 2; // the decimals of amountFormat

    Extract m_ownExtract;
    Extract* m_extract = nullptr;
    WalkHost* m_host = nullptr;
    Progress* m_progress = nullptr;
    Prompts& m_prompts;
    ErrorWarning m_errorWarning;
    OutputFormats m_ownOutputFormats;
    OutputFormats* m_outputFormats = nullptr;
    ConfirmationDialogPresenter* m_confirmationPresenter = nullptr;
    NewInstructionDialogPresenter* m_newInstructionPresenter = nullptr;
    std::shared_ptr<const WalkOptions> m_heldOptions;

    bool m_walking = false;
    Waiting m_waiting = Waiting::Nothing;
    bool m_confirmationShown = false;
    bool m_newInstructionShown = false;
    // Back buttons of both dialogues: shown under mustConfirm, enabled past the first record.
    bool m_backVisible = false;
    bool m_backEnabled = false;
    // The description the user typed in the confirmation, matched instead of the record's.
    QString m_editedDescription;

    ConfirmationDialogState m_confirmation;
    NewInstructionDialogState m_newInstruction;
    ZuDescriptionMatchFormatter m_matchFormatter;
    InstructionRecord m_builtInstruction; // the instruction saveNewInstruction() stores
    // While the confirmation's splits are turned on or off: what was typed, put back when the
    // record has been run again, and whether they were turned on.
    struct SplitToggle {
        ConfirmationInput typed;
        bool turnedOn = false;
    };
    std::optional<SplitToggle> m_splitToggle;
    // The investment walk's calls while doingInvestmentBankingTransaction.
    InvestmentBankingCalls m_investmentBanking;
    // Closes the dialogue that served the investment converter and hands back with `call`.
    void endInvestmentBanking(std::function<void()> InvestmentBankingCalls::*call);
    // The split table of the new-instruction dialogue's tab.
    void showInstructionSplits(int tab);
};

} // namespace tallyfox
