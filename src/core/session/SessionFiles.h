#pragma once

#include <QString>
#include <QStringList>

namespace tallyfox::sessionfiles {

// The files a session reads and writes and the folders it remembers for its panels.

// The store's keys of the output panels' folder and of the inputs opened last.
inline const QString lastOutputDirectoryKey = QStringLiteral("LastOutputDirectory");
inline const QString recentFilesKey = QStringLiteral("RecentFiles");
// How many inputs the welcome page offers.
inline constexpr qsizetype recentFilesShown = 8;

// The folder the open panels start in ("LastRootDirectory"), when it is an ordinary folder that
// can be read; otherwise the home folder (a folder of the kernel's, such as /proc, never).
QString lastRootDirectory();
// Remembers the folder of `path` for the next open panel and writes the store.
void rememberFolderOf(const QString& path);
// The folder the output panels (new file, file to append to) start in: the folder an output was
// last written to, when it is still an ordinary folder that can be written; else the home folder
// (never the input's folder, where the panel would offer the bank's files to be replaced).
QString outputDirectory();
// Remembers the folder of an output file that was written, for the next output panel.
void rememberOutputFolderOf(const QString& path);

// The inputs opened last, the latest first, those that no longer exist left out.
QStringList recentFiles();
// Puts `path` at the front of the inputs opened last (once) and writes the store when that
// changed the list.
void rememberRecentFile(const QString& path);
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
