// The formatted-text reader of the bank and credit-card converter: transaction text without
// structure, cut into fields by the extraction engine with an input format.
#include "core/bank/BankingCreditCardQIF.h"

#include "core/app/ErrorWarning.h"
#include "core/base/MacRoman.h"
#include "core/prefs/Options.h"
#include "core/prefs/Preferences.h"
#include "core/scan/find.h"

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

// The field a format entry names for this transaction, or nothing: absent, or not below the
// number of fields (a negative index names none). Entries are read as 32-bit integers.
std::optional<QString> fieldOf(const InputFormatRecord& format, const QString& key, const QStringList& fields)
{
    const auto found = format.constFind(key);
    if (found == format.constEnd())
        return std::nullopt;
    const auto index = static_cast<qint32>(found->toLongLong());
    if (index < 0 || index >= fields.size())
        return std::nullopt;
    return fields.at(index);
}

// An amount text as the reader takes it: European decimal commas made points, then read into a
// magnitude and whether it is marked negative. A text that is not an amount counts as no
// amount, 0, like an empty one, instead of the scanner's "not an amount" magnitude of -1.
void readAmount(const QString& text, double* magnitude, bool* negative)
{
    const QByteArray bytes = toMacRoman(convertEuropeanAmount(text));
    findAmount(bytes.constData(), magnitude, negative);
    if (*magnitude < 0) {
        *magnitude = 0;
        *negative = false;
    }
}

} // namespace

BankingCreditCardQIF::BankingCreditCardQIF()
{
    m_ownOutputFormats.setOutputFormatText(outformat::qifName);
}

bool BankingCreditCardQIF::fromFormattedText(const char* cString, const InputFormatRecord& format,
                                             QDate fromDate, QDate toDate)
{
    Extract& extract = m_extract ? *m_extract : m_ownExtract;
    if (!cString || !extract.parseTransactionsForCString(cString, format))
        return false;

    errorWarning().reset();
    mustConfirm = Preferences::isOn(options::textConfirmAllTransactions);
    doingInvestmentBankingTransaction = false;
    qif.clear();
    splits.reset();

    const qint64 dateIndex = integer(format, informat::date);
    const bool hasCredit = format.contains(informat::credit);
    const bool hasDebitCredit = format.contains(informat::debitCredit);
    const bool hasDebit = format.contains(informat::debit);
    const bool hasIndicator = format.contains(informat::indicator);
    const bool hasDebitIndicator = format.contains(informat::debitIndicator);
    const bool hasCreditIndicator = format.contains(informat::creditIndicator);
    const QString debitText = text(format, informat::debitIndicator);
    const QString creditText = text(format, informat::creditIndicator);
    const bool invert = format.contains(informat::invertAmount);

    static const QList<std::pair<QString, QString>> textFields = {
        {informat::check, txn::number},
        {informat::description, txn::description},
        {informat::memo, txn::memo},
        {informat::category, txn::category},
    };

    while (const std::optional<QStringList> next =
               extract.nextTransactionUsingFormat(format, fromDate, toDate)) {
        const QStringList& fields = *next;
        if (errorrow::isErrorRow(fields)) {
            if (errorWarning().format(format, fields.at(1), fields.at(2), walktext::skipTransaction))
                continue;
            maxTransactionIndex = qif.size();
            return false;
        }

        TransactionRecord record;
        // The engine answers only transactions whose date field it has read.
        if (dateIndex >= 0 && dateIndex < fields.size())
            record.insert(txn::date, fields.at(dateIndex));
        for (const auto& [formatKey, recordKey] : textFields) {
            if (const std::optional<QString> field = fieldOf(format, formatKey, fields))
                record.insert(recordKey, *field);
        }

        double amount = 0;
        bool negative = false;
        if (hasCredit) {
            if (const std::optional<QString> field = fieldOf(format, informat::credit, fields))
                readAmount(*field, &amount, &negative);
        } else if (hasDebitCredit) {
            if (std::optional<QString> value = fieldOf(format, informat::debitCredit, fields)) {
                if (hasIndicator && hasDebitIndicator) {
                    const std::optional<QString> indicator = fieldOf(format, informat::indicator, fields);
                    if (!indicator || indicator->contains(debitText))
                        value->prepend(u'-');
                } else if (hasIndicator && hasCreditIndicator) {
                    const std::optional<QString> indicator = fieldOf(format, informat::indicator, fields);
                    if (!indicator || !indicator->contains(creditText))
                        value->prepend(u'-');
                }
                if (!value->isEmpty())
                    readAmount(*value, &amount, &negative);
            }
        }
        if (hasDebit && amount == 0) {
            if (std::optional<QString> value = fieldOf(format, informat::debit, fields)) {
                if (!value->isEmpty() && !value->startsWith(u'-'))
                    value->prepend(u'-');
                readAmount(*value, &amount, &negative);
            }
        }
        if (negative)
            amount = -amount;
        if (invert)
            amount = -amount;
        // A zero amount is written without a sign, whichever column or inversion gave it one.
        if (amount == 0)
            amount = 0;
        record.insert(txn::amount, formattedAmount(amount));
        qif.append(record);
    }

    currentTransactionIndex = 0;
    maxTransactionIndex = qif.size();
    return true;
}

} // namespace tallyfox
