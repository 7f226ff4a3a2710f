#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace tallyfox {

// Records are string-keyed dictionaries and lists are arrays of them, exactly as the
// preference store keeps them. A missing key means no value.
using Record = QVariantMap;
using RecordList = QVariantList;

inline bool has(const QVariantMap& record, const QString& key)
{
    return record.contains(key);
}

// The text under a key; empty when absent.
inline QString text(const QVariantMap& record, const QString& key)
{
    return record.value(key).toString();
}

// Flags stored in rules ("Y") count by presence alone.
inline bool flag(const QVariantMap& record, const QString& key)
{
    return record.contains(key);
}

// Marks kept in transaction records are boolean numbers: present and true.
inline bool mark(const QVariantMap& record, const QString& key)
{
    return record.value(key).toBool();
}

// The integer under a key; 0 when absent.
inline qint64 integer(const QVariantMap& record, const QString& key)
{
    return record.value(key).toLongLong();
}

inline QVariantMap dictionary(const QVariantMap& record, const QString& key)
{
    return record.value(key).toMap();
}

inline QVariantList array(const QVariantMap& record, const QString& key)
{
    return record.value(key).toList();
}

} // namespace tallyfox
