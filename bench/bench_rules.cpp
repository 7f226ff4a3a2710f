// Matching a transaction's description against the instruction list, and saving the store after
// an instruction is added, for stores of 1,000 and 5,000 instructions.

#include "core/base/AppIdentity.h"
#include "core/prefs/Options.h"
#include "core/prefs/ZuPrefs.h"
#include "core/rules/Instructions.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

const QStringList merchants{u"AMAZON"_s, u"SHELL OIL"_s, u"SAFEWAY"_s,    u"STARBUCKS"_s,   u"WALMART"_s,
                            u"TARGET"_s, u"COSTCO"_s,    u"CHEVRON"_s,    u"NETFLIX"_s,     u"UBER"_s,
                            u"LYFT"_s,   u"SPOTIFY"_s,   u"HOME DEPOT"_s, u"WHOLE FOODS"_s, u"TRADER JOE"_s,
                            u"CVS"_s,    u"WALGREENS"_s, u"BEST BUY"_s,   u"PAYPAL"_s,      u"APPLE.COM"_s};

// A store of `count` instructions shaped like a user's: payee prefixes with store numbers, a
// category on each, new descriptions, confirmations, some amount variants and splits.
QVariantList makeInstructions(int count)
{
    QRandomGenerator random(7);
    QVariantList list;
    for (int i = 0; i < count; ++i) {
        const QString merchant = merchants.at(random.bounded(int(merchants.size())));
        InstructionRecord rule{
            {instr::descriptionMatch, QString(merchant + u" #" + QString::number(10000 + i))},
            {instr::newDescription, merchant.toLower()},
            {instr::category, u"Shopping:Household"_s}};
        if (i % 4 == 0)
            rule.insert(instr::categoryConfirm, ruleFlagOn);
        if (i % 10 == 0) {
            rule.insert(instr::amounts, QVariantList{AmountInstruction{
                                            {amt::amount, u"-25.00"_s},
                                            {amt::amountDescription, QString(merchant + u" monthly"_s)},
                                            {amt::amountCategory, u"Bills"_s}}});
        }
        if (i % 25 == 0) {
            rule.insert(instr::splits,
                        QVariantList{
                            QVariantMap{{u"category"_s, u"Food"_s}, {u"memo"_s, u""_s}, {u"amount"_s, u""_s}},
                            QVariantMap{{u"category"_s, u"Household"_s},
                                        {u"memo"_s, u"supplies"_s},
                                        {u"amount"_s, u"-10.00"_s}}});
        }
        list.append(rule);
    }
    return list;
}

// A store in a private home folder, holding `count` instructions.
class BenchStore {
public:
    explicit BenchStore(int count, const QStringList& options = {})
    {
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qunsetenv("XDG_CONFIG_HOME"); // the store follows HOME
        m_prefs = std::make_unique<ZuPrefs>(applicationIdentifier());
        gPrefs = m_prefs.get();
        QVariantList optionList;
        for (const QString& option : options)
            optionList.append(option);
        gPrefs->setObject(optionList, options::listKey);
        // Stored in order, as the store keeps them.
        QVariantList sorted = makeInstructions(count);
        std::sort(sorted.begin(), sorted.end(), [](const QVariant& a, const QVariant& b) {
            return QString::compare(Instructions::matchString(a.toMap()),
                                    Instructions::matchString(b.toMap()), Qt::CaseInsensitive) < 0;
        });
        Instructions().setInstructionsArray(sorted);
    }
    ~BenchStore() { gPrefs = nullptr; }

private:
    QTemporaryDir m_home;
    std::unique_ptr<ZuPrefs> m_prefs;
};

void matching(benchmark::State& state, const QStringList& options, const QString& description)
{
    BenchStore store(int(state.range(0)), options);
    Instructions instructions;
    for (auto _ : state)
        benchmark::DoNotOptimize(instructions.instructionMatching(description, instr::descriptionMatch));
    state.SetItemsProcessed(state.iterations());
}

// No instruction matches: the whole list is walked.
void BM_MatchFirstNone(benchmark::State& state)
{
    matching(state, {}, u"ZELLE PAYMENT TO J SMITH 0193"_s);
}

// The match stands at the end of the sorted list.
void BM_MatchFirstLast(benchmark::State& state)
{
    BenchStore store(int(state.range(0)));
    Instructions instructions;
    const QString description =
        instructions.objectValueForItemAtIndex(instructions.numberOfItems() - 1) + u" SEATTLE WA";
    if (!instructions.instructionMatching(description, instr::descriptionMatch))
        state.SkipWithError("the last instruction does not match");
    for (auto _ : state)
        benchmark::DoNotOptimize(instructions.instructionMatching(description, instr::descriptionMatch));
    state.SetItemsProcessed(state.iterations());
}

void BM_MatchLongest(benchmark::State& state)
{
    matching(state, {options::longestInstructionMatch}, u"STARBUCKS #10042 PIKE PLACE"_s);
}

void BM_MatchContains(benchmark::State& state)
{
    matching(state, {options::matchDescriptionWithContains}, u"POS DEBIT 0193 ZELLE PAYMENT TO J SMITH"_s);
}

void BM_MatchContainsLongest(benchmark::State& state)
{
    matching(state, {options::matchDescriptionWithContains, options::longestInstructionMatch},
             u"POS DEBIT 0193 STARBUCKS #10042 PIKE PLACE"_s);
}

// One keystroke in the instruction combo box: the completion over every match string.
void BM_CompleteMatchString(benchmark::State& state)
{
    BenchStore store(int(state.range(0)));
    Instructions instructions;
    for (auto _ : state)
        benchmark::DoNotOptimize(instructions.completedString(u"whole foods #1"_s));
}

// Adding one instruction: insert in order, put the list back and write the whole store file.
void BM_SaveAfterAdd(benchmark::State& state)
{
    BenchStore store(int(state.range(0)));
    Instructions instructions;
    const InstructionRecord added{{instr::descriptionMatch, u"NEW PAYEE 42"_s},
                                  {instr::newDescription, u"New payee"_s},
                                  {instr::category, u"Misc"_s}};
    for (auto _ : state) {
        benchmark::DoNotOptimize(instructions.setInstruction(added));
        // Back to the same list, without writing, for the next round.
        state.PauseTiming();
        QVariantList list = gPrefs->objectForKey(listKey::instructions).toList();
        list.removeAt(instructions.indexOfItemWithStringValue(u"NEW PAYEE 42"_s));
        gPrefs->setObject(list, listKey::instructions);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations());
}

// The store file write alone, for comparison with the figure above.
void BM_WriteStoreOnly(benchmark::State& state)
{
    BenchStore store(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(gPrefs->synchronize());
    state.counters["fileBytes"] = double(QFileInfo(gPrefs->prefsPath()).size());
}

} // namespace

BENCHMARK(BM_MatchFirstNone)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MatchFirstLast)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MatchLongest)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MatchContains)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MatchContainsLongest)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompleteMatchString)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveAfterAdd)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteStoreOnly)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
