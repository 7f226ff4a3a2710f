#pragma once

#include "core/base/DateFormatter.h"

#include <QString>

namespace tallyfox {

// The two output date formatters: the user's day-and-month order with a four-digit year (dates
// written into transactions and shown in the date fields) and with a two-digit year (to read
// again a short year typed into a date field). Made at start-up and whenever the preferences
// change the order; until then they hold the month-first patterns.
extern DateFormatter gOutputDateLongFormat;
extern DateFormatter gOutputDateShortFormat;

// The two day-and-month orders.
inline const QString monthFirstOrder = QStringLiteral("M/d");
inline const QString dayFirstOrder = QStringLiteral("d/M");

// Stores "OutputDateFormat" as `order` followed by "/yyyy" and "OutputDateFormatShortYear" as
// `order` followed by "/yy" (when the store exists), and makes both formatters from them.
void setDateFormatters(const QString& order);

// Back to the month-first formatters of launch (tests).
void resetOutputDateFormatters();

} // namespace tallyfox
