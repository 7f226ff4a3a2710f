#include "core/session/SessionFiles.h"

#include "core/base/AtomicFile.h"
#include "core/prefs/Settings.h"
#include "core/prefs/ZuPrefs.h"
#include "core/session/SessionText.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tallyfox::sessionfiles {

QString lastRootDirectory()
{
    return gPrefs ? gPrefs->objectForKey(settings::lastRootDirectory).toString() : QString();
}

void rememberFolderOf(const QString& path)
{
    if (!gPrefs)
        return;
    gPrefs->setObject(QFileInfo(path).absolutePath(), settings::lastRootDirectory);
    gPrefs->synchronize();
}

QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

bool isWritableFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isFile() && info.isWritable();
}

QString countText(qint64 count)
{
    return count == 1 ? u"1 transaction"_s : u"%1 transactions"_s.arg(count);
}

QString fileFailureText(const QString& format, const QString& name, const QString& reason, qint64 count)
{
    return QString(format).replace(u"%1"_s, name).replace(u"%3"_s, countText(count)).replace(u"%2"_s, reason);
}

QString whyNotForOutput(const QString& path, const QString& inputPath)
{
    if (gPrefs && !gPrefs->prefsPath().isEmpty() &&
        (isSameFile(path, gPrefs->prefsPath()) || isSameFile(path, ZuPrefs::lockPathFor(gPrefs->prefsPath()))))
        return sessiontext::storeFileReason;
    if (!inputPath.isEmpty() && isSameFile(path, inputPath))
        return sessiontext::inputFileReason;
    return QString();
}

} // namespace tallyfox::sessionfiles
