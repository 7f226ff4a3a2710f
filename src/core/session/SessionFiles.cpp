/*
 * Keeps a session's file memory in the preference store and answers questions about candidate
 * paths. The remembering functions reduce a path to its absolute form, set it under a key and
 * synchronize at once; the reading ones check the stored value against the disk again, since
 * folders and files may have gone since. Without `gPrefs` nothing is remembered, and the readers
 * fall back to a default folder or an empty list.
 */
#include "core/session/SessionFiles.h"

#include "core/base/AtomicFile.h"
#include "core/base/Folders.h"
#include "core/prefs/Settings.h"
#include "core/prefs/ZuPrefs.h"
#include "core/session/SessionText.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace tallyfox::sessionfiles {

QString lastRootDirectory()
{
    const QString stored = gPrefs ? gPrefs->objectForKey(settings::lastRootDirectory).toString() : QString();
    return panelFolder(stored, false);
}

void rememberFolderOf(const QString& path)
{
    if (!gPrefs)
        return;
    gPrefs->setObject(QFileInfo(path).absolutePath(), settings::lastRootDirectory);
    gPrefs->synchronize();
}

QString outputDirectory()
{
    const QString stored = gPrefs ? gPrefs->objectForKey(lastOutputDirectoryKey).toString() : QString();
    if (isOrdinaryFolder(stored, true))
        return stored;
    // Not the input's folder: its panel would list the bank's files as ones to replace.
    return panelFolder(QString(), true);
}

void rememberOutputFolderOf(const QString& path)
{
    if (!gPrefs || path.isEmpty())
        return;
    gPrefs->setObject(QFileInfo(path).absolutePath(), lastOutputDirectoryKey);
    gPrefs->synchronize();
}

QStringList recentFiles()
{
    QStringList files;
    if (!gPrefs)
        return files;
    for (const QVariant& entry : gPrefs->objectForKey(recentFilesKey).toList()) {
        const QString path = entry.toString();
        // A vanished file is only skipped here, not removed from the store, so it shows up again
        // if it comes back.
        if (!path.isEmpty() && QFileInfo(path).isFile() && !files.contains(path))
            files.append(path);
        if (files.size() == recentFilesShown)
            break;
    }
    return files;
}

void rememberRecentFile(const QString& path)
{
    if (!gPrefs || path.isEmpty())
        return;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    QVariantList list{absolute};
    for (const QVariant& entry : gPrefs->objectForKey(recentFilesKey).toList()) {
        // Skipping the path's old entry moves it to the front instead of doubling it; with eight
        // others stored, the new path and the first seven stay and the eighth drops out.
        if (entry.toString() != absolute && list.size() < recentFilesShown)
            list.append(entry.toString());
    }
    // Reopening the file already in front usually rebuilds the same list, which spares a write.
    if (QVariant(list) == gPrefs->objectForKey(recentFilesKey))
        return;
    gPrefs->setObject(list, recentFilesKey);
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
    // False for a path that does not exist yet, so this suits appending, not creating.
    return info.isFile() && info.isWritable();
}

QString countText(qint64 count)
{
    return count == 1 ? u"1 transaction"_s : u"%1 transactions"_s.arg(count);
}

QString fileFailureText(const QString& format, const QString& name, const QString& reason, qint64 count)
{
    // The reason goes in last, so a "%1" or "%3" within the system's text stays as it is.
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
