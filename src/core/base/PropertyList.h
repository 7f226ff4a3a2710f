#pragma once

#include <QByteArray>
#include <QVariant>

#include <optional>

namespace tallyfox::plist {

// Bounds for reading property lists from outside: a file that exceeds them is refused.
struct Limits {
    qsizetype maxBytes = 64 * 1024 * 1024;
    int maxDepth = 256;
    qsizetype maxObjects = 4 * 1024 * 1024;
};

// Reads a binary or XML property list into the record kinds: QString, qint64, double, bool,
// QDateTime, QByteArray, QVariantList, QVariantMap. Keyed-archive references (UIDs) come back
// as `Uid`. Nothing when the data is not a property list or breaks a limit.
std::optional<QVariant> parse(const QByteArray& data, const Limits& limits = {});

// Writes a value of the record kinds as a binary or an XML property list. Empty on failure
// (a value of a kind a property list cannot hold).
QByteArray toBinary(const QVariant& value);
QByteArray toXml(const QVariant& value);

// A keyed-archive object reference.
struct Uid {
    quint64 value = 0;
    bool operator==(const Uid&) const = default;
};

} // namespace tallyfox::plist

Q_DECLARE_METATYPE(tallyfox::plist::Uid)
