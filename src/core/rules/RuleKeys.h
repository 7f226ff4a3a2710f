#pragma once

#include "core/base/Records.h"

#include <QString>

namespace tallyfox {

// A conversion rule: how transactions whose description (or input category) matches a stored
// text are converted. Exactly one of the two match keys is present and decides its kind.
using InstructionRecord = QVariantMap;
// A variant of an instruction for one exact (normalised) amount, kept in its "amounts" list.
using AmountInstruction = QVariantMap;
// One account the finance program knows: its name and its type word.
using AccountRecord = QVariantMap;

// Store keys of the rule and list stores.
namespace listKey {
inline const QString instructions = QStringLiteral("Instructions");
inline const QString categories = QStringLiteral("Categories");
inline const QString accounts = QStringLiteral("Accounts");
inline const QString descriptions = QStringLiteral("Descriptions");
} // namespace listKey

// The value of the flag keys of instructions and amount instructions; only presence counts.
inline const QString ruleFlagOn = QStringLiteral("Y");

// Keys of an instruction record.
namespace instr {
inline const QString descriptionMatch = QStringLiteral("descriptionMatch");
inline const QString categoryMatch = QStringLiteral("categoryMatch");
inline const QString newDescription = QStringLiteral("newDescription");
inline const QString newMemo = QStringLiteral("newMemo");
inline const QString category = QStringLiteral("category");
inline const QString splits = QStringLiteral("splits");                   // list of split entries
inline const QString categoryConfirm = QStringLiteral("categoryConfirm"); // flag
inline const QString number = QStringLiteral("number");                   // flag
inline const QString amounts = QStringLiteral("amounts");                 // list of amount instructions
} // namespace instr

// Keys of an amount instruction.
namespace amt {
inline const QString amount = QStringLiteral("amount"); // normalised amount text
inline const QString amountDescription = QStringLiteral("amountDescription");
inline const QString amountCategory = QStringLiteral("amountCategory");
inline const QString amountMemo = QStringLiteral("amountMemo");
inline const QString amountConfirm = QStringLiteral("amountConfirm"); // flag
inline const QString splits = QStringLiteral("splits");               // list of split entries
} // namespace amt

// Keys and type words of an account record.
namespace acct {
inline const QString name = QStringLiteral("Name");
inline const QString type = QStringLiteral("Type");
// Kept only while the account editor is open, never stored.
inline const QString typeNumber = QStringLiteral("TypeNumber");
inline const QString originalTypeNumber = QStringLiteral("OriginalTypeNumber");

inline const QString bankType = QStringLiteral("Bank");
inline const QString creditCardType = QStringLiteral("CCard");
inline const QString investmentType = QStringLiteral("Port");
inline const QString mutualFundType = QStringLiteral("Mutual");
inline const QString otherAssetType = QStringLiteral("Oth A");
} // namespace acct

} // namespace tallyfox
