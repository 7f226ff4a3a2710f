/*
 * Checks the store object itself: loading, typed access, writing, and what happens to files that
 * cannot be read or written. Most tests change a store in memory, call synchronize and load the
 * file again through a second ZuPrefs, so that what was written is judged and not what was
 * remembered. Unreadable files are set aside under a name made from the clock, which is why those
 * tests set the time before loading. The last tests cover the objects that hold writes back,
 * WriteBatch and Draft, and the change count.
 */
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
#include <functional>
#include <limits>
#include <sys/resource.h>
#include <unistd.h>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// Names the kind along with the text, because 2 and 2.0, or true and "true", can look alike. Lists
// and maps have no text form here and show just their kind.
QString describe(const QVariant& value)
{
    return QString::fromLatin1(value.typeName()) + u' ' + value.toString();
}

// Empty bytes are a valid input: the file is created, or cut to nothing, and 0 == 0 counts as
// success. The case of an empty store file needs this.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// A fixture whose tests share one store path under a temporary home. They look at the store in
// memory and, through reloaded, at what the file holds.
class ZuPrefsTest : public test::IsolatedTest {
protected:
    QString storePath() const { return ZuPrefs::pathForIdentifier(applicationIdentifier()); }

    // The store as the next start of the program finds it.
    QVariantMap reloaded()
    {
        // A second object has no part in the first one's memory, so changes that were not
        // synchronized are missing from what it returns.
        ZuPrefs again(applicationIdentifier());
        return again.prefs();
    }
};

// The path is spelled out and not built from ZuPrefs, so a change of folder or file name is
// noticed.
TEST_F(ZuPrefsTest, theFileLivesInTheConfigFolderOfHome)
{
    ZuPrefs& prefs = freshPrefs();
    EXPECT_EQ(prefs.prefsPath(), homePath() + u"/.config/tallyfox/org.tallyfox.Tallyfox.prefs");
}

TEST_F(ZuPrefsTest, startingWithoutAFileHoldsOnlyTheImportMarkerAndWritesNothing)
{
    ZuPrefs& prefs = freshPrefs();
    EXPECT_TRUE(plist::identical(prefs.prefs(), QVariantMap{{storekey::convertedFromPlist, true}}));
    // The marker alone makes the store count as not empty.
    EXPECT_FALSE(prefs.empty());
    EXPECT_TRUE(prefs.keptAsidePath().isEmpty());
    // Loading does not write. The file appears with the first synchronize.
    EXPECT_FALSE(QFileInfo::exists(storePath()));

    // The folder is made when missing.
    ASSERT_TRUE(prefs.synchronize());
    EXPECT_TRUE(QFileInfo(storePath()).isFile());
    EXPECT_TRUE(plist::identical(reloaded(), QVariantMap{{storekey::convertedFromPlist, true}}));
}

TEST_F(ZuPrefsTest, everyKindReadsBackAsItselfAfterAWriteAndAReload)
{
    // Values at the edges of their kinds: 2.0 must not come back as the integer 2, nor true as 1,
    // and the largest 64-bit integer would lose digits if it passed through a double. The bytes
    // include a null, so their length is given, as the array would otherwise end before the first
    // one.
    const QVariantMap values{
        {u"text"_s, u"Caf\u00e9 \u00ab\u20ac\u00bb"_s},
        {u"emptyText"_s, u""_s},
        {u"integer"_s, qint64(-42)},
        {u"largeInteger"_s, std::numeric_limits<qint64>::max()},
        {u"real"_s, 0.1},
        {u"wholeReal"_s, 2.0},
        {u"yes"_s, true},
        {u"no"_s, false},
        {u"date"_s, QDate(2024, 2, 29).startOfDay()},
        {u"moment"_s, QDateTime(QDate(2031, 7, 4), QTime(9, 30, 15, 120), QTimeZone::utc())},
        {u"oldDate"_s, QDate(1901, 1, 1).startOfDay()},
        {u"data"_s, QByteArray("\0\r\n\xff", 4)},
        {u"emptyList"_s, QVariantList{}},
        {u"ControlSettings"_s,
         QVariantMap{{u"fromDate"_s, QDate(2023, 12, 1).startOfDay()}, {u"useNumbers"_s, true}}},
        {u"Instructions"_s,
         QVariantList{QVariantMap{
             {u"descriptionMatch"_s, u"SAFEWAY"_s},
             {u"category"_s, u""_s},
             {u"amounts"_s,
              QVariantList{QVariantMap{{u"amount"_s, u"-25.00"_s}, {u"amountConfirm"_s, u"Y"_s}}}},
             {u"splits"_s,
              QVariantList{QVariantMap{{u"amount"_s, u""_s}, {u"amountAlreadyConverted"_s, true}}}},
         }}},
    };
    {
        ZuPrefs& prefs = freshPrefs();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            prefs.setObject(it.value(), it.key());
        ASSERT_TRUE(prefs.synchronize());
    }
    const QVariantMap back = reloaded();
    // Compared key by key so that a failure names the kind that was lost, which one comparison of
    // the two maps would not do.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        EXPECT_TRUE(plist::identical(back.value(it.key()), it.value()))
            << it.key().toStdString() << ": " << describe(back.value(it.key())).toStdString();
    }
    // The size also shows that the reload added no keys besides the marker.
    EXPECT_EQ(back.size(), values.size() + 1); // and the marker
}

// The kinds are checked after a reload. The store has one integer kind, 64 bits wide, so the
// 32-bit setter widens its number.
TEST_F(ZuPrefsTest, typedSettersStoreNumbersOfTheirKind)
{
    ZuPrefs& prefs = freshPrefs();
    prefs.setBool(true, u"bool"_s);
    prefs.setInteger(-7, u"integer"_s);
    // Beyond the largest signed 32-bit number, 2147483647. Taken as signed it would turn into
    // -294967296.
    prefs.setUInt32(4000000000u, u"uint32"_s);
    prefs.setFloat(0.1f, u"float"_s);
    prefs.setDouble(0.1, u"double"_s);
    ASSERT_TRUE(prefs.synchronize());
    ZuPrefs again(applicationIdentifier());
    EXPECT_TRUE(plist::identical(again.objectForKey(u"bool"_s), QVariant(true)));
    EXPECT_TRUE(plist::identical(again.objectForKey(u"integer"_s), QVariant(qint64(-7))));
    EXPECT_TRUE(plist::identical(again.objectForKey(u"uint32"_s), QVariant(qint64(4000000000))));
    EXPECT_EQ(again.uInt32ForKey(u"uint32"_s), 4000000000u);
    // Exact equality holds because a float passes through a double and back without loss.
    EXPECT_EQ(again.floatForKey(u"float"_s), 0.1f);
    EXPECT_EQ(again.doubleForKey(u"double"_s), 0.1);
    EXPECT_TRUE(again.boolForKey(u"bool"_s));
}

TEST_F(ZuPrefsTest, typedGettersConvertTheStoredNumber)
{
    ZuPrefs& prefs = freshPrefs();
    // One stored value and what each getter makes of it. The float getter has no column; it is
    // checked against asDouble made narrower.
    struct Case {
        QVariant stored;
        bool asBool;
        qint64 asInteger;
        quint32 asUInt32;
        double asDouble;
    };
    // The unsigned column is the low 32 bits of the integer one: -1 gives 4294967295, and
    // 4294967297, which is 2^32 + 1, gives 1. Fractions are cut towards zero, so -2.9 becomes -2.
    // 1e30 stops at the largest 64-bit integer, whose low 32 bits are all ones. Texts give the
    // number they begin with, 12.5 for "12.5 apples", and 0 when there is none. Dates and lists
    // count as false and 0.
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
        {QVariant(u"12.5 apples"_s), true, 12, 12, 12.5},
        {QVariant(u"  -3"_s), true, -3, 4294967293u, -3.0},
        {QVariant(u"YES"_s), true, 0, 0, 0.0},
        {QVariant(u"NO"_s), false, 0, 0, 0.0},
        {QVariant(u"Y"_s), true, 0, 0, 0.0},
        {QVariant(u"007"_s), true, 7, 7, 7.0},
        {QVariant(u"text"_s), true, 0, 0, 0.0},
        {QVariant(QDate(2024, 1, 1).startOfDay()), false, 0, 0, 0.0},
        {QVariant(QVariantList{qint64(5)}), false, 0, 0, 0.0},
    };
    for (const Case& c : cases) {
        // The same key is used throughout, so each case replaces the last. The first one, an
        // invalid QVariant, stores nothing and so tests the getters on a missing key.
        prefs.setObject(c.stored, u"key"_s);
        const std::string what = describe(c.stored).toStdString();
        EXPECT_EQ(prefs.boolForKey(u"key"_s), c.asBool) << what;
        EXPECT_EQ(prefs.integerForKey(u"key"_s), c.asInteger) << what;
        EXPECT_EQ(prefs.uInt32ForKey(u"key"_s), c.asUInt32) << what;
        EXPECT_DOUBLE_EQ(prefs.doubleForKey(u"key"_s), c.asDouble) << what;
        // The expected value is narrowed in the same way, since 4294967297 has no exact float.
        EXPECT_FLOAT_EQ(prefs.floatForKey(u"key"_s), float(c.asDouble)) << what;
    }
}

TEST_F(ZuPrefsTest, settingNothingRemovesTheKeyAndStoredValuesAreCopies)
{
    ZuPrefs& prefs = freshPrefs();
    QVariantList list{u"Coffee"_s};
    prefs.setObject(list, u"Descriptions"_s);
    // Changes the caller's list after it was stored; the store must still hold Coffee alone.
    list.append(u"Rent"_s);
    EXPECT_EQ(prefs.objectForKey(u"Descriptions"_s).toList(), QVariantList{u"Coffee"_s});

    // Despite its name the dictionary is a copy, and inserting into it does not reach the store.
    QVariantMap copy = prefs.prefsMutableDictionary();
    copy.insert(u"other"_s, true);
    EXPECT_FALSE(prefs.objectForKey(u"other"_s).isValid());

    prefs.setObject(QVariant(), u"Descriptions"_s);
    EXPECT_FALSE(prefs.objectForKey(u"Descriptions"_s).isValid());
    // Removing a key that is not there is allowed and does nothing to the rest.
    prefs.removeObjectForKey(u"never there"_s);

    // The markers count: the store is empty only when nothing at all is left.
    EXPECT_FALSE(prefs.empty());
    prefs.removeObjectForKey(storekey::convertedFromPlist);
    EXPECT_TRUE(prefs.empty());
}

// The conversion is made when a value is set and not when it is written. Otherwise a value would
// change its kind between one run of the program and the next.
TEST_F(ZuPrefsTest, qtKindsAreStoredAsTheRecordKindsTheyReloadAs)
{
    ZuPrefs& prefs = freshPrefs();
    prefs.setObject(int(5), u"int"_s);
    prefs.setObject(QStringList{u"append"_s}, u"Preferences"_s);
    prefs.setObject(QDate(2024, 3, 1), u"day"_s);
    // Taken before the write, so the comparison below sets the store as it was in memory against
    // the reloaded one.
    const QVariantMap before = prefs.prefs();
    EXPECT_EQ(before.value(u"int"_s).typeId(), QMetaType::LongLong);
    EXPECT_EQ(before.value(u"Preferences"_s).typeId(), QMetaType::QVariantList);
    EXPECT_EQ(before.value(u"day"_s).typeId(), QMetaType::QDateTime);
    ASSERT_TRUE(prefs.synchronize());
    EXPECT_TRUE(plist::identical(reloaded(), before));
}

TEST_F(ZuPrefsTest, aValueTheFileCannotHoldIsNotStoredAndSavingGoesOn)
{
    ZuPrefs& prefs = freshPrefs();
    prefs.setObject(u"kept"_s, u"LastRootDirectory"_s);
    // A refused value leaves the old one in place. It does not act like an invalid QVariant, which
    // would remove the key.
    prefs.setObject(QUrl(u"file:///tmp"_s), u"LastRootDirectory"_s);
    // The list is refused whole because of one item, even though the first could be stored. The
    // item is a valid QVariant holding an empty QUrl, so its kind is the trouble and not a missing
    // value.
    prefs.setObject(QVariantList{u"a"_s, QVariant(QUrl())}, u"Descriptions"_s);
    EXPECT_EQ(prefs.objectForKey(u"LastRootDirectory"_s), QVariant(u"kept"_s));
    EXPECT_FALSE(prefs.objectForKey(u"Descriptions"_s).isValid());
    // The refused values never entered the store, so they cannot make this write fail.
    EXPECT_TRUE(prefs.synchronize());
}

TEST_F(ZuPrefsTest, descriptionShowsTheWholeDictionaryReadably)
{
    ZuPrefs& prefs = freshPrefs();
    prefs.setObject(QVariantList{u"confirmAllTransactions"_s, u"say \"hi\""_s}, u"Preferences"_s);
    prefs.setInteger(2, u"amountsPrecision"_s);
    prefs.setDouble(1.0, u"scale"_s);
    prefs.setObject(QDateTime(QDate(2024, 5, 1), QTime(8, 0), QTimeZone::utc()), u"when"_s);
    prefs.setObject(QByteArray("\x01\x02\x03\x04\x05", 5), u"blob"_s);
    prefs.setObject(QVariantMap{}, u"ControlSettings"_s);
    // Keys come in the map's order, by character code, so capitals stand before small letters.
    // Kinds stay recognizable: 1.0 keeps its decimal beside the integer 2, a boolean reads YES,
    // and bytes are grouped by four. The marker is listed like the other keys.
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
})"_s;
    EXPECT_EQ(prefs.description(), expected);
}

TEST_F(ZuPrefsTest, aFileOfRandomBytesIsKeptAsideAndTheStoreRestartsMarked)
{
    QByteArray noise(4096, Qt::Uninitialized);
    // A fixed seed gives the same noise in each run, so a failure can be repeated.
    QRandomGenerator generator(20240229);
    for (char& byte : noise)
        byte = char(generator.bounded(256));
    ASSERT_TRUE(writeBytes(storePath(), noise));
    // Set before the store is loaded, because loading is what names the file kept aside: 23:59:58
    // on 29 February 2024 becomes 20240229-235958.
    clock::setNowForTesting(QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)));

    ZuPrefs& prefs = freshPrefs();
    // The store starts again with two markers: one tells of the loss, the other is the one a new
    // store has as well.
    EXPECT_TRUE(plist::identical(prefs.prefs(), QVariantMap{{storekey::reconstructedAfterCorruption, true},
                                                            {storekey::convertedFromPlist, true}}));
    const QString aside = storePath() + u".unreadable-20240229-235958";
    EXPECT_EQ(prefs.keptAsidePath(), aside);
    EXPECT_EQ(test::readFile(aside), noise);
    EXPECT_FALSE(QFileInfo::exists(storePath())); // moved, before anything could overwrite it

    // The next write makes a good store and leaves the copy alone.
    prefs.setObject(QVariantList{u"Rent"_s}, u"Descriptions"_s);
    ASSERT_TRUE(prefs.synchronize());
    EXPECT_EQ(test::readFile(aside), noise);
    ZuPrefs again(applicationIdentifier());
    // The file is good now, so this load sets nothing aside. The marker of the loss is part of the
    // written store and stays.
    EXPECT_TRUE(again.keptAsidePath().isEmpty());
    EXPECT_TRUE(again.boolForKey(storekey::reconstructedAfterCorruption));
    EXPECT_EQ(again.objectForKey(u"Descriptions"_s).toList(), QVariantList{u"Rent"_s});
}

TEST_F(ZuPrefsTest, unreadableStoresOfEveryKindAreKeptAside)
{
    // A valid archive to cut short. Its Descriptions key is also what must not show up in a store
    // restarted from the truncated bytes.
    const QByteArray good = KeyedArchive::encode(QVariantMap{{u"Descriptions"_s, QVariantList{u"Rent"_s}}});
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"an empty file", QByteArray()},
        {"a truncated archive", good.left(good.size() - 10)},
        {"an archive whose root is a list", KeyedArchive::encode(QVariantList{u"Rent"_s})},
        {"an archive with a reference cycle",
         test::readFile(test::dataPath(u"prefs/refused/self-reference.archive"_s))},
        {"a plain list that is no dictionary",
         test::readFile(test::dataPath(u"prefs/refused/plain-root-not-a-dictionary.plist"_s))},
        {"text", QByteArray("Preferences = (append);")},
    };
    // Moves the clock on by a second per case, so each file kept aside gets a name of its own
    // without a number added.
    int second = 0;
    for (const Case& c : cases) {
        // The case before moved its file away, so the store path is free again here.
        ASSERT_TRUE(writeBytes(storePath(), c.bytes)) << c.what;
        clock::setNowForTesting(QDateTime(QDate(2025, 1, 1), QTime(0, 0, second++)));
        ZuPrefs prefs(applicationIdentifier());
        EXPECT_TRUE(prefs.boolForKey(storekey::reconstructedAfterCorruption)) << c.what;
        EXPECT_FALSE(prefs.objectForKey(u"Descriptions"_s).isValid()) << c.what;
        // Stops the test on failure, since the next line reads the file at this path.
        ASSERT_FALSE(prefs.keptAsidePath().isEmpty()) << c.what;
        EXPECT_EQ(test::readFile(prefs.keptAsidePath()), c.bytes) << c.what;
    }
}

TEST_F(ZuPrefsTest, aKeptAsideNameThatIsTakenGetsANumber)
{
    clock::setNowForTesting(QDateTime(QDate(2024, 7, 1), QTime(10, 0, 0)));
    // The very name that the clock set above will produce, taken in advance.
    const QString taken = storePath() + u".unreadable-20240701-100000";
    ASSERT_TRUE(writeBytes(taken, "earlier"));
    ASSERT_TRUE(writeBytes(storePath(), "later"));
    ZuPrefs& prefs = freshPrefs();
    // Numbering starts at 2, the first file counting as number one. Renaming over the taken name
    // would have destroyed the earlier copy, whose bytes are checked next.
    EXPECT_EQ(prefs.keptAsidePath(), taken + u"-2");
    EXPECT_EQ(test::readFile(taken), QByteArray("earlier"));
    EXPECT_EQ(test::readFile(taken + u"-2"), QByteArray("later"));
}

TEST_F(ZuPrefsTest, anOversizeFileIsKeptAsideWithoutBeingRead)
{
    // The file is opened directly and not with writeBytes, so its folder has to be made here.
    QDir().mkpath(QFileInfo(storePath()).absolutePath());
    QFile file(storePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // One byte over the limit, the smallest size that has to be refused.
    ASSERT_TRUE(file.resize(KeyedArchive::Limits{}.maxBytes + 1)); // sparse, no disk used
    file.close();
    ZuPrefs& prefs = freshPrefs();
    EXPECT_TRUE(prefs.boolForKey(storekey::reconstructedAfterCorruption));
    // Only the size is compared, so the test does not read the big file either.
    EXPECT_EQ(QFileInfo(prefs.keptAsidePath()).size(), KeyedArchive::Limits{}.maxBytes + 1);
}

// Property lists and archives, each in binary or XML form, load as a store without being taken for
// damaged files.
TEST_F(ZuPrefsTest, storesWrittenAsPlainListsOrByApplesArchiverAreRead)
{
    struct Case {
        const char* file;
        const char* key;
        QVariant value;
    };
    const Case cases[] = {
        {"prefs/plain-store.plist", "amountsPrecision", QVariant(qint64(2))},
        {"prefs/plain-store.xml", "Descriptions", QVariant(QVariantList{u"Coffee"_s, u"Rent"_s})},
        {"prefs/plain-store.xml", "blob", QVariant(QByteArray("\x10\x20"))},
        {"prefs/apple-archive.prefs", "Name", QVariant(u"Checking \u00e9"_s)},
        {"prefs/apple-archive-xml.prefs", "On", QVariant(true)},
    };
    // Each case writes over the file of the one before. The stores are only read, so nothing but
    // the sample bytes is ever on disk.
    for (const Case& c : cases) {
        ASSERT_TRUE(writeBytes(storePath(), test::readFile(test::dataPath(QString::fromLatin1(c.file)))));
        ZuPrefs prefs(applicationIdentifier());
        // The marker must be missing altogether, not merely false.
        EXPECT_FALSE(prefs.objectForKey(storekey::reconstructedAfterCorruption).isValid()) << c.file;
        EXPECT_TRUE(prefs.keptAsidePath().isEmpty()) << c.file;
        EXPECT_TRUE(plist::identical(prefs.objectForKey(QString::fromLatin1(c.key)), c.value))
            << c.file << " " << c.key;
    }
    // The plain store already had the import marker; the archive did not, and gets it.
    ZuPrefs prefs(applicationIdentifier());
    // The last case left an archive without the marker on disk, so the value seen here was added
    // while loading.
    EXPECT_TRUE(plist::identical(prefs.objectForKey(storekey::convertedFromPlist), QVariant(true)));
}

// With two identifiers the store is read under the first and written under the second. The old
// file stays as it was, so a program that uses the old name still finds its data.
TEST_F(ZuPrefsTest, aNewIdentifierReadsTheOldFileAndWritesUnderTheNewName)
{
    const QString oldPath = ZuPrefs::pathForIdentifier(u"org.example.Old"_s);
    ASSERT_TRUE(
        writeBytes(oldPath, KeyedArchive::encode(QVariantMap{{u"Descriptions"_s, QVariantList{u"Rent"_s}},
                                                             {storekey::convertedFromPlist, true}})));
    const QByteArray oldBytes = test::readFile(oldPath);

    ZuPrefs prefs(u"org.example.Old"_s, u"org.example.New"_s);
    EXPECT_EQ(prefs.prefsPath(), ZuPrefs::pathForIdentifier(u"org.example.New"_s));
    EXPECT_EQ(prefs.objectForKey(u"Descriptions"_s).toList(), QVariantList{u"Rent"_s});
    prefs.setBool(true, u"moved"_s);
    ASSERT_TRUE(prefs.synchronize());

    EXPECT_EQ(test::readFile(oldPath), oldBytes);
    // Opened by the new name alone, so both the old values and the new one must be in the new
    // file.
    ZuPrefs renamed(u"org.example.New"_s);
    EXPECT_TRUE(renamed.boolForKey(u"moved"_s));
    EXPECT_EQ(renamed.objectForKey(u"Descriptions"_s).toList(), QVariantList{u"Rent"_s});
}

// A write that fails half-way (here the file size limit of the process stops it) leaves the
// previous file whole, and the store in memory as it was, so the next synchronize can succeed.
TEST_F(ZuPrefsTest, aFailedWriteLeavesTheOldFileWhole)
{
    ZuPrefs& prefs = freshPrefs();
    prefs.setObject(QVariantList{u"Rent"_s}, u"Descriptions"_s);
    ASSERT_TRUE(prefs.synchronize());
    const QByteArray before = test::readFile(storePath());

    // 256 KiB against the 64 KiB limit set below, while the file already on disk is far smaller.
    // The failure comes in the middle of this write.
    prefs.setObject(QByteArray(256 * 1024, 'x'), u"blob"_s);
    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // The default action of SIGXFSZ would end the test program. Ignored, the signal becomes a
    // failed write that synchronize can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The one call made under the small limit. The result is kept and checked later, after limit
    // and handler are back.
    const bool written = prefs.synchronize();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(test::readFile(storePath()), before);
    // The store's lock file begins with a dot and is not listed without QDir::Hidden, so the count
    // of one is the store itself.
    EXPECT_EQ(QDir(QFileInfo(storePath()).absolutePath()).entryList(QDir::Files).size(), 1); // no leftovers
    // The failed write does not undo the change in memory, which is why the next synchronize can
    // bring it to disk.
    EXPECT_EQ(prefs.objectForKey(u"blob"_s).toByteArray().size(), 256 * 1024);
    EXPECT_TRUE(prefs.synchronize());
    EXPECT_EQ(reloaded().value(u"blob"_s).toByteArray().size(), 256 * 1024);
}

TEST_F(ZuPrefsTest, anUnwritableFolderLeavesTheOldFileWhole)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into any folder";
    ZuPrefs& prefs = freshPrefs();
    ASSERT_TRUE(prefs.synchronize());
    const QByteArray before = test::readFile(storePath());
    const QString folder = QFileInfo(storePath()).absolutePath();
    // The store file itself stays writable; it is the folder that now refuses new files and
    // renames.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    prefs.setBool(true, u"changed"_s);
    EXPECT_FALSE(prefs.synchronize());
    // Restored before the check, so that the temporary home can be removed whatever the check
    // finds.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(test::readFile(storePath()), before);
}

TEST_F(ZuPrefsTest, aWriteBatchWritesOnceAtItsEndAndOnlyWhenAsked)
{
    ZuPrefs& prefs = freshPrefs();
    const QString path = prefs.prefsPath();
    {
        ZuPrefs::WriteBatch outer(&prefs);
        prefs.setObject(u"one"_s, u"a"_s);
        // Inside a batch synchronize answers true and only notes that a write is wanted. A true
        // result here does not mean the file is up to date.
        EXPECT_TRUE(prefs.synchronize());
        {
            ZuPrefs::WriteBatch inner(&prefs);
            prefs.setObject(u"two"_s, u"b"_s);
            prefs.synchronize();
        }
        EXPECT_FALSE(QFile::exists(path)); // the inner batch's end is not the outermost
    }
    ASSERT_TRUE(QFile::exists(path));
    // The write at the outermost end carries what was set inside the inner batch too.
    EXPECT_EQ(ZuPrefs(applicationIdentifier()).objectForKey(u"b"_s), QVariant(u"two"_s));

    // The file is removed so that a write by the next batch would show, even one with the same
    // content.
    QFile::remove(path);
    {
        ZuPrefs::WriteBatch unused(&prefs);
    }
    EXPECT_FALSE(QFile::exists(path)); // nothing asked for a write
}

// The count must differ after each change and between stores with equal content, so a count
// remembered from one state cannot stand for another.
TEST_F(ZuPrefsTest, everyChangeGivesANewChangeCountThatNoOtherStoreHas)
{
    ZuPrefs& prefs = freshPrefs();
    // The order matters: the second entry removes what the first one set, and removeObjectForKey
    // needs the key that setDouble left. Each step thus really changes the store.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"setObject", [&] { prefs.setObject(u"x"_s, u"key"_s); }},
        {"setObject nothing", [&] { prefs.setObject(QVariant(), u"key"_s); }},
        {"setBool", [&] { prefs.setBool(true, u"key"_s); }},
        {"setInteger", [&] { prefs.setInteger(1, u"key"_s); }},
        {"setUInt32", [&] { prefs.setUInt32(2, u"key"_s); }},
        {"setFloat", [&] { prefs.setFloat(1.5f, u"key"_s); }},
        {"setDouble", [&] { prefs.setDouble(2.5, u"key"_s); }},
        {"removeObjectForKey", [&] { prefs.removeObjectForKey(u"key"_s); }},
        {"a draft given up",
         [&] {
             // The lambda returns the count while the draft is still open; the draft is given up
             // as the lambda ends. The count must then differ from the one inside and, by the
             // check in the loop, from the one before the draft, though the content is back as it
             // was.
             const quint64 inside = [&] {
                 ZuPrefs::Draft draft(&prefs);
                 prefs.setObject(u"draft"_s, u"key"_s);
                 return prefs.changeCount();
             }();
             EXPECT_NE(prefs.changeCount(), inside);
         }},
        {"a merge of another program's write",
         [&] {
             // Leaves nothing waiting, so the later synchronize has no change of its own and the
             // new count can come only from the merge. A failing ASSERT leaves this lambda, not
             // the whole test.
             ASSERT_TRUE(prefs.synchronize());
             ZuPrefs other(applicationIdentifier());
             other.setObject(u"theirs"_s, u"theirKey"_s);
             ASSERT_TRUE(other.synchronize());
             // Taken again here, as the loop's count is older than the other program's write.
             const quint64 before = prefs.changeCount();
             ASSERT_TRUE(prefs.synchronize());
             EXPECT_EQ(prefs.objectForKey(u"theirKey"_s), QVariant(u"theirs"_s));
             EXPECT_NE(prefs.changeCount(), before);
         }},
    };
    for (const auto& [what, change] : changes) {
        const quint64 before = prefs.changeCount();
        change();
        EXPECT_NE(prefs.changeCount(), before) << what;
    }
    // Holds the same values as prefs, so the count is all that tells them apart.
    const auto memory = ZuPrefs::inMemory(prefs.prefs());
    const ZuPrefs reloaded(applicationIdentifier());
    EXPECT_NE(memory->changeCount(), prefs.changeCount());
    EXPECT_NE(reloaded.changeCount(), prefs.changeCount());
    EXPECT_NE(reloaded.changeCount(), memory->changeCount());
}

TEST_F(ZuPrefsTest, aDraftIsWrittenOnceWhenCommittedAndGivenUpWhole)
{
    ZuPrefs& prefs = freshPrefs();
    prefs.setObject(QVariantList{u"Food"_s}, u"Categories"_s);
    ASSERT_TRUE(prefs.synchronize());
    const QString path = prefs.prefsPath();
    // The file from before the drafts. Equal bytes later show that no draft reached the disk.
    const QByteArray before = test::readFile(path);

    {
        ZuPrefs::Draft draft(&prefs);
        prefs.setObject(QVariantList{u"Food"_s, u"Rent"_s}, u"Categories"_s);
        // Held back like a write in a batch, but here the draft is never committed, so no write
        // follows at all.
        prefs.synchronize();
        {
            // An inner draft that is committed leaves its changes to the outer one.
            ZuPrefs::Draft inner(&prefs);
            prefs.setObject(u"AMAZON"_s, u"Instructions"_s);
            prefs.synchronize();
            inner.commit();
        }
        // After the inner commit the change is visible in memory, though it still depends on the
        // outer draft.
        EXPECT_EQ(prefs.objectForKey(u"Instructions"_s), QVariant(u"AMAZON"_s));
        EXPECT_EQ(test::readFile(path), before);
    }
    // Given up: the store in memory is back as it was, and the file was not touched.
    EXPECT_FALSE(prefs.objectForKey(u"Instructions"_s).isValid());
    // Giving up the outer draft also undoes the committed inner one: Instructions is gone and
    // Categories is {Food} again.
    EXPECT_EQ(prefs.objectForKey(u"Categories"_s), QVariant(QVariantList{u"Food"_s}));
    EXPECT_EQ(test::readFile(path), before);

    {
        ZuPrefs::Draft draft(&prefs);
        prefs.setObject(QVariantList{u"Food"_s, u"Gifts"_s}, u"Categories"_s);
        prefs.synchronize();
        {
            // Given up at the end of its block. It takes back Instructions alone and leaves the
            // outer draft's Gifts standing.
            ZuPrefs::Draft given(&prefs); // given up inside a draft that is kept
            prefs.setObject(u"lost"_s, u"Instructions"_s);
            prefs.synchronize();
        }
        draft.commit();
        // Checked while the draft still exists, so it is commit that writes and not the end of the
        // block.
        EXPECT_NE(test::readFile(path), before);
    }
    const ZuPrefs reread(applicationIdentifier());
    EXPECT_EQ(reread.objectForKey(u"Categories"_s), QVariant(QVariantList{u"Food"_s, u"Gifts"_s}));
    // The synchronize called inside the inner draft must not have let its value slip into the
    // file.
    EXPECT_FALSE(reread.objectForKey(u"Instructions"_s).isValid());
}
