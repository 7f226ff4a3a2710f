#pragma once

#include <QDate>
#include <QDateTime>

namespace tallyfox::clock {

// The one source of "now" and "today" for the whole program: default years, last month,
// the remembered date range and proposed file names all ask here, so tests can fix the day.
QDateTime now();
QDate today();

// Tests pin the clock to a moment; an invalid value returns to the system clock.
void setNowForTesting(const QDateTime& moment);

} // namespace tallyfox::clock
