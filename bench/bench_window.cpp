// The desktop's wait between opening a statement and seeing it: the intake, the input read for
// the table, the main window's state and its widgets rendered (the table's rows among them), on
// the offscreen platform.

#include "BenchPrompts.h"
#include "core/app/Controller.h"
#include "core/base/AppIdentity.h"
#include "core/base/MacRoman.h"
#include "core/outformat/OutputFormats.h"
#include "core/prefs/Options.h"
#include "core/prefs/ZuPrefs.h"
#include "core/rules/RuleKeys.h"
#include "gui/app/MainWindow.h"

#include <QApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// Builds the same QIF text on every run for a given count. Each record is a date, amount, number,
// payee and memo closed by "^". For i = 13 the month is 1 + 13 % 12 = 2, the day 14, the number
// 1013 and the payee the fourth in the list.
QByteArray bankQIF(int transactions)
{
    QRandomGenerator random(7);
    const QStringList payees = {u"BLUE DOOR COFFEE #114"_s, u"GREENLEAF MARKET 0042"_s,
                                u"ACME CORP PAYROLL"_s, u"CITY POWER & LIGHT"_s, u"FUEL STOP 77"_s};
    QString text = u"!Type:Bank\n"_s;
    for (int i = 0; i < transactions; ++i) {
        // Each arg() call fills the lowest-numbered marker still left, so the calls must keep the
        // order %1 to %6. bounded(100000) gives 0 to 99999, hence amounts from -500.00 to 499.99.
        text += u"D%1/%2/2024\nT%3\nN%4\nP%5\nMReference %6\n^\n"_s.arg(1 + i % 12)
                    .arg(1 + i % 28)
                    .arg(QString::number(random.bounded(100000) / 100.0 - 500.0, 'f', 2))
                    .arg(1000 + i)
                    .arg(payees.at(i % payees.size()))
                    .arg(i);
    }
    return toMacRoman(text);
}

// Opening the file, to the window shown with its table; then the session ends.
void BM_openToTheFilledInWindow(benchmark::State& state)
{
    QTemporaryDir home;
    const QByteArray savedHome = qgetenv("HOME");
    // HOME has to point at the temporary folder before the ZuPrefs below is constructed, since the
    // store follows it.
    qputenv("HOME", QFile::encodeName(home.path()));
    qunsetenv("XDG_CONFIG_HOME");
    auto store = std::make_unique<ZuPrefs>(applicationIdentifier());
    gPrefs = store.get();
    gPrefs->setObject(QVariantList{u"converted2.2"_s}, options::listKey);
    gPrefs->setObject(QVariantList{u"Groceries"_s, u"Rent"_s}, listKey::categories);
    gPrefs->setObject(home.path(), u"LastRootDirectory"_s);
    OutputFormats().awakeFromNib();
    {
        bench::DefaultAnswers user;
        // Controller and window need each other: the controller starts with no window, the window
        // takes the controller, and setWindow closes the circle before launching finishes.
        Controller controller(nullptr, user, user);
        MainWindow window(controller);
        controller.setWindow(&window);
        controller.applicationDidFinishLaunching();
        window.show();
        const QString path = home.filePath(u"big.qif"_s);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bankQIF(int(state.range(0))));
        // Closing flushes the buffered bytes, so the controller reads a complete file.
        file.close();
        for (auto _ : state) {
            controller.application(path);
            // The window's layout and paint, as the user sees it.
            QCoreApplication::processEvents();
            window.repaint();
            if (!window.sessionShown())
                state.SkipWithError("the window shows no session");
            // Ending the session is not timed. Its pending events are drained here too, so that
            // they don't run inside the next timed pass.
            state.PauseTiming();
            controller.cancel();
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
    }
    gPrefs = nullptr;
    store.reset();
    qputenv("HOME", savedHome);
    state.counters["transactions"] = double(state.range(0));
}
BENCHMARK(BM_openToTheFilledInWindow)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this must be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
