// The proposal for a transaction no instruction matches: its match text and the category of the
// most similar instructions, over 1,000 and 5,000 instructions shaped like a user's (payees of
// two or three words, a category each among 40).
#include "core/rules/Proposal.h"
#include "core/rules/RuleKeys.h"

#include <QRandomGenerator>
#include <QVariantMap>

#include <benchmark/benchmark.h>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

const QStringList syllables = {u"BAR"_s, u"CO"_s,  u"MAR"_s, u"KET"_s, u"SHO"_s, u"PAN"_s,
                               u"DEL"_s, u"TRO"_s, u"VI"_s,  u"STA"_s, u"LU"_s,  u"NOR"_s,
                               u"GEN"_s, u"FI"_s,  u"ZA"_s,  u"MON"_s};

QString word(QRandomGenerator& random)
{
    QString text;
    const int parts = 2 + int(random.bounded(2));
    for (int i = 0; i < parts; ++i)
        text += syllables.at(random.bounded(syllables.size()));
    return text;
}

QVariantList instructions(int count)
{
    QRandomGenerator random(7);
    QVariantList list;
    for (int i = 0; i < count; ++i) {
        const QString payee =
            word(random) + u' ' + word(random) + (random.bounded(2) ? u' ' + word(random) : QString());
        list.append(QVariantMap{{instr::descriptionMatch, payee},
                                {instr::newDescription, payee.section(u' ', 0, 0)},
                                {instr::category, u"Category %1"_s.arg(random.bounded(40))}});
    }
    return list;
}

QStringList descriptions()
{
    QRandomGenerator random(11);
    QStringList list;
    for (int i = 0; i < 64; ++i)
        list.append(word(random) + u' ' + word(random) + u" #" + QString::number(random.bounded(99999)) +
                    u" 03/14 SEATTLE WA"_s);
    return list;
}

// One proposal with the index made beforehand, as a run makes it once for its walk.
void BM_Propose(benchmark::State& state)
{
    const proposal::Proposer proposer(instructions(int(state.range(0))));
    const QStringList texts = descriptions();
    qsizetype next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(proposer.propose(texts.at(next)));
        next = (next + 1) % texts.size();
    }
}
BENCHMARK(BM_Propose)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The index made and one proposal: what a window that opens without it costs.
void BM_IndexAndPropose(benchmark::State& state)
{
    const QVariantList list = instructions(int(state.range(0)));
    const QStringList texts = descriptions();
    qsizetype next = 0;
    for (auto _ : state) {
        const proposal::Proposer proposer(list);
        benchmark::DoNotOptimize(proposer.propose(texts.at(next)));
        next = (next + 1) % texts.size();
    }
}
BENCHMARK(BM_IndexAndPropose)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
