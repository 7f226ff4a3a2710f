#pragma once

#include "core/scan/FormatKeys.h"
#include "core/scan/TextLines.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tallyfox {

// What an input's own dates say about the order of month and day in them. A numeric date such
// as 31/01/2024 can be read day first only, 01/31/2024 month first only; 01/02/2024 either way.
// The readers read every date in the one order the input format (or, for QIF, the option
// "europeanDates") names, so a file read in the wrong order loses its dates after the 12th or,
// worse, gets the other day. Looking at every date before the run lets the session say so, with
// the date that proves it. Pure functions of the text; the run settings' check words the refusal.
namespace dateorder {

enum class Order { MonthFirst, DayFirst };

// A date of the input that reads as a day of the calendar in one order only.
struct Proof {
    Order order = Order::MonthFirst; // the order it can be read in
    QString date;                    // as written
    qsizetype line = 0;              // its line in the input as it was read, from 1
};

// The first date of each order that proves it.
struct Evidence {
    std::optional<Proof> dayFirst;
    std::optional<Proof> monthFirst;
};

// The dates of QIF "D" lines, read as the QIF reader reads them; `linesBefore` lines were
// removed from the front of `lines`.
Evidence ofQIFLines(const TextLines& lines, qsizetype linesBefore);
Evidence ofQIFLines(const QStringList& lines, qsizetype linesBefore);

// The numeric dates the input format finds in the byte copy (its delimiter between the bytes
// before and after a date), read as the format reads them; `linesBefore` lines were removed
// from the front of the text before the copy was made. Long dates and OFX dates prove nothing.
Evidence ofText(const char* bytes, const InputFormatRecord& format, qsizetype linesBefore);

// The order the dates prove: the one order some date needs, when no date needs the other.
std::optional<Order> proven(const Evidence& evidence);

// The date that the chosen order cannot read, when the dates prove the other order.
std::optional<Proof> contradiction(const Evidence& evidence, Order chosen);

// "31/01/2024 on line 12 cannot be month first".
QString contradictionText(const Proof& proof);

// "day first" or "month first".
QString orderText(Order order);

// The main window's offer of the order the dates prove: the proof is its message; the text
// names the input (%1), the order (%2) and, for text, the input format (%3) that is changed.
inline const QString offerFormatText = QStringLiteral(
    "The dates of %1 are written %2. Reading them %2 changes the input format \"%3\" to read its "
    "dates %2 from now on.");
inline const QString offerQIFText =
    QStringLiteral("The dates of %1 are written %2. Reading them %2 sets the preference for the dates in QIF "
                   "files to %2 from now on.");
inline const QString offerDayFirstButton = QStringLiteral("Read Day First");
inline const QString offerMonthFirstButton = QStringLiteral("Read Month First");
inline const QString offerCancelButton = QStringLiteral("Cancel");

} // namespace dateorder

} // namespace tallyfox
