#pragma once

#include "core/bank/TransactionRecord.h"
#include "core/base/NumberFormatter.h"
#include "core/base/Records.h"

#include <QDate>
#include <QString>
#include <QStringList>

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
} // namespace ofxerror

// The tags of the OFX statement text that the reader looks for.
namespace ofxtag {
inline const QString transaction = QStringLiteral("<STMTTRN>");
inline const QString datePosted = QStringLiteral("<DTPOSTED>");
inline const QString refNum = QStringLiteral("<REFNUM>");
inline const QString checkNum = QStringLiteral("<CHECKNUM>");
inline const QString memo = QStringLiteral("<MEMO>");
inline const QString name = QStringLiteral("<NAME>");
inline const QString amount = QStringLiteral("<TRNAMT>");
inline const QString type = QStringLiteral("<TRNTYPE>");
// Texts that tell a credit-card statement and a bank statement.
inline const QString creditCardMessages = QStringLiteral("CREDITCARDMSG");
inline const QString bankMessages = QStringLiteral("BANKMSG");
inline const QString debit = QStringLiteral("DEBIT");
} // namespace ofxtag

// The entry of the application's information list that names the characters the amount
// normalisation deletes (currency signs, blanks, the closing parenthesis).
inline const QString removeFromAmountsKey = QStringLiteral("ZuRemoveFromAmounts");

// The bank and credit-card converter of one run. The readers (QIF transaction lines, OFX/QFX
// statements) fill its transaction list `qif` with transaction records in input order, each
// replacing the list of the run before; the conversion session then walks that list with the
// instructions. It also owns the run's amount formats: the printf-style format for amounts it
// computes and the number formatters of its dialogues' amount fields.
//
// The session calls setFormatters once at the start of every run, sets the reading options of
// the main window (qifInputTypeTag, qfxInputTypeIndex), then one reader. The instruction walk
// of the same class keeps its loop and dialogue state beside the run state below. Options and
// settings are read from `gPrefs`, which must exist. Main thread only.
class BankingCreditCardQIF {
public:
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
    // removed) into the transaction list, keeping the transactions dated from `fromDate` to
    // `toDate`, both included. Every "^" line ends a transaction (in a file without any "^"
    // line, every empty line does); a transaction without a date in the range is dropped there
    // with all of its fields, whatever the order of its lines. Answers 0 when every line was
    // read, or the 1-based position in `lines` of the first "D" line whose date cannot be read:
    // reading stops there and the records read before it stay in the list.
    qint64 fromQIFLines(const QStringList& lines, QDate fromDate, QDate toDate);

    // Reads the transactions of an OFX/QFX bank or credit-card statement (SGML or XML form)
    // dated from `fromDate` to `toDate` into the transaction list. A transaction without a
    // readable date, an amount or (under the option "useOFXTRNTYPE") a type becomes an error
    // record in its place; nothing stops the read.
    void fromOFX(const QString& text, QDate fromDate, QDate toDate);

    // Sets `field` of the record to the value after the first `ofxLabel` (the tag with its
    // angle brackets) in the transaction's text: white space after the tag passed over, up to
    // the next line end or "<" or the end of the text. Answers whether the tag was found; when
    // not, the record is unchanged.
    static bool addField(const QString& field, QStringView ofxLabel, QStringView fromOFXTransaction,
                         TransactionRecord& toQIFTransaction);

    // ---- Amounts ----

    // Normalises the "amount" of a transaction record or split entry in place for output (the
    // characters of "ZuRemoveFromAmounts" removed, European output separators, parenthesised
    // and trailing minus signs made leading ones, the sign inverted under invertSignTag) and
    // marks it, so that a revisited record is not normalised twice. Answers the amount, or
    // nothing when the dictionary has none.
    std::optional<QString> normalizeQIFAmountIn(QVariantMap& record) const;

    // Prepares the run's amount formats from the setting "bccAmountsPrecision" and the option
    // "outputEuropeanAmounts": `amountFormat` and the two dialogue amount formatters.
    void setFormatters();

    // Gives the formatter the display pattern of a precision of 2 to 6 decimals; any other
    // precision leaves it as it is.
    static void setPrecision(int precision, NumberFormatter& number);

    // An amount computed as a number, written with `amountFormat` as printf writes it in the C
    // locale (whatever the locale the program runs in).
    QString formattedAmount(double amount) const;

    // ---- Run state ----

    RecordList qif;                                 // the run's transaction list
    qint64 currentTransactionIndex = 0;             // index of the record being processed
    qint64 maxTransactionIndex = 0;                 // number of records in `qif`
    std::optional<RecordList> splits;               // splits being collected (readers) or in effect (walk)
    bool mustConfirm = false;                       // every converted transaction is confirmed
    bool doingInvestmentBankingTransaction = false; // serving the investment converter
    QString amountFormat = QStringLiteral("%.2f");  // printf-style format of computed amounts

    // The number formatters of the confirmation dialogue's amount field (`confirmAmountText`)
    // and the new-instruction dialogue's amount field (`amountText`).
    NumberFormatter confirmAmountTextFormatter;
    NumberFormatter amountTextFormatter;

    // The most decimals a computed amount is written with.
    static constexpr int maxAmountPrecision = 20;

private:
    // The start of every reader: empty list, mustConfirm from the option, not serving the
    // investment converter.
    void beginRead();
    // The position after a reader: the first record, the number of records, no splits.
    void endRead();

    int m_amountPrecision = 2; // the decimals of amountFormat
};

} // namespace tallyfox
