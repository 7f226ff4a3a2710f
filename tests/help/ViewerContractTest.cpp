// The bridge and the real viewer, as the application uses them: the first request starts the
// viewer, later ones reopen it on the new page, a stale or foreign process number starts a new
// viewer and is sent nothing, and quit goes only to a viewer that shows our book.

#include "ViewerTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace tallyfox;
using namespace tallyfox::helpviewer;
using namespace Qt::StringLiterals;

using ViewerContractTest = test::ViewerTest;

TEST_F(ViewerContractTest, theFirstRequestStartsTheViewerWithTheFiveValues)
{
    ZuHelp help;
    help.showHelp(QString(), u"Output"_s);
    EXPECT_EQ(storedValue(key::helpFolderPath).toString(), bookFolder());
    EXPECT_FALSE(storedValue(key::path).isValid());
    EXPECT_EQ(storedValue(key::anchor).toString(), u"Output"_s);
    EXPECT_EQ(storedValue(key::icon).toByteArray(), QByteArray("icon bytes"));
    EXPECT_EQ(storedValue(key::helpBookFolder).toString(), u"Tallyfox Help"_s);

    const qint64 viewer = viewerShowing(u"main-window.html"_s, u"Output"_s);
    ASSERT_NE(viewer, 0);
    EXPECT_EQ(help.PSN(), 0u) << "no viewer ran when the request was made";
    EXPECT_EQ(showing(viewer)->value(message::title).toString(),
              u"Tallyfox Help \u2013 The main window's settings"_s);
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(settingsFile()).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(ViewerContractTest, aSecondRequestReopensTheRunningViewerOnTheNewPage)
{
    ZuHelp help;
    help.showHelp(QString(), u"QIF"_s);
    const qint64 viewer = viewerShowing(u"main-window.html"_s, u"QIF"_s);
    ASSERT_NE(viewer, 0);

    // With no viewer to start, only the reopen event can move the running one.
    const test::ScopedEnvironment noViewer("PAGELAMP", "/nonexistent/Pagelamp");
    help.showHelp(QString(), u"Continuation"_s);
    EXPECT_EQ(help.PSN(), quint64(viewer));
    EXPECT_EQ(viewerShowing(u"continuation.html"_s, u"Continuation"_s), viewer);
    help.showHelp(u"preferences.html"_s, QString());
    EXPECT_EQ(viewerShowing(u"preferences.html"_s), viewer);
    help.showHelp(QString(), QString());
    EXPECT_EQ(viewerShowing(u"index.html"_s), viewer);
}

TEST_F(ViewerContractTest, aStaleOrForeignProcessNumberStartsANewViewerAndIsSentNothing)
{
    QProcess ended;
    ended.start(u"true"_s, {});
    ASSERT_TRUE(ended.waitForFinished());
    QProcess foreign;
    foreign.start(u"sleep"_s, {u"60"_s});
    ASSERT_TRUE(foreign.waitForStarted());

    for (const qint64 number : {ended.processId(), foreign.processId()}) {
        storeValue(key::psnHigh, 0);
        storeValue(key::psnLow, number);
        ZuHelp help;
        help.showHelp(QString(), u"Transactions"_s);
        EXPECT_EQ(help.PSN(), quint64(number));
        const qint64 viewer = viewerShowing(u"main-window.html"_s, u"Transactions"_s);
        ASSERT_NE(viewer, 0);
        EXPECT_NE(viewer, number);
        SendAppleEventToApplication(kAEQuitApplication, quint64(viewer));
        ASSERT_TRUE(test::waitUntil([&] { return !isRunning(viewer); }));
    }
    EXPECT_EQ(foreign.state(), QProcess::Running) << "the foreign process was signalled";
    foreign.kill();
    foreign.waitForFinished();
}

TEST_F(ViewerContractTest, aForeignNumberBesideARunningViewerReachesTheViewerNotTheProcess)
{
    ZuHelp help;
    help.showHelp(QString(), u"Account"_s);
    const qint64 viewer = viewerShowing(u"main-window.html"_s, u"Account"_s);
    ASSERT_NE(viewer, 0);

    QProcess foreign;
    foreign.start(u"sleep"_s, {u"60"_s});
    ASSERT_TRUE(foreign.waitForStarted());
    storeValue(key::psnLow, foreign.processId());
    // The number fails the check; the viewer started for it hands the request to the running
    // one, which takes its number back.
    help.showHelp(QString(), u"Preferences"_s);
    EXPECT_EQ(viewerShowing(u"preferences.html"_s, u"Preferences"_s), viewer);
    EXPECT_EQ(storedProcessNumber(), quint64(viewer));
    EXPECT_EQ(foreign.state(), QProcess::Running) << "the foreign process was signalled";
    foreign.kill();
    foreign.waitForFinished();
}

TEST_F(ViewerContractTest, quitGoesOnlyToAViewerThatShowsOurBook)
{
    ZuHelp help;
    help.terminate();
    help.showHelp(QString(), u"Text"_s);
    const qint64 viewer = viewerShowing(u"main-window.html"_s, u"Text"_s);
    ASSERT_NE(viewer, 0);

    // Another application has since asked for its own book.
    storeValue(key::helpBookFolder, u"Other Help"_s);
    help.terminate();
    QThread::msleep(300);
    EXPECT_TRUE(showing(viewer)) << "a viewer showing another book was asked to quit";

    // A settings file that others could have written is not believed.
    storeValue(key::helpBookFolder, u"Tallyfox Help"_s);
    ASSERT_EQ(::chmod(QFile::encodeName(settingsFile()).constData(), 0666), 0);
    help.terminate();
    QThread::msleep(300);
    EXPECT_TRUE(showing(viewer)) << "an untrusted settings file was believed";

    ASSERT_EQ(::chmod(QFile::encodeName(settingsFile()).constData(), 0600), 0);
    help.terminate();
    EXPECT_TRUE(test::waitUntil([&] { return !isRunning(viewer); }));
}

TEST_F(ViewerContractTest, theViewerAnswersTheEventsItKnows)
{
    ZuHelp help;
    help.showHelp(QString(), QString());
    const qint64 viewer = viewerShowing(u"index.html"_s);
    ASSERT_NE(viewer, 0);
    EXPECT_EQ(SendAppleEventToApplication(fourCharCode("odoc"), quint64(viewer)), errAEEventNotHandled);
    EXPECT_EQ(SendAppleEventToApplication(kAEReopenApplication, quint64(viewer)), noErr);
    EXPECT_EQ(SendAppleEventToApplication(kAEReopenApplication, (quint64(1) << 32) | quint64(viewer)),
              procNotFound);
    EXPECT_EQ(SendAppleEventToApplication(kAEQuitApplication, quint64(viewer)), noErr);
    EXPECT_TRUE(test::waitUntil([&] { return !isRunning(viewer); }));
    EXPECT_EQ(SendAppleEventToApplication(kAEReopenApplication, quint64(viewer)), procNotFound);
}

namespace {

// The viewers of this test's runtime folder that run now, found by their program and folder.
int viewersRunningFor(const QString& runtime)
{
    int count = 0;
    const QString program = QFileInfo(QStringLiteral(TALLYFOX_PAGELAMP)).canonicalFilePath();
    const QByteArray variable = "XDG_RUNTIME_DIR=" + QFile::encodeName(runtime);
    for (const QString& entry : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        bool isNumber = false;
        const qint64 pid = entry.toLongLong(&isNumber);
        if (!isNumber || !test::isRunning(pid) ||
            QFileInfo(u"/proc/%1/exe"_s.arg(pid)).canonicalFilePath() != program)
            continue;
        QFile environment(u"/proc/%1/environ"_s.arg(pid));
        if (environment.open(QIODevice::ReadOnly) && environment.readAll().split('\0').contains(variable))
            ++count;
    }
    return count;
}

} // namespace

TEST_F(ViewerContractTest, requestsInQuickSuccessionLeaveOneViewerOnTheLastPage)
{
    if (!QFile::exists(u"/proc/self/environ"_s))
        GTEST_SKIP() << "no /proc to count the viewers with";
    ZuHelp help;
    // The second request comes before the first viewer has written its number: a second viewer
    // starts, finds the first one holding the lock, and hands the request on.
    help.showHelp(QString(), u"QIF"_s);
    help.showHelp(QString(), u"NewInstruction"_s);
    const qint64 viewer = viewerShowing(u"instructions.html"_s, u"NewInstruction"_s);
    ASSERT_NE(viewer, 0);
    EXPECT_TRUE(
        test::waitUntil([&] { return viewersRunningFor(qEnvironmentVariable("XDG_RUNTIME_DIR")) == 1; }));
    EXPECT_EQ(storedProcessNumber(), quint64(viewer));
}
