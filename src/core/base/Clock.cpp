/*
 * One function-local static moment, invalid until set, stands before the system clock, and both
 * readers go through it.
 */
#include "core/base/Clock.h"

namespace tallyfox::clock {

namespace {
QDateTime& pinned()
{
    static QDateTime moment;
    return moment;
}
} // namespace

QDateTime now()
{
    return pinned().isValid() ? pinned() : QDateTime::currentDateTime();
}

QDate today()
{
    return now().date();
}

void setNowForTesting(const QDateTime& moment)
{
    pinned() = moment;
}

} // namespace tallyfox::clock
