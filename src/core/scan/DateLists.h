#pragma once

#include "core/scan/ScanPattern.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <array>
#include <memory>
#include <vector>

namespace tallyfox::scan {

// Keys of the date lists in the application's information property list.
namespace datelist {
inline const QString longDateFormats = QStringLiteral("ZuLongDateFormats");
inline const QString longDateNoYearFormats = QStringLiteral("ZuLongDateNoYearFormats");
inline const QString shortDateFormats = QStringLiteral("ZuShortDateFormats");
inline const QString longMonths = QStringLiteral("ZuLongMonths");
inline const QString afterLongMonth = QStringLiteral("ZuAfterLongMonth");
// Keys of one entry of the two long-date lists.
inline const QString format = QStringLiteral("format");
inline const QString month = QStringLiteral("month");
} // namespace datelist

// A long-date pattern and the month its spelled name stands for.
struct LongDateEntry {
    ScanPattern format;
    qint64 month = 0;
};

struct MonthName {
    QByteArray name; // Mac OS Roman bytes
    qint64 month = 0;
};

// The date lists of the information property list, compiled for the scanners, in two parts that
// are built when first needed: the short forms that every QIF date is read with, and the long
// dates (hundreds of spelled-out patterns merged into a search tree) that only formats with long
// dates need. An entry that does not have the shape its list needs (a pattern with other
// conversions or another number of numbers, a month outside 1 to 12, a name that is not text)
// is left out; a missing list is an empty one.
struct DateLists {
    std::vector<ScanPattern> shortDates; // month, day, year
    std::vector<MonthName> longMonths;
    std::vector<ScanPattern> afterLongMonth; // day, year

    // Entries of these lists that were left out, for the resource check in the tests.
    int skippedEntries = 0;

    static std::unique_ptr<DateLists> fromInfo(const QVariantMap& info);
};

struct LongDateLists {
    std::vector<LongDateEntry> longDates;       // day, year
    std::vector<LongDateEntry> longDatesNoYear; // day
    // Both long-date lists in one tree, the dated ones first: the first full match at a
    // position is the one the long-date search takes.
    PatternTrie longDateSearch;
    // Bytes that no long-date search may start at or that no pattern can start with.
    std::array<bool, 256> searchStart{};
    // Bytes that the search tries at all: all but blanks, tabs, line ends and the end.
    std::array<bool, 256> tried{};

    int skippedEntries = 0;

    static std::unique_ptr<LongDateLists> fromInfo(const QVariantMap& info);
};

// The lists of the application's information property list, each part compiled on first use.
const DateLists& dateLists();
const LongDateLists& longDateLists();

// Tests: other lists (both parts) for the life of the guard (an empty map gives empty lists).
class ScopedDateLists {
public:
    explicit ScopedDateLists(const QVariantMap& info);
    ~ScopedDateLists();
    ScopedDateLists(const ScopedDateLists&) = delete;
    ScopedDateLists& operator=(const ScopedDateLists&) = delete;

private:
    std::unique_ptr<DateLists> m_lists;
    std::unique_ptr<LongDateLists> m_longLists;
    const DateLists* m_previous;
    const LongDateLists* m_previousLong;
};

} // namespace tallyfox::scan
