#pragma once

#include "core/ports/NewInstructionDialogPort.h"

#include <QString>

namespace tallyfox {

// Texts of the new-instruction dialogue.
namespace newinstructiontext {
inline const QString createTitle = QStringLiteral("Create New Instruction");
inline const QString forAmountTitle = QStringLiteral("Add Instruction For Amount");
inline const QString containsLabel = QStringLiteral("When a description contains:");
inline const QString containsHelp =
    QStringLiteral("(You can edit the string above as long as it matches the description)");
inline const QString startsWithLabel = QStringLiteral("When a description starts with:");
inline const QString startsWithHelp = QStringLiteral("(You can shorten the string above for future matches)");
inline const QString cancelReturnsToConfirmationTip =
    QStringLiteral("Stops adding a new instruction and returns to the confirmation dialog. (Esc)");
inline const QString cancelStopsTip =
    QStringLiteral("Stops processing the transactions without changing the output file. (Esc)");
inline const QString addSplits = QStringLiteral("Add Splits");
inline const QString removeSplits = QStringLiteral("Remove Splits");
// The shortcut the amount confirm switch answers while the amount instruction is being made.
inline const QString amountConfirmKey = QStringLiteral("Ctrl+2");
// The sheet that asks before an instruction that already matches is replaced ("%@" twice: the
// new match string).
inline const QString alreadyExistTitle = QStringLiteral("Instructions Already Exist");
inline const QString alreadyExistText = QStringLiteral(
    "Instructions for \"%@\" already exist.  If you save these changes, you will replace the existing "
    "instructions for \"%@\".    Do you want to save the changes?.");
inline const QString yes = QStringLiteral("Yes");
inline const QString no = QStringLiteral("No");
// The proposal line, and the key that accepts it.
inline const QString proposalKey = QStringLiteral("Ctrl+P");
inline const QString proposal =
    QStringLiteral("Proposal: starts with \u201c%1\u201d, category \u201c%2\u201d (Ctrl+P accepts)");
inline const QString proposalMatchOnly =
    QStringLiteral("Proposal: starts with \u201c%1\u201d (Ctrl+P accepts)");
} // namespace newinstructiontext

} // namespace tallyfox
