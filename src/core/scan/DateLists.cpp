/*
 * Turns the date entries of a property list into compiled patterns and month names, and gives the
 * scanners one shared, read-only set of each of its two parts. Both fromInfo functions are
 * tolerant: an entry that cannot be used is counted and left out, and the rest of its list goes
 * on. dateLists() and longDateLists() return the set that a ScopedDateLists has installed, or else
 * the shipped one. The installed pointers own nothing, so a reference obtained under a guard is
 * good only while that guard lives.
 */
#include "core/scan/DateLists.h"

#include "core/base/InfoPlist.h"
#include "core/base/MacRoman.h"

#include <QVariantList>

namespace tallyfox::scan {

namespace {

const DateLists* installedLists = nullptr;
const LongDateLists* installedLongLists = nullptr;

std::optional<ScanPattern> listPattern(const QVariant& value, int numbers, bool countFollowsNumber)
{
    // toString would also turn a number into text, so only a value that is itself a string counts
    // as a pattern.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    bool lossy = false;
    const QByteArray bytes = toMacRoman(value.toString(), &lossy);
    if (lossy)
        return std::nullopt;
    auto pattern = ScanPattern::compile(bytes);
    if (!pattern || !pattern->isListPattern(numbers, countFollowsNumber))
        return std::nullopt;
    return pattern;
}

std::vector<LongDateEntry> longDateList(const QVariant& list, int numbers, bool countFollowsNumber,
                                        int* skipped)
{
    std::vector<LongDateEntry> entries;
    for (const QVariant& item : list.toList()) {
        const QVariantMap entry = item.toMap();
        // An item that is no map becomes an empty one, whose missing format fails in listPattern,
        // so it is counted as skipped.
        auto pattern = listPattern(entry.value(datelist::format), numbers, countFollowsNumber);
        bool isNumber = false;
        const qint64 month = entry.value(datelist::month).toLongLong(&isNumber);
        if (!pattern || !isNumber || month < 1 || month > 12) {
            ++*skipped;
            continue;
        }
        entries.push_back({*pattern, month});
    }
    return entries;
}

std::vector<ScanPattern> patternList(const QVariant& list, int numbers, int* skipped)
{
    std::vector<ScanPattern> patterns;
    for (const QVariant& item : list.toList()) {
        // The count must directly follow the last number, so that what is consumed ends at that
        // number's last digit.
        auto pattern = listPattern(item, numbers, true);
        if (!pattern) {
            ++*skipped;
            continue;
        }
        patterns.push_back(*pattern);
    }
    return patterns;
}

} // namespace

std::unique_ptr<DateLists> DateLists::fromInfo(const QVariantMap& info)
{
    auto lists = std::make_unique<DateLists>();
    int* skipped = &lists->skippedEntries;
    lists->shortDates = patternList(info.value(datelist::shortDateFormats), 3, skipped);
    lists->afterLongMonth = patternList(info.value(datelist::afterLongMonth), 2, skipped);

    const QVariantList months = info.value(datelist::longMonths).toList();
    // The index also runs over names that are left out, so a bad entry at index 4 shifts nothing:
    // index 5 is still month 6, and index 12 starts again at month 1.
    for (qsizetype i = 0; i < months.size(); ++i) {
        bool lossy = false;
        const QByteArray name = toMacRoman(months.at(i).toString(), &lossy);
        if (months.at(i).typeId() != QMetaType::QString || name.isEmpty() || lossy) {
            ++*skipped;
            continue;
        }
        // A name's month comes from its position in the list as written.
        lists->longMonths.push_back({name, i % 12 + 1});
    }
    return lists;
}

std::unique_ptr<LongDateLists> LongDateLists::fromInfo(const QVariantMap& info)
{
    auto lists = std::make_unique<LongDateLists>();
    int* skipped = &lists->skippedEntries;
    lists->longDates = longDateList(info.value(datelist::longDateFormats), 2, true, skipped);
    // A day without a year may be followed by more of the pattern (a month name after it).
    lists->longDatesNoYear = longDateList(info.value(datelist::longDateNoYearFormats), 1, false, skipped);

    // The numbering runs on through both lists. With 200 dated patterns, index 203 of a match
    // means longDatesNoYear[3], and a dated pattern beats an undated one because the lower index
    // wins.
    int index = 0;
    for (const LongDateEntry& entry : lists->longDates)
        lists->longDateSearch.add(entry.format, index++);
    for (const LongDateEntry& entry : lists->longDatesNoYear)
        lists->longDateSearch.add(entry.format, index++);
    // finish() derives its tables from the whole tree, so it comes after the last add and before
    // the start bytes are read.
    lists->longDateSearch.finish();
    lists->searchStart = lists->longDateSearch.startBytes();
    // The search passes over blanks, tabs and line ends without trying them.
    for (unsigned char c : {' ', '\t', '\n', '\r'})
        lists->searchStart[c] = false;
    lists->searchStart[0] = false;
    lists->tried.fill(true);
    for (unsigned char c : {' ', '\t', '\n', '\r', '\0'})
        lists->tried[c] = false;
    return lists;
}

// The shipped lists are built from the entries they need alone, each decoded from the
// information list when first asked for, and are never freed: a run ends without taking them
// apart (they stay reachable, so leak checkers see no leak).
const DateLists& dateLists()
{
    if (installedLists)
        return *installedLists;
    // Initialised once, by the first call made with no guard in place; a later guard only hides
    // it.
    static const DateLists* const shipped =
        DateLists::fromInfo({{datelist::shortDateFormats, infoValue(datelist::shortDateFormats)},
                             {datelist::longMonths, infoValue(datelist::longMonths)},
                             {datelist::afterLongMonth, infoValue(datelist::afterLongMonth)}})
            .release();
    return *shipped;
}

const LongDateLists& longDateLists()
{
    if (installedLongLists)
        return *installedLongLists;
    static const LongDateLists* const shipped =
        LongDateLists::fromInfo(
            {{datelist::longDateFormats, infoValue(datelist::longDateFormats)},
             {datelist::longDateNoYearFormats, infoValue(datelist::longDateNoYearFormats)}})
            .release();
    return *shipped;
}

// The previous pointers are read before the body replaces them, which lets guards nest.
ScopedDateLists::ScopedDateLists(const QVariantMap& info)
    : m_lists(DateLists::fromInfo(info)), m_longLists(LongDateLists::fromInfo(info)),
      m_previous(installedLists), m_previousLong(installedLongLists)
{
    installedLists = m_lists.get();
    installedLongLists = m_longLists.get();
}

// The body runs before the members are destroyed, so the globals stop pointing at this guard's
// lists before those are freed. Nested guards must end in reverse order, since each puts back what
// it found.
ScopedDateLists::~ScopedDateLists()
{
    installedLists = m_previous;
    installedLongLists = m_previousLong;
}

} // namespace tallyfox::scan
