#pragma once

#include "core/ports/ConfirmationDialogPort.h"

#include <QString>
#include <QStringList>

namespace tallyfox {

// Texts of the confirmation dialogue.
namespace confirmtext {
inline const QString windowTitle = QStringLiteral("Confirm Transaction");
// The prompt of the category view ("%@": whose transactions are confirmed).
inline const QString categoryPrompt = QStringLiteral(
    "You asked to confirm %@.  You can change the description, the memo, or the category for this "
    "transaction only.");
// The prompt of the description view ("%@": whose transactions; "%@": what may be changed).
inline const QString descriptionPrompt =
    QStringLiteral("You asked to confirm %@.  You can change the description%@ for this transaction only.");
// Confirming every transaction is the first start's choice unless the user made another: the
// prompt says where it is changed.
inline const QString allTransactions = QStringLiteral(
    "all transactions (the first start's choice: Edit > Preferences > General changes it)");
inline const QString transactionsWithThisCategory = QStringLiteral("transactions with this category");
inline const QString transactionsWithThisDescription = QStringLiteral("transactions with this description");
inline const QString orCategoryMemoInSplits = QStringLiteral(" or category/memo in the splits");
inline const QString memoOrCategory = QStringLiteral(", the memo, or the category");
// The date of the record and the date that will be written instead.
inline const QString willUse = QStringLiteral("%@ (will use %@)");
inline const QString addSplits = QStringLiteral("Add Splits");
inline const QString removeSplits = QStringLiteral("Remove Splits");
// The items of the instruction action pop-up; the first is the neutral one it returns to.
inline const QString instructionMenu = QStringLiteral("Instruction");
inline const QString addNewInstructionForThisTransaction =
    QStringLiteral("Add New Instruction For This Transaction");
inline const QString addNewInstructionForThisAmount = QStringLiteral("Add New Instruction For This Amount");
inline const QString editInstruction = QStringLiteral("Edit Instruction…");
// The prompt of the new-instruction dialogue opened from the confirmation.
inline const QString newInstructionPrompt = QStringLiteral(
    "Please specify how you would like transactions matching this description to be handled in the future.");
} // namespace confirmtext

} // namespace tallyfox
