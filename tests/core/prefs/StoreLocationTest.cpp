/*
 * Checks which path the store is opened from, and the move that brings a store from the former
 * folder to the platform's config folder. The tests write plain bytes at either place, run the
 * move, then compare its reported outcome with the files on disk and with the path ZuPrefs answers
 * afterwards. The rule behind them is that a store at the platform place wins, and that a failed
 * move leaves the former one in use. Tests that change process limits or folder permissions put
 * them back before checking results.
 */
#include "core/base/AppIdentity.h"
#include "core/prefs/ZuPrefs.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// Makes the parent folder first, because QFile::open creates a file but no folders. The file is
// closed on return, so a later read sees the bytes.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Sets XDG_CONFIG_HOME for one block, unset again at its end (the test environment unsets it).
class ConfigHome {
public:
    // Needs an absolute, relative or empty text as it stands; nothing is resolved here, so ZuPrefs
    // sees exactly what a user's environment could hold.
    explicit ConfigHome(const QString& value) { qputenv("XDG_CONFIG_HOME", QFile::encodeName(value)); }
    ~ConfigHome() { qunsetenv("XDG_CONFIG_HOME"); }
    // A copy's destructor would unset the variable while the first object still counts on it.
    ConfigHome(const ConfigHome&) = delete;
    ConfigHome& operator=(const ConfigHome&) = delete;
};

const QString storeName = u"org.tallyfox.Tallyfox.prefs"_s;

} // namespace

class StoreLocationTest : public test::IsolatedTest {
protected:
    QString platformPath() const { return ZuPrefs::platformPathForIdentifier(applicationIdentifier()); }
    QString formerPath() const { return ZuPrefs::formerPathForIdentifier(applicationIdentifier()); }
    // Each call does the real move on disk, so a second call in a test meets what the first one
    // left.
    ZuPrefs::StoreMove move() const { return ZuPrefs::moveFromFormerPlace(applicationIdentifier()); }
};

TEST_F(StoreLocationTest, theStoreFollowsXdgConfigHomeWhenItIsAnAbsolutePath)
{
    const struct {
        const char* name;
        QString configHome; // empty: unset
        QString folder;     // under the temporary home
    } cases[] = {
        {"unset", QString(), u".config/tallyfox"_s},
        {"absolute", homeFile(u"elsewhere/config"_s), u"elsewhere/config/tallyfox"_s},
        {"empty", u""_s, u".config/tallyfox"_s},
        {"relative", u"relative/config"_s, u".config/tallyfox"_s},
    };
    for (const auto& c : cases) {
        // Lives for one round of the loop, so a value set for one case is gone before the next.
        std::optional<ConfigHome> set;
        // Tests for null, not for empty: the case "empty" must still set the variable, to an empty
        // value, while "unset" must not touch it.
        if (!c.configHome.isNull())
            set.emplace(c.configHome);
        EXPECT_EQ(ZuPrefs::pathForIdentifier(applicationIdentifier()), homeFile(c.folder + u'/' + storeName))
            << c.name;
    }
    // Asked after the loop, when the variable is unset again.
    EXPECT_EQ(formerPath(), homeFile(u"Library/Preferences/"_s + storeName));
}

// The four combinations of files at the two places. The former path is answered in one of them,
// when it has a file and the platform place has none.
TEST_F(StoreLocationTest, theFormerPlaceIsTheStoresOnlyWhileTheStoreIsOnlyThere)
{
    const struct {
        const char* name;
        bool atFormerPlace;
        bool atPlatformPlace;
        bool formerAnswered;
    } cases[] = {
        {"neither", false, false, false},
        {"onlyFormer", true, false, true},
        {"both", true, true, false},
        {"onlyPlatform", false, true, false},
    };
    for (const auto& c : cases) {
        // Both files go first, so no case inherits a file from the one before. The result is
        // ignored because there is often nothing to remove.
        QFile::remove(formerPath());
        QFile::remove(platformPath());
        if (c.atFormerPlace) {
            ASSERT_TRUE(writeBytes(formerPath(), "old"));
        }
        if (c.atPlatformPlace) {
            ASSERT_TRUE(writeBytes(platformPath(), "new"));
        }
        EXPECT_EQ(ZuPrefs::pathForIdentifier(applicationIdentifier()),
                  c.formerAnswered ? formerPath() : platformPath())
            << c.name;
    }
}

// The whole file arrives, byte for byte and with its permissions; the old file and the folders
// that held only it are gone; a second start finds nothing to move.
TEST_F(StoreLocationTest, aStoreAtTheFormerPlaceIsMovedOnceAndOnlyOnce)
{
    // The size is 3145745, an odd number, so a copy in pieces of a power of two ends with a short
    // piece.
    QByteArray bytes(3 * 1024 * 1024 + 17, '\0'); // more than one piece of the copy
    // The pattern repeats every 251 bytes (0, 7, 14, and at index 36 252 % 251 = 1), out of step
    // with power-of-two pieces, so swapped or repeated pieces would show in the comparison.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 % 251);
    ASSERT_TRUE(writeBytes(formerPath(), bytes));
    // Narrower than what a new file usually gets, so a copy made with default permissions would be
    // noticed.
    ASSERT_TRUE(QFile::setPermissions(formerPath(), QFile::ReadOwner | QFile::WriteOwner));

    const ZuPrefs::StoreMove first = move();
    EXPECT_EQ(first.outcome, ZuPrefs::StoreMove::Moved) << first.reason.toStdString();
    EXPECT_EQ(first.from, formerPath());
    EXPECT_EQ(first.to, platformPath());
    EXPECT_EQ(test::readFile(platformPath()), bytes);
    // On Unix Qt also reports the asking user's own rights in the 0x0700 bits. For this file
    // 0x6600 & 0x7077 leaves 0x6000, which is ReadOwner | WriteOwner.
    const QFile::Permissions ownerGroupOther(0x7077); // without the bits of the user who asks
    EXPECT_EQ(QFile::permissions(platformPath()) & ownerGroupOther, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_FALSE(QFileInfo::exists(formerPath()));
    EXPECT_FALSE(QFileInfo::exists(homeFile(u"Library"_s)));
    // Dot files are not listed without QDir::Hidden, so this speaks for visible files.
    EXPECT_EQ(QDir(QFileInfo(platformPath()).absolutePath()).entryList(QDir::Files), QStringList{storeName});
    EXPECT_EQ(ZuPrefs::pathForIdentifier(applicationIdentifier()), platformPath());

    // A store the user writes at the former place later (a copy from a backup, say) is not taken
    // over the one in use.
    ASSERT_TRUE(writeBytes(formerPath(), "stale"));
    EXPECT_EQ(move().outcome, ZuPrefs::StoreMove::NothingToMove);
    EXPECT_EQ(test::readFile(platformPath()), bytes);
    EXPECT_EQ(test::readFile(formerPath()), "stale");
}

// A former folder that still holds something else is not removed, and that does not lessen the
// outcome: it is Moved, not MovedOldFileKept.
TEST_F(StoreLocationTest, filesKeptAsideInTheFormerFolderStayWithTheirFolder)
{
    ASSERT_TRUE(writeBytes(formerPath(), "store"));
    const QString keptAside = formerPath() + u".unreadable-20240229-120000"_s;
    ASSERT_TRUE(writeBytes(keptAside, "kept"));
    EXPECT_EQ(move().outcome, ZuPrefs::StoreMove::Moved);
    EXPECT_EQ(test::readFile(keptAside), "kept");
    EXPECT_FALSE(QFileInfo::exists(formerPath()));
}

TEST_F(StoreLocationTest, aFolderThatCannotBeMadeLeavesTheStoreWhereItIs)
{
    ASSERT_TRUE(writeBytes(formerPath(), "store"));
    // A file where the folder should be: no one, not even the superuser, makes the folder there.
    ASSERT_TRUE(writeBytes(QFileInfo(platformPath()).absolutePath(), "in the way"));

    const ZuPrefs::StoreMove failed = move();
    EXPECT_EQ(failed.outcome, ZuPrefs::StoreMove::Failed);
    EXPECT_FALSE(failed.reason.isEmpty());
    EXPECT_EQ(test::readFile(formerPath()), "store");
    // The program goes on with the old store, as the platform place still has none.
    EXPECT_EQ(ZuPrefs::pathForIdentifier(applicationIdentifier()), formerPath());
}

// A copy that fails half-way (the file size limit of the process stops it) leaves no part of a
// store at the new place and the old file as it was.
TEST_F(StoreLocationTest, aCopyThatFailsHalfWayLeavesNothingAtTheNewPlace)
{
    // Four times the limit set below, so the copy stops after part of the file.
    const QByteArray bytes(256 * 1024, 'x');
    ASSERT_TRUE(writeBytes(formerPath(), bytes));

    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that the
    // move can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // The soft limit alone is lowered; raising it again up to the hard limit needs no privilege.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const ZuPrefs::StoreMove failed = move();
    // Restored before the checks, as the limit holds for whatever the process writes, test output
    // included.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(failed.outcome, ZuPrefs::StoreMove::Failed);
    EXPECT_EQ(test::readFile(formerPath()), bytes);
    EXPECT_FALSE(QFileInfo::exists(platformPath()));
    // Hidden files count here, so a temporary copy under a dot name would be found too.
    EXPECT_TRUE(
        QDir(QFileInfo(platformPath()).absolutePath()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(ZuPrefs::pathForIdentifier(applicationIdentifier()), formerPath());

    // The next start moves it.
    EXPECT_EQ(move().outcome, ZuPrefs::StoreMove::Moved);
    EXPECT_EQ(test::readFile(platformPath()), bytes);
}

TEST_F(StoreLocationTest, anOldFileThatCannotBeRemovedIsNamedAndNoLongerUsed)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser removes files from any folder";
    ASSERT_TRUE(writeBytes(formerPath(), "store"));
    const QString folder = QFileInfo(formerPath()).absolutePath();
    // Removing a file takes write permission on its folder. Without it the store can still be read
    // and copied, but not deleted.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    const ZuPrefs::StoreMove kept = move();
    // Given back at once, so that the folder can be cleaned up and the second move below is not
    // held up by permissions.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    EXPECT_EQ(kept.outcome, ZuPrefs::StoreMove::MovedOldFileKept);
    EXPECT_FALSE(kept.reason.isEmpty());
    EXPECT_EQ(test::readFile(platformPath()), "store");
    EXPECT_EQ(ZuPrefs::pathForIdentifier(applicationIdentifier()), platformPath());
    // The old file is still there and could now be removed, yet the store at the new place settles
    // the matter.
    EXPECT_EQ(move().outcome, ZuPrefs::StoreMove::NothingToMove);
}

TEST_F(StoreLocationTest, aStoreLoadedAfterTheMoveHoldsWhatTheOldFileHeld)
{
    {
        // Written by ZuPrefs itself, so the move is tried with a real archive and not with made-up
        // bytes.
        ZuPrefs store(applicationIdentifier());
        store.setObject(QVariantList{u"Rent"_s}, u"Descriptions"_s);
        ASSERT_TRUE(store.synchronize());
    }
    // As the former builds left it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(formerPath()).absolutePath()));
    // QFile::rename makes no folders and does not replace a file. The platform folder stays behind
    // empty of the store, so this move meets a folder that already exists.
    ASSERT_TRUE(QFile::rename(platformPath(), formerPath()));

    ASSERT_EQ(move().outcome, ZuPrefs::StoreMove::Moved);
    ZuPrefs store(applicationIdentifier());
    EXPECT_EQ(store.prefsPath(), platformPath());
    EXPECT_EQ(store.objectForKey(u"Descriptions"_s).toList(), QVariantList{u"Rent"_s});
    // Empty means that the moved file was read as a good store and not set aside.
    EXPECT_TRUE(store.keptAsidePath().isEmpty());
}
