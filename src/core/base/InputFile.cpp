#include "core/base/InputFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/vfs.h>
#endif

using namespace Qt::StringLiterals;

namespace tallyfox::inputfile {

namespace {

constexpr qint64 kilobyte = 1024;
constexpr qint64 megabyte = 1024 * 1024;

#ifdef Q_OS_UNIX

Kind kindOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return Kind::Regular;
    if (S_ISDIR(mode))
        return Kind::Folder;
    if (S_ISFIFO(mode))
        return Kind::Pipe;
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return Kind::Device;
    if (S_ISSOCK(mode))
        return Kind::Socket;
    return Kind::Other;
}

// The file systems whose files the kernel writes as they are read: their sizes say nothing, and
// some never end or wait for events.
bool isGenerated([[maybe_unused]] int fd)
{
#ifdef Q_OS_LINUX
    struct statfs fs {};
    if (::fstatfs(fd, &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x9fa0UL:     // proc
    case 0x62656572UL: // sysfs
    case 0x64626720UL: // debugfs
    case 0x74726163UL: // tracefs
    case 0x73636673UL: // securityfs
    case 0x27e0ebUL:   // cgroup
    case 0x63677270UL: // cgroup2
    case 0x62656570UL: // configfs
        return true;
    default:
        return false;
    }
#else
    return false;
#endif
}

QString reasonOf(int error)
{
    return qt_error_string(error);
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

#endif

} // namespace

Look look(const QString& path)
{
#ifdef Q_OS_UNIX
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    const Kind kind = kindOfMode(st.st_mode);
    if (kind != Kind::Regular)
        return {kind, 0};
#ifdef Q_OS_LINUX
    // The file systems that make their files up are seen only through an open file; opening a
    // regular file for reading has no effect of its own.
    const Descriptor fd(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() >= 0 && isGenerated(fd.get()))
        return {Kind::Generated, 0};
#endif
    return {Kind::Regular, qint64(st.st_size)};
#else
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    if (info.isDir())
        return {Kind::Folder, 0};
    if (!info.isFile())
        return {Kind::Other, 0};
    return {Kind::Regular, info.size()};
#endif
}

QString kindText(Kind kind)
{
    switch (kind) {
    case Kind::Folder:
        return u"a folder"_s;
    case Kind::Pipe:
        return u"a named pipe"_s;
    case Kind::Device:
        return u"a device"_s;
    case Kind::Socket:
        return u"a socket"_s;
    case Kind::Generated:
        return u"a file that the system makes up as it is read"_s;
    case Kind::Other:
        return u"a special file"_s;
    case Kind::Missing:
    case Kind::Regular:
        break;
    }
    return u"a file"_s;
}

Contents read(const QString& path, qint64 maxBytes)
{
    Contents contents;
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (path.isEmpty() || ::stat(name.constData(), &st) != 0) {
        contents.reason = reasonOf(path.isEmpty() ? ENOENT : errno);
        return contents;
    }
    // Looked at before it is opened: opening a pipe waits for a writer, opening a device can
    // do things of its own.
    contents.kind = kindOfMode(st.st_mode);
    if (contents.kind != Kind::Regular) {
        contents.status = Contents::NotRegular;
        return contents;
    }
    // Without waiting, should the name have been given to a pipe since; what is open is looked
    // at again.
    const Descriptor fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0) {
        contents.reason = reasonOf(errno);
        return contents;
    }
    if (::fstat(fd.get(), &st) != 0) {
        contents.reason = reasonOf(errno);
        return contents;
    }
    contents.kind = kindOfMode(st.st_mode);
    if (contents.kind == Kind::Regular && isGenerated(fd.get()))
        contents.kind = Kind::Generated;
    if (contents.kind != Kind::Regular) {
        contents.status = Contents::NotRegular;
        return contents;
    }
    contents.size = qint64(st.st_size);
    if (contents.size > maxBytes) {
        contents.status = Contents::TooLarge;
        return contents;
    }

    // One byte more than the reported size, so that a file that has grown is seen without a
    // second buffer; never more than one byte past the limit.
    qint64 capacity = std::min(std::max<qint64>(contents.size + 1, 4096), maxBytes + 1);
    QByteArray bytes(qsizetype(capacity), Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        if (total == capacity) {
            if (capacity > maxBytes) {
                contents.status = Contents::TooLarge;
                contents.size = total;
                contents.grew = true;
                return contents;
            }
            capacity = std::min(capacity * 2, maxBytes + 1);
            bytes.resize(qsizetype(capacity));
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + total, size_t(capacity - total));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN) {
                // A regular file never answers this; anything that does is not one.
                contents.status = Contents::NotRegular;
                contents.kind = Kind::Other;
                return contents;
            }
            contents.reason = reasonOf(errno);
            return contents;
        }
        if (n == 0)
            break;
        total += n;
    }
    bytes.resize(qsizetype(total));
    // A file that grew or shrank while it was read leaves the buffer larger than its bytes.
    if (capacity - total > total / 8 + 4096)
        bytes.squeeze();
    contents.size = total;
    contents.bytes = std::move(bytes);
    contents.status = Contents::Read;
    return contents;
#else
    const Look seen = look(path);
    contents.kind = seen.kind;
    if (seen.kind != Kind::Regular && seen.kind != Kind::Missing) {
        contents.status = Contents::NotRegular;
        return contents;
    }
    contents.size = seen.size;
    if (seen.size > maxBytes) {
        contents.status = Contents::TooLarge;
        return contents;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        contents.reason = file.errorString();
        return contents;
    }
    contents.bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        contents.reason = file.errorString();
        contents.bytes.clear();
        return contents;
    }
    if (contents.bytes.size() > maxBytes) {
        contents.status = Contents::TooLarge;
        contents.size = contents.bytes.size();
        contents.grew = true;
        contents.bytes.clear();
        return contents;
    }
    contents.kind = Kind::Regular;
    contents.size = contents.bytes.size();
    contents.status = Contents::Read;
    return contents;
#endif
}

QString sizeText(qint64 bytes)
{
    if (bytes == 1)
        return u"1 byte"_s;
    if (bytes < kilobyte)
        return u"%1 bytes"_s.arg(bytes);
    if (bytes < megabyte)
        return u"%1 KB"_s.arg(double(bytes) / double(kilobyte), 0, 'f', 1);
    return u"%1 MB"_s.arg(double(bytes) / double(megabyte), 0, 'f', 1);
}

} // namespace tallyfox::inputfile
