// One step of the format-learning dialogue on a 5,000-line sample, from the user's action to the
// sample table painted again: a separator choice in the second window (the whole table cut
// anew) and a column clicked in the third (its title given, the question moved on; Back, the
// other step measured with it, restores both). The table is the desktop's own, painted on the
// offscreen platform; the budget is one frame, 16 ms.
#include "core/base/Clock.h"
#include "core/informat/FormatLearning.h"
#include "core/ports/Ports.h"
#include "core/prefs/ZuPrefs.h"
#include "gui/informat/SampleTable.h"

#include "BenchPrompts.h"

#include <QApplication>
#include <QEvent>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>

using namespace tallyfox;

namespace {

constexpr int lineCount = 5'000;

// A bank's CSV download: a header row, then date, quoted description, check number, debit,
// credit and balance.
QByteArray sample()
{
    std::mt19937 random(7);
    const char* const words[] = {"POS",     "PURCHASE", "GROCERY", "STORE",  "#1234", "ONLINE", "TRANSFER",
                                 "PAYROLL", "DEPOSIT",  "CHECK",   "COFFEE", "SHOP",  "AMAZON"};
    std::string text = "Date,Description,Check,Debit,Credit,Balance\n";
    for (int i = 0; i < lineCount; ++i) {
        char line[160];
        const long cents = long(random() % 200000) - 100000;
        std::string description;
        for (int w = 0; w < 3; ++w)
            description.append(w ? " " : "").append(words[random() % std::size(words)]);
        std::snprintf(line, sizeof line, "%d/%d/2024,\"%s\",,%s,%s,\"%ld.%02ld\"\n", int(random() % 12) + 1,
                      int(random() % 28) + 1, description.c_str(),
                      cents < 0 ? std::to_string(-cents / 100).append(".00").c_str() : "",
                      cents >= 0 ? std::to_string(cents / 100).append(".00").c_str() : "",
                      long(random() % 9999), long(random() % 100));
        text += line;
    }
    return QByteArray::fromStdString(text);
}

// Counts the paints of the table's viewport, so that a measure whose repaint did nothing shows.
class PaintCounter final : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    qint64 paints = 0;
};

// The dialogue's presenter for the measure: the table shown in a window and painted at once.
class PaintingPresenter final : public FormatLearningPresenter {
public:
    PaintingPresenter() : table(QStringLiteral("table"))
    {
        table.resize(900, 500);
        table.show();
        // Shown and exposed before the first measure: a widget not yet on screen paints nothing.
        for (int i = 0; i < 10 && !table.isVisible(); ++i)
            QApplication::processEvents();
        QApplication::processEvents();
        table.viewport()->installEventFilter(&counter);
    }
    void show(const FormatLearningState& state) override
    {
        table.render(state.table);
        table.viewport()->repaint();
        table.horizontalHeader()->viewport()->repaint();
    }
    void close() override {}

    SampleTable table;
    PaintCounter counter;
};

class NoAlert final : public StatusAlert {
public:
    void title(const QString&, const QString&, const std::optional<QString>&) override {}
};

struct Session {
    QTemporaryDir home;
    std::unique_ptr<ZuPrefs> store;
    bench::DefaultAnswers user;
    NoAlert status;
    Ports ports{user, user, status};
    PaintingPresenter presenter;
    FormatLearning dialogue{ports, {[] { return true; }, {}, {}}};
    QByteArray text = sample();

    Session()
    {
        qputenv("HOME", QFile::encodeName(home.path()));
        qunsetenv("XDG_CONFIG_HOME");
        store = std::make_unique<ZuPrefs>(QStringLiteral("org.tallyfox.Tallyfox"));
        gPrefs = store.get();
        clock::setNowForTesting(QDateTime(QDate(2024, 12, 31), QTime(12, 0)));
        dialogue.setPresenter(&presenter);
        dialogue.learnFromCString(text.constData(), QStringLiteral("Bench"));
        const QString& date = dialogue.state().first.date;
        const qsizetype at = date.indexOf(QLatin1Char('\n')) + 1;
        dialogue.ok1({}, {at, date.indexOf(QLatin1Char(','), at) - at});
        dialogue.selectSeparator(separatortag::csv);
        dialogue.setOneTransactionPerLine(true);
    }
    ~Session()
    {
        dialogue.setPresenter(nullptr);
        gPrefs = nullptr;
    }
};

void separatorChange(benchmark::State& state)
{
    Session session;
    if (session.dialogue.state().table.rows.size() != lineCount)
        state.SkipWithError("the sample has not its transactions");
    bool semicolons = false;
    for (auto _ : state) {
        semicolons = !semicolons;
        session.dialogue.selectSeparator(semicolons ? separatortag::ssv : separatortag::csv);
    }
    state.SetItemsProcessed(qint64(state.iterations()) * lineCount);
    state.counters["paints"] =
        benchmark::Counter(double(session.presenter.counter.paints), benchmark::Counter::kAvgIterations);
}
BENCHMARK(separatorChange)->Unit(benchmark::kMillisecond);

void oneTransactionPerLineSwitch(benchmark::State& state)
{
    Session session;
    bool on = true;
    for (auto _ : state) {
        on = !on;
        session.dialogue.setOneTransactionPerLine(on);
    }
    state.counters["paints"] =
        benchmark::Counter(double(session.presenter.counter.paints), benchmark::Counter::kAvgIterations);
}
BENCHMARK(oneTransactionPerLineSwitch)->Unit(benchmark::kMillisecond);

// A column clicked (its title given, the next question shown), and Back after it.
void columnClick(benchmark::State& state, bool measureBack)
{
    Session session;
    session.dialogue.ok2();
    if (session.dialogue.currentQuestion().value(learning::question::field) != informat::date)
        state.SkipWithError("not at the date's column");
    for (auto _ : state) {
        if (measureBack) {
            state.PauseTiming();
            session.dialogue.chooseColumn(0);
            state.ResumeTiming();
            session.dialogue.back();
        } else {
            session.dialogue.chooseColumn(0);
            state.PauseTiming();
            session.dialogue.back();
            state.ResumeTiming();
        }
    }
    // Two paints an iteration: the measured step's and the one undone or made outside the measure.
    state.counters["paints"] =
        benchmark::Counter(double(session.presenter.counter.paints), benchmark::Counter::kAvgIterations);
}
BENCHMARK_CAPTURE(columnClick, click, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(columnClick, back, true)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
