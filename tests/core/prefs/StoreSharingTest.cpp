// The store shared with other programs: the application and the batch converter (or two copies
// of the application) writing one file, each through its own ZuPrefs.
#include "core/base/AppIdentity.h"
#include "core/base/AtomicFile.h"
#include "core/base/PropertyList.h"
#include "core/prefs/KeyedArchive.h"
#include "core/prefs/ZuPrefs.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// Builds the list as QVariants holding QString, the form in which the store keeps text lists. Each
// item must end with a null character, as fromUtf16 is given no length.
QVariantList texts(std::initializer_list<const char16_t*> items)
{
    QVariantList list;
    for (const char16_t* item : items)
        list.append(QString::fromUtf16(item));
    return list;
}

// A record as the Instructions list holds it. The merge tells records apart by descriptionMatch
// without regard to case: the cases below treat "A" and "a" as one record.
QVariantMap rule(const QString& match, const QString& category)
{
    return {{u"descriptionMatch"_s, match}, {u"category"_s, category}};
}

// description() prints a whole store, so the value is wrapped under a key of its own in a store
// without a file. It serves the failure messages.
std::string dump(const QVariant& value)
{
    return ZuPrefs::inMemory({{u"v"_s, value}})->description().toStdString();
}

} // namespace

// Per key: the side that changed it wins; a list both changed is merged item by item.
TEST(StoreMerge, eachSidesChangesAreKept)
{
    struct Case {
        const char* what;
        // The base is the state both sides started from. It is what tells a removal from an
        // addition: with base {a}, ours empty and theirs {a, b}, the missing a was removed by us
        // and b was added by them, so {b} remains.
        QVariantMap base, ours, theirs, expected;
    };
    // Stands in for a store without the key under test, and brings one unchanged key that the
    // merge has to carry through.
    const QVariantMap common{{u"Keep"_s, u"same"_s}};
    // Works on a copy, so common stays the same for all the cases.
    const auto with = [&common](QVariantMap extra) {
        QVariantMap map = common;
        map.insert(extra);
        return map;
    };
    // The order in each case is base, ours, theirs, expected. Integers are written as 1LL because
    // the store keeps 64-bit integers and the comparison looks at the kind too. For lists,
    // additions from both sides are put in sorted order between the items they share: Dining and
    // Gifts against Books, Food and Pets, all between Auto and Rent, give Auto, Books, Dining,
    // Food, Gifts, Pets, Rent. A removal gives way when the other side changed the same record, so
    // that change is not lost.
    const Case cases[] = {
        {"a key only we changed", with({{u"a"_s, 1LL}}), with({{u"a"_s, 2LL}}), with({{u"a"_s, 1LL}}),
         with({{u"a"_s, 2LL}})},
        {"a key only they changed", with({{u"a"_s, 1LL}}), with({{u"a"_s, 1LL}}), with({{u"a"_s, 3LL}}),
         with({{u"a"_s, 3LL}})},
        {"a key both changed takes ours", with({{u"a"_s, 1LL}}), with({{u"a"_s, 2LL}}), with({{u"a"_s, 3LL}}),
         with({{u"a"_s, 2LL}})},
        {"keys each side added", common, with({{u"mine"_s, true}}), with({{u"theirs"_s, true}}),
         with({{u"mine"_s, true}, {u"theirs"_s, true}})},
        {"a key we removed", with({{u"a"_s, 1LL}}), common, with({{u"a"_s, 1LL}, {u"b"_s, 1LL}}),
         with({{u"b"_s, 1LL}})},
        {"a key they removed", with({{u"a"_s, 1LL}}), with({{u"a"_s, 1LL}, {u"b"_s, 1LL}}), common,
         with({{u"b"_s, 1LL}})},
        {"a boolean is not the integer 1", with({{u"a"_s, 1LL}}), with({{u"a"_s, true}}),
         with({{u"a"_s, 1LL}}), with({{u"a"_s, true}})},
        // Sorted text lists (descriptions, categories) stay sorted, with both sides' additions.
        {"texts both added",
         {{u"Descriptions"_s, texts({u"Bakery", u"Rent"})}},
         {{u"Descriptions"_s, texts({u"Bakery", u"Coffee", u"Rent", u"Zoo"})}},
         {{u"Descriptions"_s, texts({u"Apples", u"Bakery", u"Dentist", u"Rent"})}},
         {{u"Descriptions"_s, texts({u"Apples", u"Bakery", u"Coffee", u"Dentist", u"Rent", u"Zoo"})}}},
        {"texts added between the same neighbours",
         {{u"Categories"_s, texts({u"Auto", u"Rent"})}},
         {{u"Categories"_s, texts({u"Auto", u"Dining", u"Gifts", u"Rent"})}},
         {{u"Categories"_s, texts({u"Auto", u"Books", u"Food", u"Pets", u"Rent"})}},
         {{u"Categories"_s, texts({u"Auto", u"Books", u"Dining", u"Food", u"Gifts", u"Pets", u"Rent"})}}},
        {"a text we removed and one they added",
         {{u"Categories"_s, texts({u"Auto", u"Old", u"Rent"})}},
         {{u"Categories"_s, texts({u"Auto", u"Rent"})}},
         {{u"Categories"_s, texts({u"Auto", u"New", u"Old", u"Rent"})}},
         {{u"Categories"_s, texts({u"Auto", u"New", u"Rent"})}}},
        {"the same text added on both sides comes once",
         {{u"Descriptions"_s, texts({u"Rent"})}},
         {{u"Descriptions"_s, texts({u"Coffee", u"Rent"})}},
         {{u"Descriptions"_s, texts({u"Coffee", u"Rent"})}},
         {{u"Descriptions"_s, texts({u"Coffee", u"Rent"})}}},
        {"a list both made", common, with({{u"Descriptions"_s, texts({u"B", u"D"})}}),
         with({{u"Descriptions"_s, texts({u"A", u"C"})}}),
         with({{u"Descriptions"_s, texts({u"A", u"B", u"C", u"D"})}})},
        // The categories' list: a sorted part, then the accounts' entries.
        {"categories before the accounts' entries",
         {{u"Categories"_s, texts({u"Food", u"[Checking]"})}},
         {{u"Categories"_s, texts({u"Food", u"Travel", u"[Checking]"})}},
         {{u"Categories"_s, texts({u"Auto", u"Food", u"[Checking]"})}},
         {{u"Categories"_s, texts({u"Auto", u"Food", u"Travel", u"[Checking]"})}}},
        // Records: by their name; one both sides made or changed takes ours.
        {"instructions both added",
         {{u"Instructions"_s, QVariantList{rule(u"MARKET"_s, u"Food"_s)}}},
         {{u"Instructions"_s, QVariantList{rule(u"MARKET"_s, u"Food"_s), rule(u"SHELL"_s, u"Auto"_s)}}},
         {{u"Instructions"_s, QVariantList{rule(u"ACME"_s, u"Salary"_s), rule(u"MARKET"_s, u"Food"_s),
                                           rule(u"TARGET"_s, u"Home"_s)}}},
         {{u"Instructions"_s, QVariantList{rule(u"ACME"_s, u"Salary"_s), rule(u"MARKET"_s, u"Food"_s),
                                           rule(u"SHELL"_s, u"Auto"_s), rule(u"TARGET"_s, u"Home"_s)}}}},
        {"an instruction only we changed, one only they changed",
         {{u"Instructions"_s, QVariantList{rule(u"A"_s, u"x"_s), rule(u"B"_s, u"x"_s)}}},
         {{u"Instructions"_s, QVariantList{rule(u"A"_s, u"ours"_s), rule(u"B"_s, u"x"_s)}}},
         {{u"Instructions"_s, QVariantList{rule(u"A"_s, u"x"_s), rule(u"B"_s, u"theirs"_s)}}},
         {{u"Instructions"_s, QVariantList{rule(u"A"_s, u"ours"_s), rule(u"B"_s, u"theirs"_s)}}}},
        {"an instruction both changed takes ours, once",
         {{u"Instructions"_s, QVariantList{rule(u"A"_s, u"x"_s), rule(u"B"_s, u"x"_s)}}},
         {{u"Instructions"_s, QVariantList{rule(u"A"_s, u"ours"_s), rule(u"B"_s, u"x"_s)}}},
         {{u"Instructions"_s, QVariantList{rule(u"a"_s, u"theirs"_s), rule(u"B"_s, u"x"_s)}}},
         {{u"Instructions"_s, QVariantList{rule(u"A"_s, u"ours"_s), rule(u"B"_s, u"x"_s)}}}},
        {"an instruction we removed that they changed stays",
         {{u"Instructions"_s, QVariantList{rule(u"A"_s, u"x"_s)}}},
         {{u"Instructions"_s, QVariantList{}}},
         {{u"Instructions"_s, QVariantList{rule(u"A"_s, u"theirs"_s)}}},
         {{u"Instructions"_s, QVariantList{rule(u"A"_s, u"theirs"_s)}}}},
    };
    for (const Case& c : cases) {
        const QVariantMap merged = ZuPrefs::merged(c.base, c.ours, c.theirs);
        // Compared with plist::identical, as the boolean case has to tell true from the integer 1.
        EXPECT_TRUE(plist::identical(merged, c.expected))
            << c.what << "\n got: " << dump(merged) << "\n expected: " << dump(c.expected);
    }
}

// Gives the tests two views of one store: through a ZuPrefs in memory, and straight from the file.
// Comparing them shows whether a change has been written or still waits.
class StoreSharingTest : public test::IsolatedTest {
protected:
    QString storePath() const { return ZuPrefs::pathForIdentifier(applicationIdentifier()); }
    static QVariantList listOf(const ZuPrefs& store, const QString& key)
    {
        return store.objectForKey(key).toList();
    }
    // Reads the file itself and goes past any open ZuPrefs. The result is dereferenced at once, so
    // call it only when a readable store is there.
    QVariantMap onDisk() const
    {
        return KeyedArchive::readFile(storePath(), KeyedArchive::Form::ArchiveOrPropertyList)->toMap();
    }
    // Changes the list as the program's own learning would: read, insert in sorted place, store
    // again. With {Food, Rent}, Dining stops at index 0 and Travel runs to the end, index 2. It
    // does not look for duplicates; a category already there would be added again in front of the
    // old one.
    void addCategory(ZuPrefs& store, const QString& category)
    {
        QVariantList list = listOf(store, u"Categories"_s);
        qsizetype at = 0;
        while (at < list.size() &&
               QString::compare(list.at(at).toString(), category, Qt::CaseInsensitive) < 0)
            ++at;
        // Keeping the list sorted without regard to case matters, as the expected merges below are
        // sorted lists.
        list.insert(at, category);
        store.setObject(list, u"Categories"_s);
    }
};

// Two programs with the store open, each learning something: whichever writes last keeps what
// the other wrote before it.
TEST_F(StoreSharingTest, twoStoresOnOneFileKeepEachOthersChanges)
{
    {
        ZuPrefs setup(applicationIdentifier());
        setup.setObject(texts({u"Food", u"Rent"}), u"Categories"_s);
        setup.setObject(u"M/d/yyyy"_s, u"OutputDateFormat"_s);
        ASSERT_TRUE(setup.synchronize());
    }
    // Both stores load before either one writes, so they start from the same base, {Food, Rent}.
    ZuPrefs application(applicationIdentifier());
    ZuPrefs other(applicationIdentifier());

    addCategory(application, u"Dining"_s);
    application.setObject(u"d/M/yyyy"_s, u"OutputDateFormat"_s);
    ASSERT_TRUE(application.synchronize());
    // This store has not seen Dining yet. It holds {Auto, Food, Rent, Travel} when it writes, and
    // the merge with the file has to bring Dining in.
    addCategory(other, u"Auto"_s);
    addCategory(other, u"Travel"_s);
    ASSERT_TRUE(other.synchronize());
    // And back: the first learns again after the second wrote.
    addCategory(application, u"Gifts"_s);
    // Here the application's base is its own last write, {Dining, Food, Rent}, while the file has
    // gained Auto and Travel. Its one addition, Gifts, joins those five.
    ASSERT_TRUE(application.synchronize());

    const QVariantList expected = texts({u"Auto", u"Dining", u"Food", u"Gifts", u"Rent", u"Travel"});
    EXPECT_EQ(onDisk().value(u"Categories"_s).toList(), expected);
    // The other store wrote last but never changed this key, so its older M/d/yyyy must not come
    // back.
    EXPECT_EQ(onDisk().value(u"OutputDateFormat"_s).toString(), u"d/M/yyyy"_s);
    // The store in memory is what it wrote.
    EXPECT_EQ(listOf(application, u"Categories"_s), expected);
}

// While another program holds the store, a write is not made: the changes wait in memory and
// go with the next write, and none of them is lost meanwhile.
TEST_F(StoreSharingTest, changesWaitWhileAnotherProgramHoldsTheStore)
{
    ZuPrefs& store = freshPrefs();
    // Puts a file on disk first, so there are bytes to compare while the lock is held.
    ASSERT_TRUE(store.synchronize());
    const QByteArray before = test::readFile(storePath());

    // The lock is taken in the same process as the store, so it has to shut out another holder
    // here too and not just another process.
    FileLock holder(ZuPrefs::lockPathFor(storePath()));
    ASSERT_TRUE(holder.acquire(std::chrono::milliseconds(0)));
    addCategory(store, u"Dining"_s);
    EXPECT_FALSE(store.synchronize());
    EXPECT_TRUE(store.writePending());
    // This error tells a store that is busy from a disk that refuses the write.
    EXPECT_EQ(store.lastWrite().error, EWOULDBLOCK);
    // A second change after a refused write joins the first one in memory; both have to arrive
    // later.
    addCategory(store, u"Auto"_s);
    EXPECT_FALSE(store.synchronize());
    EXPECT_EQ(test::readFile(storePath()), before);

    // The holder writes too (as the batch converter with --learn does), then lets go.
    QVariantMap held = onDisk();
    held.insert(u"Descriptions"_s, texts({u"Learned"}));
    // Written with KeyedArchive and not through a ZuPrefs, which would want the lock that holder
    // has.
    ASSERT_TRUE(KeyedArchive::writeFile(storePath(), held));
    holder.release();

    // No waiting time is needed, since the lock was released just before. The write merges: the
    // two waiting categories go in beside the Descriptions the holder wrote.
    EXPECT_TRUE(store.writePendingChanges(std::chrono::milliseconds(0)));
    EXPECT_FALSE(store.writePending());
    EXPECT_EQ(onDisk().value(u"Categories"_s).toList(), texts({u"Auto", u"Dining"}));
    EXPECT_EQ(onDisk().value(u"Descriptions"_s).toList(), texts({u"Learned"}));
    EXPECT_TRUE(store.writePendingChanges(std::chrono::milliseconds(0))); // nothing left
}

// A store read and kept in memory for a whole run (the batch converter's) writes back what it
// learned merged with what the file got meanwhile.
TEST_F(StoreSharingTest, aHeldBackStoreWritesItsChangesBackMerged)
{
    {
        ZuPrefs setup(applicationIdentifier());
        setup.setObject(texts({u"Food"}), u"Categories"_s);
        ASSERT_TRUE(setup.synchronize());
    }
    // Taken before the content is read in the next statement, so the stamp cannot be newer than
    // the content it goes with.
    const std::optional<FileStamp> stamp = fileStamp(storePath());
    std::unique_ptr<ZuPrefs> run = ZuPrefs::heldBack(storePath(), onDisk(), stamp);
    addCategory(*run, u"Travel"_s);
    // synchronize answers true although the file is untouched; writeBack is what brings the
    // changes to disk.
    EXPECT_TRUE(run->synchronize()); // held back: nothing written yet
    EXPECT_EQ(onDisk().value(u"Categories"_s).toList(), texts({u"Food"}));

    {
        ZuPrefs application(applicationIdentifier());
        addCategory(application, u"Dining"_s);
        ASSERT_TRUE(application.synchronize());
    }
    // The base is {Food}, this store holds {Food, Travel} and the file by now {Dining, Food}, so
    // the merge gives all three.
    ASSERT_TRUE(run->writeBack());
    EXPECT_EQ(onDisk().value(u"Categories"_s).toList(), texts({u"Dining", u"Food", u"Travel"}));
}

// A write the disk refuses keeps the file as it was, says why, and is made again later.
TEST_F(StoreSharingTest, aRefusedWriteIsToldAndMadeLater)
{
    ZuPrefs& store = freshPrefs();
    addCategory(store, u"Food"_s);
    ASSERT_TRUE(store.synchronize());
    const QByteArray before = test::readFile(storePath());

    // Fails once while the bytes are written and once while they are flushed to disk. In both
    // places the old file must still be whole.
    for (const AtomicFile::Step step : {AtomicFile::Step::Write, AtomicFile::Step::Sync}) {
        // A different category for each round shows at the end that the changes of both refused
        // writes were kept.
        addCategory(store, step == AtomicFile::Step::Write ? u"Rent"_s : u"Travel"_s);
        // The injected failure is used up by one write: the synchronize after the loop succeeds
        // without anything being reset.
        AtomicFile::injectFailureForTesting(step, ENOSPC);
        EXPECT_FALSE(store.synchronize());
        EXPECT_TRUE(store.writePending());
        EXPECT_EQ(store.lastWrite().reason, u"No space left on device"_s);
        EXPECT_EQ(test::readFile(storePath()), before);
    }
    ASSERT_TRUE(store.synchronize());
    // Read by a new store, so the answer comes from the file and not from memory.
    EXPECT_EQ(ZuPrefs(applicationIdentifier()).objectForKey(u"Categories"_s).toList(),
              texts({u"Food", u"Rent", u"Travel"}));
}

// The lock lives beside the file the store's path names, however it is named.
TEST_F(StoreSharingTest, everyNameOfTheStoreSharesOneLock)
{
    ZuPrefs& store = freshPrefs();
    ASSERT_TRUE(store.synchronize());
    const QString link = homeFile(u"my-store.prefs"_s);
    ASSERT_TRUE(QFile::link(storePath(), link));
    // The link is followed before the lock's name is made. Otherwise a program that opens the
    // store by the link would take another lock, and the two could write at once.
    EXPECT_EQ(ZuPrefs::lockPathFor(link), ZuPrefs::lockPathFor(storePath()));
    EXPECT_EQ(QFileInfo(ZuPrefs::lockPathFor(storePath())).fileName(),
              u".org.tallyfox.Tallyfox.prefs.lock"_s);
    // Beside the real file, not beside the link, which lies in the home folder itself.
    EXPECT_EQ(QFileInfo(ZuPrefs::lockPathFor(storePath())).absolutePath(),
              QFileInfo(storePath()).absolutePath());
}
