#pragma once

#include <QCalendar>
#include <QDate>

#include <optional>

namespace tallyfox {

// The date helper: builds calendar dates from a year, a month and a day and takes them apart
// again, on the Gregorian calendar. Its one instance, `gZuDate`, serves the readers, the
// extraction engine, output production and the default year of the date scanners. A date here
// is a calendar day (QDate); where a store keeps one it becomes local midnight of that day.
//
// Parts outside their range roll over as the calendar does: month 13 of 2023 is January 2024,
// month 0 is December of the year before, day 0 is the last day of the month before, day 32 of
// January is 1 February, and so on for any integers. Years count astronomically: year 0 is the
// year before year 1 (1 BC), and yearFromDate answers the same numbering. A date beyond what
// QDate can hold comes back invalid.
class ZuDate {
public:
    ZuDate();

    // The day at 00:00:00 of that year, month and day, rolled over as above.
    QDate dateWithYear(qint64 year, qint64 month, qint64 day);

    // The day of that year, month and day when they name one: a month from 1 to 12, a day
    // within its month, a year from 1 to 9999. Nothing otherwise, where dateWithYear would roll
    // over: the readers take their dates through this, so that a date such as 31/02/2016 read
    // month first is refused instead of becoming another day.
    std::optional<QDate> calendarDay(qint64 year, qint64 month, qint64 day) const;

    qint64 yearFromDate(QDate date) const;
    qint64 monthFromDate(QDate date) const;
    qint64 dayFromDate(QDate date) const;

private:
    // The parts of the date being built; reused by every call, so one thread only.
    struct DateComponents {
        qint64 year = 0;
        qint64 month = 0;
        qint64 day = 0;
        int hour = 0;
        int minute = 0;
        int second = 0;
    };

    QCalendar currentCalendar;
    DateComponents dateComponents;
};

// The program's one date helper. It has no state that outlives a call, so it exists from the
// start of the program and needs no reset.
extern ZuDate* gZuDate;

} // namespace tallyfox
