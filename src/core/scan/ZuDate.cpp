#include "core/scan/ZuDate.h"

namespace tallyfox {

namespace {

qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// The Julian day number of a Gregorian date with an astronomical year and a month of 1 to 12.
qint64 julianDay(qint64 year, qint64 month, qint64 day)
{
    const qint64 a = (14 - month) / 12;
    const qint64 y = year + 4800 - a;
    const qint64 m = month + 12 * a - 3;
    return day + (153 * m + 2) / 5 + 365 * y + floorDiv(y, 4) - floorDiv(y, 100) + floorDiv(y, 400) - 32045;
}

// Far beyond the years and days QDate holds, and small enough that the arithmetic cannot
// overflow.
constexpr qint64 yearLimit = qint64(10'000'000'000);
constexpr qint64 dayLimit = qint64(4'000'000'000'000);

ZuDate sharedDate;

} // namespace

ZuDate* gZuDate = &sharedDate;

ZuDate::ZuDate() : currentCalendar(QCalendar::System::Gregorian) {}

QDate ZuDate::dateWithYear(qint64 year, qint64 month, qint64 day)
{
    dateComponents = {year, month, day, 0, 0, 0};
    if (year < -yearLimit || year > yearLimit || month < -12 * yearLimit || month > 12 * yearLimit ||
        day < -dayLimit || day > dayLimit)
        return {};
    const qint64 monthsFromJanuary = month - 1;
    const qint64 carry = floorDiv(monthsFromJanuary, 12);
    const qint64 normalYear = year + carry;
    const qint64 normalMonth = monthsFromJanuary - carry * 12 + 1;
    const qint64 jd = julianDay(normalYear, normalMonth, 1) + (day - 1);
    return QDate::fromJulianDay(jd);
}

std::optional<QDate> ZuDate::calendarDay(qint64 year, qint64 month, qint64 day) const
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > currentCalendar.daysInMonth(int(month), int(year)))
        return std::nullopt;
    return QDate(int(year), int(month), int(day), currentCalendar);
}

qint64 ZuDate::yearFromDate(QDate date) const
{
    const int year = date.year(currentCalendar);
    return year < 0 ? year + 1 : year; // QDate has no year 0: -1 is 1 BC
}

qint64 ZuDate::monthFromDate(QDate date) const
{
    return date.month(currentCalendar);
}

qint64 ZuDate::dayFromDate(QDate date) const
{
    return date.day(currentCalendar);
}

} // namespace tallyfox
