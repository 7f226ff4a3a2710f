// The session's intake of a large input: reading the file, splitting it into lines, offering it
// to the list importer, classifying it and filling in the main window's state, to the moment the
// window would be shown. The user waits for this between dropping a file and seeing the window.

#include "BenchPrompts.h"
#include "core/app/Controller.h"
#include "core/ports/MainWindowPort.h"
#include "core/rules/AccountType.h"
#include "core/base/AppIdentity.h"
#include "core/base/MacRoman.h"
#include "core/outformat/OutputFormats.h"
#include "core/prefs/Options.h"
#include "core/prefs/ZuPrefs.h"
#include "core/rules/RuleKeys.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// A window that only counts what it is given.
class CountingWindow final : public MainWindowPort {
public:
    int renders = 0;
    int displays = 0;
    void render(const MainWindowState&) override { ++renders; }
    void display() override { ++displays; }
    void orderOut() override {}
    void focus(MainWindowField) override {}
    void menusChanged() override {}
    std::optional<QString> clipboardText() const override { return std::nullopt; }
    void showHelp(const QString&) override {}
};

// A home folder of its own with a settled store: categories, two accounts, the QIF format.
class Session {
public:
    Session() : m_saved(qgetenv("HOME"))
    {
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qunsetenv("XDG_CONFIG_HOME"); // the store follows HOME
        m_store = std::make_unique<ZuPrefs>(applicationIdentifier());
        gPrefs = m_store.get();
        gPrefs->setObject(QVariantList{u"converted2.2"_s}, options::listKey);
        gPrefs->setObject(QVariantList{u"Groceries"_s, u"Rent"_s}, listKey::categories);
        gPrefs->setObject(QVariantList{QVariantMap{{acct::name, u"Checking"_s}, {acct::type, u"Bank"_s}},
                                       QVariantMap{{acct::name, u"Visa"_s}, {acct::type, u"CCard"_s}}},
                          listKey::accounts);
        gPrefs->setObject(m_home.path(), u"LastRootDirectory"_s);
        OutputFormats().awakeFromNib();
        controller = std::make_unique<Controller>(&window, user, user);
        controller->applicationDidFinishLaunching();
    }
    ~Session()
    {
        controller.reset();
        gPrefs = nullptr;
        m_store.reset();
        qputenv("HOME", m_saved);
    }

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_home.filePath(name);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }

    CountingWindow window;
    bench::DefaultAnswers user;
    std::unique_ptr<Controller> controller;

private:
    QTemporaryDir m_home;
    QByteArray m_saved;
    std::unique_ptr<ZuPrefs> m_store;
};

QByteArray bankQIF(int transactions)
{
    QRandomGenerator random(7);
    const QStringList payees = {u"BLUE DOOR COFFEE #114"_s, u"GREENLEAF MARKET 0042"_s,
                                u"ACME CORP PAYROLL"_s, u"CITY POWER & LIGHT"_s, u"FUEL STOP 77"_s};
    QString text = u"!Type:Bank\n"_s;
    for (int i = 0; i < transactions; ++i) {
        text += u"D%1/%2/2024\nT%3\nN%4\nP%5\nMReference %6\n^\n"_s.arg(1 + i % 12)
                    .arg(1 + i % 28)
                    .arg(QString::number(random.bounded(100000) / 100.0 - 500.0, 'f', 2))
                    .arg(1000 + i)
                    .arg(payees.at(i % payees.size()))
                    .arg(i);
    }
    return toMacRoman(text);
}

// Dropping the file on the application, to the window filled in; then the session ends.
void BM_intakeOfABankQIFFile(benchmark::State& state)
{
    Session session;
    const QString path = session.write(u"big.qif"_s, bankQIF(int(state.range(0))));
    for (auto _ : state) {
        session.controller->application(path);
        if (!session.controller->session().processing || session.window.displays == 0)
            state.SkipWithError("the intake did not open a session");
        state.PauseTiming();
        session.controller->cancel();
        state.ResumeTiming();
    }
    state.counters["transactions"] = double(state.range(0));
}
BENCHMARK(BM_intakeOfABankQIFFile)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
