// Throughput of the byte scanners over a generated 10 MB statement of bank-like lines.
#include "core/base/InfoPlist.h"
#include "core/scan/DateLists.h"
#include "core/scan/FormatKeys.h"
#include "core/scan/find.h"

#include <QString>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <random>
#include <string>

using namespace tallyfox;

namespace {

// 10,485,760 bytes; a statement ends with the first whole line that reaches this size, so each
// text runs over it by less than one line.
constexpr std::size_t textSize = 10 * 1024 * 1024;

// Some words carry digits or a # so that the scanners meet numbers that belong to no date or
// amount. None holds a comma, semicolon, tab, slash or quote, so a description never splits a
// field and needs no escaping.
const char* const words[] = {"POS",      "PURCHASE", "GROCERY", "STORE", "#1234",   "SPRINGFIELD", "ONLINE",
                             "TRANSFER", "TO",       "SAVINGS", "ACH",   "DEBIT",   "PAYROLL",     "DEPOSIT",
                             "CHECK",    "1042",     "COFFEE",  "SHOP",  "AMAZON",  "MKTPLACE",    "WA",
                             "SHELL",    "OIL",      "57442",   "MAIN",  "STREET",  "REF",         "000981",
                             "Card",     "ending",   "in",      "4417",  "Netflix", "monthly",     "fee"};
const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

enum class Layout { numericDates, longDates, bothDates, csv, ssv, tabs, blanks, columns, indented };

// One statement line: date, description, amount, balance, in the given layout.
std::string line(std::mt19937& random, Layout layout)
{
    // The random draws come before the switch and in the same order for every layout. A draw made
    // in one case only would shift all later lines and end the likeness between layouts.
    const int month = int(random() % 12) + 1;
    const int day = int(random() % 28) + 1;
    const std::string longDate = std::string(months[month - 1]) + ' ' + std::to_string(day) + ", 2024";
    const std::string numericDate = std::to_string(month) + '/' + std::to_string(day) + "/2024";
    std::string date = layout == Layout::longDates ? longDate : numericDate;
    std::string description;
    const int count = 2 + int(random() % 5);
    for (int i = 0; i < count; ++i) {
        if (i)
            description += ' ';
        description += words[random() % std::size(words)];
    }
    // From -100000 to 99999, that is -1000.00 to 999.99.
    const long cents = long(random() % 200000) - 100000;
    // The sign is written apart because the whole part alone would lose it: -50 gives 0 whole and
    // must read -0.50. Adding 100 and dropping the first digit pads the cents: for -1205, 100 + 5
    // is 105, cut to 05, so the text is -12.05.
    std::string amount = (cents < 0 ? "-" : "") + std::to_string(std::labs(cents) / 100) + '.' +
                         std::to_string(100 + std::labs(cents) % 100).substr(1);
    const std::string balance = "1,234.56";
    switch (layout) {
    case Layout::numericDates:
    case Layout::longDates:
        return date + "  " + description + "  " + amount + "  " + balance + '\n';
    case Layout::bothDates: // posted on one date, made on another
        return numericDate + "  " + longDate + "  " + description + "  " + amount + "  " + balance + '\n';
    // The balance has a comma of its own, so its quotes are what keep it one field here.
    case Layout::csv:
        return date + ",\"" + description + "\"," + amount + ",\"" + balance + "\"\n";
    case Layout::ssv:
        return date + ";\"" + description + "\";" + amount + ";\"" + balance + "\"\n";
    // Both give the same bytes; the two differ in the field kind they are read with.
    case Layout::tabs:
    case Layout::columns:
        return date + '\t' + description + '\t' + amount + '\t' + balance + '\n';
    case Layout::blanks:
        return date + "    " + description + "    " + amount + "    " + balance + '\n';
    // Each field stands on its own line behind a different number of blanks: none, 8, 12 and 4.
    case Layout::indented:
        return date + "\n        " + description + "\n            " + amount + "\n    " + balance + '\n';
    }
    // Every enumerator has returned above; only a value outside the enum would get here.
    return {};
}

// Builds the text of a layout at its first use and keeps it until the program ends. Callers fetch
// it before their timed loop, so the building is not measured. The reference stays good when other
// layouts are added, since a std::map does not move its elements.
const std::string& statement(Layout layout)
{
    static std::map<Layout, std::string> texts;
    std::string& text = texts[layout];
    if (text.empty()) {
        std::mt19937 random(42); // the same lines in every layout
        // Room for the line that passes textSize, so that the last append needs no reallocation.
        text.reserve(textSize + 200);
        // Gives the first line a newline before its date, as all later lines have.
        text += '\n';
        while (text.size() < textSize)
            text += line(random, layout);
    }
    return text;
}

void lines(benchmark::State& state)
{
    const QString text = QString::fromLatin1(statement(Layout::numericDates));
    QStringList result;
    for (auto _ : state) {
        findLines(text, &result);
        benchmark::DoNotOptimize(result.size());
    }
    // Each character came from one Latin-1 byte, so the character count is the statement's size in
    // bytes, though QString stores 16 bits for each.
    state.SetBytesProcessed(qint64(state.iterations()) * text.size());
}
BENCHMARK(lines)->Unit(benchmark::kMillisecond);

// Steps from field to field to the end of the text. With preparsed set, the separator is worked
// out once before the loop; otherwise each call gets the whole format record.
void fields(benchmark::State& state, Layout layout, const QString& kind, bool preparsed)
{
    const std::string& text = statement(layout);
    // findField takes a writable pointer, while the cached statement is shared with other
    // benchmarks, so the walk uses its own copy.
    std::string copy = text;
    const InputFormatRecord format{{informat::fields, kind}};
    const FieldSeparator separator = FieldSeparator::of(format);
    long count = 0;
    for (auto _ : state) {
        // This state lives outside the call, so it is set anew to start each pass alike. Four is
        // the number of blanks Layout::blanks puts between fields.
        multipleBlankCount = 4;
        resetInitialBlanks();
        char* p = copy.data();
        // Stops at the NUL that std::string keeps after its last character.
        while (*p) {
            p = preparsed ? findField(p, separator) : findField(p, format);
            ++count;
        }
    }
    benchmark::DoNotOptimize(count);
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(text.size()));
}
BENCHMARK_CAPTURE(fields, csv, Layout::csv, fieldkind::csv, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fields, ssv, Layout::ssv, fieldkind::ssv, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fields, tabsOnly, Layout::tabs, fieldkind::tabsOnly, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fields, multipleBlanks, Layout::blanks, fieldkind::multipleBlanks, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fields, columns, Layout::columns, fieldkind::columns, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fields, count, Layout::columns, fieldkind::count, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fields, initialBlanks, Layout::indented, fieldkind::initialBlanks, false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fields, csvPreparsed, Layout::csv, fieldkind::csv, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(fields, columnsPreparsed, Layout::columns, fieldkind::columns, true)
    ->Unit(benchmark::kMillisecond);

void amounts(benchmark::State& state)
{
    // The amount and balance columns of the statement, each a NUL-terminated string.
    std::string buffer;
    std::mt19937 random(42);
    while (buffer.size() < textSize) {
        const std::string row = line(random, Layout::tabs);
        // Start of the third column, one past the second tab. In "3/5/2024\tPOS
        // STORE\t-12.05\t1,234.56" the tabs are at 8 and 18, so third is 19 and the next tab, at
        // 25, leaves the six characters -12.05.
        const auto third = row.find('\t', row.find('\t') + 1) + 1;
        buffer += row.substr(third, row.find('\t', third) - third);
        buffer += '\0';
        // A fixed text instead of the row's balance, with letters, a blank and parentheses around
        // the number, which the amounts above never have.
        buffer += "USD (1,234.56)";
        buffer += '\0';
    }
    double total = 0;
    for (auto _ : state) {
        const char* p = buffer.data();
        const char* end = p + buffer.size();
        while (p < end) {
            // Reset for each string, so that a value from the one before cannot be added again.
            double magnitude = 0;
            bool negative = false;
            findAmount(p, &magnitude, &negative);
            total += negative ? -magnitude : magnitude;
            // The buffer is full of NULs, so the walk steps over each one and ends by size: -12.05
            // takes 6 + 1 bytes.
            p += std::strlen(p) + 1;
        }
    }
    benchmark::DoNotOptimize(total);
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(buffer.size()));
}
BENCHMARK(amounts)->Unit(benchmark::kMillisecond);

// Every transaction date of the statement, as the extraction engine steps from one to the next.
void datesOfFormat(benchmark::State& state, Layout layout, const char* delimiter, const char* start)
{
    const std::string& text = statement(layout);
    const InputFormatRecord format{{informat::dateDelimiter, QString::fromLatin1(delimiter)},
                                   {informat::dateStart, QString::fromLatin1(start)},
                                   {informat::dateEnd, QStringLiteral(" ")}};
    long dates = 0;
    for (auto _ : state) {
        const char* p = text.c_str();
        long length = 0;
        while (const char* found = findDate(p, &length, format)) {
            ++dates;
            // Goes on one byte past the pointer returned, without using length, so the next call
            // still sees the rest of this date.
            p = found + 1;
        }
    }
    benchmark::DoNotOptimize(dates);
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(text.size()));
}
BENCHMARK_CAPTURE(datesOfFormat, numeric, Layout::numericDates, "/", "\n")->Unit(benchmark::kMillisecond);
// The balance 1,234.56 holds a comma too, so each line has a delimiter that belongs to no date.
BENCHMARK_CAPTURE(datesOfFormat, longDates, Layout::longDates, ",", "\n")->Unit(benchmark::kMillisecond);
// One text with a numeric posting date and a long transaction date on every line.
BENCHMARK_CAPTURE(datesOfFormat, numericOnBoth, Layout::bothDates, "/", "\n")->Unit(benchmark::kMillisecond);
// The long date comes second on the line, after two blanks, so its start character is a blank and
// not the newline.
BENCHMARK_CAPTURE(datesOfFormat, longOnBoth, Layout::bothDates, ",", " ")->Unit(benchmark::kMillisecond);
// A start character that never occurs: every delimiter is a candidate that finds none.
BENCHMARK_CAPTURE(datesOfFormat, numericNoStart, Layout::numericDates, "/", "\t")
    ->Unit(benchmark::kMillisecond);

// The bare searches over one text: every match in turn.
void search(benchmark::State& state, Layout layout, bool longDates)
{
    // Calls the long or the slash search directly, without a format record, so no delimiter, start
    // or end character is given.
    const std::string& text = statement(layout);
    long found = 0;
    for (auto _ : state) {
        const char* p = text.c_str();
        long length = 0;
        while (const char* date = longDates ? findDateLong(p, &length) : findDateSlash(p, &length)) {
            ++found;
            // On past the date (a numeric search started inside it would read its tail).
            p = date + (length > 0 ? length : 1);
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetBytesProcessed(qint64(state.iterations()) * qint64(text.size()));
}
BENCHMARK_CAPTURE(search, slashOnNumericDates, Layout::numericDates, false)->Unit(benchmark::kMillisecond);
// This text has no month names, and the long-date text below has no slashes, so these two pairings
// search for a form of date the text does not contain.
BENCHMARK_CAPTURE(search, longOnNumericDates, Layout::numericDates, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search, slashOnLongDates, Layout::longDates, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search, longOnLongDates, Layout::longDates, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search, slashOnBoth, Layout::bothDates, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(search, longOnBoth, Layout::bothDates, true)->Unit(benchmark::kMillisecond);

// Compiling the date lists of the information list, as the first date of a run does: the short
// forms every QIF date needs, and the long dates that formats with spelled-out months need.
void dateLists(benchmark::State& state, bool longDates)
{
    // Fetched before the loop, so that only the making of the lists is timed.
    const QVariantMap& info = infoPlist();
    for (auto _ : state) {
        if (longDates)
            benchmark::DoNotOptimize(scan::LongDateLists::fromInfo(info));
        else
            benchmark::DoNotOptimize(scan::DateLists::fromInfo(info));
    }
}
BENCHMARK_CAPTURE(dateLists, shortForms, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(dateLists, longDates, true)->Unit(benchmark::kMicrosecond);

} // namespace

// Defines main, so it must stay outside the unnamed namespace.
BENCHMARK_MAIN();
