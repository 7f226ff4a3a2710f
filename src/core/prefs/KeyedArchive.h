#pragma once

#include "core/base/AtomicFile.h"
#include "core/base/PropertyList.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

namespace tallyfox {

// Keyed archives: the file form of the preference store, of continuation files (one dictionary
// root) and of exported input formats (one record). An archive is a binary property list
//
//   { "$archiver" = "NSKeyedArchiver"; "$version" = 100000;
//     "$top" = { "root" = <UID> }; "$objects" = ( "$null", ... ) }
//
// whose object table holds every value once and refers to it by UID:
//   - strings, integers, reals and booleans stand in the table as themselves (equal values are
//     written once and shared); data too;
//   - a map is { "NS.keys" = (UIDs of key strings); "NS.objects" = (UIDs); "$class" = UID } with
//     the class description { "$classname" = "NSDictionary"; "$classes" = ("NSDictionary",
//     "NSObject") } (the root map is an NSMutableDictionary);
//   - a list is { "NS.objects" = (UIDs); "$class" = UID } of class NSArray (NSMutableArray at
//     the root);
//   - a date is { "NS.time" = seconds since 2001-01-01 00:00:00 UTC as a real; "$class" = UID }
//     of class NSDate, so any date of the record kinds fits, to the millisecond.
//
// Reading also takes what Apple's archiver writes besides: NSString and NSMutableString objects
// with "NS.string", NSMutableData with "NS.data", objects referenced from several places, and
// the XML spelling of the same archive. Values come back in the record kinds (QString, qint64,
// double, bool, QDateTime in local time, QByteArray, QVariantList, QVariantMap), each kind as
// it was written.
//
// Decoding trusts nothing in the bytes: it refuses reference cycles, UIDs outside the table,
// the null object where a value is needed, classes other than the ones above, a member of the
// wrong kind, nesting deeper than `Limits::maxDepth`, more than `Limits::maxObjects` values once
// every reference is followed (a shared object counts each time it is used, so a small file
// cannot stand for gigabytes), and files over `Limits::maxBytes`. Any of these answers nothing:
// the caller says the file cannot be read.
//
// Callers: the preference store (ZuPrefs), continuation files, exported input formats.
class KeyedArchive {
public:
    using Limits = plist::Limits;

    enum class Form {
        // Only a keyed archive.
        ArchiveOnly,
        // A keyed archive, or else a plain binary or XML property list whose root is a
        // dictionary (a store written by hand or by an older build).
        ArchiveOrPropertyList,
    };

    // The archive bytes (a binary property list) for `root`, a value of the record kinds or one
    // that `plist::normalized` turns into them. Empty when the value holds a kind that cannot be
    // archived.
    static QByteArray encode(const QVariant& root);

    // The root value of archive bytes; nothing when the bytes are not a readable archive (of
    // `form`) or break a limit.
    static std::optional<QVariant> decode(const QByteArray& bytes, Form form = Form::ArchiveOnly,
                                          const Limits& limits = {});

    // Reads and decodes a file; nothing when it is missing, not a plain file, larger than
    // `limits.maxBytes`, or unreadable as above.
    static std::optional<QVariant> readFile(const QString& path, Form form = Form::ArchiveOnly,
                                            const Limits& limits = {});

    // Writes `root` as an archive to `path` with AtomicFile, so the old file stays whole when
    // anything fails. The folder must exist. Fails when the value cannot be archived or the
    // file cannot be written, with the system's reason.
    static FileResult writeFile(const QString& path, const QVariant& root);
};

} // namespace tallyfox
