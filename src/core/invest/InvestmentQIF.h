#pragma once

#include "core/base/Decimal.h"
#include "core/informat/ErrorWarning.h"
#include "core/informat/Extract.h"
#include "core/invest/InvestmentTransaction.h"
#include "core/invest/InvestmentWindowState.h"
#include "core/invest/QuickenTypes.h"
#include "core/invest/Securities.h"
#include "core/ports/Prompts.h"
#include "core/ports/WalkHost.h"
#include "core/rules/RuleKeys.h"
#include "core/scan/FormatKeys.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace tallyfox {

class BankingCreditCardQIF;
class OutputFormats;

// The walk's messages.
namespace investtext {
inline const QString unknownOFXType = QStringLiteral("<Unknown OFX Type>");
inline const QString invalidNumber = QStringLiteral("Invalid: %@");

inline const QString unknownTypeTitle = QStringLiteral("Investment Transaction: Unknown Transaction Type");
inline const QString noAmountTitle = QStringLiteral("Investment Transaction: No Amount or Shares");
inline const QString alwaysSkipTitle =
    QStringLiteral("Investment Transaction: Always Skip This Transaction Type");
inline const QString unknownSecurityTitle = QStringLiteral("Investment Transaction: Unknown Security");
inline const QString missingFieldTitle = QStringLiteral("Investment Transaction: Missing %@ Field");
inline const QString confirmTitle = QStringLiteral("Investment Transaction: Confirm");

inline const QString defineSecurityButton = QStringLiteral("Define Security");
inline const QString defineTypeButton = QStringLiteral("Define Type");
inline const QString confirmAlwaysSkipButton = QStringLiteral("Confirm Always Skip");
inline const QString extractButton = QStringLiteral("Extract Transaction");

inline const QString dateWord = QStringLiteral("DATE");
inline const QString securityWord = QStringLiteral("SECURITY");
inline const QString amountWord = QStringLiteral("AMOUNT");
inline const QString sharesWord = QStringLiteral("SHARES");
inline const QString priceWord = QStringLiteral("PRICE");
inline const QString badValueWord = QStringLiteral("badValue");
inline const QString quicken2003Word = QStringLiteral("quicken2003");

inline const QString missingFieldPrompt = QStringLiteral(
    "The transaction shown above is missing the %@ field, which is required for this type of transaction.  "
    "Therefore, the transaction must be skipped unless you redefine the type to one that matches the "
    "available "
    "fields, or edit the input to provide the missing field.");
inline const QString badValuePrompt = QStringLiteral(
    "The transaction shown above contains one or more bad or missing values, as shown above with "
    "\"Invalid\".  "
    "Therefore, the transaction must be skipped unless you edit the input to provide correct values.");
// "transactions" spelt right.
inline const QString quicken2003Prompt = QStringLiteral(
    "The transaction shown above can be imported only into financial software that supports "
    "Check/Withdrawal/Deposit/POS/ATM transactions (such as Quicken 2003-2007).  However, you have not "
    "selected "
    "the preference to produce QIF for Quicken 2003 or later.  Therefore, the transaction must be skipped.");
inline const QString confirmTransactionTitle = QStringLiteral("Confirm Transaction");
inline const QString forAmountPrompt = QStringLiteral(
    "Please specify how you would like transactions matching this description to be handled in the future.");
inline const QString noInstructionPrompt = QStringLiteral(
    "The transaction shown above does not match any instruction that Tallyfox already knows about.  Please "
    "specify how you would like transactions matching this description to be handled in the future.");

inline const QString formatNotFoundTitle = QStringLiteral("Continuation Format Not Found");
inline const QString formatNotFoundText = QStringLiteral(
    "This continuation file used the format \"%@\", which no longer exists.  Do you want to continue with "
    "this continuation file, automatically restoring the format from the continuation file?");
inline const QString yesButton = QStringLiteral("YES");
inline const QString noButton = QStringLiteral("NO");

inline const QString needSecuritiesTitle = QStringLiteral("Need Security Names");
inline const QString needSecuritiesText = QStringLiteral(
    "In order to process investment transactions, Tallyfox needs to know the names and optionally symbols "
    "that "
    "your financial software uses.\r\rIf your financial software supports it (Quicken 2007 does), you can "
    "export "
    "your Securities info into a QIF file, and then open the resulting file with Tallyfox before "
    "proceeding.\r\rOtherwise, you can enter each security when prompted, or use Edit->Securities to enter "
    "the "
    "information yourself.");

inline const QString invalidOFXTitle = QStringLiteral("Invalid OFX");
inline const QString invalidOFXText = QStringLiteral("This investment OFX cannot be understood.");
} // namespace investtext

// The keys of an investment walk's continuation data (beside the run's own).
namespace investcontinuation {
inline const QString iqif = QStringLiteral("iqif");
inline const QString format = QStringLiteral("format");
inline const QString fileAsString = QStringLiteral("fileAsString");
inline const QString currentTransactionIndex = QStringLiteral("currentTransactionIndex");
inline const QString numberOfTransactionsAppended = QStringLiteral("numberOfTransactionsAppended");
} // namespace investcontinuation

// Keys of a type mapping entry of an input format ("TypeMappings").
namespace typemapping {
inline const QString formatType = QStringLiteral("formatType");
inline const QString quickenType = QStringLiteral("quickenType");
inline const QString assumedSecurity = QStringLiteral("assumedSecurity");
} // namespace typemapping

// The "ZuOFXFormat" resource: the built-in investment OFX input format.
InputFormatRecord builtInOFXFormat();
// Makes sure the store holds the OFX input format (the resource's when there is none; a stored
// one whose "Types" has exactly two entries, as very old stores have, gets the resource's table)
// and answers it.
InputFormatRecord installOFXFormat();
// Whether the store knows securities; otherwise says how to make them known ("Need Security
// Names") and answers false. The run goes on either way.
bool checkSecurities(Prompts& prompts);

// The investment converter of one run: reads a broker's text (with an input format, through the
// extraction engine) or an investment OFX statement (with the OFX input format) into investment
// transactions, then walks them one at a time. For each it finds the output type by the format's
// type mappings and the security by the securities list and the format's security mappings,
// reconciles amount, price, shares and commission in exact decimals, checks the fields the type
// requires, and either writes it at once or waits in its window's state for the user's answer
// (an action below), which processes the same transaction again or moves on. The walk ends with
// one call of its callback: the count written and, when the user finishes later, the
// continuation data. Main thread only.
class InvestmentQIF {
public:
    explicit InvestmentQIF(Prompts& prompts);

    // ---- Reading ----

    // Reads every transaction of `cString` (Mac OS Roman, NUL-terminated) dated within the range
    // with `format`. False when the text cannot be cut with the format, or the user cancels at a
    // transaction that cannot be read; true otherwise, also when none was found.
    // The encoding of the formatted text read next (Mac OS Roman until set).
    void setTextEncoding(TextEncoding encoding) { m_extract.setTextEncoding(encoding); }
    bool fromFormattedText(const char* cString, const InputFormatRecord& format, const QDate& fromDate,
                           const QDate& toDate);
    // Reads an investment OFX statement with the OFX input format: each transaction aggregate of
    // its transaction lists becomes the two fields the format's entries read, its eight-digit
    // trade date (a cash transaction's posting date) and its whole text, in which the format's
    // labels ("<TOTAL>", "<UNITS>", ...) and its "Types" texts are looked for. False when the
    // text holds no investment transaction list.
    bool fromOFX(const QString& text, const InputFormatRecord& format, const QDate& fromDate,
                 const QDate& toDate);

    const InvestmentTransactionList& transactions() const { return m_list; }
    InvestmentTransactionList& transactions() { return m_list; }
    const InputFormatRecord& format() const { return m_format; }
    void setFormat(const InputFormatRecord& format) { m_format = format; }

    // ---- Type mappings (on the format in use, stored through the format store) ----

    // The type number of the longest mapping whose type text begins `typeText` without regard to
    // case (the two sign-dependent choices resolved by `amountWasNegative`); nothing when none.
    // Remembers the mapping found, and its assumed security.
    std::optional<int> getQuickenTypeAndAssumedSecurityFromFormatType(const QString& typeText,
                                                                      bool amountWasNegative);
    // Replaces the mapping the last lookup found with one of `typeText` (trailing white space
    // cut) to `type` (64 or 100 included), and stores the format.
    void addType(const QString& typeText, int type, const QString& assumedSecurity);
    // Removes the mapping the last lookup found, and stores the format.
    void deleteType();
    QString assumedSecurity() const { return m_assumedSecurity; }

    // ---- The walk ----

    void setHost(WalkHost* host) { m_host = host; }
    void setOutputFormats(OutputFormats* formats) { m_outputFormats = formats; }
    // The bank converter whose new-instruction dialogue makes the instruction of a cash
    // transaction that no instruction matches. Without one (or while it cannot show the
    // dialogue to a person) such a transaction waits in NoInstruction instead.
    void setCashInstructions(BankingCreditCardQIF* bank) { m_bank = bank; }
    // The output is appended to `output`, which the run owns.
    void processInstructionsAndAppendToString(QString* output, WalkDidEnd done);
    // Resumes a walk kept in a continuation file.
    void continueWith(const QVariantMap& data, QString* output, WalkDidEnd done);

    // NewInstruction: the bank converter's new-instruction dialogue has the transaction.
    // NoInstruction: a cash transaction without an instruction is shown for confirmation as it
    // was read (no dialogue to make one, or the user cancelled it).
    enum class Waiting { Nothing, Question, Confirmation, NoInstruction, NewInstruction };
    bool walking() const { return m_walking; }
    Waiting waiting() const { return m_waiting; }
    const InvestmentWindowState& state() const { return m_state; }
    qsizetype currentTransactionIndex() const { return m_index; }
    qint64 numberOfTransactionsAppended() const { return m_written; }
    // Called whenever the window's state changed and the walk waits for the user.
    std::function<void(const InvestmentWindowState&)> onWaiting;
    // Called when the walk ends, before its callback: the window goes before the session speaks.
    std::function<void()> onEnded;

    // ---- The user's answers ----

    // OK by its title. `memo` is the memo field (investment), or with `description`, `category`
    // and `number` the banking view's fields, as the user left them.
    struct ConfirmedFields {
        QString memo;
        QString description;
        QString category;
        QString number;
    };
    ConfirmedFields shownFields() const;
    void extract(const ConfirmedFields& fields);
    // The type view's answers: the menu position (1 and 2 the sign-dependent choices, k ≥ 3 type
    // k - 3), the type text as (possibly) shortened, and the assumed security when its switch is on.
    struct TypeAnswer {
        int menuPosition = 0;
        QString typeText;
        bool assumeSecurity = false;
        QString assumedSecurity;
    };
    void defineType(const TypeAnswer& answer);
    void useType(const TypeAnswer& answer);
    // Whether the type menu's item with `tag` (a type number, -1 the prompt) can be chosen.
    bool typeItemEnabled(int tag, const TypeAnswer& answer) const;
    void defineSecurity(const QString& security);
    void redefineType();
    void redefineSecurity();
    void alwaysSkipTransactionType();
    void confirmAlwaysSkip(const QString& typeText);
    void dontAlwaysSkip();
    void assumeDollar(bool on);
    void adjustShares(bool on);
    void stepDate(int days);
    // The edit-input sheet's OK: the values replace the working state (the date only when the
    // run has no fixed date), and the transaction is processed again.
    struct EditedValues {
        QString date, type, security, symbol, amount, shares, price, memo, description, category, check;
    };
    EditedValues originalValues() const;
    void editInput(const EditedValues& values);
    // A cash transaction that no instruction matches, written with its own description, memo and
    // category (the batch converter's answer), or with the fields as the user left them in the
    // banking view (the window's, after the new-instruction dialogue was cancelled).
    void passCashTransaction();
    void passCashTransaction(const ConfirmedFields& fields);
    // A confirmed cash transaction: the new-instruction dialogue adds an amount instruction for
    // its amount to the instruction that matched it.
    void addInstructionForAmount();
    // Whether the edit-input sheet may change the date: not while the run writes one date.
    bool dateCanChange() const { return !m_host || m_host->outputDate().isEmpty(); }
    void skipTransaction();
    void skipRemaining();
    void back();
    void cancel();

    // ---- The working state of the current transaction (for the views and tests) ----
    std::optional<int> quickenTypeNumber() const { return m_quickenType; }
    QString quickenSecurity() const { return m_quickenSecurity; }
    std::optional<Decimal> amount() const { return m_amount; }
    std::optional<Decimal> price() const { return m_price; }
    std::optional<Decimal> shares() const { return m_shares; }
    Decimal fees() const { return m_fees; }
    QString changedDate() const { return m_changedDate; }

private:
    struct Working {
        QString date, type, security, symbol, description, category, memo, check;
    };

    void readFields(const QStringList& fields, bool ofx);
    InvestmentNumber getNumber(const QStringList& fields, const QString& key, bool after, bool before,
                               bool* negative, bool sign);
    QString getField(const QStringList& fields, const QString& key) const;
    QString getFieldOrAfter(const QStringList& fields, const QString& key, const QString& terminators) const;
    void storeFormat();

    void confirmNextTransaction();
    void loadTransaction();
    void processTransaction();
    void displayAmounts();
    void displaySecurity();
    void haveType();
    void processQuickenSecurity();
    void processConfirmation();
    // Hands the cash transaction to the bank converter's new-instruction dialogue; false when it
    // cannot take it.
    bool handToNewInstructionDialogue(const InstructionRecord& instruction, const QString& prompt,
                                      bool forAmount);
    // The dialogue was cancelled: the transaction is shown again for confirmation.
    void showAgainAfterNewInstruction();
    // The amount with its sign, as amount instructions are keyed on it.
    QString signedAmountText() const;
    void missingField(const QString& word);
    void wait(Waiting waiting);
    void accept(const ConfirmedFields& fields);
    void writeTransaction(const ConfirmedFields& fields);
    void end(const std::optional<QVariantMap>& continuation);
    QVariantMap continuationData() const;
    void rebuildTypeMenu();
    QString displayedAmount() const;

    Prompts& m_prompts;
    ErrorWarning m_errorWarning;
    Extract m_extract;
    InputFormatRecord m_format;
    InvestmentTransactionList m_list;
    QHash<QString, QPair<QString, QString>> m_ofxSecurities; // identifier → name, ticker
    Securities m_securities;

    WalkHost* m_host = nullptr;
    OutputFormats* m_outputFormats = nullptr;
    BankingCreditCardQIF* m_bank = nullptr;
    QString* m_output = nullptr;
    WalkDidEnd m_done;
    bool m_walking = false;
    Waiting m_waiting = Waiting::Nothing;
    InvestmentWindowState m_state;

    qsizetype m_index = -1;
    qint64 m_written = 0;
    Working m_working;
    std::optional<Decimal> m_amount; // nothing: unreadable
    std::optional<Decimal> m_price;
    std::optional<Decimal> m_shares;
    bool m_amountWasNegative = false;
    bool m_sharesWereNegative = false;
    Decimal m_fees;
    bool m_gotAmount = false, m_gotPrice = false, m_gotShares = false;
    bool m_assumeDollar = false;
    std::optional<Decimal> m_originalAmount, m_originalShares;
    bool m_ignoreTypeMapping = false;
    bool m_mustConfirm = false;
    QString m_changedDate;
    QString m_security;
    QString m_quickenSecurity;
    QString m_assumedSecurity;
    std::optional<int> m_quickenType;
    std::optional<InstructionRecord> m_instruction; // the one that matched the cash transaction
    qsizetype m_quickenTypeIndex = -1;
    QString m_amountString;
    int m_amountsPrecision = 2, m_sharesPrecision = 2, m_pricesPrecision = 4;
    QChar m_decimal = u'.';
};

} // namespace tallyfox
