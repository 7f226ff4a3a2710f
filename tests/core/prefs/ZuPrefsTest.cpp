#include "core/base/AppIdentity.h"
#include "core/base/Clock.h"
#include "core/base/PropertyList.h"
#include "core/prefs/KeyedArchive.h"
#include "core/prefs/ZuPrefs.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTimeZone>
#include <QUrl>

#include <gtest/gtest.h>

#include <csignal>
#include <limits>
#include <sys/resource.h>
#include <unistd.h>

using namespace tallyfox;

namespace {

QString describe(const QVariant& value)
{
    return QString::fromLatin1(value.typeName()) + u' ' + value.toString();
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class ZuPrefsTest : public test::IsolatedTest {
protected:
    QString storePath() const { return ZuPrefs::pathForIdentifier(applicationIdentifier()); }

    // The store as the next start of the program finds it.
    QVariantMap reloaded()
    {
        ZuPrefs again(applicationIdentifier());
        return again.prefs();
    }
};

TEST_F(ZuPrefsTest, theFileLivesInTheLibraryPreferencesFolderOfHome)
{
    ZuPrefs& prefs = freshPrefs();
    EXPECT_EQ(prefs.prefsPath(), homePath() + u"/Library/Preferences/org.tallyfox.Tallyfox.prefs");
}

TEST_F(ZuPrefsTest, startingWithoutAFileHoldsOnlyTheImportMarkerAndWritesNothing)
{
    ZuPrefs& prefs = freshPrefs();
    EXPECT_TRUE(plist::identical(prefs.prefs(), QVariantMap{{storekey::convertedFromPlist, true}}));
    EXPECT_FALSE(prefs.empty());
    EXPECT_TRUE(prefs.keptAsidePath().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(storePath()));

    // The folder is made when missing.
    ASSERT_TRUE(prefs.synchronize());
    EXPECT_TRUE(QFileInfo(storePath()).isFile());
    EXPECT_TRUE(plist::identical(reloaded(), QVariantMap{{storekey::convertedFromPlist, true}}));
}

TEST_F(ZuPrefsTest, everyKindReadsBackAsItselfAfterAWriteAndAReload)
{
    const QVariantMap values{
        {u"text"_qs, u"Caf\u00e9 \u00ab\u20ac\u00bb"_qs},
        {u"emptyText"_qs, u""_qs},
        {u"integer"_qs, qint64(-42)},
        {u"largeInteger"_qs, std::numeric_limits<qint64>::max()},
        {u"real"_qs, 0.1},
        {u"wholeReal"_qs, 2.0},
        {u"yes"_qs, true},
        {u"no"_qs, false},
        {u"date"_qs, QDate(2024, 2, 29).startOfDay()},
        {u"moment"_qs, QDateTime(QDate(2031, 7, 4), QTime(9, 30, 15, 120), QTimeZone::utc())},
        {u"oldDate"_qs, QDate(1901, 1, 1).startOfDay()},
        {u"data"_qs, QByteArray("\0\r\n\xff", 4)},
        {u"emptyList"_qs, QVariantList{}},
        {u"ControlSettings"_qs,
         QVariantMap{{u"fromDate"_qs, QDate(2023, 12, 1).startOfDay()}, {u"useNumbers"_qs, true}}},
        {u"Instructions"_qs,
         QVariantList{QVariantMap{
             {u"descriptionMatch"_qs, u"SAFEWAY"_qs},
             {u"category"_qs, u""_qs},
             {u"amounts"_qs,
              QVariantList{QVariantMap{{u"amount"_qs, u"-25.00"_qs}, {u"amountConfirm"_qs, u"Y"_qs}}}},
             {u"splits"_qs,
              QVariantList{QVariantMap{{u"amount"_qs, u""_qs}, {u"amountAlreadyConverted"_qs, true}}}},
         }}},
    };
    {
        ZuPrefs& prefs = freshPrefs();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            prefs.setObject(it.value(), it.key());
        ASSERT_TRUE(prefs.synchronize());
    }
    const QVariantMap back = reloaded();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        EXPECT_TRUE(plist::identical(back.value(it.key()), it.value()))
            << it.key().toStdString() << ": " << describe(back.value(it.key())).toStdString();
    }
    EXPECT_EQ(back.size(), values.size() + 1); // and the marker
}

TEST_F(ZuPrefsTest, typedSettersStoreNumbersOfTheirKind)
{
    ZuPrefs& prefs = freshPrefs();
    prefs.setBool(true, u"bool"_qs);
    prefs.setInteger(-7, u"integer"_qs);
    prefs.setUInt32(4000000000u, u"uint32"_qs);
    prefs.setFloat(0.1f, u"float"_qs);
    prefs.setDouble(0.1, u"double"_qs);
    ASSERT_TRUE(prefs.synchronize());
    ZuPrefs again(applicationIdentifier());
    EXPECT_TRUE(plist::identical(again.objectForKey(u"bool"_qs), QVariant(true)));
    EXPECT_TRUE(plist::identical(again.objectForKey(u"integer"_qs), QVariant(qint64(-7))));
    EXPECT_TRUE(plist::identical(again.objectForKey(u"uint32"_qs), QVariant(qint64(4000000000))));
    EXPECT_EQ(again.uInt32ForKey(u"uint32"_qs), 4000000000u);
    EXPECT_EQ(again.floatForKey(u"float"_qs), 0.1f);
    EXPECT_EQ(again.doubleForKey(u"double"_qs), 0.1);
    EXPECT_TRUE(again.boolForKey(u"bool"_qs));
}

TEST_F(ZuPrefsTest, typedGettersConvertTheStoredNumber)
{
    ZuPrefs& prefs = freshPrefs();
    struct Case {
        QVariant stored;
        bool asBool;
        qint64 asInteger;
        quint32 asUInt32;
        double asDouble;
    };
    const Case cases[] = {
        {QVariant(), false, 0, 0, 0.0},
        {QVariant(true), true, 1, 1, 1.0},
        {QVariant(false), false, 0, 0, 0.0},
        {QVariant(qint64(3)), true, 3, 3, 3.0},
        {QVariant(qint64(-1)), true, -1, 4294967295u, -1.0},
        {QVariant(qint64(4294967297)), true, 4294967297, 1, 4294967297.0},
        {QVariant(2.9), true, 2, 2, 2.9},
        {QVariant(-2.9), true, -2, 4294967294u, -2.9},
        {QVariant(0.0), false, 0, 0, 0.0},
        {QVariant(1e30), true, std::numeric_limits<qint64>::max(), 4294967295u, 1e30},
        {QVariant(u"12.5 apples"_qs), true, 12, 12, 12.5},
        {QVariant(u"  -3"_qs), true, -3, 4294967293u, -3.0},
        {QVariant(u"YES"_qs), true, 0, 0, 0.0},
        {QVariant(u"NO"_qs), false, 0, 0, 0.0},
        {QVariant(u"Y"_qs), true, 0, 0, 0.0},
        {QVariant(u"007"_qs), true, 7, 7, 7.0},
        {QVariant(u"text"_qs), true, 0, 0, 0.0},
        {QVariant(QDate(2024, 1, 1).startOfDay()), false, 0, 0, 0.0},
        {QVariant(QVariantList{qint64(5)}), false, 0, 0, 0.0},
    };
    for (const Case& c : cases) {
        prefs.setObject(c.stored, u"key"_qs);
        const std::string what = describe(c.stored).toStdString();
        EXPECT_EQ(prefs.boolForKey(u"key"_qs), c.asBool) << what;
        EXPECT_EQ(prefs.integerForKey(u"key"_qs), c.asInteger) << what;
        EXPECT_EQ(prefs.uInt32ForKey(u"key"_qs), c.asUInt32) << what;
        EXPECT_DOUBLE_EQ(prefs.doubleForKey(u"key"_qs), c.asDouble) << what;
        EXPECT_FLOAT_EQ(prefs.floatForKey(u"key"_qs), float(c.asDouble)) << what;
    }
}

TEST_F(ZuPrefsTest, settingNothingRemovesTheKeyAndStoredValuesAreCopies)
{
    ZuPrefs& prefs = freshPrefs();
    QVariantList list{u"Coffee"_qs};
    prefs.setObject(list, u"Descriptions"_qs);
    list.append(u"Rent"_qs);
    EXPECT_EQ(prefs.objectForKey(u"Descriptions"_qs).toList(), QVariantList{u"Coffee"_qs});

    QVariantMap copy = prefs.prefsMutableDictionary();
    copy.insert(u"other"_qs, true);
    EXPECT_FALSE(prefs.objectForKey(u"other"_qs).isValid());

    prefs.setObject(QVariant(), u"Descriptions"_qs);
    EXPECT_FALSE(prefs.objectForKey(u"Descriptions"_qs).isValid());
    prefs.removeObjectForKey(u"never there"_qs);

    // The markers count: the store is empty only when nothing at all is left.
    EXPECT_FALSE(prefs.empty());
    prefs.removeObjectForKey(storekey::convertedFromPlist);
    EXPECT_TRUE(prefs.empty());
}

TEST_F(ZuPrefsTest, qtKindsAreStoredAsTheRecordKindsTheyReloadAs)
{
    ZuPrefs& prefs = freshPrefs();
    prefs.setObject(int(5), u"int"_qs);
    prefs.setObject(QStringList{u"append"_qs}, u"Preferences"_qs);
    prefs.setObject(QDate(2024, 3, 1), u"day"_qs);
    const QVariantMap before = prefs.prefs();
    EXPECT_EQ(before.value(u"int"_qs).typeId(), QMetaType::LongLong);
    EXPECT_EQ(before.value(u"Preferences"_qs).typeId(), QMetaType::QVariantList);
    EXPECT_EQ(before.value(u"day"_qs).typeId(), QMetaType::QDateTime);
    ASSERT_TRUE(prefs.synchronize());
    EXPECT_TRUE(plist::identical(reloaded(), before));
}

TEST_F(ZuPrefsTest, aValueTheFileCannotHoldIsNotStoredAndSavingGoesOn)
{
    ZuPrefs& prefs = freshPrefs();
    prefs.setObject(u"kept"_qs, u"LastRootDirectory"_qs);
    prefs.setObject(QUrl(u"file:///tmp"_qs), u"LastRootDirectory"_qs);
    prefs.setObject(QVariantList{u"a"_qs, QVariant(QUrl())}, u"Descriptions"_qs);
    EXPECT_EQ(prefs.objectForKey(u"LastRootDirectory"_qs), QVariant(u"kept"_qs));
    EXPECT_FALSE(prefs.objectForKey(u"Descriptions"_qs).isValid());
    EXPECT_TRUE(prefs.synchronize());
}

TEST_F(ZuPrefsTest, descriptionShowsTheWholeDictionaryReadably)
{
    ZuPrefs& prefs = freshPrefs();
    prefs.setObject(QVariantList{u"confirmAllTransactions"_qs, u"say \"hi\""_qs}, u"Preferences"_qs);
    prefs.setInteger(2, u"amountsPrecision"_qs);
    prefs.setDouble(1.0, u"scale"_qs);
    prefs.setObject(QDateTime(QDate(2024, 5, 1), QTime(8, 0), QTimeZone::utc()), u"when"_qs);
    prefs.setObject(QByteArray("\x01\x02\x03\x04\x05", 5), u"blob"_qs);
    prefs.setObject(QVariantMap{}, u"ControlSettings"_qs);
    const QString expected = uR"({
    "ControlSettings" = {};
    "Preferences" = (
        "confirmAllTransactions",
        "say \"hi\""
    );
    "amountsPrecision" = 2;
    "blob" = <01020304 05>;
    "convertedFromPlist" = YES;
    "scale" = 1.0;
    "when" = 2024-05-01 08:00:00 +0000;
})"_qs;
    EXPECT_EQ(prefs.description(), expected);
}

TEST_F(ZuPrefsTest, aFileOfRandomBytesIsKeptAsideAndTheStoreRestartsMarked)
{
    QByteArray noise(4096, Qt::Uninitialized);
    QRandomGenerator generator(20240229);
    for (char& byte : noise)
        byte = char(generator.bounded(256));
    ASSERT_TRUE(writeBytes(storePath(), noise));
    clock::setNowForTesting(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)));

    ZuPrefs& prefs = freshPrefs();
    EXPECT_TRUE(plist::identical(prefs.prefs(), QVariantMap{{storekey::reconstructedAfterCorruption, true},
                                                            {storekey::convertedFromPlist, true}}));
    const QString aside = storePath() + u".unreadable-20240229-235958";
    EXPECT_EQ(prefs.keptAsidePath(), aside);
    EXPECT_EQ(test::readFile(aside), noise);
    EXPECT_FALSE(QFileInfo::exists(storePath())); // moved, before anything could overwrite it

    // The next write makes a good store and leaves the copy alone.
    prefs.setObject(QVariantList{u"Rent"_qs}, u"Descriptions"_qs);
    ASSERT_TRUE(prefs.synchronize());
    EXPECT_EQ(test::readFile(aside), noise);
    ZuPrefs again(applicationIdentifier());
    EXPECT_TRUE(again.keptAsidePath().isEmpty());
    EXPECT_TRUE(again.boolForKey(storekey::reconstructedAfterCorruption));
    EXPECT_EQ(again.objectForKey(u"Descriptions"_qs).toList(), QVariantList{u"Rent"_qs});
}

TEST_F(ZuPrefsTest, unreadableStoresOfEveryKindAreKeptAside)
{
    const QByteArray good = KeyedArchive::encode(QVariantMap{{u"Descriptions"_qs, QVariantList{u"Rent"_qs}}});
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"an empty file", QByteArray()},
        {"a truncated archive", good.left(good.size() - 10)},
        {"an archive whose root is a list", KeyedArchive::encode(QVariantList{u"Rent"_qs})},
        {"an archive with a reference cycle",
         test::readFile(test::dataPath(u"prefs/refused/self-reference.archive"_qs))},
        {"a plain list that is no dictionary",
         test::readFile(test::dataPath(u"prefs/refused/plain-root-not-a-dictionary.plist"_qs))},
        {"text", QByteArray("Preferences = (append);")},
    };
    int second = 0;
    for (const Case& c : cases) {
        ASSERT_TRUE(writeBytes(storePath(), c.bytes)) << c.what;
        clock::setNowForTesting(QDateTime(QDate(2025, 1, 1), QTime(0, 0, second++)));
        ZuPrefs prefs(applicationIdentifier());
        EXPECT_TRUE(prefs.boolForKey(storekey::reconstructedAfterCorruption)) << c.what;
        EXPECT_FALSE(prefs.objectForKey(u"Descriptions"_qs).isValid()) << c.what;
        ASSERT_FALSE(prefs.keptAsidePath().isEmpty()) << c.what;
        EXPECT_EQ(test::readFile(prefs.keptAsidePath()), c.bytes) << c.what;
    }
}

TEST_F(ZuPrefsTest, aKeptAsideNameThatIsTakenGetsANumber)
{
    clock::setNowForTesting(QDateTime(QDate(2024, 7, 1), QTime(10, 0, 0)));
    const QString taken = storePath() + u".unreadable-20240701-100000";
    ASSERT_TRUE(writeBytes(taken, "earlier"));
    ASSERT_TRUE(writeBytes(storePath(), "later"));
    ZuPrefs& prefs = freshPrefs();
    EXPECT_EQ(prefs.keptAsidePath(), taken + u"-2");
    EXPECT_EQ(test::readFile(taken), QByteArray("earlier"));
    EXPECT_EQ(test::readFile(taken + u"-2"), QByteArray("later"));
}

TEST_F(ZuPrefsTest, anOversizeFileIsKeptAsideWithoutBeingRead)
{
    QDir().mkpath(QFileInfo(storePath()).absolutePath());
    QFile file(storePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(KeyedArchive::Limits{}.maxBytes + 1)); // sparse, no disk used
    file.close();
    ZuPrefs& prefs = freshPrefs();
    EXPECT_TRUE(prefs.boolForKey(storekey::reconstructedAfterCorruption));
    EXPECT_EQ(QFileInfo(prefs.keptAsidePath()).size(), KeyedArchive::Limits{}.maxBytes + 1);
}

TEST_F(ZuPrefsTest, storesWrittenAsPlainListsOrByApplesArchiverAreRead)
{
    struct Case {
        const char* file;
        const char* key;
        QVariant value;
    };
    const Case cases[] = {
        {"prefs/plain-store.plist", "amountsPrecision", QVariant(qint64(2))},
        {"prefs/plain-store.xml", "Descriptions", QVariant(QVariantList{u"Coffee"_qs, u"Rent"_qs})},
        {"prefs/plain-store.xml", "blob", QVariant(QByteArray("\x10\x20"))},
        {"prefs/apple-archive.prefs", "Name", QVariant(u"Checking \u00e9"_qs)},
        {"prefs/apple-archive-xml.prefs", "On", QVariant(true)},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(writeBytes(storePath(), test::readFile(test::dataPath(QString::fromLatin1(c.file)))));
        ZuPrefs prefs(applicationIdentifier());
        EXPECT_FALSE(prefs.objectForKey(storekey::reconstructedAfterCorruption).isValid()) << c.file;
        EXPECT_TRUE(prefs.keptAsidePath().isEmpty()) << c.file;
        EXPECT_TRUE(plist::identical(prefs.objectForKey(QString::fromLatin1(c.key)), c.value))
            << c.file << " " << c.key;
    }
    // The plain store already had the import marker; the archive did not, and gets it.
    ZuPrefs prefs(applicationIdentifier());
    EXPECT_TRUE(plist::identical(prefs.objectForKey(storekey::convertedFromPlist), QVariant(true)));
}

TEST_F(ZuPrefsTest, aNewIdentifierReadsTheOldFileAndWritesUnderTheNewName)
{
    const QString oldPath = ZuPrefs::pathForIdentifier(u"org.example.Old"_qs);
    ASSERT_TRUE(
        writeBytes(oldPath, KeyedArchive::encode(QVariantMap{{u"Descriptions"_qs, QVariantList{u"Rent"_qs}},
                                                             {storekey::convertedFromPlist, true}})));
    const QByteArray oldBytes = test::readFile(oldPath);

    ZuPrefs prefs(u"org.example.Old"_qs, u"org.example.New"_qs);
    EXPECT_EQ(prefs.prefsPath(), ZuPrefs::pathForIdentifier(u"org.example.New"_qs));
    EXPECT_EQ(prefs.objectForKey(u"Descriptions"_qs).toList(), QVariantList{u"Rent"_qs});
    prefs.setBool(true, u"moved"_qs);
    ASSERT_TRUE(prefs.synchronize());

    EXPECT_EQ(test::readFile(oldPath), oldBytes);
    ZuPrefs renamed(u"org.example.New"_qs);
    EXPECT_TRUE(renamed.boolForKey(u"moved"_qs));
    EXPECT_EQ(renamed.objectForKey(u"Descriptions"_qs).toList(), QVariantList{u"Rent"_qs});
}

// A write that fails half-way (here the file size limit of the process stops it) leaves the
// previous file whole, and the store in memory as it was, so the next synchronize can succeed.
TEST_F(ZuPrefsTest, aFailedWriteLeavesTheOldFileWhole)
{
    ZuPrefs& prefs = freshPrefs();
    prefs.setObject(QVariantList{u"Rent"_qs}, u"Descriptions"_qs);
    ASSERT_TRUE(prefs.synchronize());
    const QByteArray before = test::readFile(storePath());

    prefs.setObject(QByteArray(256 * 1024, 'x'), u"blob"_qs);
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = prefs.synchronize();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(test::readFile(storePath()), before);
    EXPECT_EQ(QDir(QFileInfo(storePath()).absolutePath()).entryList(QDir::Files).size(), 1); // no leftovers
    EXPECT_EQ(prefs.objectForKey(u"blob"_qs).toByteArray().size(), 256 * 1024);
    EXPECT_TRUE(prefs.synchronize());
    EXPECT_EQ(reloaded().value(u"blob"_qs).toByteArray().size(), 256 * 1024);
}

TEST_F(ZuPrefsTest, anUnwritableFolderLeavesTheOldFileWhole)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into any folder";
    ZuPrefs& prefs = freshPrefs();
    ASSERT_TRUE(prefs.synchronize());
    const QByteArray before = test::readFile(storePath());
    const QString folder = QFileInfo(storePath()).absolutePath();
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    prefs.setBool(true, u"changed"_qs);
    EXPECT_FALSE(prefs.synchronize());
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(test::readFile(storePath()), before);
}
