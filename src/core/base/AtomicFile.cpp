#include "core/base/AtomicFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

using Step = AtomicFile::Step;
using Clock = std::chrono::steady_clock;

// How long a write waits for another writer of the same file to finish.
constexpr std::chrono::milliseconds otherWriterWait{10000};
constexpr std::chrono::milliseconds pollInterval{20};
const QByteArray temporarySuffix = QByteArrayLiteral(".tallyfox-new");

struct Injection {
    Step step;
    int error;
    int skip;
};

std::vector<Injection>& injections()
{
    static std::vector<Injection> list;
    return list;
}

// The error the tests asked this call of `step` to fail with; 0 for none.
int injected(Step step)
{
    std::vector<Injection>& list = injections();
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->step != step)
            continue;
        if (it->skip > 0) {
            --it->skip;
            return 0;
        }
        const int error = it->error;
        list.erase(it);
        return error;
    }
    return 0;
}

FileStamp stampOf(const struct stat& info)
{
#ifdef __APPLE__
    const struct timespec& modified = info.st_mtimespec;
#else
    const struct timespec& modified = info.st_mtim;
#endif
    return {quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
            qint64(modified.tv_sec) * 1000000000 + qint64(modified.tv_nsec)};
}

bool sameInode(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Why an existing target that is no plain file cannot be written; empty for a plain file.
FileResult refusalFor(const struct stat& info)
{
    if (S_ISREG(info.st_mode))
        return {};
    if (S_ISDIR(info.st_mode))
        return FileResult::failure(EISDIR);
    if (S_ISFIFO(info.st_mode))
        return FileResult::failure(EINVAL, u"It is a named pipe (FIFO), not a plain file"_s);
    if (S_ISSOCK(info.st_mode))
        return FileResult::failure(EINVAL, u"It is a socket, not a plain file"_s);
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return FileResult::failure(EINVAL, u"It is a device, not a plain file"_s);
    return FileResult::failure(EINVAL, u"It is not a plain file"_s);
}

mode_t currentUmask()
{
    // The only way to read it is to set it; the program creates no files on other threads.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

void closeQuietly(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

// Closes a descriptor; its error (a delayed write error on network file systems) counts. A
// close that a signal interrupted has still closed the descriptor on this system.
int closeChecked(int fd)
{
    if (const int error = injected(Step::Close)) {
        ::close(fd);
        return error;
    }
    if (::close(fd) != 0 && errno != EINTR)
        return errno;
    return 0;
}

int writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        ssize_t written;
        if (const int error = injected(Step::Write)) {
            written = -1;
            errno = error;
        } else {
            written = ::write(fd, data, size_t(std::min<qsizetype>(size, qsizetype(1) << 30)));
        }
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (written == 0)
            return EIO;
        data += written;
        size -= written;
    }
    return 0;
}

int syncData(int fd)
{
    for (;;) {
        if (const int error = injected(Step::Sync)) {
            if (error == EINTR)
                continue;
            return error;
        }
#ifdef __APPLE__
        const int result = ::fsync(fd);
#else
        const int result = ::fdatasync(fd);
#endif
        if (result == 0)
            return 0;
        if (errno != EINTR)
            return errno;
    }
}

// Flushes the folder, so that the rename itself survives a crash. File systems that cannot
// flush a folder say so; that is no failure of the write.
int syncFolder(const QByteArray& folder)
{
    if (const int error = injected(Step::SyncFolder))
        return error;
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0; // a folder that can be written but not read: nothing to flush it with
    int error = 0;
    while (::fsync(fd) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EINVAL && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EROFS)
            error = errno;
        break;
    }
    ::close(fd);
    return error;
}

// Opens and locks the temporary file: made when missing, taken over when a crashed write left
// it, waited for while another writer holds it. The descriptor names the file at the path when
// it is returned.
int openTemporary(const QByteArray& path, int& error)
{
    const Clock::time_point deadline = Clock::now() + otherWriterWait;
    int replaced = 0;
    for (;;) {
        error = injected(Step::Open);
        if (error)
            return -1;
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            // Something else by that name (a link, say): it is ours to replace, once or twice.
            if (errno == ELOOP && replaced++ < 2 && ::unlink(path.constData()) == 0)
                continue;
            error = errno;
            return -1;
        }
        struct stat opened {};
        if (::fstat(fd, &opened) != 0) {
            error = errno;
            ::close(fd);
            return -1;
        }
        if (!S_ISREG(opened.st_mode)) {
            ::close(fd);
            if (replaced++ < 2 && ::unlink(path.constData()) == 0)
                continue;
            error = EEXIST;
            return -1;
        }
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            error = errno;
            ::close(fd);
            if (error == EINTR)
                continue;
            if (error != EWOULDBLOCK || Clock::now() >= deadline)
                return -1;
            std::this_thread::sleep_for(pollInterval);
            continue;
        }
        // The writer before may have renamed this very file into place while we waited: then
        // the path names a new temporary file, or none.
        struct stat named {};
        if (::lstat(path.constData(), &named) != 0 || !sameInode(named, opened)) {
            ::close(fd);
            continue;
        }
        return fd;
    }
}

} // namespace

FileResult FileResult::failure(int error)
{
    return failure(error, systemReason(error));
}

FileResult FileResult::failure(int error, QString reason)
{
    FileResult result;
    result.error = error ? error : EIO;
    result.reason = reason.isEmpty() ? systemReason(result.error) : std::move(reason);
    return result;
}

std::optional<FileStamp> fileStamp(const QString& path)
{
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return stampOf(info);
}

bool isSameFile(const QString& first, const QString& second)
{
    const std::optional<FileStamp> a = fileStamp(first);
    const std::optional<FileStamp> b = fileStamp(second);
    return a && b && a->isSameFileAs(*b);
}

QString AtomicFile::resolvedPath(const QString& path)
{
    QByteArray current = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    // As the system follows links, with its limit on their number.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat info {};
        if (::lstat(current.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            break;
        QByteArray target(qsizetype(PATH_MAX), '\0');
        const ssize_t length = ::readlink(current.constData(), target.data(), size_t(target.size()));
        if (length <= 0 || length >= target.size())
            break;
        target.truncate(length);
        if (!target.startsWith('/'))
            target = current.left(current.lastIndexOf('/') + 1) + target;
        current = target;
    }
    return QFileInfo(QFile::decodeName(current)).absoluteFilePath();
}

QString AtomicFile::temporaryPathFor(const QString& target)
{
    const QFileInfo info(target);
    const QByteArray name = QFile::encodeName(info.fileName());
    QByteArray temporary = '.' + name + temporarySuffix;
    if (temporary.size() > NAME_MAX)
        temporary = '.' + QCryptographicHash::hash(name, QCryptographicHash::Sha1).toHex() + temporarySuffix;
    return info.absolutePath() + u'/' + QFile::decodeName(temporary);
}

FileResult AtomicFile::write(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty())
        return FileResult::failure(ENOENT);
    const QString targetPath = resolvedPath(path);
    const QByteArray target = QFile::encodeName(targetPath);
    const QByteArray temporary = QFile::encodeName(temporaryPathFor(targetPath));
    const QByteArray folder = QFile::encodeName(QFileInfo(targetPath).absolutePath());

    struct stat existing {};
    const bool exists = ::lstat(target.constData(), &existing) == 0;
    if (exists) {
        // Never opened: opening a named pipe waits for a reader, a device may do anything.
        if (FileResult refused = refusalFor(existing); !refused)
            return refused;
        if (::access(target.constData(), W_OK) != 0)
            return FileResult::failure(errno);
    } else if (errno != ENOENT) {
        return FileResult::failure(errno);
    }

    int error = 0;
    const int fd = openTemporary(temporary, error);
    if (fd < 0) {
        if (error == EWOULDBLOCK)
            return FileResult::failure(error, u"Another program is writing this file at the same time"_s);
        return FileResult::failure(error);
    }
    const auto fail = [&](int failure) {
        ::unlink(temporary.constData());
        closeQuietly(fd);
        return FileResult::failure(failure);
    };

    const mode_t mode = exists ? mode_t(existing.st_mode & 07777) : mode_t(0666 & ~currentUmask());
    if (::fchmod(fd, mode) != 0)
        return fail(errno);
    if (exists && geteuid() == 0 && (existing.st_uid != 0 || existing.st_gid != 0)) {
        // The superuser rewriting someone's file leaves it theirs.
        [[maybe_unused]] const int ignored = ::fchown(fd, existing.st_uid, existing.st_gid);
    }
    if (::ftruncate(fd, 0) != 0)
        return fail(errno);
    if (const int failure = writeAll(fd, bytes.constData(), bytes.size()))
        return fail(failure);
    if (const int failure = syncData(fd))
        return fail(failure);
    struct stat written {};
    if (::fstat(fd, &written) != 0)
        return fail(errno);
    // The data goes through a second descriptor that is closed (and its error read) before the
    // rename; the first keeps the lock until the file is in place.
    const int data = ::dup(fd);
    if (data < 0)
        return fail(errno);
    if (const int failure = closeChecked(data))
        return fail(failure);

    if (const int failure = injected(Step::Rename))
        return fail(failure);
    if (::rename(temporary.constData(), target.constData()) != 0)
        return fail(errno);
    const int folderError = syncFolder(folder);
    closeQuietly(fd);
    if (folderError)
        return FileResult::failure(folderError);

    FileResult result;
    result.stamp = stampOf(written);
    return result;
}

void AtomicFile::injectFailureForTesting(Step step, int error, int skip)
{
    injections().push_back({step, error, skip});
}

void AtomicFile::clearInjectedFailuresForTesting()
{
    injections().clear();
}

// ---- FileLock ----

FileLock::FileLock(QString lockPath) : m_path(std::move(lockPath)) {}

FileLock::~FileLock()
{
    release();
}

FileResult FileLock::acquire(std::chrono::milliseconds wait, const std::function<void()>& whileWaiting)
{
    if (m_fd >= 0)
        return {};
    const QByteArray path = QFile::encodeName(m_path);
    const Clock::time_point deadline = Clock::now() + wait;
    bool told = false;
    for (;;) {
        // Read-only is enough for flock, so a lock file another user made can still be locked.
        const int fd = ::open(path.constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EINTR)
                continue;
            return FileResult::failure(errno);
        }
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                struct stat opened {};
                struct stat named {};
                if (::fstat(fd, &opened) == 0 && ::stat(path.constData(), &named) == 0 &&
                    sameInode(opened, named)) {
                    m_fd = fd;
                    return {};
                }
                break; // the lock file was replaced meanwhile: lock the one there now
            }
            const int error = errno;
            if (error == EINTR)
                continue;
            if (error != EWOULDBLOCK || Clock::now() >= deadline) {
                ::close(fd);
                return FileResult::failure(error);
            }
            if (!told && whileWaiting) {
                told = true;
                whileWaiting();
            }
            std::this_thread::sleep_for(std::min<Clock::duration>(
                pollInterval, std::max<Clock::duration>(deadline - Clock::now(), {})));
        }
        ::close(fd);
    }
}

void FileLock::release()
{
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

} // namespace tallyfox
