// Investment transactions in a delimited output format: one line per transaction.
#include "core/outformat/OutputFormats.h"

#include "core/outformat/OutputFormatKeys.h"
#include "core/rules/Categories.h"

using namespace Qt::StringLiterals;

namespace tallyfox {

// Appends to output by giving produceDelimitedLine a function that answers each column identifier
// with its value. The texts go in as the caller formatted them, except the date, which passes
// through convertedDate, and the amount, which can also be split into credit and debit columns.
void OutputFormats::produceInvestmentOutput(QString& output, const QString& type, const QString& date,
                                            const QString& description, const QString& memo,
                                            const QString& amount, const QString& number,
                                            const QString& category, const QString& shares,
                                            const QString& security, const QString& price,
                                            const QString& fees)
{
    // Done before the format is looked up, so the category is handed on even when no format is
    // found and nothing is written.
    if (!category.isEmpty())
        Categories().addCategory(category, m_prompts);
    const std::optional<OutputFormatRecord> format = formatForName(m_outputFormatText);
    if (!format)
        return;
    // This format's own reformatting, or none: never that of a format written before it.
    setReformatDateFormatter(*format);
    // Only a leading minus sign makes a debit. "-12.50" fills the debit column with its sign kept
    // and leaves credit empty; "12.50" does the reverse. An empty amount counts as a credit, which
    // leaves both columns empty.
    const bool debit = amount.startsWith(u'-');
    // The return type has to be spelled out, because a lambda cannot deduce one from the braced
    // lists below.
    produceDelimitedLine(output, *format, [&](const QString& identifier) -> QStringList {
        if (identifier == column::date)
            return {convertedDate(date)};
        if (identifier == column::type)
            return {type};
        if (identifier == column::description)
            return {description};
        if (identifier == column::memo)
            return {memo};
        if (identifier == column::amount)
            return {amount};
        if (identifier == column::credit)
            return {debit ? QString() : amount};
        if (identifier == column::debit)
            return {debit ? amount : QString()};
        if (identifier == column::number)
            return {number};
        if (identifier == column::category)
            return {category};
        if (identifier == column::shares)
            return {shares};
        if (identifier == column::security)
            return {security};
        if (identifier == column::price)
            return {price};
        if (identifier == column::fees)
            return {fees};
        if (identifier == column::account)
            return {m_account};
        // An identifier not handled above gives a list with one empty text, the same shape as an
        // unused credit or debit, not an empty list.
        return {QString()};
    });
}

} // namespace tallyfox
