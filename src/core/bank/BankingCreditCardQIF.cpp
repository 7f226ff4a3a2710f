// The formatted-text reader of the bank and credit-card converter: transaction text without
// structure, cut into fields by the extraction engine with an input format.
#include "core/bank/BankingCreditCardQIF.h"

#include "core/informat/ErrorWarning.h"
#include "core/base/MacRoman.h"
#include "core/prefs/Options.h"
#include "core/prefs/Preferences.h"
#include "core/scan/find.h"

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

// A format entry that names a field, read once per read as a 32-bit integer; nothing when the
// format has no such entry.
std::optional<qint32> indexIn(const InputFormatRecord& format, const QString& key)
{
    const auto found = format.constFind(key);
    if (found == format.constEnd())
        return std::nullopt;
    return static_cast<qint32>(found->toLongLong());
}

// The field at the index for this transaction, or nothing: no entry, or an index not below the
// number of fields (a negative index names none).
std::optional<QString> fieldAt(const std::optional<qint32>& index, const QStringList& fields)
{
    if (!index || *index < 0 || *index >= fields.size())
        return std::nullopt;
    return fields.at(*index);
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

BankingCreditCardQIF::BankingCreditCardQIF(Prompts& prompts) : m_prompts(prompts), m_errorWarning(prompts)
{
    m_ownOutputFormats.setPrompts(&prompts);
    m_ownOutputFormats.setOutputFormatText(outformat::qifName);
}

bool BankingCreditCardQIF::fromFormattedText(const char* cString, const InputFormatRecord& format,
                                             QDate fromDate, QDate toDate)
{
    Extract& extract = m_extract ? *m_extract : m_ownExtract;
    if (!cString || !extract.parseTransactionsForCString(cString, format))
        return false;

    m_errorWarning.reset();
    mustConfirm = Preferences::isOn(options::textConfirmAllTransactions);
    doingInvestmentBankingTransaction = false;
    qif.clear();
    splits.reset();

    const qint64 dateIndex = integer(format, informat::date);
    const std::optional<qint32> credit = indexIn(format, informat::credit);
    const std::optional<qint32> debitCredit = indexIn(format, informat::debitCredit);
    const std::optional<qint32> debit = indexIn(format, informat::debit);
    const std::optional<qint32> indicatorIndex = indexIn(format, informat::indicator);
    const bool hasDebitIndicator = format.contains(informat::debitIndicator);
    const bool hasCreditIndicator = format.contains(informat::creditIndicator);
    const QString debitText = text(format, informat::debitIndicator);
    const QString creditText = text(format, informat::creditIndicator);
    const bool invert = format.contains(informat::invertAmount);
    const std::pair<std::optional<qint32>, QString> textFields[] = {
        {indexIn(format, informat::check), txn::number},
        {indexIn(format, informat::description), txn::description},
        {indexIn(format, informat::memo), txn::memo},
        {indexIn(format, informat::category), txn::category},
    };

    while (const std::optional<QStringList> next =
               extract.nextTransactionUsingFormat(format, fromDate, toDate)) {
        const QStringList& fields = *next;
        if (errorrow::isErrorRow(fields)) {
            if (m_errorWarning.format(format, fields.at(1), fields.at(2), walktext::skipTransaction))
                continue;
            maxTransactionIndex = qif.size();
            return false;
        }

        TransactionRecord record;
        // The engine answers only transactions whose date field it has read.
        if (dateIndex >= 0 && dateIndex < fields.size())
            record.insert(txn::date, fields.at(dateIndex));
        for (const auto& [index, recordKey] : textFields) {
            if (const std::optional<QString> field = fieldAt(index, fields))
                record.insert(recordKey, *field);
        }

        double amount = 0;
        bool negative = false;
        if (credit) {
            if (const std::optional<QString> field = fieldAt(credit, fields))
                readAmount(*field, &amount, &negative);
        } else if (debitCredit) {
            if (std::optional<QString> value = fieldAt(debitCredit, fields)) {
                if (indicatorIndex && hasDebitIndicator) {
                    const std::optional<QString> indicator = fieldAt(indicatorIndex, fields);
                    if (!indicator || indicator->contains(debitText))
                        value->prepend(u'-');
                } else if (indicatorIndex && hasCreditIndicator) {
                    const std::optional<QString> indicator = fieldAt(indicatorIndex, fields);
                    if (!indicator || !indicator->contains(creditText))
                        value->prepend(u'-');
                }
                if (!value->isEmpty())
                    readAmount(*value, &amount, &negative);
            }
        }
        if (debit && amount == 0) {
            if (std::optional<QString> value = fieldAt(debit, fields)) {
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
