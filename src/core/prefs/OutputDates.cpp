/*
 * Holds the two output date formatters and rebuilds both from one day-and-month order, so that
 * long and short dates agree.
 */
#include "core/prefs/OutputDates.h"

#include "core/prefs/Settings.h"
#include "core/prefs/ZuPrefs.h"

using namespace Qt::StringLiterals;

namespace tallyfox {

DateFormatter gOutputDateLongFormat(settings::defaultOutputDateFormat);
DateFormatter gOutputDateShortFormat(settings::defaultOutputDateFormatShortYear);

void setDateFormatters(const QString& order)
{
    const QString longPattern = order + u"/yyyy"_s;
    const QString shortPattern = order + u"/yy"_s;
    // Without a store the formatters still change, but the patterns are not kept. The order "d/M"
    // gives "d/M/yyyy" and "d/M/yy".
    if (gPrefs) {
        gPrefs->setObject(longPattern, settings::outputDateFormat);
        gPrefs->setObject(shortPattern, settings::outputDateFormatShortYear);
    }
    gOutputDateLongFormat = DateFormatter(longPattern);
    gOutputDateShortFormat = DateFormatter(shortPattern);
}

void resetOutputDateFormatters()
{
    gOutputDateLongFormat = DateFormatter(settings::defaultOutputDateFormat);
    gOutputDateShortFormat = DateFormatter(settings::defaultOutputDateFormatShortYear);
}

} // namespace tallyfox
