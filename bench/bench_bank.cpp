// Transactions per second of the bank converter's readers on generated 100,000-transaction
// statements: the QIF reader on the lines the intake hands over, the OFX reader on the whole
// statement text, the amount normalisation the walk applies to each record, and, for a
// yardstick, libofx parsing the same OFX file.
#include "BenchPrompts.h"
#include "core/bank/BankingCreditCardQIF.h"
#include "core/base/MacRoman.h"
#include "core/prefs/ZuPrefs.h"
#include "core/scan/find.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <libofx/libofx.h>

#include <malloc.h>

#include <map>
#include <random>
#include <string>

// libofx's message switches (not in its public header).
extern int ofx_PARSER_msg, ofx_DEBUG_msg, ofx_STATUS_msg, ofx_INFO_msg, ofx_WARNING_msg, ofx_ERROR_msg;

using namespace tallyfox;

namespace {

// The statements' sizes: the 100,000 of the goal, and a tenth of it to show how time grows.
constexpr int fullCount = 100'000;
constexpr int tenthCount = 10'000;

const char* const payees[] = {"POS PURCHASE GROCERY STORE #1234",
                              "ONLINE TRANSFER TO SAVINGS",
                              "ACH DEBIT PAYROLL",
                              "CHECK 1042",
                              "COFFEE SHOP SPRINGFIELD",
                              "AMAZON MKTPLACE WA",
                              "SHELL OIL 57442",
                              "NETFLIX MONTHLY FEE",
                              "CITY WATER UTILITY",
                              "ATM WITHDRAWAL MAIN STREET"};
const char* const categories[] = {"Groceries", "Transfer", "Salary",   "Household",
                                  "Dining",    "Shopping", "Auto:Fuel"};

std::string twoDigits(int n)
{
    return std::to_string(100 + n).substr(1);
}

struct Generated {
    int year, month, day;
    std::string amount;
    const char* payee;
    const char* category;
    int check;
    bool split;
};

std::vector<Generated> transactions(int count)
{
    std::mt19937 random(42);
    std::vector<Generated> list;
    list.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const long cents = long(random() % 400000) - 300000;
        std::string amount = cents < 0 ? "-" : "";
        amount += std::to_string(std::labs(cents) / 100) + '.' + twoDigits(int(std::labs(cents) % 100));
        list.push_back({2020 + int(random() % 5), 1 + int(random() % 12), 1 + int(random() % 28), amount,
                        payees[random() % std::size(payees)], categories[random() % std::size(categories)],
                        random() % 5 == 0 ? 1000 + i : 0, random() % 10 == 0});
    }
    return list;
}

// A bank QIF export: date, amount, cleared, number, payee, memo, category or splits.
QString qifText(int count)
{
    std::string text = "!Type:Bank\n";
    for (const Generated& t : transactions(count)) {
        text +=
            'D' + std::to_string(t.month) + '/' + std::to_string(t.day) + '/' + std::to_string(t.year) + '\n';
        text += 'T' + t.amount + "\nCX\n";
        if (t.check)
            text += 'N' + std::to_string(t.check) + '\n';
        text += std::string("P") + t.payee + "\nMREF " + std::to_string(t.day * 7919) + '\n';
        if (t.split)
            text += std::string("S") + t.category + "\nEfirst part\n$" + t.amount + "\nSMisc\n$0.00\n";
        else
            text += std::string("L") + t.category + '\n';
        text += "^\n";
    }
    return QString::fromLatin1(text);
}

// A bank statement in the SGML form banks download, CRLF line ends.
QByteArray ofxBytes(int count)
{
    std::string text =
        "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\n"
        "CHARSET:1252\r\nCOMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n"
        "<OFX>\r\n<SIGNONMSGSRSV1>\r\n<SONRS>\r\n<STATUS>\r\n<CODE>0\r\n<SEVERITY>INFO\r\n</STATUS>\r\n"
        "<DTSERVER>20250101120000\r\n<LANGUAGE>ENG\r\n</SONRS>\r\n</SIGNONMSGSRSV1>\r\n"
        "<BANKMSGSRSV1>\r\n<STMTTRNRS>\r\n<TRNUID>1\r\n<STATUS>\r\n<CODE>0\r\n<SEVERITY>INFO\r\n"
        "</STATUS>\r\n<STMTRS>\r\n<CURDEF>USD\r\n<BANKACCTFROM>\r\n<BANKID>121000248\r\n"
        "<ACCTID>12345678\r\n<ACCTTYPE>CHECKING\r\n</BANKACCTFROM>\r\n<BANKTRANLIST>\r\n"
        "<DTSTART>20200101\r\n<DTEND>20241231\r\n";
    int id = 0;
    for (const Generated& t : transactions(count)) {
        const std::string date = std::to_string(t.year) + twoDigits(t.month) + twoDigits(t.day);
        text += "<STMTTRN>\r\n<TRNTYPE>";
        text += t.amount[0] == '-' ? "DEBIT" : "CREDIT";
        text += "\r\n<DTPOSTED>" + date + "120000.000[-5:EST]\r\n<TRNAMT>" + t.amount + "\r\n<FITID>" +
                std::to_string(++id) + "\r\n";
        if (t.check)
            text += "<CHECKNUM>" + std::to_string(t.check) + "\r\n";
        text += std::string("<NAME>") + t.payee + "\r\n<MEMO>REF " + std::to_string(t.day * 7919) +
                "\r\n</STMTTRN>\r\n";
    }
    text += "</BANKTRANLIST>\r\n<LEDGERBAL>\r\n<BALAMT>1234.56\r\n<DTASOF>20241231\r\n</LEDGERBAL>\r\n"
            "</STMTRS>\r\n</STMTTRNRS>\r\n</BANKMSGSRSV1>\r\n</OFX>\r\n";
    return QByteArray::fromStdString(text);
}

const QDate rangeFrom(2000, 1, 1);
const QDate rangeTo(2099, 12, 31);

// The lines after the type header, as the intake leaves them.
const QStringList& qifLines(int count)
{
    static std::map<int, QStringList> made;
    QStringList& lines = made[count];
    if (lines.isEmpty()) {
        findLines(qifText(count), &lines);
        lines.removeFirst();
    }
    return lines;
}

const QString& ofxText(int count)
{
    static std::map<int, QString> made;
    QString& text = made[count];
    if (text.isEmpty())
        text = fromMacRoman(ofxBytes(count));
    return text;
}

// Frees the list of the pass before outside the timing, with the allocator's deferred work on
// what was freed (glibc merges freed small blocks at the next large request): a converter
// reads once, in a fresh process, and the program's exit is not the reader's time.
template <typename List> void freeOutsideTiming(benchmark::State& state, List& list)
{
    state.PauseTiming();
    list = List();
    malloc_trim(0);
    state.ResumeTiming();
}

void BM_fromQIFLines(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QStringList& lines = qifLines(count);
    bench::DefaultAnswers user;
    BankingCreditCardQIF converter(user);
    for (auto _ : state) {
        freeOutsideTiming(state, converter.qif);
        converter.fromQIFLines(lines, rangeFrom, rangeTo);
        benchmark::DoNotOptimize(converter.qif.size());
    }
    if (converter.qif.size() != count)
        state.SkipWithError("not every transaction was read");
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["lines"] = double(lines.size());
}
BENCHMARK(BM_fromQIFLines)->Arg(tenthCount)->Arg(fullCount)->Unit(benchmark::kMillisecond);

void BM_fromOFX(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QString& text = ofxText(count);
    bench::DefaultAnswers user;
    BankingCreditCardQIF converter(user);
    for (auto _ : state) {
        freeOutsideTiming(state, converter.qif);
        converter.fromOFX(text, rangeFrom, rangeTo);
        benchmark::DoNotOptimize(converter.qif.size());
    }
    if (converter.qif.size() != count)
        state.SkipWithError("not every transaction was read");
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["MB"] = double(text.size()) / 1e6;
}
BENCHMARK(BM_fromOFX)->Arg(tenthCount)->Arg(fullCount)->Unit(benchmark::kMillisecond);

// The intake's part before the QIF reader: the file's text cut into lines.
void BM_findLinesOfTheQIFFile(benchmark::State& state)
{
    const int count = int(state.range(0));
    const QString text = qifText(count);
    QStringList lines;
    for (auto _ : state) {
        freeOutsideTiming(state, lines);
        findLines(text, &lines);
        benchmark::DoNotOptimize(lines.size());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_findLinesOfTheQIFFile)->Arg(fullCount)->Unit(benchmark::kMillisecond);

// The intake's first step and the output's last: the whole file decoded from Mac OS Roman, and
// a text of the same size encoded into it.
void BM_fromMacRomanOfTheQIFFile(benchmark::State& state)
{
    const QByteArray bytes = toMacRoman(qifText(int(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(fromMacRoman(bytes));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_fromMacRomanOfTheQIFFile)->Arg(fullCount)->Unit(benchmark::kMillisecond);

void BM_toMacRomanOfTheQIFText(benchmark::State& state)
{
    const QString text = qifText(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(toMacRoman(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_toMacRomanOfTheQIFText)->Arg(fullCount)->Unit(benchmark::kMillisecond);

// What the walk adds per record: the amount normalisation of a fresh list.
void BM_normalizeQIFAmountIn(benchmark::State& state)
{
    const int count = int(state.range(0));
    bench::DefaultAnswers user;
    BankingCreditCardQIF converter(user);
    converter.fromOFX(ofxText(count), rangeFrom, rangeTo);
    for (auto _ : state) {
        // Each amount text as the reader left it, so every pass normalises every amount.
        for (const tallyfox::Transaction& record : converter.qif)
            benchmark::DoNotOptimize(converter.normalizedAmount(converter.qif.text(record.amount), false));
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_normalizeQIFAmountIn)->Arg(fullCount)->Unit(benchmark::kMillisecond);

int countTransaction(const OfxTransactionData, void* count)
{
    ++*static_cast<long*>(count);
    return 0;
}

// libofx reading the same statement from a file, as it always does.
void BM_libofxSameStatement(benchmark::State& state)
{
    ofx_PARSER_msg = ofx_DEBUG_msg = ofx_STATUS_msg = ofx_INFO_msg = ofx_WARNING_msg = ofx_ERROR_msg = 0;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("statement.ofx"));
    QFile file(path);
    const int count = int(state.range(0));
    if (!file.open(QIODevice::WriteOnly) || file.write(ofxBytes(count)) < 0) {
        state.SkipWithError("cannot write the statement");
        return;
    }
    file.close();
    const QByteArray name = QFile::encodeName(path);
    long read = 0;
    for (auto _ : state) {
        read = 0;
        LibofxContextPtr context = libofx_get_new_context();
        ofx_set_transaction_cb(context, countTransaction, &read);
        libofx_proc_file(context, name.constData(), OFX);
        libofx_free_context(context);
    }
    if (read != count)
        state.SkipWithError("libofx did not read every transaction");
    state.SetItemsProcessed(state.iterations() * count);
}
// libofx's time grows faster than the statement (about 3.2 times for twice the transactions),
// so the full statement takes it over a minute: one pass is enough.
BENCHMARK(BM_libofxSameStatement)
    ->Arg(tenthCount)
    ->Arg(fullCount)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    // The readers read their options from a store; give them an empty one in a home of its own.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qunsetenv("XDG_CONFIG_HOME"); // the store follows HOME
    ZuPrefs prefs(QStringLiteral("org.tallyfox.bench"));
    gPrefs = &prefs;

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    gPrefs = nullptr;
    return 0;
}
