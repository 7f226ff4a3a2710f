/*
 * Supplies the settings that limit input and PDF reading, and carries out the start-up steps on
 * the store. The readers consult gPrefs at each call, test the stored type and range, and answer
 * the default for an unusable value without writing it back. Of the steps, firstRunNotice works on
 * files and has to come before the store is created, while the others need gPrefs to exist.
 * optionListUpkeep has to run before accountsInCategoriesUpkeep: an option list made by the latter
 * would suppress the primary-usage question.
 */
#include "core/prefs/Settings.h"

#include "core/ports/Prompts.h"
#include "core/ports/StatusAlert.h"
#include "core/base/Records.h"
#include "core/prefs/OutputDates.h"
#include "core/prefs/Options.h"
#include "core/prefs/ZuPrefs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace tallyfox::settings {

namespace {

bool contains(const QVariantList& list, const QString& name)
{
    for (const QVariant& item : list) {
        if (item.toString() == name)
            return true;
    }
    return false;
}

void addOnce(QVariantList& list, const QString& name)
{
    if (!contains(list, name))
        list.append(name);
}

// A list of plain texts may be held as a QStringList; toList() turns either kind into a
// QVariantList.
bool isList(const QVariant& value)
{
    return value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList;
}

// A key that holds false, zero or an empty text is not missing, so such a value passes this test
// and keeps its place.
bool missing(const QString& key)
{
    return !gPrefs->objectForKey(key).isValid();
}

// Reads an old text date of the remembered run settings into its date entry; a text that is no
// date is dropped all the same.
void convertTextDate(QVariantMap& control, const QString& textKey, const QString& dateKey)
{
    if (!control.contains(textKey))
        return;
    const std::optional<QDate> date = gOutputDateLongFormat.parse(control.value(textKey).toString());
    // The entry is midnight local time and replaces one already under dateKey.
    if (date)
        control.insert(dateKey, QDateTime(*date, QTime(0, 0)));
    control.remove(textKey);
}

} // namespace

double maximumInputMegabytes()
{
    const QVariant stored = gPrefs ? gPrefs->objectForKey(maximumInputSize) : QVariant();
    bool ok = false;
    const double megabytes = stored.toDouble(&ok);
    const bool number = stored.typeId() == QMetaType::LongLong || stored.typeId() == QMetaType::Int ||
                        stored.typeId() == QMetaType::Double;
    // Written as a negated comparison so that NaN, for which > is false, also ends at the default.
    if (!number || !ok || !(megabytes > 0))
        return defaultMaximumInputSize;
    // Beyond this a limit no longer fits the byte counts of a file.
    constexpr double largest = 1e12;
    // 1e12 megabytes are about 1.05e18 bytes, below the qint64 maximum of about 9.22e18, so the
    // product in maximumInputBytes fits. An infinite value is brought down here too.
    return std::min(megabytes, largest);
}

qint64 maximumInputBytes()
{
    // The default of 256 gives 268435456 bytes. A tiny fraction such as 0.0000001 rounds to 0
    // bytes and is raised to 1.
    return std::max<qint64>(1, std::llround(maximumInputMegabytes() * 1024 * 1024));
}

namespace {

// A whole-number setting: the stored number (a fraction cut to whole), or the default when it is
// missing, not a number, or not above zero; held to `largest`.
int positiveSetting(const QString& key, int fallback, int largest)
{
    const QVariant stored = gPrefs ? gPrefs->objectForKey(key) : QVariant();
    const bool number = stored.typeId() == QMetaType::LongLong || stored.typeId() == QMetaType::Int ||
                        stored.typeId() == QMetaType::Double;
    const double value = number ? stored.toDouble() : 0;
    // A fraction below 1 would be cut to 0, so 0.5 gives the fallback, as do negative numbers and
    // NaN.
    if (!(value >= 1))
        return fallback;
    // Limited while still a double, because converting a number beyond the int range is undefined.
    // With largest at 86400, 90000.5 gives 86400 and 7.9 gives 7.
    return static_cast<int>(std::min<double>(value, largest));
}

} // namespace

int pdfMaximumPagesSetting()
{
    return positiveSetting(pdfMaximumPages, defaultPdfMaximumPages, 1000000);
}

int pdfTimeLimitSeconds()
{
    // At most one day, 86400 seconds.
    return positiveSetting(pdfTimeLimit, defaultPdfTimeLimit, 24 * 3600);
}

int pdfMemoryLimitMegabytes()
{
    return positiveSetting(pdfMemoryLimit, defaultPdfMemoryLimit, 1024 * 1024);
}

bool firstRunNotice(StatusAlert& alert, const QString& applicationID, const QString& legacyApplicationID)
{
    const QString storePath = ZuPrefs::pathForIdentifier(applicationID);
    // pathForIdentifier also finds a store at its former place, so such a store counts as an
    // earlier run and nothing is copied.
    if (QFile::exists(storePath))
        return false;
    // The copy is read as the store's own when the store is created. A copy that fails leaves
    // a plain first start, and the notice does not claim the old settings.
    const QString legacyPath = ZuPrefs::pathForIdentifier(legacyApplicationID);
    // The folder comes before the copy because QFile::copy makes none.
    const bool copied = QFile::exists(legacyPath) && QDir().mkpath(QFileInfo(storePath).absolutePath()) &&
                        QFile::copy(legacyPath, storePath);
    alert.title(firstRunTitle, copied ? firstRunText + firstRunLegacyText : firstRunText);
    return true;
}

void optionListUpkeep(Prompts& prompts)
{
    // Older versions kept the cancel answers under keys of their own.
    gPrefs->removeObjectForKey(options::qifCancelDontAsk);
    gPrefs->removeObjectForKey(options::invCancelDontAsk);

    const QVariant stored = gPrefs->objectForKey(options::listKey);
    QVariantList list;
    if (isList(stored)) {
        list = stored.toList();
        // A stored list without converted22 predates the conversion and gets quicken2003; a list
        // made from the answer below does not. The marker is added further down, so this test has
        // to stay ahead of it.
        if (!contains(list, options::converted22))
            addOnce(list, options::quicken2003);
    } else {
        const int answer =
            prompts.alert(primaryUsageMessage, primaryUsageText, {justConvertButton, addCategoriesButton});
        if (answer == 0)
            list.append(options::dontAddCategories);
    }

    // A list just made from the answer lacks the marker too, so it is stored here even when it is
    // still empty.
    if (!contains(list, options::converted22)) {
        addOnce(list, options::textConfirmAllTransactions);
        list.append(options::converted22);
        gPrefs->setObject(list, options::listKey);
    }

    if (contains(list, options::dontConfirmCancel)) {
        list.removeIf([](const QVariant& item) { return item.toString() == options::dontConfirmCancel; });
        gPrefs->setObject(list, options::listKey);
    }
}

void accountsInCategoriesUpkeep(const std::function<void()>& updateAccounts)
{
    QVariantList list = gPrefs->objectForKey(options::listKey).toList();
    if (contains(list, options::accountsInCategories))
        return;
    if (updateAccounts)
        updateAccounts();
    // The list was read before the callback ran and is now stored whole, so the callback has to
    // leave the option list alone. The marker is set even when there is no callback.
    list.append(options::accountsInCategories);
    gPrefs->setObject(list, options::listKey);
}

void defaultsAndConversions(Prompts& prompts)
{
    // The three investment precisions belong together: an existing one keeps the others as
    // they are.
    if (missing(amountsPrecision)) {
        gPrefs->setInteger(defaultAmountsPrecision, amountsPrecision);
        gPrefs->setInteger(defaultPricesPrecision, pricesPrecision);
        gPrefs->setInteger(defaultSharesPrecision, sharesPrecision);
    }

    if (missing(outputDateFormat)) {
        gPrefs->setObject(defaultOutputDateFormat, outputDateFormat);
        gPrefs->setObject(defaultOutputDateFormatShortYear, outputDateFormatShortYear);
    }

    const QVariant storedControl = gPrefs->objectForKey(controlSettings);
    if (storedControl.typeId() == QMetaType::QVariantMap) {
        // This is a copy: the conversions reach the store only through setObject below.
        QVariantMap control = storedControl.toMap();
        convertTextDate(control, control::dateFromString, control::dateFrom);
        convertTextDate(control, control::dateToString, control::dateTo);
        convertTextDate(control, control::outputDateString, control::outputDate);
        if (!control.contains(control::inputQIFType))
            control.insert(control::inputQIFType, qint64(0));
        gPrefs->setObject(control, controlSettings);
    }

    if (updateChecksAvailable && missing(checkForUpdates)) {
        const int answer = prompts.alert(updatesMessage, updatesText, {yesButton, noButton});
        gPrefs->setBool(answer == 0, checkForUpdates);
    }

    if (missing(descriptionOutput))
        gPrefs->setObject(defaultDescriptionOutput, descriptionOutput);
    if (missing(memoOutput))
        gPrefs->setObject(defaultMemoOutput, memoOutput);
    if (missing(bccAmountsPrecision))
        gPrefs->setInteger(defaultBccAmountsPrecision, bccAmountsPrecision);

    // Follows the update question so that a yes given there counts in the same start; a no leaves
    // this key missing.
    if (missing(automaticUpdateChecks) && gPrefs->boolForKey(checkForUpdates))
        gPrefs->setBool(true, automaticUpdateChecks);

    // An empty text counts as missing here, unlike in the defaults above.
    if (gPrefs->objectForKey(lastRootDirectory).toString().isEmpty())
        gPrefs->setObject(QString(QDir::homePath() + u"/Documents"_s), lastRootDirectory);
}

} // namespace tallyfox::settings
