#include "core/base/Folders.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

// File systems whose files the kernel makes up as they are read: some never end, some wait.
const QSet<QByteArray>& specialFileSystems()
{
    static const QSet<QByteArray> kinds = {
        "proc",      "sysfs",      "devtmpfs",    "devpts",   "cgroup",    "cgroup2",    "debugfs",
        "tracefs",   "securityfs", "pstore",      "bpf",      "configfs",  "fusectl",    "mqueue",
        "hugetlbfs", "autofs",     "binfmt_misc", "efivarfs", "selinuxfs", "rpc_pipefs", "nsfs",
    };
    return kinds;
}

// The path itself when it exists, else the nearest existing folder above it.
QString existingPlace(const QString& path)
{
    QFileInfo info(path);
    QString place = info.absoluteFilePath();
    while (!place.isEmpty() && !QFileInfo::exists(place)) {
        const QString parent = QFileInfo(place).absolutePath();
        if (parent == place)
            break;
        place = parent;
    }
    return place;
}

} // namespace

bool onSpecialFileSystem(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QStorageInfo storage(existingPlace(path));
    return storage.isValid() && specialFileSystems().contains(storage.fileSystemType());
}

bool isOrdinaryFolder(const QString& path, bool writable)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (!info.isDir() || !info.isReadable() || !info.isExecutable() || (writable && !info.isWritable()))
        return false;
    return !onSpecialFileSystem(info.absoluteFilePath());
}

QString panelFolder(const QString& folder, bool writable)
{
    return isOrdinaryFolder(folder, writable) ? folder : QDir::homePath();
}

} // namespace tallyfox
