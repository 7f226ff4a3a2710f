#pragma once

// The long-date search done the slow way, for checking the real one: each pattern of both
// shipped lists in turn at each position that is not a blank.

#include "core/scan/DateLists.h"
#include "core/scan/ScanPattern.h"

namespace tallyfox::test {

// Where the first long date in `text` starts and, in `length`, how long it is; nothing (and
// `length` untouched) when there is none.
inline const char* referenceLongDate(const char* text, long* length)
{
    const scan::LongDateLists& lists = scan::longDateLists();
    for (const char* p = text; *p; ++p) {
        if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
            continue;
        for (const auto* list : {&lists.longDates, &lists.longDatesNoYear}) {
            for (const scan::LongDateEntry& entry : *list) {
                long values[scan::ScanPattern::maxNumbers];
                long consumed = -1;
                if (entry.format.match(p, values, &consumed) == entry.format.numberCount() && consumed >= 0) {
                    *length = consumed;
                    return p;
                }
            }
        }
    }
    return nullptr;
}

} // namespace tallyfox::test
