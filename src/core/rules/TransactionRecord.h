#pragma once

#include "core/base/Records.h"

#include <QString>

namespace tallyfox {

// One bank or credit-card transaction as every reader leaves it and the instruction loop and
// output production read it. A missing key means no value; presence counts even of "".
using TransactionRecord = QVariantMap;
// One part of a split amount; the same form is used in instructions and amount instructions.
using SplitEntry = QVariantMap;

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

// Keys of a split entry.
namespace split {
inline const QString category = QStringLiteral("category");
inline const QString memo = QStringLiteral("memo");
inline const QString amount = QStringLiteral("amount");
inline const QString amountAlreadyConverted = QStringLiteral("amountAlreadyConverted");
} // namespace split

inline bool isErrorRecord(const TransactionRecord& record)
{
    return record.contains(txn::errorMessage) && record.contains(txn::errorText);
}

} // namespace tallyfox
