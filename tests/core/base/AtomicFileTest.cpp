#include "core/base/AtomicFile.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

using Step = AtomicFile::Step;

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

mode_t modeOf(const QString& path)
{
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode;
}

} // namespace

// Each case in a folder of its own.
class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }
    void TearDown() override { AtomicFile::clearInjectedFailuresForTesting(); }

    QString homePath() const { return m_folder.path(); }
    QString file(const QString& name) const { return m_folder.filePath(name); }
    void put(const QString& name, const QByteArray& bytes) const
    {
        QFile out(file(name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(bytes), bytes.size());
    }
    // Everything in the home folder, hidden files included.
    QStringList folder() const
    {
        return QDir(homePath())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    QTemporaryDir m_folder;
};

// A failure at any step leaves the old file as it was, says why in the system's words, and
// leaves nothing else beside it; a new file is not made at all.
TEST_F(AtomicFileTest, aFailureAtAnyStepKeepsTheOldFileAndSaysWhy)
{
    struct Case {
        Step step;
        int error;
    };
    const Case cases[] = {
        {Step::Open, EACCES}, {Step::Write, ENOSPC}, {Step::Write, EIO},    {Step::Sync, EIO},
        {Step::Sync, ENOSPC}, {Step::Close, EIO},    {Step::Close, ENOSPC}, {Step::Rename, EXDEV},
        {Step::Rename, EIO},  {Step::Write, EDQUOT}, {Step::Write, EFBIG},
    };
    const QByteArray old = "two earlier runs\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(reason(c.error).toStdString() + " at step " + std::to_string(int(c.step)));
        put(u"out.qif"_s, old);
        AtomicFile::injectFailureForTesting(c.step, c.error);
        const FileResult result = AtomicFile::write(file(u"out.qif"_s), QByteArray(20000, 'n'));
        EXPECT_FALSE(result);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.reason, reason(c.error));
        EXPECT_EQ(test::readFile(file(u"out.qif"_s)), old);
        EXPECT_EQ(folder(), QStringList{u"out.qif"_s});

        AtomicFile::injectFailureForTesting(c.step, c.error);
        EXPECT_FALSE(AtomicFile::write(file(u"new.qif"_s), "new\n"));
        EXPECT_EQ(folder(), QStringList{u"out.qif"_s});
        AtomicFile::clearInjectedFailuresForTesting();
    }
    EXPECT_EQ(reason(ENOSPC), u"No space left on device"_s);
}

// The new file is in place, but the folder that names it could not be flushed: that is told,
// since the write may not survive a crash.
TEST_F(AtomicFileTest, aFolderThatCannotBeFlushedIsToldAfterTheRename)
{
    put(u"out.qif"_s, "old");
    AtomicFile::injectFailureForTesting(Step::SyncFolder, EIO);
    const FileResult result = AtomicFile::write(file(u"out.qif"_s), "new");
    EXPECT_FALSE(result);
    EXPECT_EQ(result.reason, reason(EIO));
    EXPECT_EQ(test::readFile(file(u"out.qif"_s)), "new");
    EXPECT_EQ(folder(), QStringList{u"out.qif"_s});
}

// Interrupted calls are made again.
TEST_F(AtomicFileTest, interruptedCallsAreRepeated)
{
    AtomicFile::injectFailureForTesting(Step::Write, EINTR);
    AtomicFile::injectFailureForTesting(Step::Sync, EINTR);
    const QByteArray bytes(100000, 'x');
    ASSERT_TRUE(AtomicFile::write(file(u"out.qif"_s), bytes));
    EXPECT_EQ(test::readFile(file(u"out.qif"_s)), bytes);
    EXPECT_EQ(folder(), QStringList{u"out.qif"_s});
}

// What is no plain file is refused without being opened, and stays what it was.
TEST_F(AtomicFileTest, whatIsNoPlainFileIsRefusedWithoutBeingOpened)
{
    const QString pipe = file(u"pipe.qif"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    // A reader, so that a faulty write could not hang the test: it would fill the pipe instead.
    const int reader = ::open(QFile::encodeName(pipe).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);

    const QString socket = file(u"socket.qif"_s);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, QFile::encodeName(socket).constData(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);

    QDir().mkpath(file(u"folder.qif"_s));

    struct Case {
        QString path;
        QString reason;
        bool (*stillThere)(mode_t);
    };
    QList<Case> cases = {
        {pipe, u"It is a named pipe (FIFO), not a plain file"_s, [](mode_t m) { return S_ISFIFO(m); }},
        {socket, u"It is a socket, not a plain file"_s, [](mode_t m) { return S_ISSOCK(m); }},
        {file(u"folder.qif"_s), reason(EISDIR), [](mode_t m) { return S_ISDIR(m); }},
    };
    // A device of its own (the superuser may make one): never the system's.
    const QString device = file(u"device.qif"_s);
    if (::mknod(QFile::encodeName(device).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0)
        cases.append({device, u"It is a device, not a plain file"_s, [](mode_t m) { return S_ISCHR(m); }});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const FileResult result = AtomicFile::write(c.path, "!Type:Bank\n");
        EXPECT_FALSE(result);
        EXPECT_EQ(result.reason, c.reason);
        EXPECT_TRUE(c.stillThere(modeOf(c.path)));
        // Also through a link to it.
        const QString link = c.path + u".link"_s;
        ASSERT_TRUE(QFile::link(c.path, link));
        EXPECT_EQ(AtomicFile::write(link, "!Type:Bank\n").reason, c.reason);
        EXPECT_TRUE(S_ISLNK(modeOf(link)));
    }
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0); // nothing went into the pipe
    ::close(reader);
    ::close(listener);
    EXPECT_TRUE(std::none_of(cases.cbegin(), cases.cend(), [](const Case& c) {
        return QFileInfo::exists(AtomicFile::temporaryPathFor(c.path));
    }));
}

// A link is kept and the file it names is written, wherever it is and whether it exists yet.
TEST_F(AtomicFileTest, aLinkIsKeptAndTheFileItNamesWritten)
{
    QDir().mkpath(file(u"real"_s));
    put(u"real/store.prefs"_s, "old");
    ASSERT_EQ(::symlink("real/store.prefs", QFile::encodeName(file(u"relative"_s)).constData()), 0);
    ASSERT_TRUE(QFile::link(file(u"relative"_s), file(u"chain"_s)));
    ASSERT_EQ(::symlink("real/later.qif", QFile::encodeName(file(u"dangling"_s)).constData()), 0);

    ASSERT_TRUE(AtomicFile::write(file(u"chain"_s), "new"));
    EXPECT_EQ(test::readFile(file(u"real/store.prefs"_s)), "new");
    EXPECT_TRUE(S_ISLNK(modeOf(file(u"chain"_s))));
    EXPECT_TRUE(S_ISLNK(modeOf(file(u"relative"_s))));

    ASSERT_TRUE(AtomicFile::write(file(u"dangling"_s), "made"));
    EXPECT_EQ(test::readFile(file(u"real/later.qif"_s)), "made");
    EXPECT_TRUE(S_ISLNK(modeOf(file(u"dangling"_s))));
    EXPECT_EQ(QDir(file(u"real"_s)).entryList(QDir::Files | QDir::Hidden),
              (QStringList{u"later.qif"_s, u"store.prefs"_s}));
}

// An existing file keeps its permissions; a new one gets what the umask leaves of 0666.
TEST_F(AtomicFileTest, permissionsAreKeptOrComeFromTheUmask)
{
    put(u"private.prefs"_s, "old");
    ASSERT_EQ(::chmod(QFile::encodeName(file(u"private.prefs"_s)).constData(), 0640), 0);
    ASSERT_TRUE(AtomicFile::write(file(u"private.prefs"_s), "new"));
    EXPECT_EQ(modeOf(file(u"private.prefs"_s)) & 07777, mode_t(0640));

    const mode_t saved = ::umask(077);
    const bool written = bool(AtomicFile::write(file(u"new.qif"_s), "new"));
    ::umask(022);
    const bool second = bool(AtomicFile::write(file(u"shared.qif"_s), "new"));
    ::umask(saved);
    ASSERT_TRUE(written && second);
    EXPECT_EQ(modeOf(file(u"new.qif"_s)) & 07777, mode_t(0600));
    EXPECT_EQ(modeOf(file(u"shared.qif"_s)) & 07777, mode_t(0644));
}

// What a crash left at the temporary file's place is taken over by the next write: a cut file,
// or a link somewhere else, which is replaced and never written through.
TEST_F(AtomicFileTest, aTemporaryFileLeftBehindIsTakenOver)
{
    const QString target = file(u"out.qif"_s);
    put(u"out.qif"_s, "old");
    {
        QFile left(AtomicFile::temporaryPathFor(target));
        ASSERT_TRUE(left.open(QIODevice::WriteOnly));
        left.write(QByteArray(5000, 'c'));
    }
    ASSERT_TRUE(AtomicFile::write(target, "new"));
    EXPECT_EQ(test::readFile(target), "new");
    EXPECT_EQ(folder(), QStringList{u"out.qif"_s});

    put(u"elsewhere"_s, "not ours");
    ASSERT_TRUE(QFile::link(file(u"elsewhere"_s), AtomicFile::temporaryPathFor(target)));
    ASSERT_TRUE(AtomicFile::write(target, "newer"));
    EXPECT_EQ(test::readFile(target), "newer");
    EXPECT_EQ(test::readFile(file(u"elsewhere"_s)), "not ours");
    EXPECT_EQ(folder(), (QStringList{u"elsewhere"_s, u"out.qif"_s}));
}

// A writer killed in the middle leaves the old file whole; the next write leaves nothing of it.
TEST_F(AtomicFileTest, aWriterKilledInTheMiddleLeavesTheOldFileWhole)
{
    const QString target = file(u"store.prefs"_s);
    put(u"store.prefs"_s, "the store as it was");
    const QByteArray big(64 * 1024 * 1024, 's');
    for (int attempt = 0; attempt < 3; ++attempt) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            AtomicFile::write(target, big);
            ::_exit(0);
        }
        // Killed as soon as its temporary file has grown a little.
        for (int i = 0; i < 20000 && QFileInfo(AtomicFile::temporaryPathFor(target)).size() < 4096; ++i)
            ::usleep(100);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_EQ(test::readFile(target), "the store as it was");
    }
    ASSERT_TRUE(AtomicFile::write(target, "the store now"));
    EXPECT_EQ(test::readFile(target), "the store now");
    EXPECT_EQ(folder(), QStringList{u"store.prefs"_s});
}

// Two programs writing one file at once: it ends up holding one of the two, whole.
TEST_F(AtomicFileTest, twoWritersOfOneFileLeaveOneWholeFile)
{
    const QString target = file(u"out.qif"_s);
    const QByteArray first(4 * 1024 * 1024, 'a');
    const QByteArray second(3 * 1024 * 1024, 'b');
    for (int round = 0; round < 5; ++round) {
        pid_t children[2];
        for (int k = 0; k < 2; ++k) {
            children[k] = ::fork();
            ASSERT_GE(children[k], 0);
            if (children[k] == 0)
                ::_exit(AtomicFile::write(target, k == 0 ? first : second) ? 0 : 1);
        }
        for (pid_t child : children) {
            int status = 0;
            ::waitpid(child, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        const QByteArray result = test::readFile(target);
        EXPECT_TRUE(result == first || result == second) << round << ": " << result.size() << " bytes";
    }
    EXPECT_EQ(folder(), QStringList{u"out.qif"_s});
}

TEST_F(AtomicFileTest, stampsTellOneFileFromAnother)
{
    put(u"store.prefs"_s, "one");
    put(u"other"_s, "one");
    ASSERT_TRUE(QFile::link(file(u"store.prefs"_s), file(u"link.qif"_s)));
    ASSERT_EQ(::link(QFile::encodeName(file(u"store.prefs"_s)).constData(),
                     QFile::encodeName(file(u"hard.qif"_s)).constData()),
              0);
    EXPECT_TRUE(isSameFile(file(u"store.prefs"_s), file(u"link.qif"_s)));
    EXPECT_TRUE(isSameFile(file(u"store.prefs"_s), file(u"hard.qif"_s)));
    EXPECT_FALSE(isSameFile(file(u"store.prefs"_s), file(u"other"_s)));
    EXPECT_FALSE(isSameFile(file(u"store.prefs"_s), file(u"absent"_s)));
    EXPECT_FALSE(isSameFile(file(u"absent"_s), file(u"absent"_s)));

    const std::optional<FileStamp> before = fileStamp(file(u"store.prefs"_s));
    const FileResult written = AtomicFile::write(file(u"link.qif"_s), "two");
    ASSERT_TRUE(written);
    EXPECT_NE(fileStamp(file(u"store.prefs"_s)), before);
    EXPECT_EQ(written.stamp, fileStamp(file(u"store.prefs"_s))); // what was written is what is there
}

TEST_F(AtomicFileTest, aLockIsHeldByOneHolderAtATime)
{
    const QString path = file(u".store.prefs.lock"_s);
    FileLock first(path);
    FileLock second(path);
    ASSERT_TRUE(first.acquire(std::chrono::milliseconds(0)));
    int told = 0;
    const FileResult busy = second.acquire(std::chrono::milliseconds(60), [&told] { ++told; });
    EXPECT_EQ(busy.error, EWOULDBLOCK);
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(second.isHeld());
    first.release();
    EXPECT_TRUE(second.acquire(std::chrono::milliseconds(0)));

    // A holder that dies gives the lock up.
    second.release();
    const pid_t child = ::fork();
    if (child == 0) {
        FileLock held(path);
        held.acquire(std::chrono::milliseconds(0));
        ::kill(::getpid(), SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(first.acquire(std::chrono::milliseconds(0)));
}
