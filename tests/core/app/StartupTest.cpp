/*
 * Runs start-up against settings stores prepared on disk and checks the alerts shown, the globals
 * set and the file left behind. A test places a store, or none, queues its answers and calls
 * launch(), which drops the former store, resets the globals and starts up with a new scripted
 * user. Most results are read back from disk with storeFile(), so they show what was really
 * written. A second fixture builds on the first for stores that have to move from one folder to
 * another.
 */
#include "core/app/Startup.h"

#include "core/base/AppIdentity.h"
#include "core/base/PropertyList.h"
#include "core/prefs/KeyedArchive.h"
#include "core/prefs/OutputDates.h"
#include "core/prefs/Options.h"
#include "core/prefs/Settings.h"
#include "core/prefs/ZuPrefs.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// Builds the list as variants holding strings, the form in which a store gives its lists back, so
// it serves both for writing a store and for comparing with one.
QVariantList names(std::initializer_list<QString> list)
{
    QVariantList out;
    for (const QString& name : list)
        out.append(name);
    return out;
}

// Keeps the alerts in the order shown, so one comparison checks which ones came, in what order,
// and that there were no others.
QStringList messages(const test::ScriptedPrompts& user)
{
    QStringList out;
    for (const auto& alert : user.alerts)
        out.append(alert.message);
    return out;
}

} // namespace

// Holds the state of one launch at a time. The user script and the store are replaced at every
// launch, while the files on disk stay, which is what lets a test start the program twice.
class StartupTest : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        test::IsolatedTest::SetUp();
        // Made here so that user() has something to refer to even before the first launch.
        m_user = std::make_unique<test::ScriptedPrompts>();
    }
    void TearDown() override
    {
        // Taken down in reverse order: the store goes first, while its user script and the
        // isolated environment still exist.
        m_store.reset();
        m_user.reset();
        test::IsolatedTest::TearDown();
    }

    // Refers to the script of the latest launch. A reference kept from before a launch is left
    // dangling by it.
    test::ScriptedPrompts& user() { return *m_user; }

    // A new launch: a new user script, the globals as at launch, and start-up.
    ZuPrefs& launch()
    {
        // The old store must be gone before the globals are reset and the file is read again, as
        // at a real exit. References returned by earlier launches end here.
        m_store.reset();
        test::resetGlobals();
        m_user = std::make_unique<test::ScriptedPrompts>();
        for (const QString& answer : m_answers)
            m_user->answerAlert(answer);
        // Answers count for one launch only; a later start that asks something unexpected finds
        // none left over.
        m_answers.clear();
        m_store = startUp(*m_user);
        return *m_store;
    }
    // Queued in the fixture and not given to the user script directly, since launch() replaces
    // that script and the answer would be lost with it.
    void answer(const QString& button) { m_answers.append(button); }

    // Worked out at each call and not remembered, because the store's place can change at
    // start-up; the move tests rely on storeFile() following it.
    QString storePath() const { return ZuPrefs::pathForIdentifier(applicationIdentifier()); }
    QString legacyPath() const { return ZuPrefs::pathForIdentifier(legacyApplicationIdentifier()); }

    void placeFile(const QString& fixture, const QString& path)
    {
        // The folder need not exist yet, and QFile::copy() does not create it. It also refuses to
        // overwrite, so the target must still be free.
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(QFile::copy(test::dataPath(fixture), path));
    }

    // The store as the file on disk holds it.
    QVariantMap storeFile() const
    {
        // Goes round the live store and decodes the file itself. A file that cannot be decoded
        // gives an empty map.
        const std::optional<QVariant> root = KeyedArchive::decode(test::readFile(storePath()));
        return root ? root->toMap() : QVariantMap();
    }

private:
    std::unique_ptr<test::ScriptedPrompts> m_user;
    std::unique_ptr<ZuPrefs> m_store;
    QStringList m_answers;
};

// Nothing here checks for updates, so the first start does not ask about it.
TEST_F(StartupTest, firstStartShowsTheNoticeAsksThePrimaryUsageAndWritesTheDefaults)
{
    answer(u"Just Convert"_s);
    ZuPrefs& store = launch();

    EXPECT_EQ(messages(user()), (QStringList{u"Tallyfox First Run"_s, u"Tallyfox Primary Usage?"_s}));
    // Start-up also sets the global pointer, and it must point to the very store that was
    // returned.
    EXPECT_EQ(gPrefs, &store);

    const QVariantMap file = storeFile();
    // The order counts in this comparison. The answer Just Convert is what puts dontAddCategories
    // in the list; the next test gives the other answer and gets the same list without it.
    EXPECT_EQ(file.value(options::listKey).toList(),
              names({options::dontAddCategories, options::textConfirmAllTransactions, options::converted22,
                     options::accountsInCategories}));
    EXPECT_FALSE(file.contains(settings::checkForUpdates));
    EXPECT_FALSE(file.contains(settings::automaticUpdateChecks));
    for (const auto& [key, value] : {std::pair{settings::amountsPrecision, 2},
                                     {settings::pricesPrecision, 4},
                                     {settings::sharesPrecision, 2},
                                     {settings::bccAmountsPrecision, 2}}) {
        EXPECT_EQ(file.value(key), QVariant(qint64(value))) << key.toStdString();
        // Checked separately because variants holding different integer types can compare equal,
        // so the line above does not prove the stored type.
        EXPECT_EQ(file.value(key).typeId(), QMetaType::LongLong) << key.toStdString();
    }
    EXPECT_EQ(file.value(settings::descriptionOutput), QVariant(u"%d"_s));
    EXPECT_EQ(file.value(settings::memoOutput), QVariant(u"%m"_s));
    EXPECT_EQ(file.value(settings::outputDateFormat), QVariant(u"M/d/yyyy"_s));
    EXPECT_EQ(file.value(settings::outputDateFormatShortYear), QVariant(u"M/d/yy"_s));
    EXPECT_EQ(file.value(settings::lastRootDirectory), QVariant(QString(homePath() + u"/Documents"_s)));
    // The control settings belong to a run, and none has taken place yet.
    EXPECT_FALSE(file.contains(settings::controlSettings));
}

TEST_F(StartupTest, firstStartWithAddCategories)
{
    answer(u"Add Categories"_s);
    launch();
    EXPECT_EQ(messages(user()), (QStringList{u"Tallyfox First Run"_s, u"Tallyfox Primary Usage?"_s}));
    const QVariantMap file = storeFile();
    EXPECT_EQ(
        file.value(options::listKey).toList(),
        names({options::textConfirmAllTransactions, options::converted22, options::accountsInCategories}));
    EXPECT_FALSE(file.contains(settings::checkForUpdates));
    EXPECT_FALSE(file.contains(settings::automaticUpdateChecks));
}

TEST_F(StartupTest, laterStartsAskNothingAndChangeNothing)
{
    answer(u"Just Convert"_s);
    launch();
    const QVariantMap first = storeFile();

    // No answer is queued for this launch, and the whole file is compared, so even one rewritten
    // value would show.
    launch();
    EXPECT_TRUE(user().alerts.isEmpty());
    EXPECT_EQ(storeFile(), first);
}

TEST_F(StartupTest, aLegacyStoreIsCopiedReadAndConvertedLikeAnyOlderStore)
{
    placeFile(u"settings/penwick-legacy.prefs"_s, legacyPath());
    launch();

    // Only the notice appears. The primary usage is not asked, since the copied store already
    // brings its options.
    ASSERT_EQ(messages(user()), (QStringList{u"Tallyfox First Run"_s}));
    EXPECT_EQ(user().alerts[0].informativeText, settings::firstRunText + settings::firstRunLegacyText);
    EXPECT_TRUE(QFile::exists(legacyPath()));

    const QVariantMap file = storeFile();
    EXPECT_EQ(
        file.value(options::listKey).toList(),
        names({options::append, options::initialCaps, options::quicken2003,
               options::textConfirmAllTransactions, options::converted22, options::accountsInCategories}));
    EXPECT_FALSE(file.contains(options::qifCancelDontAsk));
    EXPECT_FALSE(file.contains(options::invCancelDontAsk));
    // Its own precisions and template stay; what it lacks is filled in.
    EXPECT_EQ(file.value(settings::amountsPrecision), QVariant(qint64(3)));
    EXPECT_EQ(file.value(settings::sharesPrecision), QVariant(qint64(5)));
    // Unlike at a first start, where it becomes 4, the price precision is not filled in for a
    // converted store.
    EXPECT_FALSE(file.contains(settings::pricesPrecision));
    EXPECT_EQ(file.value(settings::descriptionOutput), QVariant(u"%d (%m)"_s));
    EXPECT_EQ(file.value(settings::memoOutput), QVariant(u"%m"_s));
    // Must stop the test on failure, because the first element is taken just below.
    ASSERT_EQ(file.value(u"Accounts"_s).toList().size(), 1);
    // The category list took in the account as a transfer category.
    const QString account = file.value(u"Accounts"_s).toList().at(0).toMap().value(u"Name"_s).toString();
    EXPECT_TRUE(file.value(u"Categories"_s).toList().contains(QVariant(QString(u'[' + account + u']'))));

    // Conversion turns dates kept as text into real dates under other keys and drops the text
    // keys. No start date comes out of this store, so dateFrom is absent too.
    const QVariantMap control = file.value(settings::controlSettings).toMap();
    EXPECT_EQ(control.value(settings::control::dateTo).toDateTime(),
              QDateTime(QDate(2009, 12, 31), QTime(0, 0)));
    EXPECT_EQ(control.value(settings::control::outputDate).toDateTime().date(), QDate(2010, 1, 5));
    EXPECT_FALSE(control.contains(settings::control::dateFrom));
    EXPECT_FALSE(control.contains(settings::control::dateToString));
    EXPECT_FALSE(control.contains(settings::control::dateFromString));
    EXPECT_FALSE(control.contains(settings::control::outputDateString));
    EXPECT_EQ(control.value(settings::control::inputQIFType), QVariant(qint64(0)));
    EXPECT_EQ(control.value(u"whichTransactions"_s), QVariant(qint64(2)));
}

TEST_F(StartupTest, europeanOutputDatesStartDayFirstAndReadOldDatesThatWay)
{
    // The text 5/1/2024 can be read two ways: day first it is January 5, month first May 1. The
    // stored option has to set the output format before the old text is read, or the date comes
    // out wrong.
    QVariantMap stored{
        {options::listKey, names({options::converted22, options::outputEuropeanDates})},
        {settings::checkForUpdates, false},
        {settings::controlSettings, QVariantMap{{settings::control::dateToString, u"5/1/2024"_s}}},
    };
    QDir().mkpath(QFileInfo(storePath()).absolutePath());
    QFile file(storePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(plist::toBinary(stored));
    // Closed by hand so that the buffered bytes are on disk before launch() reads the file.
    file.close();

    launch();
    EXPECT_TRUE(user().alerts.isEmpty());
    // The formats in memory are checked as well as the stored patterns, since the two are set
    // separately.
    EXPECT_EQ(gOutputDateLongFormat.pattern(), u"d/M/yyyy"_s);
    EXPECT_EQ(gOutputDateShortFormat.pattern(), u"d/M/yy"_s);
    const QVariantMap onDisk = storeFile();
    EXPECT_EQ(onDisk.value(settings::outputDateFormat), QVariant(u"d/M/yyyy"_s));
    EXPECT_EQ(
        onDisk.value(settings::controlSettings).toMap().value(settings::control::dateTo).toDateTime().date(),
        QDate(2024, 1, 5));
}

TEST_F(StartupTest, anUnreadableStoreAsksThePrimaryUsageAgainAndTellsWhereTheOldFileIs)
{
    QDir().mkpath(QFileInfo(storePath()).absolutePath());
    QFile file(storePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\x01\x02 these bytes are no store \xff");
    file.close();

    ZuPrefs& store = launch();
    const QString keptAside = store.keptAsidePath();
    QStringList expected;
    // The first message is expected only if the old file was kept aside, as it tells where that
    // file is. The primary usage is asked in both cases, and the first-run notice in neither.
    if (!keptAside.isEmpty())
        expected << unreadableStoreMessage;
    expected << settings::primaryUsageMessage;
    EXPECT_EQ(messages(user()), expected);
    if (!keptAside.isEmpty()) {
        // Index 0 is the message about the old file only within this branch; otherwise it would be
        // the usage question.
        EXPECT_TRUE(user().alerts[0].informativeText.contains(keptAside));
        EXPECT_TRUE(QFile::exists(keptAside));
    }
    // The rebuilt store carries a mark that it replaced an unreadable one.
    EXPECT_TRUE(store.boolForKey(u"reconstructedAfterCorruption"_s));
    EXPECT_TRUE(storeFile().contains(options::listKey));

    // Told once: the next start finds a readable store.
    launch();
    EXPECT_TRUE(user().alerts.isEmpty());
}

TEST_F(StartupTest, aStoreWithoutDescriptionsGetsThemFromItsInstructions)
{
    // The first instruction has a match and a new description, the second a match and a
    // description inside its amounts, so names must be gathered from all three places.
    QVariantMap stored{
        {options::listKey, names({options::converted22, options::accountsInCategories})},
        {settings::checkForUpdates, false},
        {u"Instructions"_s,
         QVariantList{QVariantMap{{u"descriptionMatch"_s, u"SAFEWAY"_s}, {u"newDescription"_s, u"Safeway"_s}},
                      QVariantMap{{u"descriptionMatch"_s, u"PG&E"_s},
                                  {u"amounts"_s,
                                   QVariantList{QVariantMap{{u"amount"_s, u"-50.00"_s},
                                                            {u"amountDescription"_s, u"Budget plan"_s}}}}}}},
    };
    QDir().mkpath(QFileInfo(storePath()).absolutePath());
    QFile file(storePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(plist::toBinary(stored));
    file.close();

    launch();
    // The four names come out sorted, and SAFEWAY and Safeway both stay because they differ in
    // case.
    EXPECT_EQ(storeFile().value(u"Descriptions"_s).toList(),
              names({u"Budget plan"_s, u"PG&E"_s, u"SAFEWAY"_s, u"Safeway"_s}));

    // An existing list, even an empty one, is left as it is.
    gPrefs->setObject(QVariantList{}, u"Descriptions"_s);
    // Written out now, because launch() destroys this store and reads the file again.
    gPrefs->synchronize();
    launch();
    // The instructions are still in the store, so a list that was rebuilt would not be empty.
    EXPECT_TRUE(storeFile().value(u"Descriptions"_s).toList().isEmpty());
}

TEST_F(StartupTest, everyInputFormatIsStoredAgainAndTakesTheStoreWideMappings)
{
    // The format below has no mappings of its own; it must end up with this store-wide map.
    const QVariantMap mappings{{u"BUY"_s, u"Buy"_s}};
    QVariantMap stored{
        {options::listKey, names({options::converted22, options::accountsInCategories})},
        {settings::checkForUpdates, false},
        {u"TypeMappings"_s, mappings},
        {u"Formats"_s, QVariantList{QVariantMap{{u"Name"_s, u"Broker"_s}, {u"DateDelimiter"_s, u"/"_s}}}},
    };
    QDir().mkpath(QFileInfo(storePath()).absolutePath());
    QFile file(storePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(plist::toBinary(stored));
    file.close();

    launch();
    const QVariantList formats = storeFile().value(u"Formats"_s).toList();
    // A format has to be there before its first element is read below.
    ASSERT_EQ(formats.size(), 1);
    EXPECT_EQ(formats.at(0).toMap().value(u"TypeMappings"_s).toMap(), mappings);
}

// --- the store's move to the platform's settings folder ---------------------------------------

class StoreMoveAtStartupTest : public StartupTest {
protected:
    // Each of these names one fixed place, whether or not a store is there, so a test can tell
    // where the file really lies.
    QString formerPath() const { return ZuPrefs::formerPathForIdentifier(applicationIdentifier()); }
    QString platformPath() const { return ZuPrefs::platformPathForIdentifier(applicationIdentifier()); }

    // A settled store as the former builds left it: no questions at its next start.
    void placeFormerStore()
    {
        // The options and the description list are already in place, so start-up has nothing to
        // ask or convert. Rent is the mark by which the tests recognise this store after a move.
        const QVariantMap stored{
            {options::listKey, names({options::converted22, options::accountsInCategories})},
            {settings::checkForUpdates, false},
            {u"Descriptions"_s, names({u"Rent"_s})},
        };
        QDir().mkpath(QFileInfo(formerPath()).absolutePath());
        QFile file(formerPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is closed when it goes out of scope at the end of this method, so the store is
        // complete before any launch.
        file.write(plist::toBinary(stored));
    }
};

TEST_F(StoreMoveAtStartupTest, aStoreAtTheFormerPlaceIsMovedOnceAndTheUserToldWhereItWent)
{
    placeFormerStore();
    ZuPrefs& store = launch();

    // The move notice stands alone: a store found at the former place must not be taken for a
    // first start.
    ASSERT_EQ(messages(user()), QStringList{storeMovedMessage});
    EXPECT_EQ(user().alerts[0].informativeText, storeMovedText.arg(formerPath(), platformPath()));
    EXPECT_EQ(store.prefsPath(), platformPath());
    // It is a move and not a copy; a file left behind could be found again at the next start.
    EXPECT_FALSE(QFileInfo::exists(formerPath()));
    EXPECT_EQ(storeFile().value(u"Descriptions"_s).toList(), names({u"Rent"_s}));

    launch();
    EXPECT_TRUE(user().alerts.isEmpty());
    EXPECT_EQ(storeFile().value(u"Descriptions"_s).toList(), names({u"Rent"_s}));
}

// Not moved is no first start: the store is read and written where it is, and the next start
// tries again.
TEST_F(StoreMoveAtStartupTest, aStoreThatCannotBeMovedIsUsedWhereItIs)
{
    placeFormerStore();
    // The folder itself is the obstacle: with a plain file of that name in the way it cannot be
    // created, so the move must fail. Only its parent is made beforehand.
    const QString blocked = QFileInfo(platformPath()).absolutePath();
    QDir().mkpath(QFileInfo(blocked).absolutePath());
    QFile(blocked).open(QIODevice::WriteOnly); // a file where the folder should be

    ZuPrefs& store = launch();
    ASSERT_EQ(messages(user()), QStringList{storeNotMovedMessage});
    // Only the text up to the third placeholder is compared, which leaves open what is filled in
    // there.
    EXPECT_TRUE(user().alerts[0].informativeText.startsWith(
        storeNotMovedText.section(u"(%3)"_s, 0, 0).arg(formerPath(), platformPath())));
    EXPECT_EQ(store.prefsPath(), formerPath());
    EXPECT_EQ(storeFile().value(u"Descriptions"_s).toList(), names({u"Rent"_s}));

    // With the obstacle gone, the same store moves at the next launch and nothing in it is lost.
    QFile::remove(blocked);
    launch();
    EXPECT_EQ(messages(user()), QStringList{storeMovedMessage});
    EXPECT_EQ(storeFile().value(u"Descriptions"_s).toList(), names({u"Rent"_s}));
}

// The legacy application's store is looked for at both places; its copy goes where the platform
// keeps settings, and the legacy file stays where it is.
TEST_F(StoreMoveAtStartupTest, aLegacyStoreAtTheFormerPlaceIsCopiedOver)
{
    // Placed at the former folder under the legacy identifier, while the program's own store
    // exists at neither place.
    const QString legacy = ZuPrefs::formerPathForIdentifier(legacyApplicationIdentifier());
    placeFile(u"settings/penwick-legacy.prefs"_s, legacy);
    ZuPrefs& store = launch();

    // The first-run notice comes instead of the move notice, since this store is copied from
    // another identifier and not moved.
    ASSERT_EQ(messages(user()), QStringList{u"Tallyfox First Run"_s});
    EXPECT_EQ(user().alerts[0].informativeText, settings::firstRunText + settings::firstRunLegacyText);
    EXPECT_EQ(store.prefsPath(), platformPath());
    EXPECT_EQ(storeFile().value(u"Accounts"_s).toList().size(), 1);
    EXPECT_TRUE(QFileInfo::exists(legacy));
}
