#pragma once

#include "core/rules/TransactionCodec.h"
#include "core/outformat/OutputFormats.h"

#include <QString>
#include <QVariantList>

namespace tallyfox::test {

// Writes transaction records as a QIF file's text the way a run does: the type header, then
// each record through output production with the "QIF" output format. The store must exist.
inline QString qifTextFromRecords(const QVariantList& records,
                                  const QString& header = QStringLiteral("!Type:Bank"))
{
    OutputFormats formats;
    formats.setOutputFormatText(outformat::qifName);
    QString output = header + u'\n';
    const TransactionList list = transactioncodec::fromDictionaries(records);
    for (qsizetype i = 0; i < list.size(); ++i)
        formats.produceBankCCOutput(output, list, i);
    return output;
}

// A split entry.
inline QVariantMap splitEntry(const QString& category, const QString& memo, const QString& amount)
{
    return {{split::category, category}, {split::memo, memo}, {split::amount, amount}};
}

// The QIF fixture under tests/data of the bank round trip; written in Mac OS Roman.
inline const QString roundTripFixture = QStringLiteral("outformat/bank-roundtrip.qif");

// The records a QIF reader makes of the fixture's transactions (the lines after its type
// header), with dates in the default output date format: written back they give the file
// exactly. The transfer [Checking] must name an account, or adding it to the category list
// shows an alert.
inline QVariantList roundTripRecords()
{
    using namespace Qt::StringLiterals;
    return {
        QVariantMap{{txn::date, u"1/15/2024"_s},
                    {txn::description, u"Coffee Beans & Co."_s},
                    {txn::memo, u""_s},
                    {txn::amount, u"-3.50"_s},
                    {txn::category, u"Dining"_s},
                    {txn::cleared, u""_s}},
        QVariantMap{{txn::date, u"1/16/2024"_s},
                    {txn::description, u"Bank Of Mortgage"_s},
                    {txn::memo, u"June payment"_s},
                    {txn::amount, u"-1,000.00"_s},
                    {txn::number, u"1005"_s},
                    {txn::splits, QVariantList{splitEntry(u"[Savings]"_s, u"Principal"_s, u"-253.64"_s),
                                               splitEntry(u"Mort Int"_s, u""_s, u"-746.36"_s)}},
                    {txn::cleared, u"*"_s}},
        QVariantMap{{txn::date, u"2/29/2024"_s},
                    {txn::description, u"Deposit"_s},
                    {txn::memo, u"Payroll"_s},
                    {txn::amount, u"2500.00"_s},
                    {txn::category, u"Salary:Gross"_s}},
        QVariantMap{{txn::date, u"12/31/2024"_s},
                    {txn::description, u"Ümlaut Café"_s},
                    {txn::memo, u"Tip 15%"_s},
                    {txn::amount, u"-12.00"_s},
                    {txn::number, u"123456"_s},
                    {txn::category, u"[Checking]"_s},
                    {txn::cleared, u"X"_s}},
    };
}

} // namespace tallyfox::test
