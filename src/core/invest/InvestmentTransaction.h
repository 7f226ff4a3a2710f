#pragma once

#include "core/base/Decimal.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace tallyfox {

// A number of an investment transaction as read: its magnitude (0 when the input has none), or
// the text it was given in when that is no number ("Invalid: %@").
struct InvestmentNumber {
    Decimal value;
    QString error; // not empty: the text could not be read, and `value` means nothing

    bool isBad() const { return !error.isEmpty(); }
    bool operator==(const InvestmentNumber&) const = default;
};

// One investment transaction as the reader made it. The texts stand as they are in the input;
// shares, price and amount are exact magnitudes with their signs apart. The walk reads it and
// keeps its own working copy; the record itself changes only by the walk's marks below.
struct InvestmentTransaction {
    std::optional<QString> date; // nothing when the format names a date field that is missing or empty
    QString type;                // for OFX input the format's type name, or "<Unknown OFX Type>"
    QString security;
    QString symbol;
    QString memo;
    QString category;
    QString description;
    QString check;
    InvestmentNumber amount;
    bool amountWasNegative = false; // a minus sign, parentheses or a debit column
    InvestmentNumber price;
    InvestmentNumber shares;
    bool sharesWereNegative = false;

    // The walk's mark: the length of the output text just before the transaction was processed
    // the first time, so that coming back to it cuts away what it wrote.
    std::optional<qsizetype> outputLength;

    bool operator==(const InvestmentTransaction&) const = default;
};

using InvestmentTransactionList = QList<InvestmentTransaction>;

// The dictionary form of the records that continuation files keep under "iqif": the keys
// "Date", "Type", "Security", "Symbol", "Memo", "Category", "Description", "Check", "Amount",
// "amountWasNegative", "AmountError", "Price", "PriceError", "Shares", "sharesWereNegative",
// "SharesError" and "outputLength"; numbers as doubles, read back exactly (their shortest form).
namespace investrecord {
QVariantMap toRecord(const InvestmentTransaction& transaction);
InvestmentTransaction fromRecord(const QVariantMap& record);
QVariantList toRecords(const InvestmentTransactionList& list);
InvestmentTransactionList fromRecords(const QVariantList& records);
} // namespace investrecord

} // namespace tallyfox
