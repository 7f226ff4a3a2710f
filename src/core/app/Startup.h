#pragma once

#include "core/base/AppIdentity.h"
#include "core/ports/Prompts.h"

#include <QString>

#include <memory>

namespace tallyfox {

class ZuPrefs;

// The settings part of the application's launch. The full order, with the steps that the later
// modules add in their place:
//
//   1. the date helper gZuDate (added with the date scanner);
//   2. the session's own state (the session controller);
//   3. a store file at its former place moved to the platform's settings folder, once, and the
//      user told where it went; then, when the store file is missing: the copy of the legacy
//      store and the first-run notice;
//   4. the store gPrefs; when its file could not be read and was kept aside, the user is told
//      where the old file is;
//   5. the option list upkeep with the primary-usage question; then, once per store, the
//      category list takes in the account names (settings::accountsInCategoriesUpkeep with the
//      category list's updateAccounts);
//   6. the output date formatters, day first when "outputEuropeanDates" is on;
//   7. the defaults and conversions of the single settings, with the update question where
//      updates are checked;
//   8. every input format stored again, so each carries what the store completes;
//   9. when there is no description list, one seeded from the instructions' texts;
//  10. the store written.
//
// startUp runs steps 3 to 10 through the prompts it is given; step 7 also gives a store without output
// formats the built-in QIF one. The session controller, created after it, does step 2. It answers the store,
// which is gPrefs for as long as the caller keeps it.
std::unique_ptr<ZuPrefs> startUp(Prompts& prompts, const QString& applicationID = applicationIdentifier(),
                                 const QString& legacyApplicationID = legacyApplicationIdentifier());

// Steps 5 to 9 on the store gPrefs points to, through the prompts given: what every launch
// makes of a store before a session uses it (the option upkeep with its question, the date
// formatters, the defaults, the input formats stored again, the description list seeded). It
// writes nothing itself; every change asks the store for a write.
// startUp runs it between loading the store and writing it; the batch converter runs it on a
// store that is never written.
void settleStore(Prompts& prompts);

// The alerts about the one-time move of the store file to the platform's settings folder: moved
// ("%1" the former file, "%2" the new one), moved with the old file left where it was ("%3" why
// it could not be removed), and not moved ("%3" why), when the store stays where it is.
inline const QString storeMovedMessage = QStringLiteral("Settings Moved");
inline const QString storeMovedText = QStringLiteral(
    "Tallyfox now keeps its settings in the folder where this system keeps the settings of programs. They "
    "have been moved from \"%1\" to \"%2\".");
inline const QString storeMovedOldFileKeptText = QStringLiteral(
    "\r\rThe old file could not be removed (%3). Tallyfox no longer uses it; it may be deleted.");
inline const QString storeNotMovedMessage = QStringLiteral("Settings Not Moved");
inline const QString storeNotMovedText = QStringLiteral(
    "Tallyfox could not move its settings from \"%1\" to \"%2\" (%3), so it goes on using them where they "
    "are. It tries again at its next start.");

// The alert about a store file that could not be read ("%@" is where the old file was kept).
inline const QString unreadableStoreMessage = QStringLiteral("Settings Could Not Be Read");
inline const QString unreadableStoreText = QStringLiteral(
    "Tallyfox could not read its settings file, so it starts with fresh settings.\r\rThe old file has been "
    "kept as \"%@\".");

} // namespace tallyfox
