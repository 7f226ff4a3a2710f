#pragma once

#include <QByteArray>
#include <QString>

namespace tallyfox::inputfile {

// Reading a file that the user names as input, within a size limit and without ever waiting on
// it: pipes, devices, sockets and folders are told apart before anything is opened, and so are
// the files a system makes up as they are read (/proc, /sys), which report a size of 0 and may
// never end. The session and the batch converter read their inputs through it, the keyed-archive
// layer its files; the callers word the messages.

enum class Kind {
    Missing, // nothing there (or no way to look): opening it tells the reason
    Regular,
    Folder,
    Pipe,
    Device,
    Socket,
    Generated, // a regular file made up by the system as it is read
    Other,
};

struct Look {
    Kind kind = Kind::Missing;
    qint64 size = 0; // bytes, as the system reports them (regular files)
};

// What `path` names (links followed), without opening it.
Look look(const QString& path);

// "a folder", "a named pipe", "a device"...: what a kind other than Regular and Missing is, for
// messages ("%1 is a device, not a regular file").
QString kindText(Kind kind);

struct Contents {
    enum Status {
        Read,
        NotRegular, // `kind` says what it is
        TooLarge,   // `size` is how large it was found to be (more than the limit)
        Failed,     // `reason` is the system's
    };
    Status status = Failed;
    Kind kind = Kind::Missing;
    qint64 size = 0;
    // The read grew past the size the system reported and past the limit: `size` is only how
    // far it was read.
    bool grew = false;
    QByteArray bytes;
    QString reason;
};

// Reads a regular file whole, at most `maxBytes` of it: a file larger than that (by its size, or
// by what a read gives when it has grown since) is refused before its bytes are kept. A path
// that names anything else is refused without being read, and never blocks.
Contents read(const QString& path, qint64 maxBytes);

// A size for messages: "512 bytes", "14.5 KB", "300.5 MB" (of 1,024 and 1,048,576 bytes).
QString sizeText(qint64 bytes);

} // namespace tallyfox::inputfile
