// Transactions per second through the bank converter: a generated 100,000-line bank CSV read
// with fromFormattedText, and the instruction walk over the records it gives, writing QIF, with
// 5,000 instructions that match every description and ask for no confirmation (the walk never
// stops for a dialogue).
#include "BenchPrompts.h"
#include "core/bank/BankingCreditCardQIF.h"
#include "core/base/AppIdentity.h"
#include "core/base/Clock.h"
#include "core/scan/FormatKeys.h"
#include "core/prefs/Options.h"
#include "core/prefs/Settings.h"
#include "core/prefs/ZuPrefs.h"
#include "core/rules/Categories.h"
#include "core/rules/Instructions.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

constexpr int lineCount = 100'000;

const char* const merchants[] = {"AMAZON", "SHELL OIL", "SAFEWAY",    "STARBUCKS",   "WALMART",
                                 "TARGET", "COSTCO",    "CHEVRON",    "NETFLIX",     "UBER",
                                 "LYFT",   "SPOTIFY",   "HOME DEPOT", "WHOLE FOODS", "TRADER JOE",
                                 "CVS",    "WALGREENS", "BEST BUY",   "PAYPAL",      "APPLE.COM"};
const char* const cities[] = {"SEATTLE WA", "PORTLAND OR", "BOISE ID", "ONLINE", "SPOKANE WA"};

// The payee of instruction `i`, as its match string and as it begins a description.
std::string payee(int i)
{
    return std::string(merchants[i % std::size(merchants)]) + " #" + std::to_string(10000 + i);
}

std::string money(long cents)
{
    char text[32];
    std::snprintf(text, sizeof text, "%ld.%02ld", std::labs(cents) / 100, std::labs(cents) % 100);
    return text;
}

// A bank's CSV download: a header, then date, quoted description (a payee that an instruction
// knows, then a city), check number, debit, credit and balance, one line each.
QByteArray statement(int instructionCount)
{
    std::mt19937 random(42);
    std::string text = "\nDate,Description,Check,Debit,Credit,Balance\n";
    long balance = 500000;
    for (int i = 0; i < lineCount; ++i) {
        const int month = int(random() % 12) + 1;
        const int day = int(random() % 28) + 1;
        const long cents = long(random() % 200000) - 100000;
        balance += cents;
        char date[16];
        std::snprintf(date, sizeof date, "%d/%d/2024", month, day);
        text.append(date).append(",\"");
        text.append(payee(int(random() % unsigned(instructionCount)))).append(" ");
        text.append(cities[random() % std::size(cities)]).append("\",");
        if (random() % 10 == 0)
            text.append(std::to_string(1000 + i % 9000));
        text.append(",");
        if (cents < 0)
            text.append(money(cents));
        text.append(",");
        if (cents >= 0)
            text.append(money(cents));
        text.append(",").append(money(balance)).append("\n");
    }
    return QByteArray::fromStdString(text);
}

InputFormatRecord csvFormat()
{
    return {{informat::name, u"Bench"_s},       {informat::formatType, formattype::bank},
            {informat::fields, fieldkind::csv}, {informat::oneTransactionPerLine, true},
            {informat::dateDelimiter, u"/"_s},  {informat::dateStart, u"\n"_s},
            {informat::dateEnd, u","_s},        {informat::date, qint64(0)},
            {informat::description, qint64(1)}, {informat::check, qint64(2)},
            {informat::debit, qint64(3)},       {informat::credit, qint64(4)}};
}

const QStringList categories{u"Auto:Fuel"_s, u"Dining"_s,   u"Entertainment"_s, u"Groceries"_s,
                             u"Household"_s, u"Shopping"_s, u"Travel"_s,        u"Utilities"_s};

// A store in a private home folder with the output templates, the categories and `count`
// instructions: one per payee, each with a category, a quarter with a new description, a
// tenth with an amount variant; none asks for confirmation.
class BenchStore {
public:
    BenchStore(int count, const QStringList& optionNames)
    {
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qunsetenv("XDG_CONFIG_HOME"); // the store follows HOME
        m_prefs = std::make_unique<ZuPrefs>(applicationIdentifier());
        gPrefs = m_prefs.get();
        gPrefs->setObject(QVariant(optionNames), options::listKey);
        gPrefs->setObject(settings::defaultDescriptionOutput, settings::descriptionOutput);
        gPrefs->setObject(settings::defaultMemoOutput, settings::memoOutput);
        gPrefs->setInteger(settings::defaultBccAmountsPrecision, settings::bccAmountsPrecision);
        QVariantList categoryList;
        for (const QString& category : categories)
            categoryList.append(category);
        Categories().setCategoriesArray(categoryList);
        QVariantList list;
        for (int i = 0; i < count; ++i) {
            InstructionRecord rule{{instr::descriptionMatch, QString::fromStdString(payee(i))},
                                   {instr::category, categories.at(i % categories.size())}};
            if (i % 4 == 0)
                rule.insert(instr::newDescription, QString::fromLatin1(merchants[i % std::size(merchants)]));
            if (i % 10 == 0) {
                rule.insert(instr::amounts,
                            QVariantList{AmountInstruction{{amt::amount, u"-25.00"_s},
                                                           {amt::amountDescription, u"Monthly"_s},
                                                           {amt::amountCategory, u"Utilities"_s}}});
            }
            list.append(rule);
        }
        std::sort(list.begin(), list.end(), [](const QVariant& a, const QVariant& b) {
            return QString::compare(Instructions::matchString(a.toMap()),
                                    Instructions::matchString(b.toMap()), Qt::CaseInsensitive) < 0;
        });
        Instructions().setInstructionsArray(list);
    }
    ~BenchStore() { gPrefs = nullptr; }

private:
    QTemporaryDir m_home;
    std::unique_ptr<ZuPrefs> m_prefs;
};

class FixedSession final : public WalkHost {
public:
    QString outputDate() const override { return {}; }
    QString outputNumber() const override { return {}; }
    bool markAsCleared() const override { return false; }
    bool markAsUncleared() const override { return false; }
    QVariantMap continuationSettings() const override { return {}; }
};

// The walk must never wait: a dialogue would end the benchmark with an error.
class NoDialogue final : public ConfirmationDialogPresenter, public NewInstructionDialogPresenter {
public:
    bool shown = false;
    void show(const ConfirmationDialogState&) override { shown = true; }
    void showAgain() override { shown = true; }
    void show(const NewInstructionDialogState&) override { shown = true; }
    void close() override {}
};

void BM_fromFormattedText(benchmark::State& state)
{
    clock::setNowForTesting(QDateTime(QDate(2024, 12, 31), QTime(12, 0)));
    BenchStore store(0, {});
    const QByteArray text = statement(5000);
    bench::DefaultAnswers user;
    BankingCreditCardQIF converter(user);
    converter.setFormatters();
    const InputFormatRecord format = csvFormat();
    for (auto _ : state) {
        if (!converter.fromFormattedText(text.constData(), format, QDate(1900, 1, 1), QDate(2099, 12, 31)))
            state.SkipWithError("the text was not read");
        benchmark::DoNotOptimize(converter.qif.size());
    }
    state.SetItemsProcessed(state.iterations() * converter.qif.size());
    state.SetBytesProcessed(state.iterations() * text.size());
}

// The walk over the records the reader gave, with `instructions` instructions, or passing every
// record through under "dontAddCategories" (no matching at all) when 0.
void walk(benchmark::State& state, int instructions)
{
    clock::setNowForTesting(QDateTime(QDate(2024, 12, 31), QTime(12, 0)));
    const QStringList optionNames = instructions ? QStringList() : QStringList{options::dontAddCategories};
    BenchStore store(instructions, optionNames);
    const QByteArray text = statement(std::max(instructions, 1));
    bench::DefaultAnswers user;
    BankingCreditCardQIF converter(user);
    converter.setFormatters();
    FixedSession session;
    NoDialogue dialogues;
    converter.setHost(&session);
    converter.setConfirmationPresenter(&dialogues);
    converter.setNewInstructionPresenter(&dialogues);
    if (!converter.fromFormattedText(text.constData(), csvFormat(), QDate(1900, 1, 1), QDate(2099, 12, 31))) {
        state.SkipWithError("the text was not read");
        return;
    }
    const qsizetype recordCount = converter.qif.size();
    QString output;
    qint64 written = 0;
    for (auto _ : state) {
        // Records of their own, as the reader leaves them: a list shared with a copy kept here
        // would make the walk copy every record it changes.
        state.PauseTiming();
        converter.fromFormattedText(text.constData(), csvFormat(), QDate(1900, 1, 1), QDate(2099, 12, 31));
        output = u"!Type:Bank\n"_s;
        state.ResumeTiming();
        converter.processInstructionsAndAppendToString(&output,
                                                       [&](qint64 count, const auto&) { written = count; });
        if (dialogues.shown || written != recordCount) {
            state.SkipWithError("the walk stopped before the end");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * recordCount);
    state.counters["outputMB"] = double(output.size()) / 1e6;
}

void BM_walk(benchmark::State& state)
{
    walk(state, int(state.range(0)));
}

} // namespace

BENCHMARK(BM_fromFormattedText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_walk)->Arg(0)->Arg(100)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
