/*
 * Turns a transaction list into variant maps and back, one map per transaction in list order. Both
 * directions rest on one rule: an absent value has no key, while an empty text keeps its key, so
 * put and take mirror each other. Going out, the record, its splits and its marks are merged into
 * one map. Coming back, texts are stored in a new list first, then the amount's value is worked
 * out from its text, and marks are set once the transaction has its index.
 */
#include "core/rules/TransactionCodec.h"

#include "core/scan/AmountText.h"

namespace tallyfox::transactioncodec {

namespace {

void put(QVariantMap& into, const QString& key, const TransactionList& list, TextRef ref)
{
    // Testing presence rather than emptiness keeps "" apart from no value on the way back.
    if (ref.present())
        into.insert(key, list.text(ref));
}

TextRef take(TransactionList& list, const QVariantMap& from, const QString& key)
{
    const auto found = from.constFind(key);
    if (found == from.constEnd())
        return TransactionList::none();
    // A value that is not a string is converted by QVariant, and one that cannot be converted is
    // stored as a present, empty text.
    return list.store(found->toString());
}

} // namespace

QVariantMap toDictionary(const TransactionList& list, qsizetype index)
{
    const Transaction& t = list.at(index);
    QVariantMap record;
    // An error entry carries just these three texts; splits and marks are not written for it.
    if (t.isError()) {
        put(record, txn::errorMessage, list, t.errorMessage);
        put(record, txn::errorText, list, t.errorText);
        put(record, txn::trntype, list, t.trntype);
        return record;
    }
    put(record, txn::date, list, t.date);
    put(record, txn::number, list, t.number);
    put(record, txn::description, list, t.description);
    put(record, txn::memo, list, t.memo);
    put(record, txn::category, list, t.category);
    put(record, txn::cleared, list, t.cleared);
    put(record, txn::amount, list, t.amount);
    put(record, txn::trntype, list, t.trntype);
    put(record, txn::fitid, list, t.fitid);
    put(record, txn::ofxType, list, t.ofxType);
    // Tested by the flag and not by the count: a transaction with splits but no entries writes an
    // empty list, from which fromDictionaries sets hasSplits again.
    if (t.hasSplits) {
        QVariantList splits;
        for (const SplitEntry& entry : list.splitsOf(t)) {
            QVariantMap part;
            put(part, split::category, list, entry.category);
            put(part, split::memo, list, entry.memo);
            put(part, split::amount, list, entry.amount);
            if (entry.amountAlreadyConverted)
                part.insert(split::amountAlreadyConverted, true);
            splits.append(part);
        }
        record.insert(txn::splits, splits);
    }
    // The const overload answers with clear marks for a transaction the walk has not reached, so
    // no mark keys are written for it.
    const WalkMarks& marks = list.marks(index);
    // This asks whether a length was set, so a length of 0 is written too.
    if (marks.outputLength)
        record.insert(txn::outputLength, *marks.outputLength);
    if (marks.amountAlreadyConverted)
        record.insert(txn::amountAlreadyConverted, true);
    if (marks.alreadySwapped)
        record.insert(txn::alreadySwapped, true);
    if (marks.userSplits)
        record.insert(txn::userSplits, true);
    return record;
}

QVariantList toDictionaries(const TransactionList& list)
{
    QVariantList records;
    records.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i)
        records.append(toDictionary(list, i));
    return records;
}

TransactionList fromDictionaries(const QVariantList& dictionaries)
{
    TransactionList list;
    // The dictionaries hold text: kept in UTF-8, which holds every character of it.
    list.setEncoding(TextEncoding::utf8);
    list.reserve(dictionaries.size());
    for (const QVariant& item : dictionaries) {
        const QVariantMap record = item.toMap();
        // Both keys are needed; a map with just one of them is read as an ordinary record.
        if (record.contains(txn::errorMessage) && record.contains(txn::errorText)) {
            Transaction entry = list.errorEntry(record.value(txn::errorMessage).toString(),
                                                record.value(txn::errorText).toString());
            entry.trntype = take(list, record, txn::trntype);
            list.append(entry);
            continue;
        }
        Transaction t;
        t.date = take(list, record, txn::date);
        t.number = take(list, record, txn::number);
        t.description = take(list, record, txn::description);
        t.memo = take(list, record, txn::memo);
        t.category = take(list, record, txn::category);
        t.cleared = take(list, record, txn::cleared);
        t.amount = take(list, record, txn::amount);
        t.trntype = take(list, record, txn::trntype);
        t.fitid = take(list, record, txn::fitid);
        t.ofxType = take(list, record, txn::ofxType);
        // The exact value is not kept in the map, so it is read again from the text: "12,50" gives
        // 12.50 and "1,234" gives 1234. A text such as "void" leaves hasValue false and stays as
        // the amount's text.
        if (t.amount.present()) {
            const AmountText reading = AmountText::read(list.text(t.amount));
            t.hasValue = reading.isAmount();
            t.value = reading.value;
        }
        if (const auto found = record.constFind(txn::splits); found != record.constEnd()) {
            // Nothing but this loop appends splits between the two splitsEnd calls, so the range
            // from first holds this transaction's parts alone. With 4 splits stored before and 3
            // parts here, it is 4 to 7.
            const quint32 first = list.splitsEnd();
            for (const QVariant& part : found->toList()) {
                const QVariantMap entry = part.toMap();
                SplitEntry s;
                s.category = take(list, entry, split::category);
                s.memo = take(list, entry, split::memo);
                s.amount = take(list, entry, split::amount);
                s.amountAlreadyConverted = entry.contains(split::amountAlreadyConverted);
                list.appendSplit(s);
            }
            TransactionList::takeSplits(t, first, list.splitsEnd());
        }
        list.append(t);
        WalkMarks marks;
        if (const auto found = record.constFind(txn::outputLength); found != record.constEnd())
            marks.outputLength = found->toLongLong();
        // Here the key's presence decides, whatever its value, as with the same key in a split;
        // the two flags below go by their value.
        marks.amountAlreadyConverted = record.contains(txn::amountAlreadyConverted);
        marks.alreadySwapped = record.value(txn::alreadySwapped).toBool();
        marks.userSplits = record.value(txn::userSplits).toBool();
        // Asking for writable marks grows the marks vector, so a list without any set marks leaves
        // it empty. The transaction must already be appended, as its index is size() - 1.
        if (marks.outputLength || marks.amountAlreadyConverted || marks.alreadySwapped || marks.userSplits)
            list.marks(list.size() - 1) = marks;
    }
    return list;
}

} // namespace tallyfox::transactioncodec
