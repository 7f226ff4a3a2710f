/*
 * Checks that values written as keyed archives come back with the same kinds, that the archive has
 * the layout of Apple's NSKeyedArchiver, and that malformed or oversized input is refused. Values
 * pass through encode and decode in memory, or through writeFile and readFile on disk. Where a
 * test needs a layout the encoder would not produce, it builds the object table by hand and turns
 * it into bytes with plist::toBinary; a Uid there is a position in the $objects list. Most results
 * are compared with plist::identical, because the kind of a value matters as well as its content.
 */
#include "core/base/PropertyList.h"
#include "core/prefs/KeyedArchive.h"
#include "core/prefs/ZuPrefs.h"
#include "support/PropertyListValues.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <limits>

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;
using plist::Uid;

namespace {

// Follows a reference by using its number as an index into the object table. A position outside
// the table, or an entry that is no map, gives an empty map, so a broken archive shows up as a
// failed comparison and not as a crash.
QVariantMap objectAt(const QVariantList& objects, const QVariant& reference)
{
    return objects.value(qsizetype(reference.value<Uid>().value)).toMap();
}

// Takes two steps: the object's $class reference leads to a class entry in the same table, and
// that entry holds the name. An object without a usable class gives an empty string.
QString classNameOf(const QVariantList& objects, const QVariantMap& object)
{
    return objectAt(objects, object.value(u"$class"_s)).value(u"$classname"_s).toString();
}

} // namespace

// Pairs that are easily confused stand side by side here: true and 1, 1 and 1.0, an empty text and
// an empty list or map. Comparing by kind is what keeps them apart.
TEST(KeyedArchive, everyKindRoundTripsAsItsOwnKind)
{
    // The byte array is given its length because it starts with a zero byte, at which a
    // constructor without a length would stop. The integers go beyond 32 bits, up to the largest
    // qint64.
    const QVariantList values = {
        u"text \u00e9\u20ac"_s,
        u""_s,
        qint64(-1),
        std::numeric_limits<qint64>::max(),
        qint64(1) << 40,
        true,
        false,
        1.0, // a real that looks like an integer stays a real
        -273.15,
        QByteArray("\0\xfe", 2),
        utc(2024, 2, 29, 13, 14, 15, 678).toLocalTime(),
        utc(1850, 3, 1).toLocalTime(), // outside libplist's date node, fine as NS.time
        utc(2200, 12, 31, 23, 59, 59).toLocalTime(),
        QVariantList{},
        QVariantMap{},
        QVariantList{true, qint64(1), 1.0, u"1"_s},
        QVariantMap{{u"a"_s, QVariantList{QVariantMap{{u"b"_s, QVariantList{qint64(2)}}}}}},
    };
    for (const QVariant& value : values) {
        // Both as the root itself and inside a dictionary root, as the store keeps it.
        for (const QVariant& root : {value, QVariant(QVariantMap{{u"key"_s, value}})}) {
            const auto back = KeyedArchive::decode(KeyedArchive::encode(root));
            // Ends the whole test at the first value that cannot be read back, since the next
            // check dereferences the result.
            ASSERT_TRUE(back.has_value()) << describe(value).toStdString();
            EXPECT_TRUE(plist::identical(*back, root))
                << describe(value).toStdString() << " came back as " << describe(*back).toStdString();
        }
    }
}

TEST(KeyedArchive, writesTheStandardLayout)
{
    const QVariantMap root{{u"Preferences"_s, QVariantList{u"append"_s}},
                           {u"fromDate"_s, utc(2001, 1, 2)},
                           {u"record"_s, QVariantMap{{u"Name"_s, u"append"_s}}}};
    // Read as a bare property list and not with decode, so that the references and class entries
    // stay visible to the checks.
    const auto parsed = plist::parse(KeyedArchive::encode(root));
    ASSERT_TRUE(parsed.has_value());
    const QVariantMap top = parsed->toMap();
    EXPECT_EQ(top.value(u"$archiver"_s), QVariant(u"NSKeyedArchiver"_s));
    EXPECT_TRUE(plist::identical(top.value(u"$version"_s), QVariant(qint64(100000))));
    const QVariantList objects = top.value(u"$objects"_s).toList();
    ASSERT_FALSE(objects.isEmpty());
    // Position 0 is taken by the null marker, so real objects start at 1.
    EXPECT_EQ(objects.first(), QVariant(u"$null"_s));

    // The way in is $top, then its "root" reference, then the object table. The root is archived
    // as a mutable dictionary, while the dictionary nested in it further down is a plain
    // NSDictionary.
    const QVariantMap rootObject = objectAt(objects, top.value(u"$top"_s).toMap().value(u"root"_s));
    EXPECT_EQ(classNameOf(objects, rootObject), u"NSMutableDictionary"_s);
    const QVariantList keys = rootObject.value(u"NS.keys"_s).toList();
    const QVariantList members = rootObject.value(u"NS.objects"_s).toList();
    // Both sizes are asserted before the loop below indexes the two lists in step.
    ASSERT_EQ(keys.size(), 3);
    ASSERT_EQ(members.size(), 3);
    // A dictionary is archived as two parallel lists, keys and members, where equal positions
    // belong together. Gathering them by key text leaves the checks independent of the order in
    // which the keys were written.
    QVariantMap byKey;
    for (qsizetype i = 0; i < keys.size(); ++i)
        byKey.insert(objects.value(qsizetype(keys[i].value<Uid>().value)).toString(), members[i]);

    const QVariantMap list = objectAt(objects, byKey.value(u"Preferences"_s));
    EXPECT_EQ(classNameOf(objects, list), u"NSArray"_s);
    const QVariantMap date = objectAt(objects, byKey.value(u"fromDate"_s));
    EXPECT_EQ(classNameOf(objects, date), u"NSDate"_s);
    // NS.time counts seconds from the start of 2001 in UTC, so 2 January 2001 is one day, 24 x 60
    // x 60 = 86400. It has to be a real, not an integer.
    EXPECT_TRUE(plist::identical(date.value(u"NS.time"_s), QVariant(86400.0)));
    const QVariantMap record = objectAt(objects, byKey.value(u"record"_s));
    EXPECT_EQ(classNameOf(objects, record), u"NSDictionary"_s);
    // Equal strings are one object: "append" in the list and as the record's name.
    EXPECT_EQ(list.value(u"NS.objects"_s).toList().first().value<Uid>(),
              record.value(u"NS.objects"_s).toList().first().value<Uid>());
}

// The input is stored fixture data and not our encoder's output, so a mistake made alike in encode
// and decode cannot hide here. Both files have to give the same map.
TEST(KeyedArchive, readsWhatApplesArchiverWrites)
{
    // Used under both Left and Right, so each key has to come back with the full list.
    const QVariantList shared{u"a"_s, u"Name"_s};
    const QVariantMap expected{
        {u"Name"_s, u"Checking \u00e9"_s},
        {u"Blob"_s, QByteArray("\x00\x01\x02\xff", 4)},
        {u"When"_s, utc(2023, 3, 8, 20, 26, 40, 500).toLocalTime()},
        {u"Count"_s, qint64(42)},
        {u"Ratio"_s, 0.25},
        {u"On"_s, true},
        {u"Left"_s, shared},
        {u"Right"_s, shared},
        {u"Inline"_s, QByteArray("inline bytes")},
    };
    for (const QString& file : {u"prefs/apple-archive.prefs"_s, u"prefs/apple-archive-xml.prefs"_s}) {
        const auto root = KeyedArchive::readFile(test::dataPath(file));
        ASSERT_TRUE(root.has_value()) << file.toStdString();
        EXPECT_TRUE(plist::identical(*root, expected)) << file.toStdString();
    }
}

TEST(KeyedArchive, plainListsAreReadOnlyWhenAskedFor)
{
    const QString file = test::dataPath(u"prefs/plain-store.xml"_s);
    // Without the second argument only an archive is accepted, so the same file that is read below
    // gives nothing here.
    EXPECT_FALSE(KeyedArchive::readFile(file).has_value());
    const auto root = KeyedArchive::readFile(file, KeyedArchive::Form::ArchiveOrPropertyList);
    ASSERT_TRUE(root.has_value());
    EXPECT_TRUE(plist::identical(root->toMap().value(u"amountsPrecision"_s), QVariant(qint64(2))));
    // A plain list is a dictionary of record kinds; a list root or a reference is no store.
    EXPECT_FALSE(KeyedArchive::readFile(test::dataPath(u"prefs/refused/plain-root-not-a-dictionary.plist"_s),
                                        KeyedArchive::Form::ArchiveOrPropertyList)
                     .has_value());
    // A dictionary root alone is not enough: the reference inside it has no object table to point
    // into, so the list is refused even in the wider form.
    const QByteArray withReference = plist::toBinary(QVariantMap{{u"r"_s, QVariant::fromValue(Uid{1})}});
    EXPECT_FALSE(KeyedArchive::decode(withReference, KeyedArchive::Form::ArchiveOrPropertyList).has_value());
}

// One fault per file: cycles, depth, references out of the table, nulls, unknown classes,
// members of the wrong kind, shared objects that would expand beyond bounds, broken lists.
TEST(KeyedArchive, untrustedArchivesAreRefused)
{
    const QDir folder(test::dataPath(u"prefs/refused"_s));
    // The folder's .plist file is not matched by these patterns; the test of plain lists names it
    // directly.
    const QStringList files = folder.entryList({u"*.archive"_s, u"*.bplist"_s, u"*.xml"_s}, QDir::Files);
    // Without this a missing or empty folder would let the test pass with nothing checked.
    ASSERT_GE(files.size(), 30);
    for (const QString& file : files) {
        QElapsedTimer clock;
        clock.start();
        // Asks for the wider form, so that a file is not turned down merely for being a plain
        // list.
        EXPECT_FALSE(KeyedArchive::readFile(folder.filePath(file), KeyedArchive::Form::ArchiveOrPropertyList)
                         .has_value())
            << file.toStdString();
        // Refusing has to be quick as well: a small file whose shared objects multiply must be
        // given up before it is expanded at length.
        EXPECT_LT(clock.elapsed(), 2000) << file.toStdString();
    }
}

// Pins the limit only from both sides: 200 levels are read and the file named for 300 is refused.
// A limit moved within that range keeps the test passing.
TEST(KeyedArchive, depthLimitIsAFewHundredLevels)
{
    const auto nested = KeyedArchive::readFile(test::dataPath(u"prefs/nested-200.archive"_s));
    ASSERT_TRUE(nested.has_value());
    QVariant inner = *nested;
    int depth = 0;
    // Peels off one list per turn by taking its first element. An empty list would give an invalid
    // value, which is no list and so ends the loop too.
    while (inner.typeId() == QMetaType::QVariantList) {
        inner = inner.toList().value(0);
        ++depth;
    }
    EXPECT_EQ(depth, 200);
    EXPECT_EQ(inner, QVariant(u"bottom"_s));
    EXPECT_FALSE(KeyedArchive::readFile(test::dataPath(u"prefs/refused/deep-300.archive"_s)).has_value());
}

TEST(KeyedArchive, sharedObjectsCountEveryTimeTheyAreUsed)
{
    // A list that refers fifty times to one record: one object in the file, but the reader
    // counts what it stands for (the list, and fifty times the record with two keys and two
    // values).
    const auto uid = [](quint64 n) { return QVariant::fromValue(Uid{n}); };
    const auto classOf = [](const QString& name) {
        return QVariantMap{{u"$classname"_s, name}, {u"$classes"_s, QVariantList{name, u"NSObject"_s}}};
    };
    // The numbers given to uid are positions in this list: 1 is the outer list, 2 the record, 3
    // and 8 the classes, 4 and 5 the keys, 6 and 7 the values. An entry put in between shifts all
    // the later ones, and the references must follow.
    const QVariantList objects{
        u"$null"_s,
        QVariantMap{{u"NS.objects"_s, QVariantList(50, uid(2))}, {u"$class"_s, uid(3)}},
        QVariantMap{{u"NS.keys"_s, QVariantList{uid(4), uid(5)}},
                    {u"NS.objects"_s, QVariantList{uid(6), uid(7)}},
                    {u"$class"_s, uid(8)}},
        classOf(u"NSArray"_s),
        u"a"_s,
        u"b"_s,
        u"x"_s,
        u"y"_s,
        classOf(u"NSDictionary"_s),
    };
    const QByteArray bytes = plist::toBinary(QVariantMap{{u"$archiver"_s, u"NSKeyedArchiver"_s},
                                                         {u"$version"_s, qint64(100000)},
                                                         {u"$top"_s, QVariantMap{{u"root"_s, uid(1)}}},
                                                         {u"$objects"_s, objects}});
    KeyedArchive::Limits limits;
    // The exact count: 1 for the list and 50 times 5 for the record, its two keys and its two
    // values, which makes 251. The limit is inclusive, so 250 is one too few.
    limits.maxObjects = 251;
    const auto back = KeyedArchive::decode(bytes, KeyedArchive::Form::ArchiveOnly, limits);
    ASSERT_TRUE(back.has_value());
    const QVariantMap record{{u"a"_s, u"x"_s}, {u"b"_s, u"y"_s}};
    EXPECT_TRUE(plist::identical(*back, QVariantList(50, record)));
    limits.maxObjects = 250;
    EXPECT_FALSE(KeyedArchive::decode(bytes, KeyedArchive::Form::ArchiveOnly, limits).has_value());
}

TEST(KeyedArchive, mapKeysInAnyOrderAreReadAsTheyAreListed)
{
    // Archivers list a map's keys in the order they keep them, which need not be ours; a key
    // listed twice keeps the value listed last.
    const auto uid = [](quint64 n) { return QVariant::fromValue(Uid{n}); };
    // Read in step, the pairs are zebra z1, apple a1, mango m1, zebra last, apple last. The
    // repeated keys end with "last" and mango keeps m1, which also shows that a repeat does not
    // shift the pairing of the others.
    const QVariantList objects{
        u"$null"_s,
        QVariantMap{{u"NS.keys"_s, QVariantList{uid(3), uid(4), uid(5), uid(3), uid(4)}},
                    {u"NS.objects"_s, QVariantList{uid(6), uid(7), uid(8), uid(9), uid(9)}},
                    {u"$class"_s, uid(2)}},
        QVariantMap{{u"$classname"_s, u"NSDictionary"_s}, {u"$classes"_s, QVariantList{u"NSDictionary"_s}}},
        u"zebra"_s,
        u"apple"_s,
        u"mango"_s,
        u"z1"_s,
        u"a1"_s,
        u"m1"_s,
        u"last"_s,
    };
    const QByteArray bytes = plist::toBinary(QVariantMap{{u"$archiver"_s, u"NSKeyedArchiver"_s},
                                                         {u"$version"_s, qint64(100000)},
                                                         {u"$top"_s, QVariantMap{{u"root"_s, uid(1)}}},
                                                         {u"$objects"_s, objects}});
    const auto back = KeyedArchive::decode(bytes);
    ASSERT_TRUE(back.has_value());
    const QVariantMap expected{{u"apple"_s, u"last"_s}, {u"mango"_s, u"m1"_s}, {u"zebra"_s, u"last"_s}};
    EXPECT_TRUE(plist::identical(*back, expected)) << describe(*back).toStdString();
}

// Encoding reports failure by an empty byte array. One value that cannot be archived fails the
// whole root: an invalid date inside a dictionary is not just left out.
TEST(KeyedArchive, valuesThatCannotBeArchivedGiveNothing)
{
    EXPECT_TRUE(KeyedArchive::encode(QVariant()).isEmpty());
    EXPECT_TRUE(KeyedArchive::encode(QVariantMap{{u"d"_s, QDateTime()}}).isEmpty());
    // A Uid is how an archive refers to its own objects, so it is not accepted as a value to be
    // stored.
    EXPECT_TRUE(KeyedArchive::encode(QVariantList{QVariant::fromValue(Uid{1})}).isEmpty());
    // Qt kinds that map onto record kinds are archived as those.
    const auto back = KeyedArchive::decode(KeyedArchive::encode(QVariantMap{{u"n"_s, int(3)}}));
    ASSERT_TRUE(back.has_value());
    // The int comes back as a qint64, so a caller that compares kinds must expect the wider type.
    EXPECT_TRUE(plist::identical(*back, QVariantMap{{u"n"_s, qint64(3)}}));
}

class KeyedArchiveFileTest : public test::IsolatedTest {};

TEST_F(KeyedArchiveFileTest, writeFileReplacesTheFileWhole)
{
    const QString path = homeFile(u"state.qifk"_s);
    ASSERT_TRUE(KeyedArchive::writeFile(path, QVariantMap{{u"first"_s, true}}));
    // The second write has a different key, so anything merged with or left over from the first
    // would show in the comparison below.
    ASSERT_TRUE(KeyedArchive::writeFile(path, QVariantMap{{u"second"_s, qint64(2)}}));
    const auto back = KeyedArchive::readFile(path);
    ASSERT_TRUE(back.has_value());
    EXPECT_TRUE(plist::identical(*back, QVariantMap{{u"second"_s, qint64(2)}}));
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(homePath()).entryList(QDir::Files), QStringList{u"state.qifk"_s});

    // A value that cannot be archived leaves the old file as it was.
    EXPECT_FALSE(KeyedArchive::writeFile(path, QVariantMap{{u"bad"_s, QDateTime()}}));
    EXPECT_TRUE(plist::identical(*KeyedArchive::readFile(path), QVariantMap{{u"second"_s, qint64(2)}}));
    // A missing folder is the caller's to make.
    EXPECT_FALSE(KeyedArchive::writeFile(homeFile(u"missing/state.qifk"_s), QVariantMap{}));
}

TEST_F(KeyedArchiveFileTest, readFileRefusesWhatIsNoFileOrTooLarge)
{
    EXPECT_FALSE(KeyedArchive::readFile(homeFile(u"absent"_s)).has_value());
    EXPECT_FALSE(KeyedArchive::readFile(homePath()).has_value()); // a folder

    const QString path = homeFile(u"big.lxef"_s);
    // The limits below are taken from the real encoded size and not from a fixed number, so the
    // test stays exact if the encoding's length changes.
    const QByteArray bytes = KeyedArchive::encode(QVariantMap{{u"Name"_s, QString(500, u'x')}});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing writes out what QFile still buffers; otherwise the reads below could find a shorter
    // file.
    file.close();
    KeyedArchive::Limits limits;
    // The limit is inclusive: a file of exactly maxBytes is read, and with the limit one byte
    // lower the same file is refused.
    limits.maxBytes = bytes.size();
    EXPECT_TRUE(KeyedArchive::readFile(path, KeyedArchive::Form::ArchiveOnly, limits).has_value());
    limits.maxBytes = bytes.size() - 1;
    EXPECT_FALSE(KeyedArchive::readFile(path, KeyedArchive::Form::ArchiveOnly, limits).has_value());
}
