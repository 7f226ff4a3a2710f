#pragma once

// Helpers shared by the bank converter's tests: a fixture with a store, the input as the intake
// hands it to the readers, and a compact text form of transaction lists for tables of cases.

#include "core/bank/BankingCreditCardQIF.h"
#include "core/base/MacRoman.h"
#include "core/prefs/Options.h"
#include "core/prefs/ZuPrefs.h"
#include "core/scan/find.h"
#include "support/QtPrinters.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <QDate>
#include <QStringList>

#include <gtest/gtest.h>

namespace tallyfox::test {

// A wide range that keeps every transaction of the real files.
inline const QDate everFrom(1900, 1, 1);
inline const QDate everTo(2099, 12, 31);
// The range of the readers' tables of cases: the year 2024.
inline const QDate rangeFrom(2024, 1, 1);
inline const QDate rangeTo(2024, 12, 31);

class BankTest : public IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        freshPrefs();
        setOptions({});
    }

    static void setOptions(const QStringList& names) { gPrefs->setObject(QVariant(names), options::listKey); }

    // What the converter asks the user, answered from a script.
    ScriptedPrompts prompts;
    BankingCreditCardQIF converter{prompts};
};

// A file's text as the intake reads it: Mac OS Roman, NUL characters made blanks.
inline QString inputText(const QByteArray& bytes)
{
    QString text = fromMacRoman(bytes);
    text.replace(QChar(u'\0'), QChar(u' '));
    return text;
}

inline QStringList linesOf(const QString& text)
{
    QStringList lines;
    findLines(text, &lines);
    return lines;
}

// How the intake classifies a non-OFX input and what it hands to the QIF reader: the lines
// after the header (the leading blank lines, an account block and a bank or credit-card type
// line removed) and how many lines it removed.
struct IntakeQIF {
    enum Kind { qif, text, noTransactions, investment, noTypeAfterAccount, multipleAccounts };
    Kind kind = text;
    QStringList lines;
    qint64 skippedLines = 0;
};

inline IntakeQIF qifAsTheIntakeLeavesIt(const QString& input)
{
    IntakeQIF result;
    const QStringList lines = linesOf(input);
    qsizetype f = 0;
    while (f < lines.size() && lines.at(f).isEmpty())
        ++f;
    if (f >= lines.size()) {
        result.kind = IntakeQIF::noTransactions;
        return result;
    }
    bool terminated = false;
    for (qsizetype i = f; i < lines.size(); ++i) {
        if (lines.at(i) == u"^" || lines.at(i).isEmpty())
            terminated = true;
    }
    qsizetype t = f;
    if (lines.at(f) == u"!Account") {
        for (qsizetype i = f + 1; i < lines.size(); ++i) {
            if (lines.at(i) == u"!Account") {
                result.kind = IntakeQIF::multipleAccounts;
                return result;
            }
        }
        t = -1;
        for (qsizetype i = f + 1; i < lines.size(); ++i) {
            if (lines.at(i).startsWith(u"!Type") || lines.at(i).startsWith(u"!TYPE")) {
                t = i;
                break;
            }
        }
        if (t < 0) {
            result.kind = IntakeQIF::noTypeAfterAccount;
            return result;
        }
    }
    const QString& type = lines.at(t);
    const bool qifStart = type.startsWith(u"!Type") || type.startsWith(u"!TYPE") || type.startsWith(u"C*") ||
                          type.startsWith(u"D");
    if (!terminated || !qifStart) {
        result.kind = IntakeQIF::text;
        return result;
    }
    if (type == u"!Type:Invst") {
        result.kind = IntakeQIF::investment;
        return result;
    }
    result.kind = IntakeQIF::qif;
    result.skippedLines = (type == u"!Type:Bank" || type == u"!Type:CCard") ? t + 1 : t;
    result.lines = lines.mid(result.skippedLines);
    return result;
}

// Whether a record in dictionary form is an error entry.
inline bool isErrorRecord(const QVariantMap& record)
{
    return record.contains(txn::errorMessage) && record.contains(txn::errorText);
}

// One line per record: its keys in a fixed order, splits as [category,memo,amount; ...], error
// records by the name of the OFX message or the words of any other ("QIF transaction (line 4)
// is cut off by the end of the input").
inline QString describe(const QVariantMap& record)
{
    static const QStringList order = {txn::date,     txn::number,  txn::description, txn::memo,
                                      txn::category, txn::cleared, txn::amount,      txn::trntype};
    QStringList parts;
    if (record.contains(txn::errorMessage)) {
        const QString message = record.value(txn::errorMessage).toString();
        QString words = message;
        if (words.startsWith(u"The following "))
            words.remove(0, 14);
        if (words.endsWith(u"; it cannot be processed: "))
            words.chop(26);
        parts.append(message == ofxerror::noDate     ? QStringLiteral("error=noDate")
                     : message == ofxerror::noAmount ? QStringLiteral("error=noAmount")
                     : message == ofxerror::noType   ? QStringLiteral("error=noType")
                                                     : QStringLiteral("error=") + words);
    }
    for (const QString& key : order) {
        if (record.contains(key))
            parts.append(key + u'=' + record.value(key).toString());
    }
    if (record.contains(txn::splits)) {
        QStringList entries;
        for (const QVariant& entry : record.value(txn::splits).toList()) {
            const QVariantMap s = entry.toMap();
            entries.append(s.value(split::category).toString() + u',' + s.value(split::memo).toString() +
                           u',' + s.value(split::amount).toString());
        }
        parts.append(QStringLiteral("splits=[") + entries.join(QStringLiteral("; ")) + u']');
    }
    return parts.join(QStringLiteral(" | "));
}

inline QStringList describe(const QVariantList& records)
{
    QStringList out;
    for (const QVariant& record : records)
        out.append(describe(record.toMap()));
    return out;
}

// The same of a typed record, read from its fields: each text that is present, its splits, or
// the error entry's message (the walk's marks are not shown).
inline QString describe(const TransactionList& list, qsizetype index)
{
    const Transaction& t = list.at(index);
    QVariantMap record;
    auto put = [&](const QString& key, TextRef ref) {
        if (ref.present())
            record.insert(key, list.text(ref));
    };
    if (t.isError()) {
        put(txn::errorMessage, t.errorMessage);
        put(txn::errorText, t.errorText);
        put(txn::trntype, t.trntype);
        return describe(record);
    }
    put(txn::date, t.date);
    put(txn::number, t.number);
    put(txn::description, t.description);
    put(txn::memo, t.memo);
    put(txn::category, t.category);
    put(txn::cleared, t.cleared);
    put(txn::amount, t.amount);
    put(txn::trntype, t.trntype);
    if (t.hasSplits) {
        QVariantList splits;
        for (const SplitEntry& entry : list.splitsOf(t))
            splits.append(QVariantMap{{split::category, list.text(entry.category)},
                                      {split::memo, list.text(entry.memo)},
                                      {split::amount, list.text(entry.amount)}});
        record.insert(txn::splits, splits);
    }
    return describe(record);
}

inline QStringList describe(const TransactionList& list)
{
    QStringList out;
    for (qsizetype i = 0; i < list.size(); ++i)
        out.append(describe(list, i));
    return out;
}

// A reader left the run's list as these records (in `describe`'s form), the walk to start at the
// first of them.
inline void expectReadRecords(const BankingCreditCardQIF& converter, const QStringList& records)
{
    EXPECT_EQ(describe(converter.qif), records);
    EXPECT_EQ(converter.currentTransactionIndex, 0);
    EXPECT_EQ(converter.maxTransactionIndex, converter.qif.size());
}

} // namespace tallyfox::test
