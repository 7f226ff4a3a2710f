#include "help/ZuHelp.h"

#include "help/ViewerFolder.h"
#include "help/ViewerProtocol.h"
#include "help/ViewerSettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>

#include <limits>

using namespace Qt::StringLiterals;
using namespace tallyfox;
using namespace tallyfox::helpviewer;

extern "C" {
const unsigned char ZuHelpVersionString[] = "@(#)PROGRAM:ZuHelp  PROJECT:ZuHelp-1\n";
const double ZuHelpVersionNumber = 1.0;
}

namespace {

ZuHelpBundle& bundle()
{
    static ZuHelpBundle mainBundle;
    return mainBundle;
}

} // namespace

qint16 SendAppleEventToApplication(quint32 eventID, quint64 targetPSN)
{
    // The low word is the process id; a high word never names a process here.
    if ((targetPSN >> 32) != 0 || targetPSN == 0 || targetPSN > quint64(std::numeric_limits<qint32>::max()))
        return procNotFound;
    const auto folder = viewerFolder();
    if (!folder)
        return procNotFound;
    const auto connection = ViewerConnection::open(*folder, qint64(targetPSN));
    if (!connection)
        return procNotFound;
    const auto answer = connection->request(QJsonObject{{message::event, eventName(eventID)}});
    if (!answer)
        return errAETimeout;
    if (!answer->contains(message::result))
        return connectionInvalid;
    return qint16(answer->value(message::result).toInt(connectionInvalid));
}

namespace tallyfox {

ZuHelp& ZuHelp::sharedHelp()
{
    static ZuHelp shared;
    return shared;
}

void ZuHelp::setMainBundle(const ZuHelpBundle& description)
{
    bundle() = description;
}

const ZuHelpBundle& ZuHelp::mainBundle()
{
    return bundle();
}

QString ZuHelp::viewerPath()
{
    const QString given = qEnvironmentVariable("PAGELAMP");
    if (!given.isEmpty())
        return given;
    const QDir programFolder(QCoreApplication::applicationDirPath());
    // Installed, the viewer lives in the application's helper folder; in the build, beside it.
    const QString installed =
        QDir::cleanPath(programFolder.filePath(QStringLiteral(TALLYFOX_HELPER_FROM_BINDIR "/Pagelamp")));
    if (QFileInfo(installed).isExecutable())
        return installed;
    return programFolder.filePath(u"Pagelamp"_s);
}

void ZuHelp::showHelp(const QString& path, const QString& anchor)
{
    const ZuHelpBundle& ours = bundle();
    m_ourHelpBookFolder = ours.infoDictionary.value(u"CFBundleHelpBookFolder"_s).toString();
    const QString helpFolderPath =
        m_ourHelpBookFolder.isEmpty() ? QString() : QDir(ours.resourcePath).filePath(m_ourHelpBookFolder);

    const auto folder = viewerFolder();
    if (!folder)
        return;
    {
        ViewerSettings settings(*folder, ViewerSettings::Access::Write);
        if (!settings.usable())
            return;
        settings.setValue(key::helpFolderPath, helpFolderPath);
        settings.setValue(key::path, path);
        settings.setValue(key::anchor, anchor);
        settings.setValue(key::icon, ours.icon);
        settings.setValue(key::helpBookFolder, m_ourHelpBookFolder);
        if (!settings.synchronize())
            return;
        const auto number = settings.processNumber();
        m_psn = number.value_or(0);
        // A running viewer rereads the settings and shows the new page. One that is gone, or a
        // number that now belongs to another program, is caught before anything is sent.
        if (number && SendAppleEventToApplication(kAEReopenApplication, *number) != procNotFound)
            return;
    }
    QProcess::startDetached(viewerPath(), {});
}

void ZuHelp::terminate()
{
    const auto folder = viewerFolder();
    if (!folder)
        return;
    ViewerSettings settings(*folder, ViewerSettings::Access::Read);
    const auto number = settings.processNumber();
    if (!number)
        return;
    m_psn = *number;
    // Only a viewer that shows this application's book is asked to quit, not one that another
    // application opened since (nor one this application never opened).
    if (!m_ourHelpBookFolder.isEmpty() &&
        settings.value(key::helpBookFolder).toString() == m_ourHelpBookFolder)
        SendAppleEventToApplication(kAEQuitApplication, m_psn);
}

} // namespace tallyfox
