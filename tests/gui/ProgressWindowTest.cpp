// Long work in the main window: a progress dialog once it has taken half a second, whose Cancel
// stops the run with nothing written.
#include "SessionWindowSupport.h"

#include <QFile>
#include <QProgressDialog>
#include <QTimer>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// A bank QIF statement of `count` transactions.
QString largeStatement(int count)
{
    QString qif = u"!Type:Bank\n"_s;
    qif.reserve(count * 48);
    for (int i = 0; i < count; ++i)
        qif += u"D%1/%2/2024\nT-%3.25\nPSHOP NUMBER %4\n^\n"_s.arg(i % 12 + 1)
                   .arg(i % 28 + 1)
                   .arg(i % 400)
                   .arg(i);
    return qif;
}

} // namespace

using ProgressWindowTest = test::SessionWindowTest;

TEST_F(ProgressWindowTest, aLongRunShowsItsProgressAndCancelStopsItWithNothingWritten)
{
    setOptions({options::dontAddCategories});
    // The run must outlast the dialog's delay on however fast a machine: a tenth of a second
    // before it shows instead of half a second.
    window->progress().setShowAfter(100);
    const QString output = homeFile(u"out.qif"_s);
    panels->answerSave(output);
    ASSERT_TRUE(dropFile(u"large.qif"_s, largeStatement(400000)));
    ASSERT_TRUE(processEnabled());

    // The user presses Cancel as soon as the dialog shows; what it showed is kept.
    QString label;
    bool seenWhenCancelled = false;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, window.get(), [&] {
        auto* dialog = window->findChild<QProgressDialog*>(u"progressDialog"_s);
        if (!dialog || !dialog->isVisible() || seenWhenCancelled)
            return;
        seenWhenCancelled = true;
        label = dialog->labelText();
        auto* cancel = dialog->findChild<QPushButton*>(u"progressCancelButton"_s);
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(cancel->text(), u"Cancel"_s);
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    watch.start();
    click(u"processTheTransactionsButton"_s);
    watch.stop();

    EXPECT_TRUE(seenWhenCancelled);
    EXPECT_TRUE(label.startsWith(u"Converting transactions"_s) || label.startsWith(u"Reading the input"_s))
        << label.toStdString();
    EXPECT_FALSE(QFile::exists(output));
    EXPECT_FALSE(controller->running());
    EXPECT_FALSE(controller->session().processing);
    EXPECT_EQ(window->findChild<QProgressDialog*>(u"progressDialog"_s), nullptr);
    // Stopped, not finished: no alert of the run's end.
    for (const test::ScriptedPrompts::Alert& alert : user->alerts)
        EXPECT_NE(alert.message, u"Finished Processing Transactions"_s);
}

TEST_F(ProgressWindowTest, theLabelSaysWhatIsDoneAndHowFar)
{
    const QLocale locale;
    EXPECT_EQ(QtProgress::labelText(Progress::Stage::Converting, 1024, 30000),
              u"Converting transactions… %1 of %2"_s.arg(locale.toString(1024), locale.toString(30000)));
    EXPECT_EQ(QtProgress::labelText(Progress::Stage::Reading, 0, 0), u"Reading the input…"_s);
}
