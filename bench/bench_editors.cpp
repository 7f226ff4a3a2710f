// Opening the editors over a large store: the instruction list of 5,000 instructions (from the
// Edit menu's command to the window painted), one instruction's window, and the description
// list of 5,000 descriptions. The windows run offscreen; each iteration opens the window, waits
// for its first paint and closes it again, and only the opening is timed. And a confirmation
// action that runs the walk again over the same store: splits turned on or off, from the click
// to the window shown anew and painted.

#include "core/bank/BankingCreditCardQIF.h"
#include "core/base/AppIdentity.h"
#include "core/prefs/ZuPrefs.h"
#include "core/rules/Descriptions.h"
#include "core/rules/EditInstructions.h"
#include "core/rules/InstructionDialog.h"
#include "core/rules/Instructions.h"
#include "core/rules/ListEditor.h"
#include "gui/bank/BankDialogueWindows.h"
#include "gui/bank/ConfirmationWindow.h"
#include "gui/rules/InstructionListWindow.h"
#include "gui/rules/InstructionWindow.h"
#include "gui/rules/ListEditorWindow.h"
#include "gui/widgets/ZuCellTableViewArray.h"

#include "BenchPrompts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// Instructions and descriptions both draw from these ten names, so a large store holds many
// entries that share their first word.
const QStringList merchants{u"AMAZON"_s, u"SHELL OIL"_s, u"SAFEWAY"_s, u"STARBUCKS"_s, u"WALMART"_s,
                            u"TARGET"_s, u"COSTCO"_s,    u"CHEVRON"_s, u"NETFLIX"_s,   u"UBER"_s};

// A store in a private home folder with `count` instructions shaped like a user's (a category
// each, some with amount variants and splits) and `count` descriptions.
class BenchStore {
public:
    // Builds the whole store before a benchmark's loop starts, so neither generating nor sorting
    // the entries counts in its times.
    explicit BenchStore(int count)
    {
        // The home folder has to be switched before ZuPrefs is constructed below: the store
        // follows HOME, and would otherwise open the settings of whoever runs the benchmark.
        qputenv("HOME", QFile::encodeName(m_home.path()));
        qunsetenv("XDG_CONFIG_HOME");
        m_prefs = std::make_unique<ZuPrefs>(applicationIdentifier());
        gPrefs = m_prefs.get();
        // The fixed seed draws the same merchants in the same order on each run, which keeps the
        // times of two runs comparable.
        QRandomGenerator random(7);
        QVariantList instructions;
        QVariantList descriptions;
        for (int i = 0; i < count; ++i) {
            // With ten merchants for thousands of rules, the number added below keeps the match
            // strings distinct: if i = 0 draws AMAZON, it becomes "AMAZON #10000".
            const QString merchant = merchants.at(random.bounded(int(merchants.size())));
            InstructionRecord rule{
                {instr::descriptionMatch, QString(merchant + u" #" + QString::number(10000 + i))},
                {instr::newDescription, merchant.toLower()},
                {instr::category, u"Shopping:Household"_s}};
            // One rule in ten gets an amount variant: 500 of 5,000.
            if (i % 10 == 0)
                rule.insert(instr::amounts,
                            QVariantList{AmountInstruction{{amt::amount, u"-25.00"_s},
                                                           {amt::amountDescription, merchant},
                                                           {amt::amountCategory, u"Bills"_s}}});
            // One rule in 25 gets a split, 200 of 5,000. Where i is a multiple of 50 the rule has
            // both, which makes 100 of them.
            if (i % 25 == 0)
                rule.insert(instr::splits,
                            QVariantList{QVariantMap{
                                {u"category"_s, u"Food"_s}, {u"memo"_s, u""_s}, {u"amount"_s, u""_s}}});
            instructions.append(rule);
            descriptions.append(QString(merchant + u" store " + QString::number(i)));
        }
        // Merchants are drawn at random, so the rules come out unordered. This compares match
        // strings without regard to case, as the descriptions are compared below.
        const auto byMatch = [](const QVariant& a, const QVariant& b) {
            return QString::compare(Instructions::matchString(a.toMap()),
                                    Instructions::matchString(b.toMap()), Qt::CaseInsensitive) < 0;
        };
        std::sort(instructions.begin(), instructions.end(), byMatch);
        std::sort(descriptions.begin(), descriptions.end(), [](const QVariant& a, const QVariant& b) {
            return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive) < 0;
        });
        // The batch lives until the constructor returns, so both lists are written within it. It
        // takes gPrefs, which must therefore be set by now.
        const ZuPrefs::WriteBatch batch(gPrefs);
        Instructions().setInstructionsArray(instructions);
        Descriptions().setDescriptionsArray(descriptions);
    }
    // The body runs before the members are destroyed, so the global pointer is cleared while the
    // store it points to still exists.
    ~BenchStore() { gPrefs = nullptr; }

private:
    // Declared before m_prefs and so destroyed after it: the folder is removed only once the store
    // is gone.
    QTemporaryDir m_home;
    std::unique_ptr<ZuPrefs> m_prefs;
};

// Shows the window and lets it lay itself out and paint once.
void showAndPaint(QWidget& window)
{
    window.show();
    // Showing a window leaves layout and painting to the event loop. Handling the events here
    // brings that work inside the caller's timing.
    QApplication::processEvents();
}

// Editor and window are built anew in each pass, while the store is shared by all of them. The
// time is taken by hand, so the work of closing can be left out.
void BM_OpenInstructionList(benchmark::State& state)
{
    BenchStore store(int(state.range(0)));
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        EditInstructions editor;
        InstructionListWindow window;
        editor.beginEditing(window.table()->table());
        window.table()->reloadData();
        showAndPaint(window);
        // SetIterationTime expects seconds: 25,000,000 ns is passed as 0.025. The clock is read
        // before the window is hidden and the editing ended, which keeps both out of the result.
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        window.hide();
        editor.endEditing(window.table()->cancel());
    }
}

// The record is looked up once before the loop, so the time covers the dialog's logic, its window
// and the first paint, but not the search for the instruction.
void BM_OpenInstructionWindow(benchmark::State& state)
{
    BenchStore store(int(state.range(0)));
    bench::DefaultAnswers prompts;
    // An instruction with an amount variant, from the middle of the list.
    const InstructionRecord record = Instructions().instructionAtIndex(state.range(0) / 2);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        // The window is constructed on this object, so the logic has to be declared first; it is
        // then also destroyed last.
        InstructionDialog logic(prompts);
        InstructionWindow window(logic);
        // begin() starts the dialog on the record and returns the state that render() puts into
        // the window. The matching cancel() comes after the clock is read.
        window.render(logic.begin(record, std::nullopt, {}));
        showAndPaint(window);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        window.hide();
        logic.cancel();
    }
}

void BM_OpenDescriptions(benchmark::State& state)
{
    BenchStore store(int(state.range(0)));
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        EditDescriptions editor;
        // Editing has to begin before the window is built, because the table below is filled from
        // the editor's list, columns and keys.
        editor.beginEditing();
        ListEditorWindow window(editor, u"editDescriptionsWindow"_s, u"descriptionsTable"_s);
        window.table()->initWithArray(editor.list(), editor.columns(), editor.keys(), editor.delegate());
        showAndPaint(window);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        window.hide();
        editor.endEditing(window.table()->cancel());
    }
}

// The run-wide values of a walk: none.
class NoSessionValues final : public WalkHost {
public:
    QString outputDate() const override { return {}; }
    QString outputNumber() const override { return {}; }
    bool markAsCleared() const override { return false; }
    bool markAsUncleared() const override { return false; }
    QVariantMap continuationSettings() const override { return {}; }
};

// A single transaction is walked until it waits for confirmation, and the loop then clicks in that
// one open window. Each pass starts from the state the pass before left.
void BM_ToggleSplitsInTheConfirmation(benchmark::State& state)
{
    BenchStore store(int(state.range(0)));
    // No generated rule contains "LUNCH CAFE", so this one is what fits the transaction "LUNCH
    // CAFE 1" below. Its categoryConfirm flag is there to make the walk stop and ask.
    Instructions().setInstruction({{instr::descriptionMatch, u"LUNCH CAFE"_s},
                                   {instr::category, u"Dining"_s},
                                   {instr::categoryConfirm, ruleFlagOn}});
    bench::DefaultAnswers prompts;
    NoSessionValues session;
    BankingCreditCardQIF converter(prompts);
    converter.setFormatters();
    // The converter gets a pointer to the host, so session is declared before it and outlives it.
    converter.setHost(&session);
    // The windows are connected before the walk starts, so that the confirmation it stops at has a
    // window to appear in.
    BankDialogueWindows windows(converter);
    converter.qif = transactioncodec::fromDictionaries({QVariantMap{
        {txn::date, u"1/5/2024"_s}, {txn::description, u"LUNCH CAFE 1"_s}, {txn::amount, u"-45.00"_s}}});
    // No reader has filled the list here, so the walk's bounds are set by hand: from index 0, with
    // 1 for the single transaction.
    converter.currentTransactionIndex = 0;
    converter.maxTransactionIndex = 1;
    QString output;
    // The walk is still open when this returns, and it was given the address of output, so that
    // string has to stay in scope until skipRemaining().
    converter.processInstructionsAndAppendToString(&output, [](qint64, const std::optional<QVariantMap>&) {});
    // Handles the window's first appearance now, so that the first timed pass does not pay for it.
    QApplication::processEvents();
    // If the walk is not waiting for a confirmation there is nothing to click, and the loop's
    // times would mean nothing.
    if (converter.waiting() != BankingCreditCardQIF::Waiting::Confirmation) {
        state.SkipWithError("the transaction is not confirmed");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        // The window's input is read afresh in each pass, as a click would hand it over, and this
        // reading is part of the time.
        converter.confirmAddRemoveSplits(windows.confirmationWindow()->input());
        QApplication::processEvents();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
    // Ends the walk that is still waiting, before the objects it uses go out of scope.
    converter.skipRemaining();
}

} // namespace

// UseManualTime makes the library report the values given to SetIterationTime instead of the
// length of the whole pass.
BENCHMARK(BM_ToggleSplitsInTheConfirmation)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenInstructionList)->Arg(1000)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenInstructionWindow)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenDescriptions)->Arg(5000)->UseManualTime()->Unit(benchmark::kMillisecond);

// Widgets need a QApplication for as long as they exist, so this program has its own main instead
// of BENCHMARK_MAIN.
int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this must come first. A
    // value already in the environment is kept, which allows a run with visible windows.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication takes its own options out of argc and argv, so the benchmark library then sees
    // what remains.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
