/*
 * Gives the options the exact strings under which they stand in the stored list, so that code
 * which asks about an option and code which writes one share a single spelling. The strings are
 * the stored form: after a change of one, a list saved with the old spelling reads as if that
 * option were off. Lookup compares the whole string, case included. Some names form groups of
 * which the preferences dialog writes at most one, and there the absence of the whole group is a
 * choice of its own.
 */
#pragma once

#include <QString>

// The names of the options: an option is on when its name is in the option list, the store
// key "Preferences". Ask with Preferences::find / isOn, turn one on with Preferences::add.
namespace tallyfox::options {

// A key of the store, not an option: its value is the list that holds the names below.
inline const QString listKey = QStringLiteral("Preferences");

inline const QString append = QStringLiteral("append");
// Depends on append: switching append off in the dialog clears this one too.
inline const QString showAllAccountNames = QStringLiteral("showAllAccountNames");
inline const QString runAutomatically = QStringLiteral("runAutomatically");
inline const QString formatFirstMatch = QStringLiteral("formatFirstMatch");
inline const QString confirmAllTransactions = QStringLiteral("confirmAllTransactions");
inline const QString textConfirmAllTransactions = QStringLiteral("textConfirmAllTransactions");
inline const QString treatMemoAsDescription = QStringLiteral("treatMemoAsDescription");
inline const QString leaveBlankDescriptionsBlank = QStringLiteral("leaveBlankDescriptionsBlank");
// At most one of this and the next is written; with neither, the dialog shows matching by
// description only.
inline const QString matchDescriptionThenMemo = QStringLiteral("matchDescriptionThenMemo");
inline const QString matchMemoThenDescription = QStringLiteral("matchMemoThenDescription");
inline const QString longestInstructionMatch = QStringLiteral("longestInstructionMatch");
inline const QString matchDescriptionWithContains = QStringLiteral("matchDescriptionWithContains");
// This, baseCategoriesOnCategories and dontAddCategories are one radio group; if several are
// stored, the dialog shows the first in that order.
inline const QString useCategoriesIfPresent = QStringLiteral("useCategoriesIfPresent");
inline const QString baseCategoriesOnCategories = QStringLiteral("baseCategoriesOnCategories");
inline const QString baseSplitCategoriesOnCategories = QStringLiteral("baseSplitCategoriesOnCategories");
inline const QString dontAddCategories = QStringLiteral("dontAddCategories");
inline const QString updateCategoryWhenDescriptionChanged =
    QStringLiteral("updateCategoryWhenDescriptionChanged");
inline const QString initialCaps = QStringLiteral("initialCaps");
inline const QString useOFXTRNTYPE = QStringLiteral("useOFXTRNTYPE");
inline const QString quicken2003 = QStringLiteral("quicken2003");
inline const QString europeanDates = QStringLiteral("europeanDates");
inline const QString outputEuropeanDates = QStringLiteral("outputEuropeanDates");
inline const QString outputEuropeanAmounts = QStringLiteral("outputEuropeanAmounts");
inline const QString outputDashDates = QStringLiteral("outputDashDates");
inline const QString removeLongNumber = QStringLiteral("removeLongNumber");
// In each cleared and uncleared pair below, the cleared name wins when both are stored.
inline const QString markBankTransactionsAsCleared = QStringLiteral("markBankTransactionsAsCleared");
inline const QString markBankTransactionsAsUncleared = QStringLiteral("markBankTransactionsAsUncleared");
inline const QString markCreditCardTransactionsAsCleared =
    QStringLiteral("markCreditCardTransactionsAsCleared");
inline const QString markCreditCardTransactionsAsUncleared =
    QStringLiteral("markCreditCardTransactionsAsUncleared");
inline const QString markInvestmentTransactionsAsCleared =
    QStringLiteral("markInvestmentTransactionsAsCleared");
inline const QString markInvestmentTransactionsAsUncleared =
    QStringLiteral("markInvestmentTransactionsAsUncleared");
inline const QString markUnknownTransactionsAsCleared = QStringLiteral("markUnknownTransactionsAsCleared");
inline const QString markUnknownTransactionsAsUncleared =
    QStringLiteral("markUnknownTransactionsAsUncleared");
inline const QString justStop = QStringLiteral("justStop");
inline const QString justFinishLater = QStringLiteral("justFinishLater");
// The stored text has a dot, which the identifier cannot have.
inline const QString converted22 = QStringLiteral("converted2.2");
inline const QString accountsInCategories = QStringLiteral("accountsInCategories");

// Names of older versions, removed at start-up.
inline const QString dontConfirmCancel = QStringLiteral("dontConfirmCancel");
inline const QString qifCancelDontAsk = QStringLiteral("qifCancelDontAsk");
inline const QString invCancelDontAsk = QStringLiteral("invCancelDontAsk");

} // namespace tallyfox::options
