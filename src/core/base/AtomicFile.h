#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace tallyfox {

// Which file a path names and the state it was in when looked at: device and inode say which
// file it is (through symbolic and hard links alike), size and modification time whether it
// changed since.
struct FileStamp {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNanoseconds = 0;

    bool isSameFileAs(const FileStamp& other) const { return device == other.device && inode == other.inode; }
    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at `path` (links followed); nothing when there is none.
std::optional<FileStamp> fileStamp(const QString& path);
// True when both paths name one existing file, however they spell it.
bool isSameFile(const QString& first, const QString& second);

// How a file operation went: the system's error number and its words for it ("No space left on
// device"), or success.
struct FileResult {
    int error = 0;
    QString reason;
    // What was written, on success.
    std::optional<FileStamp> stamp;

    explicit operator bool() const { return error == 0; }
    static FileResult failure(int error);
    static FileResult failure(int error, QString reason);
};

// Writes a whole file so that whatever happens, the file holds its old bytes or its new ones,
// never an empty or a cut file. Every file the program writes goes through it: the output and
// the file appended to (Controller), the preference store, continuation files and exported
// input formats (KeyedArchive::writeFile).
//
// The bytes go to a temporary file beside the target, named after it (".<name>.tallyfox-new"),
// which is locked while it is written, written whole, flushed to the disk, closed and then
// renamed over the target; then the folder is flushed too. Every step is checked, and any
// failure removes the temporary file and leaves the target as it was. A temporary file that a
// crash left behind is taken over by the next write of the same file; a second writer of the
// same file waits for the first.
//
// A target that exists and is not a plain file (a folder, a named pipe, a device, a socket) is
// refused without being opened. A symbolic link is kept: the file it names is written. An
// existing file keeps its permissions; a new one gets the usual ones (0666 less the umask).
class AtomicFile {
public:
    static FileResult write(const QString& path, const QByteArray& bytes);

    // The file a path names once symbolic links are followed (the path itself when it is no
    // link, or names nothing yet).
    static QString resolvedPath(const QString& path);
    // Where the temporary file of a write of `target` lives.
    static QString temporaryPathFor(const QString& target);

    // The steps of a write, for tests that make one of them fail.
    enum class Step { Open, Write, Sync, Close, Rename, SyncFolder };
    // Tests only: the `skip`+1-th call of that step from now fails with `error`, as if the
    // system had answered it (a write then writes nothing).
    static void injectFailureForTesting(Step step, int error, int skip = 0);
    static void clearInjectedFailuresForTesting();
};

// An advisory lock (flock) held on a lock file, for read-modify-write of a file that several
// processes share (the preference store). The lock file is made when missing and never
// removed: removing it would let two holders lock two different files. A lock dies with its
// process, so a crash never leaves it held.
class FileLock {
public:
    explicit FileLock(QString lockPath);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock, trying for up to `wait`; `whileWaiting` is called once, when the lock is
    // held elsewhere at the first try. A lock held elsewhere all the time fails with
    // EWOULDBLOCK.
    FileResult acquire(std::chrono::milliseconds wait, const std::function<void()>& whileWaiting = {});
    void release();
    bool isHeld() const { return m_fd >= 0; }
    const QString& path() const { return m_path; }

private:
    QString m_path;
    int m_fd = -1;
};

} // namespace tallyfox
