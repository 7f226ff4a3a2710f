// Saving and loading the preference store with a large instruction list: every change to a list
// saves the whole store, so this is the cost the user waits for after each edit.

#include "core/base/AppIdentity.h"
#include "core/prefs/KeyedArchive.h"
#include "core/prefs/ZuPrefs.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// An instruction of the usual shape: match text, new description, category, two amount
// variants and a split over two categories.
QVariantMap instruction(int n)
{
    const QString payee = u"PAYEE %1 STORE #%2"_s.arg(n, 5, 10, QLatin1Char('0')).arg(n % 977);
    QVariantMap split1{{u"category"_s, u"Groceries:Food"_s}, {u"memo"_s, u""_s}, {u"amount"_s, u""_s}};
    QVariantMap split2{{u"category"_s, u"Household:Supplies %1"_s.arg(n % 40)},
                       {u"memo"_s, u"supplies"_s},
                       {u"amount"_s, u"-12.50"_s}};
    QVariantMap amount1{{u"amount"_s, u"-%1.00"_s.arg(10 + n % 90)},
                        {u"amountDescription"_s, u"Payee %1 monthly"_s.arg(n)},
                        {u"amountCategory"_s, u"Bills:Subscription"_s},
                        {u"amountConfirm"_s, u"Y"_s}};
    QVariantMap amount2{{u"amount"_s, u"-%1.99"_s.arg(n % 300)},
                        {u"amountDescription"_s, u"Payee %1"_s.arg(n)},
                        {u"amountCategory"_s, u"Shopping"_s},
                        {u"amountMemo"_s, u"online order"_s}};
    return {
        {u"descriptionMatch"_s, payee},
        {u"newDescription"_s, u"Payee %1"_s.arg(n)},
        {u"category"_s, u"Category %1:Sub %2"_s.arg(n % 60).arg(n % 7)},
        {u"amounts"_s, QVariantList{amount1, amount2}},
        {u"splits"_s, QVariantList{split1, split2}},
    };
}

QVariantList instructions(int count)
{
    QVariantList list;
    list.reserve(count);
    for (int i = 0; i < count; ++i)
        list.append(instruction(i));
    return list;
}

// A home folder of its own, so the benchmark never touches the user's store.
class TemporaryHome {
public:
    TemporaryHome() : m_saved(qgetenv("HOME"))
    {
        qputenv("HOME", QFile::encodeName(m_dir.path()));
        qunsetenv("XDG_CONFIG_HOME"); // the store follows HOME
    }
    ~TemporaryHome() { qputenv("HOME", m_saved); }

private:
    QTemporaryDir m_dir;
    QByteArray m_saved;
};

void fill(ZuPrefs& prefs, int count)
{
    prefs.setObject(instructions(count), u"Instructions"_s);
    prefs.setObject(QVariantList{u"confirmAllTransactions"_s, u"append"_s}, u"Preferences"_s);
    prefs.setObject(QVariantMap{{u"fromDate"_s, QDateTime::currentDateTime()}}, u"ControlSettings"_s);
}

void BM_synchronize(benchmark::State& state)
{
    TemporaryHome home;
    ZuPrefs prefs(applicationIdentifier());
    fill(prefs, int(state.range(0)));
    for (auto _ : state) {
        if (!prefs.synchronize())
            state.SkipWithError("synchronize failed");
    }
    state.counters["bytes"] = double(QFile(prefs.prefsPath()).size());
}
BENCHMARK(BM_synchronize)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The way the program saves: the store was loaded from its file at start-up, one list changes,
// the whole store is written.
void BM_synchronizeAfterLoad(benchmark::State& state)
{
    TemporaryHome home;
    {
        ZuPrefs prefs(applicationIdentifier());
        fill(prefs, int(state.range(0)));
        prefs.synchronize();
    }
    ZuPrefs prefs(applicationIdentifier());
    int round = 0;
    for (auto _ : state) {
        QVariantList list = prefs.objectForKey(u"Instructions"_s).toList();
        ++round;
        list[round % list.size()] = instruction(round);
        prefs.setObject(list, u"Instructions"_s);
        if (!prefs.synchronize())
            state.SkipWithError("synchronize failed");
    }
}
BENCHMARK(BM_synchronizeAfterLoad)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_load(benchmark::State& state)
{
    TemporaryHome home;
    {
        ZuPrefs prefs(applicationIdentifier());
        fill(prefs, int(state.range(0)));
        prefs.synchronize();
    }
    for (auto _ : state) {
        auto prefs = std::make_unique<ZuPrefs>(applicationIdentifier());
        state.PauseTiming(); // the program keeps its store; freeing it is no part of loading
        if (prefs->objectForKey(u"Instructions"_s).toList().size() != state.range(0))
            state.SkipWithError("load lost instructions");
        prefs.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_load)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The two halves of a save, without the disk.
void BM_encode(benchmark::State& state)
{
    const QVariant root = QVariantMap{{u"Instructions"_s, instructions(int(state.range(0)))}};
    for (auto _ : state)
        benchmark::DoNotOptimize(KeyedArchive::encode(root));
}
BENCHMARK(BM_encode)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_decode(benchmark::State& state)
{
    const QByteArray bytes =
        KeyedArchive::encode(QVariantMap{{u"Instructions"_s, instructions(int(state.range(0)))}});
    for (auto _ : state) {
        auto root = KeyedArchive::decode(bytes);
        state.PauseTiming();
        root.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_decode)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
