#pragma once

// Helpers for the tests of the property-list and keyed-archive readers and writers.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QTimeZone>
#include <QVariant>

namespace tallyfox::test {

// A moment in UTC, to the millisecond.
inline QDateTime utc(int y, int m, int d, int h = 0, int min = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min, s, ms), QTimeZone::utc());
}

// A value in failure messages: its type and its text.
inline QString describe(const QVariant& value)
{
    return QString::fromLatin1(value.typeName()) + u' ' + value.toString();
}

} // namespace tallyfox::test
