// Investment transactions read and reconciled: a generated broker CSV of 100,000 trades read with
// the investment reader (through the extraction engine), then walked with every type and
// security known and no confirmation, so that each transaction is reconciled in exact decimals
// and written as investment QIF without a question.
#include "BenchPrompts.h"
#include "core/informat/Formats.h"
#include "core/invest/InvestmentQIF.h"
#include "core/invest/Securities.h"
#include "core/outformat/OutputFormats.h"
#include "core/prefs/Options.h"
#include "core/prefs/Settings.h"
#include "core/prefs/ZuPrefs.h"
#include "core/scan/FormatKeys.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

constexpr int transactionCount = 100'000;
const char* const securities[] = {"Vanguard 500", "Acme Corp", "Total Bond", "Treasury Fund", "Growth Fund"};

// Maps the columns in the order statement() writes them, from date at 0 to amount at 5. "Bought"
// and "Sold" share one quickenType, so in the text only the word and the sign of the amount tell
// them apart.
InputFormatRecord brokerFormat()
{
    return {{informat::name, u"Broker"_s},
            {informat::formatType, formattype::investment},
            {informat::fields, fieldkind::csv},
            {informat::oneTransactionPerLine, true},
            {informat::dateDelimiter, u"/"_s},
            {informat::dateStart, u"\n"_s},
            {informat::dateEnd, u","_s},
            {informat::date, qint64(0)},
            {informat::type, qint64(1)},
            {informat::security, qint64(2)},
            {informat::shares, qint64(3)},
            {informat::price, qint64(4)},
            {informat::amount, qint64(5)},
            {informat::typeMappings,
             QVariantList{QVariantMap{{u"formatType"_s, u"Bought"_s}, {u"quickenType"_s, 23}},
                          QVariantMap{{u"formatType"_s, u"Sold"_s}, {u"quickenType"_s, 23}}}}};
}

// Trades with shares of up to four decimals, prices of four and amounts with a commission.
QByteArray statement()
{
    std::mt19937 random(7);
    std::string text = "\nDate,Action,Security,Quantity,Price,Amount\n";
    for (int i = 0; i < transactionCount; ++i) {
        // Two trades in three are purchases on average.
        const bool buy = random() % 3 != 0;
        const long shares = 100000 + long(random() % 4900000); // ten-thousandths: 10 to 500
        const long price = 100000 + long(random() % 4900000);  // ten-thousandths: 10 to 500
        // Both factors are in ten-thousandths, so dividing by 1,000,000 leaves cents: 10.0000
        // shares at 10.0000 is 100000 * 100000 / 1000000 = 10000, or 100.00. The cast comes before
        // the multiplication because the product can reach about 25 trillion, too much for a
        // 32-bit long. Fractions of a cent are dropped.
        const long long cost = (static_cast<long long>(shares) * price) / 1000000; // cents
        // A commission of 9.95 raises what a purchase costs and lowers what a sale brings: 100.00
        // becomes 109.95 or 90.05. The lowest cost is 100.00, so the amount stays positive and the
        // minus sign can be written separately.
        const long long amount = buy ? cost + 995 : cost - 995;
        char line[160];
        // Days stop at 28, so each date is valid in its month: i = 30 gives 7/3/2024.
        std::snprintf(line, sizeof line, "%d/%d/2024,%s,%s,%ld.%04ld,%ld.%04ld,%s%lld.%02lld\n", 1 + i % 12,
                      1 + i % 28, buy ? "Bought" : "Sold", securities[i % 5], shares / 10000, shares % 10000,
                      price / 10000, price % 10000, buy ? "-" : "", amount / 100, amount % 100);
        text += line;
    }
    return QByteArray::fromStdString(text);
}

// Options, securities and formats are set up once before the loop. Each pass then reads the text,
// walks it to the end and drops its converter.
void BM_readAndReconcileInvestments(benchmark::State& state)
{
    // The store is held in memory, so the run neither reads nor changes a user's settings. gPrefs
    // has to point to it before the lists below are set.
    std::unique_ptr<ZuPrefs> store = ZuPrefs::inMemory({});
    gPrefs = store.get();
    gPrefs->setObject(QVariantList{options::quicken2003}, options::listKey);
    QVariantList list;
    for (const char* name : securities)
        list.append(QVariantMap{{security::name, QString::fromLatin1(name)}, {security::symbol, QString()}});
    // Entering each name the statement uses keeps the walk from stopping at an unknown security.
    Securities().setList(list);
    Formats().addFormat(brokerFormat());
    OutputFormats formats;
    formats.awakeFromNib();
    formats.setOutputFormatText(u"QIF"_s);
    bench::DefaultAnswers answers;
    const QByteArray text = statement();
    qint64 written = 0;
    qsizetype read = 0;
    for (auto _ : state) {
        // A new converter per pass means that no transactions or walk state carry over from the
        // one before.
        InvestmentQIF converter(answers);
        converter.setOutputFormats(&formats);
        converter.fromFormattedText(text.constData(), brokerFormat(), QDate(), QDate());
        read = converter.transactions().size();
        QString output;
        // The callback receives the number of transactions written; it is kept outside the loop
        // for the check at the end.
        converter.processInstructionsAndAppendToString(&output,
                                                       [&](qint64 count, const auto&) { written = count; });
        // A walk still open here has stopped at a question, so the pass did not do the full work.
        // The message gives the transaction and the window's title to show which question it was.
        if (converter.walking()) {
            state.SkipWithError(("stopped at transaction " +
                                 std::to_string(converter.currentTransactionIndex()) + ": " +
                                 converter.state().windowTitle.toStdString())
                                    .c_str());
            break;
        }
        benchmark::DoNotOptimize(output);
    }
    // Gives both counts of the last pass, which tells transactions lost in reading from those lost
    // in the walk.
    if (written != transactionCount)
        state.SkipWithError(("written " + std::to_string(written) + " of " + std::to_string(read)).c_str());
    state.SetItemsProcessed(state.iterations() * transactionCount);
    // Clears the global pointer before the store is destroyed at the end of the function.
    gPrefs = nullptr;
}
// The reading alone, for the share of the whole that it takes.
void BM_readInvestments(benchmark::State& state)
{
    // An empty store is enough here: the format is passed directly and no walk follows that would
    // look up securities.
    std::unique_ptr<ZuPrefs> store = ZuPrefs::inMemory({});
    gPrefs = store.get();
    bench::DefaultAnswers answers;
    const QByteArray text = statement();
    for (auto _ : state) {
        InvestmentQIF converter(answers);
        converter.fromFormattedText(text.constData(), brokerFormat(), QDate(), QDate());
        benchmark::DoNotOptimize(converter.transactions().size());
    }
    state.SetItemsProcessed(state.iterations() * transactionCount);
    gPrefs = nullptr;
}
// Three passes are fixed for both benchmarks, instead of letting the library choose a number from
// the time they take.
BENCHMARK(BM_readInvestments)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK(BM_readAndReconcileInvestments)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
