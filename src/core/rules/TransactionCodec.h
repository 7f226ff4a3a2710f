#pragma once

#include "core/rules/Transaction.h"

#include <QVariantList>
#include <QVariantMap>

namespace tallyfox {

// The dictionary form of transactions, as continuation files keep their "qif" list: one
// dictionary per transaction, a missing key meaning no value. The walk's marks are kept in the
// same dictionary, as files have always held them.
namespace txn {
inline const QString date = QStringLiteral("date");
inline const QString number = QStringLiteral("number");
inline const QString description = QStringLiteral("description");
inline const QString memo = QStringLiteral("memo");
inline const QString category = QStringLiteral("category");
inline const QString cleared = QStringLiteral("cleared");
inline const QString amount = QStringLiteral("amount");
inline const QString splits = QStringLiteral("splits");
inline const QString trntype = QStringLiteral("trntype");
inline const QString errorMessage = QStringLiteral("errorMessage");
inline const QString errorText = QStringLiteral("errorText");
inline const QString amountAlreadyConverted = QStringLiteral("amountAlreadyConverted");
inline const QString outputLength = QStringLiteral("outputLength");
inline const QString alreadySwapped = QStringLiteral("AlreadySwapped");
inline const QString userSplits = QStringLiteral("userSplits");
} // namespace txn

namespace transactioncodec {

// One transaction with its marks as a dictionary.
QVariantMap toDictionary(const TransactionList& list, qsizetype index);
// The whole list.
QVariantList toDictionaries(const TransactionList& list);
// The list a continuation file's "qif" holds. A dictionary with "errorMessage" and "errorText"
// is an error entry; texts are taken as text whatever their kind; an amount that reads as a
// plain number also gets its value.
TransactionList fromDictionaries(const QVariantList& dictionaries);

} // namespace transactioncodec

} // namespace tallyfox
