#pragma once

#include <QString>

#include <functional>

namespace tallyfox {
class Prompts;
class StatusAlert;
} // namespace tallyfox

// The single settings of the store (each under its own key, beside the option list of
// Options.h), their defaults, and what start-up does to them: the first-run notice with the
// copy of the legacy application's store, the upkeep of the option list with the primary-usage
// question, and the defaults and conversions with the update question (where updates are
// checked). Startup.cpp calls the steps in their order; the preferences dialogue edits the
// settings afterwards.
namespace tallyfox::settings {

// Keys of the single settings.
inline const QString amountsPrecision = QStringLiteral("amountsPrecision");
inline const QString pricesPrecision = QStringLiteral("pricesPrecision");
inline const QString sharesPrecision = QStringLiteral("sharesPrecision");
inline const QString bccAmountsPrecision = QStringLiteral("bccAmountsPrecision");
inline const QString outputDateFormat = QStringLiteral("OutputDateFormat");
inline const QString outputDateFormatShortYear = QStringLiteral("OutputDateFormatShortYear");
inline const QString descriptionOutput = QStringLiteral("DescriptionOutput");
inline const QString memoOutput = QStringLiteral("MemoOutput");
inline const QString checkForUpdates = QStringLiteral("CheckForUpdates");
// Whether the program looks for updates by itself; the preferences dialogue shows and sets it.
inline const QString automaticUpdateChecks = QStringLiteral("SUEnableAutomaticChecks");
inline const QString lastRootDirectory = QStringLiteral("LastRootDirectory");
inline const QString controlSettings = QStringLiteral("ControlSettings");
// The largest input file or clipboard text that is read, in megabytes of 1,048,576 bytes (a
// number; fractions are allowed). Read where it is needed; a missing, zero or negative value is
// the default, which is not written into the store.
inline const QString maximumInputSize = QStringLiteral("MaximumInputSize");
// What reading one PDF file may cost (a number each; missing, zero or negative: the default,
// which is not written into the store): the most pages, the seconds, and the megabytes of
// memory of the process that reads it. A file that needs more is refused.
inline const QString pdfMaximumPages = QStringLiteral("PdfMaximumPages");
inline const QString pdfTimeLimit = QStringLiteral("PdfTimeLimit");
inline const QString pdfMemoryLimit = QStringLiteral("PdfMemoryLimit");

// Defaults written at start-up when missing.
inline constexpr int defaultAmountsPrecision = 2;
inline constexpr int defaultPricesPrecision = 4;
inline constexpr int defaultSharesPrecision = 2;
inline constexpr int defaultBccAmountsPrecision = 2;
inline const QString defaultOutputDateFormat = QStringLiteral("M/d/yyyy");
inline const QString defaultOutputDateFormatShortYear = QStringLiteral("M/d/yy");
inline const QString defaultDescriptionOutput = QStringLiteral("%d");
inline const QString defaultMemoOutput = QStringLiteral("%m");
inline constexpr double defaultMaximumInputSize = 256;
inline constexpr int defaultPdfMaximumPages = 500;
inline constexpr int defaultPdfTimeLimit = 30;
inline constexpr int defaultPdfMemoryLimit = 1024;

// The entries of the remembered run settings ("ControlSettings") that start-up converts, and the
// one the preferences dialogue removes.
namespace control {
inline const QString dateFrom = QStringLiteral("dateFrom");
inline const QString dateTo = QStringLiteral("dateTo");
inline const QString outputDate = QStringLiteral("outputDate");
inline const QString inputQIFType = QStringLiteral("inputQIFType");
// The output file of the last run; removed when appending is switched on, so that the next run
// asks for its file again.
inline const QString outputFilePath = QStringLiteral("outputFilePath");
// Older versions kept the dates as texts under these keys.
inline const QString dateFromString = QStringLiteral("dateFromString");
inline const QString dateToString = QStringLiteral("dateToString");
inline const QString outputDateString = QStringLiteral("outputDateString");
} // namespace control

// The first-run notice and its legacy sentence.
inline const QString firstRunTitle = QStringLiteral("Tallyfox First Run");
inline const QString firstRunText = QStringLiteral(
    "Tallyfox processes files, producing output files.  If you launch it with a file (e.g. by dragging a "
    "file to its icon), it will try to process that file.\r\rIf you launch it without a file it will scan "
    "the clipboard for a date.  If it contains a date, it will try to process the data in the "
    "clipboard.\r\rOtherwise use the file menu to select a file.");
inline const QString firstRunLegacyText = QStringLiteral(
    "\r\rPreferences for the legacy application Penwick were found, so they have been copied over into the "
    "Tallyfox Preferences.");

// The primary-usage question.
inline const QString primaryUsageMessage = QStringLiteral("Tallyfox Primary Usage?");
inline const QString primaryUsageText = QStringLiteral(
    "Will your primary use of Tallyfox be to convert data from one format to another without modification, "
    "or add categories to transactions?\r\rYour answer will be used only to default the preferences, which "
    "can be changed later to customize Tallyfox in many different ways.");
inline const QString justConvertButton = QStringLiteral("Just Convert");
inline const QString addCategoriesButton = QStringLiteral("Add Categories");

// Whether the program has a mechanism that checks for updates. None is built in on any platform
// it runs on, so the first start does not ask the update question and the preferences window
// shows no update check box: a question about a feature that does nothing would mislead. The
// two settings stay readable, and a store that carries them keeps them as they are.
inline constexpr bool updateChecksAvailable = false;

// The update question, asked only where updates are checked.
inline const QString updatesMessage = QStringLiteral("Checking For Updates");
inline const QString updatesText = QStringLiteral(
    "Would you like to automatically check for program updates?  You can change this preference in the "
    "future via the Preferences.");
inline const QString yesButton = QStringLiteral("YES");
inline const QString noButton = QStringLiteral("NO");

// "MaximumInputSize" as it applies: in megabytes, and in bytes.
double maximumInputMegabytes();
qint64 maximumInputBytes();

// "PdfMaximumPages", "PdfTimeLimit" (seconds) and "PdfMemoryLimit" (megabytes) as they apply.
int pdfMaximumPagesSetting();
int pdfTimeLimitSeconds();
int pdfMemoryLimitMegabytes();

// Before the store exists: when the store file of `applicationID` is missing, copies the legacy
// application's store file to its place (when there is one; a failed copy is ignored) and shows
// the first-run notice through `alert`, with the legacy sentence after a copy. Answers whether
// the notice was shown.
bool firstRunNotice(StatusAlert& alert, const QString& applicationID, const QString& legacyApplicationID);

// After the store exists: the conversions of older option lists, the primary-usage question
// when there is no option list, and the removal of the option names and keys of older versions.
void optionListUpkeep(Prompts& prompts);

// After the store exists, once per store: lets the category list take in the account names and
// marks that done with the option "accountsInCategories".
void accountsInCategoriesUpkeep(const std::function<void()>& updateAccounts);

// After the output date formatters exist: the defaults of the single settings, the conversion of
// the remembered run settings of older versions and, where updates are checked
// (updateChecksAvailable), the update question, in that order.
void defaultsAndConversions(Prompts& prompts);

} // namespace tallyfox::settings
