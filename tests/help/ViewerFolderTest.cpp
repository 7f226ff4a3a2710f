// Where the bridge and the viewer meet, and what they refuse to trust there.

#include "ViewerTestSupport.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace tallyfox;
using namespace tallyfox::helpviewer;
using namespace Qt::StringLiterals;

namespace {

// The mode is set after the path exists, since chmod is not cut down by the umask as a mode given
// at creation is. A failed ASSERT leaves only this helper: the test is marked failed but runs on.
void setMode(const QString& path, mode_t mode)
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// Uses lstat, so a link would be reported as itself and not as its target. If the call fails, the
// zeroed struct gives mode 0, which equals neither 0700 nor 0600 and so fails the comparison.
mode_t modeOf(const QString& path)
{
    struct stat status {};
    ::lstat(QFile::encodeName(path).constData(), &status);
    return status.st_mode & 07777;
}

// Each test gets its own TMPDIR, so the fallback folder is made inside m_temp and never in the
// shared temporary folder.
class ViewerFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_temp.isValid());
        m_tmpVariable = std::make_unique<test::ScopedEnvironment>("TMPDIR", m_temp.path().toLocal8Bit());
    }
    QString temp(const QString& name) const { return m_temp.filePath(name); }
    // Must spell the name exactly as viewerFolder() does, effective user id included, because the
    // tests compare whole paths.
    QString fallback() const { return temp(u"org.tallyfox.Pagelamp-"_s + QString::number(::geteuid())); }

private:
    QTemporaryDir m_temp;
    // Declared after m_temp so that it is destroyed first: TMPDIR is put back before the folder it
    // names is removed.
    std::unique_ptr<test::ScopedEnvironment> m_tmpVariable;
};

} // namespace

TEST_F(ViewerFolderTest, aRuntimeFolderThatOthersCanEnterIsPassedOver)
{
    ASSERT_TRUE(QDir().mkpath(temp(u"runtime"_s)));
    // 0701 lets others enter without listing, which is already too much; only 0700 is expected to
    // pass.
    const struct {
        mode_t mode;
        bool used;
    } cases[] = {{0700, true}, {0750, false}, {0777, false}, {0701, false}};
    for (const auto& c : cases) {
        setMode(temp(u"runtime"_s), c.mode);
        const test::ScopedEnvironment runtime("XDG_RUNTIME_DIR", temp(u"runtime"_s).toLocal8Bit());
        const auto folder = viewerFolder();
        // A runtime folder that is passed over is no failure: an answer must still come, from the
        // fallback.
        ASSERT_TRUE(folder) << std::oct << c.mode;
        EXPECT_EQ(*folder == temp(u"runtime/org.tallyfox.Pagelamp"_s), c.used) << std::oct << c.mode;
        EXPECT_EQ(*folder == fallback(), !c.used) << std::oct << c.mode;
        EXPECT_EQ(modeOf(*folder), mode_t(0700));
    }
}

TEST_F(ViewerFolderTest, aFallbackFolderThatIsNotPrivateIsNotUsedAtAll)
{
    const test::ScopedEnvironment runtime("XDG_RUNTIME_DIR", QByteArray());
    ASSERT_TRUE(QDir().mkpath(fallback()));
    // The folder belongs to this user, so the mode alone decides. A folder that is too open is
    // refused and not repaired: the same folder is accepted once the test itself sets 0700.
    setMode(fallback(), 0777);
    EXPECT_FALSE(viewerFolder());
    setMode(fallback(), 0700);
    EXPECT_EQ(viewerFolder(), fallback());

    // A link put in its place leads nowhere, whatever it points to.
    ASSERT_TRUE(QDir(fallback()).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(temp(u"elsewhere"_s)));
    // The target is private and this user's own, so it would pass if the link were followed. The
    // link itself is then the only reason left to refuse.
    setMode(temp(u"elsewhere"_s), 0700);
    ASSERT_TRUE(QFile::link(temp(u"elsewhere"_s), fallback()));
    EXPECT_FALSE(viewerFolder());
}

TEST_F(ViewerFolderTest, aSettingsFileOthersCouldHaveWrittenIsNeitherReadNorKept)
{
    ASSERT_TRUE(QDir().mkpath(temp(u"runtime"_s)));
    setMode(temp(u"runtime"_s), 0700);
    const test::ScopedEnvironment runtime("XDG_RUNTIME_DIR", temp(u"runtime"_s).toLocal8Bit());
    const QString folder = *viewerFolder();
    // Truncating an existing file keeps its owner and mode, so callers set the mode afterwards.
    // PSNhigh is 0, which makes the expected number PSNlow alone, 4242.
    const auto plant = [&] {
        QFile file(settingsPath(folder));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[General]\nPSNhigh=0\nPSNlow=4242\nHelp%20Book%20Folder=Tallyfox Help\n");
    };

    plant();
    setMode(settingsPath(folder), 0600);
    // Shows that the planted file is readable when private, so the refusals below come from the
    // tampering and not from the contents.
    EXPECT_EQ(ViewerSettings(folder, ViewerSettings::Access::Read).processNumber(), 4242u);

    struct Tampering {
        const char* what;
        // Answers whether the change took effect; false skips the case.
        std::function<bool()> apply;
    };
    const QList<Tampering> tamperings = {
        {"writable by others",
         [&] { return ::chmod(QFile::encodeName(settingsPath(folder)).constData(), 0666) == 0; }},
        {"writable by the group",
         [&] { return ::chmod(QFile::encodeName(settingsPath(folder)).constData(), 0620) == 0; }},
        // Only root can give a file away; as anyone else this case has nothing to show.
        {"another user's",
         [&] {
             return ::geteuid() == 0 &&
                    ::chown(QFile::encodeName(settingsPath(folder)).constData(), 65534, 65534) == 0;
         }},
    };
    for (const Tampering& t : tamperings) {
        // Planted anew in each round, because the round before replaced the file.
        plant();
        setMode(settingsPath(folder), 0600);
        if (!t.apply())
            continue;
        EXPECT_FALSE(ViewerSettings(folder, ViewerSettings::Access::Read).processNumber()) << t.what;
        EXPECT_FALSE(
            ViewerSettings(folder, ViewerSettings::Access::Read).value(u"Help Book Folder"_s).isValid())
            << t.what;
        {
            // Opening for writing must work despite the bad file, yet start without its values.
            // The block ends the writer before the file is examined.
            ViewerSettings settings(folder, ViewerSettings::Access::Write);
            ASSERT_TRUE(settings.usable()) << t.what;
            EXPECT_FALSE(settings.processNumber()) << t.what;
            settings.setValue(u"Anchor"_s, u"QIF"_s);
            ASSERT_TRUE(settings.synchronize()) << t.what;
        }
        // The planted file is gone; a file of this user's alone holds only what was written.
        EXPECT_TRUE(isTrustedFile(settingsPath(folder))) << t.what;
        EXPECT_EQ(modeOf(settingsPath(folder)), mode_t(0600)) << t.what;
        EXPECT_FALSE(ViewerSettings(folder, ViewerSettings::Access::Read).processNumber()) << t.what;
        EXPECT_EQ(ViewerSettings(folder, ViewerSettings::Access::Read).value(u"Anchor"_s), u"QIF"_s)
            << t.what;
    }
}

TEST_F(ViewerFolderTest, aProcessNumberThatNamesNoViewerGetsNothing)
{
    ASSERT_TRUE(QDir().mkpath(temp(u"runtime"_s)));
    setMode(temp(u"runtime"_s), 0700);
    const test::ScopedEnvironment runtime("XDG_RUNTIME_DIR", temp(u"runtime"_s).toLocal8Bit());
    // This process is alive and is not a viewer; nobody listens on the viewer's socket.
    const quint64 self = quint64(QCoreApplication::applicationPid());
    EXPECT_EQ(SendAppleEventToApplication(kAEReopenApplication, self), procNotFound);
    EXPECT_EQ(SendAppleEventToApplication(kAEQuitApplication, self), procNotFound);
    // The low 32 bits equal this live process, so cutting the number down to 32 bits would wrongly
    // find it.
    EXPECT_EQ(SendAppleEventToApplication(kAEReopenApplication, (quint64(1) << 32) | self), procNotFound);
    EXPECT_EQ(SendAppleEventToApplication(kAEReopenApplication, 0), procNotFound);

    // A listener on the socket that is not the process named: it hears nothing at all.
    QProcess other;
    other.start(u"sleep"_s, {u"30"_s});
    ASSERT_TRUE(other.waitForStarted());
    QLocalServer listener;
    ASSERT_TRUE(listener.listen(socketPath(*viewerFolder())));
    // The named process is alive and something listens, but the listener belongs to the test
    // process. Both halves look right and only their pairing is wrong.
    EXPECT_EQ(SendAppleEventToApplication(kAEReopenApplication, quint64(other.processId())), procNotFound);
    // The connection did arrive, so the refusal came after connecting and not from a missing
    // socket.
    ASSERT_TRUE(listener.waitForNewConnection(1000));
    QLocalSocket* heard = listener.nextPendingConnection();
    ASSERT_NE(heard, nullptr);
    // The result is ignored on purpose: running out of time and a closed connection are both fine,
    // as long as no bytes came.
    heard->waitForReadyRead(300);
    EXPECT_EQ(heard->bytesAvailable(), 0);
    EXPECT_EQ(other.state(), QProcess::Running);
    other.kill();
    other.waitForFinished();
}
