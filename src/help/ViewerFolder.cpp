/*
 * Chooses and makes the per-user meeting folder and checks entries on disk by kind, owner and
 * mode. viewerFolder picks a place, makes the folder and then judges it with isPrivateFolder; the
 * path functions only join a fixed name to a folder and touch nothing on disk. The checks share
 * one status lookup and keep no state, so an answer holds for the moment of the call.
 */
#include "help/ViewerFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tallyfox::helpviewer {

namespace {

const QString folderName = u"org.tallyfox.Pagelamp"_s;

// lstat reports a symbolic link as a link, so a link fails the kind test of each caller, whatever
// it points to.
std::optional<struct stat> entryStatus(const QString& path)
{
    struct stat status {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return std::nullopt;
    return status;
}

// Makes the folder when it is missing; an existing one is left for isPrivateFolder to judge.
bool makeFolder(const QString& path)
{
    if (::mkdir(QFile::encodeName(path).constData(), S_IRWXU) == 0)
        return true;
    // EEXIST also comes back for a plain file or a link of that name, so true does not yet mean a
    // folder.
    return errno == EEXIST;
}

} // namespace

bool isPrivateFolder(const QString& path)
{
    const auto status = entryStatus(path);
    return status && S_ISDIR(status->st_mode) && status->st_uid == ::geteuid() &&
           (status->st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

bool isTrustedFile(const QString& path)
{
    const auto status = entryStatus(path);
    // Reading by others is allowed here: mode 0644 passes, 0664 does not.
    return status && S_ISREG(status->st_mode) && status->st_uid == ::geteuid() &&
           (status->st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool isOwnSocket(const QString& path)
{
    const auto status = entryStatus(path);
    return status && S_ISSOCK(status->st_mode) && status->st_uid == ::geteuid();
}

std::optional<QString> viewerFolder()
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString folder;
    // The temporary folder is shared between users, so the fallback name carries the user number:
    // user 1000 gets a name ending in "-1000".
    if (!base.isEmpty() && QDir::isAbsolutePath(base) && isPrivateFolder(base))
        folder = QDir(base).filePath(folderName);
    else
        folder = QDir(QDir::tempPath()).filePath(folderName + u'-' + QString::number(::geteuid()));
    if (!makeFolder(folder) || !isPrivateFolder(folder))
        return std::nullopt;
    return folder;
}

QString settingsPath(const QString& folder)
{
    return QDir(folder).filePath(u"settings.ini"_s);
}

QString socketPath(const QString& folder)
{
    return QDir(folder).filePath(u"viewer.socket"_s);
}

QString lockPath(const QString& folder)
{
    return QDir(folder).filePath(u"viewer.lock"_s);
}

} // namespace tallyfox::helpviewer
