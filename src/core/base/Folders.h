#pragma once

#include <QString>

namespace tallyfox {

// Folders a file panel may start in, and the kernel's own file systems that no panel should look
// into. Their files (/proc, /sys, /dev and the like) are no statements: a file panel that lists one
// and reads its entries to tell their kinds can wait on a read that never ends, so the session never
// proposes such a folder and the panels never read such files.

// Whether `path` (or, when it does not exist, the nearest folder above it that does) lies on a
// file system the kernel makes up: proc, sysfs, devtmpfs, devpts, cgroup and their kind.
bool onSpecialFileSystem(const QString& path);

// Whether `path` is an existing folder on an ordinary file system that can be read (and, with
// `writable`, written): a folder a panel may start in.
bool isOrdinaryFolder(const QString& path, bool writable);

// The folder a panel starts in: `folder` when it is an ordinary folder (writable too, with
// `writable`), otherwise the user's home folder.
QString panelFolder(const QString& folder, bool writable);

} // namespace tallyfox
