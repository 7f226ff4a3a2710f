/*
 * Converts investment transactions to and from string-keyed variant maps, singly or as whole
 * lists. The list functions apply the single-record ones in order, and those send amount, price
 * and shares through one pair of helpers that keep a readable number and an error text under
 * separate keys. Both directions share the key constants below and no other state. Reading reports
 * no failure: a missing key becomes an empty text, zero, false or an unset optional.
 */
#include "core/invest/InvestmentTransaction.h"

#include "core/invest/InvestDecimal.h"

using namespace Qt::StringLiterals;

namespace tallyfox::investrecord {

namespace {

// These spellings are the stored format. Changing one makes existing records read as if that field
// were missing, without an error.
const QString dateKey = u"Date"_s;
const QString typeKey = u"Type"_s;
const QString securityKey = u"Security"_s;
const QString symbolKey = u"Symbol"_s;
const QString memoKey = u"Memo"_s;
const QString categoryKey = u"Category"_s;
const QString descriptionKey = u"Description"_s;
const QString checkKey = u"Check"_s;
const QString amountKey = u"Amount"_s;
const QString amountNegativeKey = u"amountWasNegative"_s;
const QString amountErrorKey = u"AmountError"_s;
const QString priceKey = u"Price"_s;
const QString priceErrorKey = u"PriceError"_s;
const QString sharesKey = u"Shares"_s;
const QString sharesNegativeKey = u"sharesWereNegative"_s;
const QString sharesErrorKey = u"SharesError"_s;
const QString outputLengthKey = u"outputLength"_s;

// Writes exactly one of the two keys: 12.5 goes under "Amount", while an unreadable amount leaves
// only its text under "AmountError".
void putNumber(QVariantMap& record, const InvestmentNumber& number, const QString& key,
               const QString& errorKey)
{
    if (number.isBad())
        record.insert(errorKey, number.error);
    else
        record.insert(key, number.value.toDouble());
}

InvestmentNumber takeNumber(const QVariantMap& record, const QString& key, const QString& errorKey)
{
    InvestmentNumber number;
    // The error key is tested first, so it wins if a record holds both.
    if (record.contains(errorKey)) {
        number.error = record.value(errorKey).toString();
        // isBad() looks only at the text, so an empty one would turn a bad number into a valid 0.
        if (number.error.isEmpty())
            number.error = u"Invalid: "_s;
        return number;
    }
    // The sign comes only from the separate flag keys: a stored -12.5 reads as 12.5. An absent key
    // gives 0.
    if (const std::optional<Decimal> value = investdecimal::fromDouble(record.value(key).toDouble()))
        number.value = value->absolute();
    return number;
}

} // namespace

QVariantMap toRecord(const InvestmentTransaction& t)
{
    QVariantMap record;
    if (t.date)
        record.insert(dateKey, *t.date);
    record.insert(typeKey, t.type);
    record.insert(securityKey, t.security);
    record.insert(symbolKey, t.symbol);
    record.insert(memoKey, t.memo);
    record.insert(categoryKey, t.category);
    record.insert(descriptionKey, t.description);
    record.insert(checkKey, t.check);
    putNumber(record, t.amount, amountKey, amountErrorKey);
    // With a bad amount the flag is left out, so it reads back as false.
    if (!t.amount.isBad())
        record.insert(amountNegativeKey, t.amountWasNegative);
    putNumber(record, t.price, priceKey, priceErrorKey);
    putNumber(record, t.shares, sharesKey, sharesErrorKey);
    if (!t.shares.isBad())
        record.insert(sharesNegativeKey, t.sharesWereNegative);
    // A length of 0 is still written, since it differs from no mark at all.
    if (t.outputLength)
        record.insert(outputLengthKey, qint64(*t.outputLength));
    return record;
}

InvestmentTransaction fromRecord(const QVariantMap& record)
{
    InvestmentTransaction t;
    // Testing for the key keeps an unset date distinct from an empty one.
    if (record.contains(dateKey))
        t.date = record.value(dateKey).toString();
    t.type = record.value(typeKey).toString();
    t.security = record.value(securityKey).toString();
    t.symbol = record.value(symbolKey).toString();
    t.memo = record.value(memoKey).toString();
    t.category = record.value(categoryKey).toString();
    t.description = record.value(descriptionKey).toString();
    t.check = record.value(checkKey).toString();
    t.amount = takeNumber(record, amountKey, amountErrorKey);
    t.amountWasNegative = record.value(amountNegativeKey).toBool();
    t.price = takeNumber(record, priceKey, priceErrorKey);
    t.shares = takeNumber(record, sharesKey, sharesErrorKey);
    t.sharesWereNegative = record.value(sharesNegativeKey).toBool();
    if (record.contains(outputLengthKey))
        t.outputLength = record.value(outputLengthKey).toLongLong();
    return t;
}

QVariantList toRecords(const InvestmentTransactionList& list)
{
    QVariantList records;
    records.reserve(list.size());
    for (const InvestmentTransaction& t : list)
        records.append(toRecord(t));
    return records;
}

InvestmentTransactionList fromRecords(const QVariantList& records)
{
    InvestmentTransactionList list;
    list.reserve(records.size());
    // An element that is not a map still yields a blank transaction, so positions match the input.
    for (const QVariant& record : records)
        list.append(fromRecord(record.toMap()));
    return list;
}

} // namespace tallyfox::investrecord
