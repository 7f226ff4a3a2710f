/*
 * Tells the help bridge where the application's resources are and what it is called and looks
 * like, and ends the help at quit.
 */
#include "gui/app/HelpBridge.h"

#include "core/base/InfoPlist.h"
#include "help/ZuHelp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tallyfox {

QString applicationResourcePath()
{
    const QDir programFolder(QCoreApplication::applicationDirPath());
    // A program in /usr/bin gives /usr/share/tallyfox; cleanPath() removes the "..".
    const QString installed = QDir::cleanPath(programFolder.filePath(u"../share/tallyfox"_s));
    if (QFileInfo(installed).isDir())
        return installed;
    return programFolder.filePath(u"resources"_s);
}

void installHelpBundle()
{
    QFile icon(u":/icons/org.tallyfox.Tallyfox-256.png"_s);
    // An icon that cannot be opened is passed as empty bytes, and the rest of the description is
    // still set.
    ZuHelp::setMainBundle({infoPlist(), applicationResourcePath(),
                           icon.open(QIODevice::ReadOnly) ? icon.readAll() : QByteArray()});
}

void closeHelp()
{
    ZuHelp::sharedHelp().terminate();
}

} // namespace tallyfox
