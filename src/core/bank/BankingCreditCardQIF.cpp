// The formatted-text reader of the bank and credit-card converter: transaction text without
// structure, cut into fields by the extraction engine with an input format.
#include "core/bank/BankingCreditCardQIF.h"

#include "core/informat/ErrorWarning.h"
#include "core/base/TextEncoding.h"
#include "core/prefs/Options.h"
#include "core/prefs/Preferences.h"
#include "core/scan/AmountText.h"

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

// What the reader knows of the transactions read before the current one, to judge whether the
// last transaction of a text that ends without a line end was cut off there: such a text may be
// a download cut short, and its last transaction then lacks its end.
class CutCheck {
public:
    struct Columns {
        std::optional<qint32> credit;
        std::optional<qint32> debitCredit;
        std::optional<qint32> debit;
        std::optional<qint32> indicator; // only when the format has an indicator text
    };

    explicit CutCheck(const Columns& columns) : m_columns(columns) {}

    // Whether the fields of the last transaction, which may have been cut, were: fewer fields
    // than any transaction before had, no amount column or no indicator where the format has
    // them, or a last field (the one the end of the text would have clipped) unlike its column
    // before: an amount with other decimals, an indicator text not seen before.
    bool isCut(const QStringList& fields) const
    {
        if (m_fewestFields && fields.size() < *m_fewestFields)
            return true;
        const bool hasAmountColumn = m_columns.credit || m_columns.debitCredit || m_columns.debit;
        if (hasAmountColumn && !names(m_columns.credit, fields) && !names(m_columns.debitCredit, fields) &&
            !names(m_columns.debit, fields))
            return true;
        if (m_columns.indicator && !names(m_columns.indicator, fields))
            return true;
        const qint32 last = qint32(fields.size() - 1);
        const QString& lastField = fields.last();
        const std::optional<qint32> amountColumns[] = {m_columns.credit, m_columns.debitCredit,
                                                       m_columns.debit};
        for (int column = 0; column < 3; ++column) {
            // A column without an amount before is compared with the amounts of the others: a
            // statement writes its amounts alike.
            const std::optional<int> decimals = m_decimals[column] ? m_decimals[column] : m_anyDecimals;
            if (amountColumns[column] != last || !decimals)
                continue;
            const AmountText amount = AmountText::readLeading(lastField);
            if (amount.isAmount() && amount.decimals != *decimals)
                return true;
        }
        if (m_columns.indicator == last && !m_indicators.isEmpty() && !m_indicators.contains(lastField))
            return true;
        return false;
    }

    // Takes in the fields of a transaction that was read.
    void note(const QStringList& fields)
    {
        m_fewestFields = std::min(m_fewestFields.value_or(fields.size()), fields.size());
        const std::optional<qint32> amountColumns[] = {m_columns.credit, m_columns.debitCredit,
                                                       m_columns.debit};
        for (int column = 0; column < 3; ++column) {
            if (const std::optional<QString> field = fieldAt(amountColumns[column], fields)) {
                const AmountText amount = AmountText::readLeading(*field);
                if (amount.isAmount()) {
                    m_decimals[column] = amount.decimals;
                    m_anyDecimals = amount.decimals;
                }
            }
        }
        // The indicator texts of a statement are few; a list of a handful is enough to know them.
        const std::optional<QString> indicator = fieldAt(m_columns.indicator, fields);
        if (indicator && m_indicators.size() < 16 && !m_indicators.contains(*indicator))
            m_indicators.append(*indicator);
    }

private:
    static bool names(const std::optional<qint32>& index, const QStringList& fields)
    {
        return fieldAt(index, fields).has_value();
    }

    Columns m_columns;
    std::optional<qsizetype> m_fewestFields;
    std::optional<int> m_decimals[3]; // the decimals last written in each amount column
    std::optional<int> m_anyDecimals; // and in any of them
    QStringList m_indicators;
};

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
    extract.setTextEncoding(qif.encoding());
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
    const std::pair<std::optional<qint32>, TextRef Transaction::*> textFields[] = {
        {indexIn(format, informat::check), &Transaction::number},
        {indexIn(format, informat::description), &Transaction::description},
        {indexIn(format, informat::memo), &Transaction::memo},
        {indexIn(format, informat::category), &Transaction::category},
    };

    CutCheck cutCheck({credit, debitCredit, debit,
                       hasDebitIndicator || hasCreditIndicator ? indicatorIndex : std::nullopt});
    // A transaction left out is shown with the engine's text of it; false when the user stops.
    auto leaveOut = [&](const QString& message) {
        return errorWarning().format(
            format, message,
            decodeText(extract.transactionsAsLines().at(extract.transactionIndex()), qif.encoding()),
            walktext::skipTransaction);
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
        if (extract.lastReturnedMayBeCut() && cutCheck.isCut(fields)) {
            if (leaveOut(texterror::cutOff))
                continue;
            maxTransactionIndex = qif.size();
            return false;
        }

        // The texts are kept once the transaction is known to be read: one left out leaves
        // nothing in the list's storage.
        Transaction record;

        // Each amount field the columns lead to is read as it is written; an empty one is no
        // amount (0), one that holds text that is not a number leaves the transaction out.
        bool readable = true;
        auto valueOf = [&readable](const QString& field) {
            const AmountText amount = AmountText::readLeading(field);
            readable = readable && amount.reading != AmountText::Reading::notAnAmount;
            return amount.value;
        };
        Decimal amount;
        if (credit) {
            if (const std::optional<QString> field = fieldAt(credit, fields))
                amount = valueOf(*field);
        } else if (debitCredit) {
            if (const std::optional<QString> field = fieldAt(debitCredit, fields)) {
                bool isDebit = false;
                if (indicatorIndex && hasDebitIndicator) {
                    const std::optional<QString> indicator = fieldAt(indicatorIndex, fields);
                    isDebit = !indicator || indicator->contains(debitText);
                } else if (indicatorIndex && hasCreditIndicator) {
                    const std::optional<QString> indicator = fieldAt(indicatorIndex, fields);
                    isDebit = !indicator || !indicator->contains(creditText);
                }
                // A debit is negative whatever sign its text has.
                amount = isDebit ? valueOf(*field).absolute().negated() : valueOf(*field);
            }
        }
        if (debit && amount.isZero()) {
            // Debits are written as positive numbers; one written negative stays negative.
            if (const std::optional<QString> field = fieldAt(debit, fields))
                amount = valueOf(*field).absolute().negated();
        }
        if (!readable) {
            if (leaveOut(texterror::amountNotANumber))
                continue;
            maxTransactionIndex = qif.size();
            return false;
        }
        if (invert)
            amount = amount.negated();
        // The engine answers only transactions whose date field it has read.
        if (dateIndex >= 0 && dateIndex < fields.size())
            record.date = qif.store(fields.at(dateIndex));
        for (const auto& [index, recordField] : textFields) {
            if (const std::optional<QString> field = fieldAt(index, fields))
                record.*recordField = qif.store(*field);
        }
        // A zero amount is written without a sign, whichever column or inversion gave it one.
        record.amount = qif.store(formattedAmount(amount));
        record.hasValue = true;
        record.value = amount;
        qif.append(record);
        cutCheck.note(fields);
    }

    currentTransactionIndex = 0;
    maxTransactionIndex = qif.size();
    return true;
}

} // namespace tallyfox
