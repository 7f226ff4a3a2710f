/*
 * Checks the upkeep a preferences store goes through at start: converting the option list, filling
 * in missing settings, turning old text dates into real ones, and the first-run notice that may
 * copy a legacy store. Most tests write a store in some earlier condition, run one settings
 * function and read the keys back. Questions go to ScriptedPrompts, which replays queued answers
 * and records each alert, so a test can also prove that nothing was asked. The date formatters are
 * global and are set through setDateFormatters(), which stores their patterns too. The notice
 * tests work on files instead and leave the store unopened.
 */
#include "core/app/StatusAlert.h"
#include "core/prefs/OutputDates.h"
#include "core/prefs/Options.h"
#include "core/prefs/Settings.h"
#include "core/prefs/ZuPrefs.h"
#include "core/base/AppIdentity.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// Keeps order and duplicates, so the tests can check where an option was added and that it was
// added once. A missing list reads as an empty one.
QVariantList optionList()
{
    return gPrefs->objectForKey(options::listKey).toList();
}

QVariantList names(std::initializer_list<QString> list)
{
    QVariantList out;
    for (const QString& name : list)
        out.append(name);
    return out;
}

} // namespace

class SettingsTest : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        test::IsolatedTest::SetUp();
        // Gives each test a store without an option list or settings, so whatever is found later
        // was put there by the test or by the code it calls.
        freshPrefs();
    }
    test::ScriptedPrompts user;
};

// --- the option list ---------------------------------------------------------------------

TEST_F(SettingsTest, noOptionListAsksThePrimaryUsageAndJustConvertTurnsCategoriesOff)
{
    // The answer has to be queued first, because optionListUpkeep() asks its question during the
    // call.
    user.answerAlert(settings::justConvertButton);
    settings::optionListUpkeep(user);
    ASSERT_EQ(user.alerts.size(), 1);
    EXPECT_EQ(user.alerts[0].message, settings::primaryUsageMessage);
    EXPECT_EQ(user.alerts[0].informativeText, settings::primaryUsageText);
    EXPECT_EQ(user.alerts[0].buttons, (QStringList{u"Just Convert"_s, u"Add Categories"_s}));
    // The whole list is compared, order included: the answer's option comes first and the
    // converted22 marker last. quicken2003 is absent, as it is given to older lists but not to a
    // new one.
    EXPECT_EQ(optionList(),
              names({options::dontAddCategories, options::textConfirmAllTransactions, options::converted22}));
}

TEST_F(SettingsTest, addCategoriesGivesTheSameListWithoutDontAddCategories)
{
    user.answerAlert(settings::addCategoriesButton);
    settings::optionListUpkeep(user);
    EXPECT_EQ(optionList(), names({options::textConfirmAllTransactions, options::converted22}));
}

TEST_F(SettingsTest, anOlderOptionListIsConvertedWithoutTheQuestion)
{
    // What makes this list an older one is that it lacks converted22. A list that exists at all is
    // taken as an answer to the usage question, so no alert appears.
    gPrefs->setObject(names({options::append, options::confirmAllTransactions}), options::listKey);
    settings::optionListUpkeep(user);
    EXPECT_TRUE(user.alerts.isEmpty());
    EXPECT_EQ(optionList(), names({options::append, options::confirmAllTransactions, options::quicken2003,
                                   options::textConfirmAllTransactions, options::converted22}));
}

TEST_F(SettingsTest, aConvertedListKeepsTheUsersChoicesAndGainsNothing)
{
    // The user switched confirmation of text transactions off and Quicken 2003 types off.
    const QVariantList list = names({options::converted22, options::append});
    // The marker is what separates a choice from a gap. With converted22 present, the absence of
    // quicken2003 and textConfirmAllTransactions is respected; without it, both would be added
    // again.
    gPrefs->setObject(list, options::listKey);
    settings::optionListUpkeep(user);
    EXPECT_EQ(optionList(), list);
}

TEST_F(SettingsTest, anOlderListThatAlreadyHoldsTheNewOptionsGetsThemOnlyOnce)
{
    gPrefs->setObject(names({options::quicken2003, options::textConfirmAllTransactions}), options::listKey);
    settings::optionListUpkeep(user);
    EXPECT_EQ(optionList(),
              names({options::quicken2003, options::textConfirmAllTransactions, options::converted22}));
}

TEST_F(SettingsTest, dontConfirmCancelIsRemovedFromTheList)
{
    // The marker is included so that no conversion takes place, which shows that this removal also
    // runs on converted lists. The remaining items keep their order.
    gPrefs->setObject(names({options::converted22, options::dontConfirmCancel, options::justStop}),
                      options::listKey);
    settings::optionListUpkeep(user);
    EXPECT_EQ(optionList(), names({options::converted22, options::justStop}));
}

TEST_F(SettingsTest, theCancelKeysOfOlderVersionsAreRemovedFromTheStore)
{
    gPrefs->setObject(names({options::converted22}), options::listKey);
    // These are keys of the store itself, not items of the option list, and they go whether they
    // hold true or false. The precision stored beside them shows that other keys stay.
    gPrefs->setBool(true, options::qifCancelDontAsk);
    gPrefs->setBool(false, options::invCancelDontAsk);
    gPrefs->setInteger(3, settings::amountsPrecision);
    settings::optionListUpkeep(user);
    EXPECT_FALSE(gPrefs->objectForKey(options::qifCancelDontAsk).isValid());
    EXPECT_FALSE(gPrefs->objectForKey(options::invCancelDontAsk).isValid());
    EXPECT_EQ(gPrefs->integerForKey(settings::amountsPrecision), 3);
}

TEST_F(SettingsTest, theCategoryListTakesInTheAccountsOncePerStore)
{
    gPrefs->setObject(names({options::converted22}), options::listKey);
    int updates = 0;
    // The first call runs the callback and adds accountsInCategories to the option list. The
    // second finds that name and skips the callback, so the record of the work done lives in the
    // store.
    settings::accountsInCategoriesUpkeep([&updates] { ++updates; });
    settings::accountsInCategoriesUpkeep([&updates] { ++updates; });
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(optionList(), names({options::converted22, options::accountsInCategories}));
}

// --- single settings -----------------------------------------------------------------------

TEST_F(SettingsTest, missingSettingsGetTheirDefaultsWithoutAQuestion)
{
    settings::defaultsAndConversions(user);
    // Whole numbers are given as qint64 because the stored type is compared too, and a plain int
    // literal would have a different one.
    const struct {
        QString key;
        QVariant value;
    } expected[] = {
        {settings::amountsPrecision, qint64(2)},
        {settings::pricesPrecision, qint64(4)},
        {settings::sharesPrecision, qint64(2)},
        {settings::bccAmountsPrecision, qint64(2)},
        {settings::outputDateFormat, u"M/d/yyyy"_s},
        {settings::outputDateFormatShortYear, u"M/d/yy"_s},
        {settings::descriptionOutput, u"%d"_s},
        {settings::memoOutput, u"%m"_s},
        {settings::lastRootDirectory, QString(homePath() + u"/Documents"_s)},
    };
    for (const auto& e : expected) {
        const QVariant stored = gPrefs->objectForKey(e.key);
        EXPECT_EQ(stored, e.value) << e.key.toStdString();
        // Needed beside the comparison of values, since QVariant can call an int and a 64-bit
        // integer equal.
        EXPECT_EQ(stored.typeId(), e.value.typeId()) << e.key.toStdString();
    }
    // Nothing here checks for updates: neither setting is asked for or made up.
    EXPECT_FALSE(gPrefs->objectForKey(settings::checkForUpdates).isValid());
    EXPECT_FALSE(gPrefs->objectForKey(settings::automaticUpdateChecks).isValid());
    EXPECT_FALSE(gPrefs->objectForKey(settings::controlSettings).isValid());
    EXPECT_TRUE(user.alerts.isEmpty());
}

// The input limit is read where it applies; a value that gives no limit reads as 256 MB.
TEST_F(SettingsTest, theInputLimitIsInMegabytesAndAnUnusableValueIsTheDefault)
{
    // The limit in bytes is the megabytes times 1024 * 1024, so 0.5 gives 524288. The tiny case
    // comes to about 0.001 bytes and is raised to 1, as a limit of 0 would let nothing in. The
    // text "12" is not parsed as a number and falls back to 256.
    const struct {
        const char* name;
        QVariant stored;
        double megabytes;
        qint64 bytes;
    } cases[] = {
        {"missing", QVariant(), 256, 256LL * 1024 * 1024},
        {"wholeNumber", qint64(1), 1, 1024 * 1024},
        {"fraction", 0.5, 0.5, 512 * 1024},
        {"large", qint64(4096), 4096, 4096LL * 1024 * 1024},
        {"zero", qint64(0), 256, 256LL * 1024 * 1024},
        {"negative", -3.0, 256, 256LL * 1024 * 1024},
        {"text", u"12"_s, 256, 256LL * 1024 * 1024},
        {"tiny", 1e-9, 1e-9, 1},
    };
    for (const auto& c : cases) {
        // The cases share one store, so the missing case clears the key explicitly and does not
        // depend on being first in the table.
        if (c.stored.isValid())
            gPrefs->setObject(c.stored, settings::maximumInputSize);
        else
            gPrefs->removeObjectForKey(settings::maximumInputSize);
        EXPECT_EQ(settings::maximumInputMegabytes(), c.megabytes) << c.name;
        EXPECT_EQ(settings::maximumInputBytes(), c.bytes) << c.name;
    }
}

// A store that answered YES where updates are checked keeps its answer, with the automatic
// checks it implies.
TEST_F(SettingsTest, aStoredYesToUpdatesTurnsTheAutomaticChecksOn)
{
    // Only the general answer is stored. The automatic setting is missing, and that gap is what
    // defaultsAndConversions() fills from the yes.
    gPrefs->setBool(true, settings::checkForUpdates);
    settings::defaultsAndConversions(user);
    EXPECT_TRUE(user.alerts.isEmpty());
    EXPECT_EQ(gPrefs->objectForKey(settings::checkForUpdates), QVariant(true));
    EXPECT_EQ(gPrefs->objectForKey(settings::automaticUpdateChecks), QVariant(true));
}

TEST_F(SettingsTest, automaticChecksSwitchedOffLaterStayOff)
{
    gPrefs->setBool(true, settings::checkForUpdates);
    // A stored false is not the same as a missing value. The implied yes may fill a gap but must
    // not override a choice, so the check has to ask whether the key exists, not whether it is
    // true.
    gPrefs->setBool(false, settings::automaticUpdateChecks);
    settings::defaultsAndConversions(user);
    EXPECT_TRUE(user.alerts.isEmpty());
    EXPECT_EQ(gPrefs->objectForKey(settings::automaticUpdateChecks), QVariant(false));
}

TEST_F(SettingsTest, anExistingAmountsPrecisionKeepsAllThreeInvestmentPrecisionsAsTheyAre)
{
    // amountsPrecision decides for the whole group of three. As it is present, the missing
    // pricesPrecision stays missing and does not get its default of 4.
    gPrefs->setInteger(3, settings::amountsPrecision);
    gPrefs->setInteger(5, settings::sharesPrecision);
    gPrefs->setBool(false, settings::checkForUpdates);
    settings::defaultsAndConversions(user);
    EXPECT_EQ(gPrefs->integerForKey(settings::amountsPrecision), 3);
    EXPECT_EQ(gPrefs->integerForKey(settings::sharesPrecision), 5);
    EXPECT_FALSE(gPrefs->objectForKey(settings::pricesPrecision).isValid());
    // The bank and credit-card precision is a setting of its own.
    EXPECT_EQ(gPrefs->integerForKey(settings::bccAmountsPrecision), 2);
}

TEST_F(SettingsTest, storedTemplatesAndFoldersAreKeptAndAnEmptyFolderIsReplaced)
{
    gPrefs->setBool(false, settings::checkForUpdates);
    gPrefs->setObject(u"%d (%m)"_s, settings::descriptionOutput);
    // Empty means different things for these two keys: an empty memo template is a valid choice
    // and is kept, while an empty folder is unusable and is replaced by Documents in the home
    // folder.
    gPrefs->setObject(QString(), settings::memoOutput);
    gPrefs->setObject(QString(), settings::lastRootDirectory);
    settings::defaultsAndConversions(user);
    EXPECT_EQ(gPrefs->objectForKey(settings::descriptionOutput).toString(), u"%d (%m)"_s);
    EXPECT_EQ(gPrefs->objectForKey(settings::memoOutput), QVariant(QString()));
    EXPECT_EQ(gPrefs->objectForKey(settings::lastRootDirectory).toString(), homePath() + u"/Documents"_s);

    // A second pass over a store that already has its defaults must leave a folder the user has
    // chosen alone.
    gPrefs->setObject(u"/srv/statements"_s, settings::lastRootDirectory);
    settings::defaultsAndConversions(user);
    EXPECT_EQ(gPrefs->objectForKey(settings::lastRootDirectory).toString(), u"/srv/statements"_s);
}

// --- remembered run settings of older versions ----------------------------------------------

TEST_F(SettingsTest, oldTextDatesOfTheRunSettingsBecomeDatesAndTextsThatAreNoDateAreDropped)
{
    gPrefs->setBool(false, settings::checkForUpdates);
    // Covers a text that is a date, one that is not, and a leap day. The outputFormat entry has
    // nothing to convert and shows that the rest of the dictionary is carried over.
    gPrefs->setObject(QVariantMap{{settings::control::dateToString, u"12/31/2009"_s},
                                  {settings::control::dateFromString, u"yesterday"_s},
                                  {settings::control::outputDateString, u"2/29/2024"_s},
                                  {u"outputFormat"_s, u"QIF"_s}},
                      settings::controlSettings);
    settings::defaultsAndConversions(user);

    const QVariantMap control = gPrefs->objectForKey(settings::controlSettings).toMap();
    EXPECT_EQ(control.value(settings::control::dateTo).typeId(), QMetaType::QDateTime);
    // An old text holds no time of day, so the converted value is midnight at the start of that
    // day.
    EXPECT_EQ(control.value(settings::control::dateTo).toDateTime(),
              QDateTime(QDate(2009, 12, 31), QTime(0, 0)));
    EXPECT_EQ(control.value(settings::control::outputDate).toDateTime().date(), QDate(2024, 2, 29));
    // "yesterday" cannot be read as a date, so no dateFrom is made up. Its old text key goes as
    // well, which keeps the conversion from meeting it again on the next start.
    EXPECT_FALSE(control.contains(settings::control::dateFrom));
    for (const QString& old : {settings::control::dateToString, settings::control::dateFromString,
                               settings::control::outputDateString})
        EXPECT_FALSE(control.contains(old)) << old.toStdString();
    // The dictionary had no input type, so it gains one with the value 0.
    EXPECT_EQ(control.value(settings::control::inputQIFType), QVariant(qint64(0)));
    EXPECT_EQ(control.value(u"outputFormat"_s).toString(), u"QIF"_s);
}

TEST_F(SettingsTest, oldTextDatesAreReadInTheUsersDayAndMonthOrder)
{
    // The order has to be set before the conversion, which reads the old texts by it. Day first
    // makes "5/1/2024" the fifth of January; month first would make it the first of May without
    // any error.
    setDateFormatters(dayFirstOrder);
    gPrefs->setBool(false, settings::checkForUpdates);
    gPrefs->setObject(QVariantMap{{settings::control::dateToString, u"5/1/2024"_s},
                                  {settings::control::inputQIFType, qint64(2)}},
                      settings::controlSettings);
    settings::defaultsAndConversions(user);
    const QVariantMap control = gPrefs->objectForKey(settings::controlSettings).toMap();
    EXPECT_EQ(control.value(settings::control::dateTo).toDateTime().date(), QDate(2024, 1, 5));
    EXPECT_EQ(control.value(settings::control::inputQIFType), QVariant(qint64(2)));
}

TEST_F(SettingsTest, runSettingsThatAreNoDictionaryAreLeftForTheirOwnerToReplace)
{
    gPrefs->setBool(false, settings::checkForUpdates);
    // A text cannot be converted entry by entry, so the upkeep passes over it and must not write a
    // dictionary in its place.
    gPrefs->setObject(u"garbage"_s, settings::controlSettings);
    settings::defaultsAndConversions(user);
    EXPECT_EQ(gPrefs->objectForKey(settings::controlSettings), QVariant(u"garbage"_s));
}

// --- output date formatters -----------------------------------------------------------------

TEST_F(SettingsTest, settingTheDateOrderStoresBothPatternsAndMakesBothFormatters)
{
    setDateFormatters(dayFirstOrder);
    EXPECT_EQ(gPrefs->objectForKey(settings::outputDateFormat).toString(), u"d/M/yyyy"_s);
    EXPECT_EQ(gPrefs->objectForKey(settings::outputDateFormatShortYear).toString(), u"d/M/yy"_s);
    // The patterns use single letters, so day and month have no leading zero. The fifth of January
    // tells the two orders apart: 5/1 here and 1/5 after the switch below.
    EXPECT_EQ(gOutputDateLongFormat.format(QDate(2024, 1, 5)), u"5/1/2024"_s);
    EXPECT_EQ(gOutputDateShortFormat.format(QDate(2024, 1, 5)), u"5/1/24"_s);

    // A second call replaces the earlier order in the store and in the formatter, so the order can
    // change while the program runs.
    setDateFormatters(monthFirstOrder);
    EXPECT_EQ(gPrefs->objectForKey(settings::outputDateFormat).toString(), u"M/d/yyyy"_s);
    EXPECT_EQ(gOutputDateLongFormat.format(QDate(2024, 1, 5)), u"1/5/2024"_s);
}

// --- first-run notice ------------------------------------------------------------------------

class FirstRunNoticeTest : public test::IsolatedTest {
protected:
    // Unlike the fixture above, this one does not call freshPrefs(), because each test decides for
    // itself what stands at the store's path.
    void SetUp() override { test::IsolatedTest::SetUp(); }
    QString storePath() const { return ZuPrefs::pathForIdentifier(applicationIdentifier()); }
    QString legacyPath() const { return ZuPrefs::pathForIdentifier(legacyApplicationIdentifier()); }
    test::ScriptedPrompts user;
    // Holds on to user, so it must be declared after it: members are built in the order of their
    // declaration.
    SessionStatusAlert status{user};
};

TEST_F(FirstRunNoticeTest, aMissingStoreWithoutLegacyFileShowsTheNoticeAlone)
{
    int sessionEnds = 0;
    // Uses an alert of its own in place of the fixture's, to count how often the session end is
    // signalled. The notice has no buttons and still has to signal it exactly once.
    SessionStatusAlert alert(user, [&sessionEnds] { ++sessionEnds; });
    EXPECT_TRUE(settings::firstRunNotice(alert, applicationIdentifier(), legacyApplicationIdentifier()));
    ASSERT_EQ(user.alerts.size(), 1);
    EXPECT_EQ(user.alerts[0].message, u"Tallyfox First Run"_s);
    EXPECT_EQ(user.alerts[0].informativeText, settings::firstRunText);
    EXPECT_TRUE(user.alerts[0].informativeText.contains(u"\r\rIf you launch it without a file"_s));
    EXPECT_TRUE(user.alerts[0].buttons.isEmpty());
    EXPECT_EQ(sessionEnds, 1);
    // Showing the notice must not create the store, since the missing file is what marks a first
    // run.
    EXPECT_FALSE(QFile::exists(storePath()));
}

TEST_F(FirstRunNoticeTest, aLegacyStoreIsCopiedAndTheNoticeSaysSo)
{
    // QFile::copy() does not create folders, so the legacy store's folder has to exist before the
    // sample is copied in.
    QDir().mkpath(QFileInfo(legacyPath()).absolutePath());
    ASSERT_TRUE(QFile::copy(test::dataPath(u"settings/penwick-legacy.prefs"_s), legacyPath()));
    settings::firstRunNotice(status, applicationIdentifier(), legacyApplicationIdentifier());
    ASSERT_EQ(user.alerts.size(), 1);
    EXPECT_EQ(user.alerts[0].informativeText, settings::firstRunText + settings::firstRunLegacyText);
    // The copy is compared byte for byte, so the legacy content must arrive without any conversion
    // at this stage.
    EXPECT_EQ(test::readFile(storePath()), test::readFile(legacyPath()));
}

TEST_F(FirstRunNoticeTest, aLegacyStoreThatCannotBeCopiedIsNotClaimedAsCopied)
{
    // A folder in the legacy store's place exists but cannot be copied.
    ASSERT_TRUE(QDir().mkpath(legacyPath()));
    settings::firstRunNotice(status, applicationIdentifier(), legacyApplicationIdentifier());
    ASSERT_EQ(user.alerts.size(), 1);
    // The extra text depends on whether the copy succeeded, not on whether something exists at the
    // legacy path.
    EXPECT_EQ(user.alerts[0].informativeText, settings::firstRunText);
    EXPECT_FALSE(QFile::exists(storePath()));
}

TEST_F(FirstRunNoticeTest, anExistingStoreShowsNothing)
{
    QDir().mkpath(QFileInfo(storePath()).absolutePath());
    QFile file(storePath());
    // Opening for writing creates an empty file, and that is enough: the notice goes by the
    // store's existence, not by its content.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(settings::firstRunNotice(status, applicationIdentifier(), legacyApplicationIdentifier()));
    EXPECT_TRUE(user.alerts.isEmpty());
}
