// Pagelamp, the help viewer. It shows the help book that an application leaves in the viewer's
// settings file, at start and at every reopen event, keeps its process number there while it
// runs, and quits on the quit event. One viewer runs per user: a second one started while the
// first runs passes the request on to it and ends.

#include "help/ViewerFolder.h"
#include "help/ViewerProtocol.h"
#include "help/ViewerSettings.h"
#include "help/ZuHelp.h"
#include "pagelamp/ViewerService.h"
#include "pagelamp/ViewerWindow.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QJsonObject>
#include <QLockFile>
#include <QThread>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace tallyfox;
using namespace tallyfox::helpviewer;

namespace {

pagelamp::HelpRequest readRequest(const QString& folder)
{
    ViewerSettings settings(folder, ViewerSettings::Access::Read);
    return {settings.value(key::helpFolderPath).toString(), settings.value(key::path).toString(),
            settings.value(key::anchor).toString(), settings.value(key::icon).toByteArray(),
            settings.value(key::helpBookFolder).toString()};
}

quint64 ownProcessNumber()
{
    return quint64(QCoreApplication::applicationPid());
}

void keepProcessNumber(const QString& folder)
{
    ViewerSettings settings(folder, ViewerSettings::Access::Write);
    if (settings.processNumber() == ownProcessNumber())
        return;
    settings.setValue(key::psnHigh, qint64(ownProcessNumber() >> 32));
    settings.setValue(key::psnLow, qint64(ownProcessNumber() & 0xffffffffU));
    settings.synchronize();
}

void dropProcessNumber(const QString& folder)
{
    ViewerSettings settings(folder, ViewerSettings::Access::Read);
    if (settings.processNumber() != ownProcessNumber())
        return;
    settings.remove(key::psnHigh);
    settings.remove(key::psnLow);
    settings.synchronize();
}

// The viewer that holds the lock may still be starting: it is given a few seconds to listen.
bool passOnToRunningViewer(const QString& folder, QLockFile& lock)
{
    const QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        qint64 pid = 0;
        QString host;
        QString application;
        if (lock.getLockInfo(&pid, &host, &application)) {
            if (const auto connection = ViewerConnection::open(folder, pid, 500)) {
                const auto answer = connection->request({{message::event, eventName(kAEReopenApplication)}});
                return answer && answer->value(message::result).toInt(-1) == noErr;
            }
        } else if (lock.tryLock(0)) {
            return false;
        }
        QThread::msleep(100);
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(u"Pagelamp"_s);
    QApplication::setApplicationVersion(QStringLiteral(TALLYFOX_VERSION));
    QApplication::setDesktopFileName(u"org.tallyfox.Pagelamp"_s);

    const auto folder = viewerFolder();
    if (!folder) {
        std::fputs("Pagelamp: there is no private folder of this user for the viewer's settings.\n", stderr);
        return 1;
    }
    QLockFile lock(lockPath(*folder));
    // A lock is stale only when its process is gone, never by its age: a viewer may run for days.
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) {
        if (passOnToRunningViewer(*folder, lock))
            return 0;
        if (!lock.isLocked())
            return 1;
    }

    pagelamp::ViewerWindow window;
    pagelamp::ViewerService service(*folder);
    service.reopen = [&] {
        keepProcessNumber(*folder);
        window.open(readRequest(*folder));
        window.showNormal();
        window.raise();
        window.activateWindow();
    };
    service.quit = [] { QCoreApplication::quit(); };
    service.showing = [&] { return window.showing(); };
    if (!service.listen()) {
        std::fputs("Pagelamp: the viewer's socket cannot be opened.\n", stderr);
        return 1;
    }
    keepProcessNumber(*folder);
    // Shown first, so that the page is laid out at the window's own width.
    window.show();
    window.open(readRequest(*folder));
    const int result = QApplication::exec();
    dropProcessNumber(*folder);
    return result;
}
