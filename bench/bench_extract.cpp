// Transactions per second through the extraction engine: a generated 100,000-line bank CSV
// prepared once (parseTransactionsForCString) and read to the end (nextTransactionUsingFormat),
// as the formatted-text reader drives it.
#include "core/base/Clock.h"
#include "core/informat/Extract.h"
#include "core/scan/FormatKeys.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

using namespace tallyfox;

namespace {

constexpr int lineCount = 100'000;

const char* const words[] = {"POS",      "PURCHASE", "GROCERY", "STORE", "#1234",  "SPRINGFIELD", "ONLINE",
                             "TRANSFER", "TO",       "SAVINGS", "ACH",   "DEBIT",  "PAYROLL",     "DEPOSIT",
                             "CHECK",    "1042",     "COFFEE",  "SHOP",  "AMAZON", "MKTPLACE",    "WA",
                             "SHELL",    "OIL",      "Netflix", "fee"};

// The sign is written apart from the digits because whole-number division would lose it: -5 cents
// has 0 units, and still has to give "-0.05".
std::string money(long cents)
{
    char text[32];
    std::snprintf(text, sizeof text, "%s%ld.%02ld", cents < 0 ? "-" : "", std::labs(cents) / 100,
                  std::labs(cents) % 100);
    return text;
}

// A bank's CSV download: a header, then date, quoted description (some with a comma or
// doubled quotes), check number, debit, credit and balance, one line each, "\n" or "\r\n".
QByteArray statement(const char* lineEnd)
{
    // The fixed seed gives the same transactions on each call, so the "\n" and "\r\n" statements
    // differ in their line ends alone.
    std::mt19937 random(42);
    std::string text = "Date,Description,Check,Debit,Credit,Balance";
    text += lineEnd;
    long balance = 500000;
    for (int i = 0; i < lineCount; ++i) {
        const int month = int(random() % 12) + 1;
        const int day = int(random() % 28) + 1;
        std::string description;
        const int count = 2 + int(random() % 5);
        for (int w = 0; w < count; ++w) {
            // About one gap in nine gets a comma. It does not start a new column because the whole
            // description is written between quotes.
            if (w)
                description += random() % 9 == 0 ? ", " : " ";
            description += words[random() % std::size(words)];
        }
        // Inside a quoted CSV field a doubled quote stands for one quote character, so ""REF"" in
        // the text reads as "REF".
        if (random() % 20 == 0)
            description += " \"\"REF\"\"";
        // Ranges from -1000.00 to 999.99. Zero falls on the credit side below.
        const long cents = long(random() % 200000) - 100000;
        balance += cents;
        char date[16];
        std::snprintf(date, sizeof date, "%d/%d/2024", month, day);
        text.append(date).append(",\"").append(description).append("\",");
        // The modulo keeps the number at four digits, 1000 to 9999. Without a number the field
        // stays empty, but its comma is still written, so later columns do not shift.
        if (random() % 10 == 0)
            text += std::to_string(1000 + i % 9000);
        text += ',';
        // Exactly one of the two columns is filled. From the opening balance, -1234 cents ends the
        // line with 12.34,,"4987.66" and +1234 cents with ,12.34,"5012.34".
        if (cents < 0)
            text.append(money(-cents)).append(",");
        else
            text.append(",").append(money(cents));
        text.append(",\"").append(money(balance)).append("\"");
        text += lineEnd;
    }
    return QByteArray::fromStdString(text);
}

// Columns count from 0, so description is 1 and credit 4. The date is found by its delimiters
// instead, between a line end and a comma. The balance in column 5 is not mapped.
InputFormatRecord csvFormat(bool perLine)
{
    InputFormatRecord format{{informat::name, QStringLiteral("Bank CSV")},
                             {informat::fields, fieldkind::csv},
                             {informat::dateDelimiter, QStringLiteral("/")},
                             {informat::dateStart, QStringLiteral("\n")},
                             {informat::dateEnd, QStringLiteral(",")},
                             {informat::description, qint64(1)},
                             {informat::check, qint64(2)},
                             {informat::debit, qint64(3)},
                             {informat::credit, qint64(4)}};
    // The key is left out altogether when false; the engine then cuts the text from date to date.
    if (perLine)
        format.insert(informat::oneTransactionPerLine, true);
    return format;
}

// Each pass prepares the text again, because reading to the end uses up what the pass before
// prepared. Generating the statement stays outside the loop.
void readAll(benchmark::State& state, const char* lineEnd, bool perLine, bool range)
{
    // Pins the present to a moment after the last date generated, 12/28/2024, so that results do
    // not depend on the day of the run.
    clock::setNowForTesting(QDateTime(QDate(2024, 12, 31), QTime(12, 0)));
    const QByteArray text = statement(lineEnd);
    const InputFormatRecord format = csvFormat(perLine);
    // Null dates set no limit. The range covers April to June, three of the twelve months drawn,
    // so about a quarter of the lines.
    const QDate from = range ? QDate(2024, 4, 1) : QDate();
    const QDate to = range ? QDate(2024, 6, 30) : QDate();
    Extract extract;
    qint64 transactions = 0;
    for (auto _ : state) {
        if (!extract.parseTransactionsForCString(text.constData(), format))
            state.SkipWithError("no transactions");
        // An empty optional marks the end of the text. Transactions outside the range are skipped
        // inside the call and do not end the loop.
        while (const std::optional<QStringList> fields =
                   extract.nextTransactionUsingFormat(format, from, to)) {
            benchmark::DoNotOptimize(fields->size());
            ++transactions;
        }
    }
    // Every transaction of the text counts, those passed over for their date too.
    state.SetItemsProcessed(qint64(state.iterations()) * lineCount);
    state.SetBytesProcessed(qint64(state.iterations()) * text.size());
    // The count runs over all passes, so it is divided by their number: about 25,000 per pass for
    // the quarter.
    state.counters["returned"] = benchmark::Counter(double(transactions) / double(state.iterations()));
}
// The arguments after the name are the line end, one transaction per line, and the date range.
BENCHMARK_CAPTURE(readAll, perLine, "\n", true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readAll, perLineCRLF, "\r\n", true, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readAll, dateToDate, "\n", false, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(readAll, perLineOneQuarter, "\n", true, true)->Unit(benchmark::kMillisecond);

// The cutting into transactions alone.
void split(benchmark::State& state, bool perLine)
{
    const QByteArray text = statement("\n");
    const InputFormatRecord format = csvFormat(perLine);
    Extract extract;
    for (auto _ : state) {
        // Fields are not extracted here, so comparing this with readAll shows how much of the time
        // goes into finding where transactions begin and end.
        extract.splitTextIntoLines(text.constData(), format);
        benchmark::DoNotOptimize(extract.transactionsAsLines().size());
    }
    state.SetItemsProcessed(qint64(state.iterations()) * lineCount);
}
BENCHMARK_CAPTURE(split, perLine, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(split, dateToDate, false)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
