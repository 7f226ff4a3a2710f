#pragma once

#include <QString>

namespace tallyfox::sessionfiles {

// The files a session reads and writes and the folder it remembers for its panels.

// The folder the panels start in ("LastRootDirectory").
QString lastRootDirectory();
// Remembers the folder of `path` for the next panel and writes the store.
void rememberFolderOf(const QString& path);
QString fileNameOf(const QString& path);
bool isWritableFile(const QString& path);

// "1 transaction", "12 transactions".
QString countText(qint64 count);
// A message of a file the output could not be kept in: the file's name (%1), the system's
// reason (%2) and how many transactions are waiting (%3).
QString fileFailureText(const QString& format, const QString& name, const QString& reason, qint64 count);

// Why the output (or a continuation file) must not go into `path`: it is the preference store
// (or its lock), or the file being converted (`inputPath`, empty for the clipboard). Files are
// compared by identity, so links and second names count. Empty when it may.
QString whyNotForOutput(const QString& path, const QString& inputPath);

} // namespace tallyfox::sessionfiles
