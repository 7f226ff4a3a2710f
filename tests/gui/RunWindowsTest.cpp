/*
 * Takes statements through complete runs: a file is dropped on the main window, the process button
 * clicked, and the confirmation or new-instruction window answered until the output is written.
 * The click returns either with the run ended or with one of those windows waiting, so a test
 * checks which window is visible before it presses the next button. Answers for the save panel and
 * the cancel question are queued before the step that asks for them. Options, instructions,
 * categories and the last output path travel through gPrefs; results are read from the file, the
 * last alert and the store.
 */
#include "SessionWindowSupport.h"

#include "core/prefs/KeyedArchive.h"
#include "core/rules/Instructions.h"
#include "gui/bank/ConfirmationWindow.h"
#include "gui/bank/NewInstructionWindow.h"
#include "gui/widgets/ZuStepper.h"

#include <QTabWidget>
#include <QToolButton>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// Decodes the file as Mac Roman, one character for each byte, so plain ASCII output compares
// directly with the literals. Text in UTF-8 would come out as other characters, which is why the
// UTF-8 test compares raw bytes.
QString fileText(const QString& path)
{
    return fromMacRoman(test::readFile(path));
}

} // namespace

// Whole runs through the windows: the main window's process button, the save panel (scripted),
// the walk's confirmation and new-instruction windows, and the file written.
class RunWindowsTest : public test::SessionWindowTest {
protected:
    // The base class goes first, since it prepares the store and opens the window. The output
    // settings are then put in place before any test starts a run.
    void SetUp() override
    {
        test::SessionWindowTest::SetUp();
        gPrefs->setObject(settings::defaultDescriptionOutput, settings::descriptionOutput);
        gPrefs->setObject(settings::defaultMemoOutput, settings::memoOutput);
        gPrefs->setInteger(settings::defaultBccAmountsPrecision, settings::bccAmountsPrecision);
    }

    // Handed out as plain widgets, so that the helpers below serve both windows alike.
    QWidget* confirmation() const { return window->confirmationWindow(); }
    QWidget* newInstruction() const { return window->newInstructionWindow(); }
    // Searches within the given dialog only. A missing widget is reported by name, but null is
    // returned and the test carries on.
    template <typename T> T* in(QWidget* dialog, const QString& name) const
    {
        auto* found = dialog->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    void press(QWidget* dialog, const QString& name)
    {
        QTest::mouseClick(in<QPushButton>(dialog, name), Qt::LeftButton);
    }
    QString shownText(QWidget* dialog, const QString& name) const { return in<QLabel>(dialog, name)->text(); }
};

TEST_F(RunWindowsTest, aQIFRunWritesANewFile)
{
    // With this option, and no confirmation asked for, the run goes from the click to the finished
    // file without opening a window.
    setOptions({options::dontAddCategories});
    const QString output = homeFile(u"june converted.qif"_s);
    panels->answerSave(output);
    ASSERT_TRUE(dropFile(u"june.qif"_s, test::bankQIF));
    click(u"processTheTransactionsButton"_s);
    EXPECT_EQ(lastAlertTitle(), u"Finished Processing Transactions"_s);
    // The script records the text as the session sent it, carriage returns included; only a real
    // alert window would turn them into newlines.
    EXPECT_EQ(lastAlertText(), u"\r\r2 transactions output to file \"june converted.qif\"."_s);
    // The empty M line is written although the transaction has no memo. There is no L line, as no
    // category was given.
    EXPECT_EQ(fileText(output), u"!Type:Bank\nD3/1/2024\nPCOFFEE SHOP\nM\nT-12.50\n^\n"
                                u"D3/4/2024\nPPAYROLL\nM\nT1500.00\n^\n"_s);
    EXPECT_FALSE(window->sessionShown());
}

TEST_F(RunWindowsTest, aQIFRunIsAppendedToThePreviousFile)
{
    setOptions({options::dontAddCategories, options::append});
    setAccounts({{u"Checking"_s, u"Bank"_s}});
    // The earlier output has an account header of its own, so the test can tell whether the run
    // leaves it alone or merges into it.
    const QString previous = writeFile(
        u"out/last.qif"_s, u"!Account\nNChecking\nTBank\n^\n!Type:Bank\nD2/1/2024\nPOLD\nT-1.00\n^\n"_s);
    // Plays the part of an earlier run's saved settings. The path in them names the file to append
    // to; no answer is queued for the save panel, and the run is expected not to ask for one.
    gPrefs->setObject(QVariantMap{{u"whichTransactions"_s, qint64(0)},
                                  {u"dateFrom"_s, QDateTime(QDate(2024, 2, 1), QTime(0, 0))},
                                  {u"dateTo"_s, QDateTime(QDate(2024, 2, 29), QTime(0, 0))},
                                  {u"outputDate"_s, u"3/1/2024"_s},
                                  {u"outputFilePath"_s, previous},
                                  {u"outputFormat"_s, u"QIF"_s}},
                      settings::controlSettings);
    ASSERT_TRUE(dropFile(u"june.qif"_s, test::bankQIF));
    EXPECT_EQ(labelText(u"outputFileName"_s), u"last.qif"_s);
    EXPECT_TRUE(widget<QCheckBox>(u"appendSwitch"_s)->isChecked());
    EXPECT_EQ(fieldText(u"quickenAccountText"_s), u"Checking"_s);
    click(u"processTheTransactionsButton"_s);
    EXPECT_TRUE(panels->saveRequests.isEmpty());
    EXPECT_EQ(lastAlertText(), u"\r\r2 transactions output to file \"last.qif\"."_s);
    // The old content stays as it was, and the account header is written again in front of the new
    // transactions, even though it names the same account.
    EXPECT_EQ(fileText(previous), u"!Account\nNChecking\nTBank\n^\n!Type:Bank\nD2/1/2024\nPOLD\nT-1.00\n^\n"
                                  u"!Account\nNChecking\nTBank\n^\n!Type:Bank\n"
                                  u"D3/1/2024\nPCOFFEE SHOP\nM\nT-12.50\n^\n"
                                  u"D3/4/2024\nPPAYROLL\nM\nT1500.00\n^\n"_s);
}

TEST_F(RunWindowsTest, aTransactionWithoutAnInstructionGetsOneInTheNewInstructionWindow)
{
    const QString output = homeFile(u"out.qif"_s);
    panels->answerSave(output);
    // No option turns categories off here, so a transaction that matches no instruction stops the
    // run at the new-instruction window.
    ASSERT_TRUE(dropFile(u"june.qif"_s, test::bankQIF));
    click(u"processTheTransactionsButton"_s);
    ASSERT_TRUE(newInstruction()->isVisible());
    EXPECT_EQ(shownText(newInstruction(), u"descriptionText"_s), u"COFFEE SHOP"_s);
    EXPECT_EQ(in<QLineEdit>(newInstruction(), u"descriptionMatchText"_s)->text(), u"COFFEE SHOP"_s);
    EXPECT_EQ(newInstruction()->focusWidget(), in<QLineEdit>(newInstruction(), u"descriptionMatchText"_s));

    // A prefix match can only be shortened.
    auto* match = in<QLineEdit>(newInstruction(), u"descriptionMatchText"_s);
    // Puts the cursor at the end without selecting, so that the X would be an addition rather than
    // a replacement.
    match->end(false);
    QTest::keyClicks(match, u"X"_s);
    // COFFEE SHOPX is not a prefix of the description, so the key is refused and the text stays.
    EXPECT_EQ(match->text(), u"COFFEE SHOP"_s);
    // Five presses take away the space and the four letters of SHOP, leaving COFFEE, which is
    // still a prefix and so accepted.
    QTest::keyClick(match, Qt::Key_Backspace);
    QTest::keyClick(match, Qt::Key_Backspace);
    QTest::keyClick(match, Qt::Key_Backspace);
    QTest::keyClick(match, Qt::Key_Backspace);
    QTest::keyClick(match, Qt::Key_Backspace);
    EXPECT_EQ(match->text(), u"COFFEE"_s);

    auto* category = in<ZuNSComboBoxPlus>(newInstruction(), u"categoryText"_s);
    category->lineEdit()->setFocus();
    QTest::keyClicks(category->lineEdit(), u"Dining"_s);
    EXPECT_EQ(category->text(), u"Dining"_s);
    // The store's category list holds only Food, so Dining counts as new and the window says so.
    EXPECT_TRUE(in<QLabel>(newInstruction(), u"categoryNewLabel"_s)->isVisibleTo(newInstruction()));
    EXPECT_EQ(shownText(newInstruction(), u"categoryNewLabel"_s), u"NEW Category Above"_s);
    press(newInstruction(), u"okButton"_s);

    // The instruction is kept; the next transaction asks for one in turn, and is skipped.
    const QVariantList instructions = gPrefs->objectForKey(listKey::instructions).toList();
    // Read while the run is still waiting on the second transaction: the instruction is stored
    // when OK is pressed, not when the run ends.
    ASSERT_EQ(instructions.size(), 1);
    EXPECT_EQ(instructions.first().toMap().value(u"descriptionMatch"_s).toString(), u"COFFEE"_s);
    EXPECT_EQ(instructions.first().toMap().value(u"category"_s).toString(), u"Dining"_s);
    ASSERT_TRUE(newInstruction()->isVisible());
    EXPECT_EQ(shownText(newInstruction(), u"descriptionText"_s), u"PAYROLL"_s);
    press(newInstruction(), u"instructionSkipButton"_s);

    EXPECT_FALSE(newInstruction()->isVisible());
    // One of the two transactions is written, as skipping PAYROLL leaves it out of the output
    // altogether.
    EXPECT_EQ(lastAlertText(), u"\r\r1 transaction output to file \"out.qif\"."_s);
    EXPECT_EQ(fileText(output), u"!Type:Bank\nD3/1/2024\nPCOFFEE SHOP\nM\nT-12.50\nLDining\n^\n"_s);
    // The category typed for the instruction has also joined the category list.
    EXPECT_TRUE(gPrefs->objectForKey(listKey::categories).toList().contains(u"Dining"_s));
}

// A UTF-8 export's description is shown, and taken for the instruction, as the characters it
// holds; the instruction matches the next transaction of the same text, and the output keeps
// the input's bytes.
TEST_F(RunWindowsTest, theNewInstructionWindowShowsAUtf8DescriptionAsItsCharacters)
{
    const QString output = homeFile(u"out.qif"_s);
    panels->answerSave(output);
    // In UTF-8 the e with acute accent is C3 A9 and the u with diaeresis C3 BC. A hex escape runs
    // on while hex digits follow; the space and the letter l end these two, so the literal needs
    // no splitting.
    const QByteArray cafe = "Caf\xC3\xA9 M\xC3\xBCller";
    const QString path = homeFile(u"cafe.qif"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Written as bytes, since the test depends on the exact encoding in the file; the other tests
    // hand a QString to the helper instead.
    file.write(QByteArray("!Type:Bank\nD3/1/2024\nT-12.50\nP" + cafe + "\n^\nD3/2/2024\nT-3.00\nP" + cafe +
                          "\n^\n"));
    file.close();
    ASSERT_TRUE(drop(path));
    click(u"processTheTransactionsButton"_s);
    ASSERT_TRUE(newInstruction()->isVisible());
    // Each accented letter is one character here; read byte by byte it would show as two.
    EXPECT_EQ(shownText(newInstruction(), u"descriptionText"_s), u"Caf\u00E9 M\u00FCller"_s);
    EXPECT_EQ(in<QLineEdit>(newInstruction(), u"descriptionMatchText"_s)->text(), u"Caf\u00E9 M\u00FCller"_s);
    auto* category = in<ZuNSComboBoxPlus>(newInstruction(), u"categoryText"_s);
    category->lineEdit()->setFocus();
    QTest::keyClicks(category->lineEdit(), u"Food"_s);
    press(newInstruction(), u"okButton"_s);

    EXPECT_FALSE(newInstruction()->isVisible()); // the second transaction matched
    EXPECT_EQ(lastAlertText(), u"\r\r2 transactions output to file \"out.qif\"."_s);
    // Compared as bytes to prove that the description is written as it came in, although the
    // windows handled it as decoded text. Both transactions carry the category from the one
    // instruction.
    EXPECT_EQ(test::readFile(output), QByteArray("!Type:Bank\nD3/1/2024\nP" + cafe +
                                                 "\nM\nT-12.50\nLFood\n^\n"
                                                 "D3/2/2024\nP" +
                                                 cafe + "\nM\nT-3.00\nLFood\n^\n"));
}

TEST_F(RunWindowsTest, aRunConfirmedStoppedForLaterAndResumedWritesEveryTransaction)
{
    setOptions({options::dontAddCategories, options::confirmAllTransactions});
    const QString continuationPath = homeFile(u"june.qifk"_s);
    // The two answers are used in this order: the first for the output file when the run starts,
    // the second for the continuation file when the run is put off.
    panels->answerSave(homeFile(u"unused.qif"_s));
    panels->answerSave(continuationPath);
    ASSERT_TRUE(dropFile(u"june.qif"_s, test::bankQIF));
    click(u"processTheTransactionsButton"_s);

    // The first transaction, its memo given here.
    ASSERT_TRUE(confirmation()->isVisible());
    EXPECT_EQ(shownText(confirmation(), u"confirmDescriptionText"_s), u"COFFEE SHOP"_s);
    EXPECT_EQ(shownText(confirmation(), u"confirmAmountText"_s), u"-12.50"_s);
    // There is nothing before the first transaction to go back to; on the second one the button is
    // enabled.
    EXPECT_FALSE(in<QPushButton>(confirmation(), u"confirmBackButton"_s)->isEnabled());
    auto* memo = in<QLineEdit>(confirmation(), u"confirmedMemoText"_s);
    memo->setFocus();
    // This memo has to survive the stop: it is expected in the final file, written by the resumed
    // run.
    QTest::keyClicks(memo, u"with Sam"_s);
    press(confirmation(), u"confirmOKButton"_s);

    // The second: Escape asks how to stop; finish later saves the continuation.
    ASSERT_TRUE(confirmation()->isVisible());
    EXPECT_EQ(shownText(confirmation(), u"confirmDescriptionText"_s), u"PAYROLL"_s);
    EXPECT_TRUE(in<QPushButton>(confirmation(), u"confirmBackButton"_s)->isEnabled());
    QTest::keyClick(confirmation(), Qt::Key_Escape);
    EXPECT_EQ(user->cancelSheets, 1);
    EXPECT_TRUE(confirmation()->isVisible()); // finish now, the default answer: the window stays
    // Queued before the button is pressed, because the question is asked and answered within that
    // click. The Escape above found no queued answer and got the script's default.
    user->answerCancel({CancelAnswer::FinishLater, false, false});
    press(confirmation(), u"confirmCancelButton"_s);
    EXPECT_FALSE(confirmation()->isVisible());
    EXPECT_EQ(lastAlertTitle(), u"Continuation File Created"_s);
    EXPECT_FALSE(window->sessionShown());

    // Resumed from the file: the continuation's layout, the second transaction confirmed.
    setOptions({options::dontAddCategories, options::confirmAllTransactions});
    const QString output = homeFile(u"june.qif.qif"_s);
    panels->answerSave(output);
    ASSERT_TRUE(drop(continuationPath));
    EXPECT_TRUE(isShown(u"transactionsContinuation"_s));
    EXPECT_TRUE(isShown(u"continuationWarning"_s));
    click(u"processTheTransactionsButton"_s);
    ASSERT_TRUE(confirmation()->isVisible());
    // The resumed run starts at PAYROLL; COFFEE SHOP was confirmed before the stop and is not
    // asked about again.
    EXPECT_EQ(shownText(confirmation(), u"confirmDescriptionText"_s), u"PAYROLL"_s);
    press(confirmation(), u"confirmOKButton"_s);
    // Counts both transactions, the one taken from the continuation file and the one confirmed
    // just now.
    EXPECT_EQ(lastAlertText(), u"\r\r2 transactions output to file \"june.qif.qif\"."_s);
    // Confirmed transactions get an L line even with no category, unlike those of the unconfirmed
    // run in the first test.
    EXPECT_EQ(fileText(output), u"!Type:Bank\nD3/1/2024\nPCOFFEE SHOP\nMwith Sam\nT-12.50\nL\n^\n"
                                u"D3/4/2024\nPPAYROLL\nM\nT1500.00\nL\n^\n"_s);
}

TEST_F(RunWindowsTest, backInTheConfirmationReturnsToTheTransactionBefore)
{
    setOptions({options::dontAddCategories, options::confirmAllTransactions});
    panels->answerSave(homeFile(u"out.qif"_s));
    ASSERT_TRUE(dropFile(u"june.qif"_s, test::bankQIF));
    click(u"processTheTransactionsButton"_s);
    press(confirmation(), u"confirmOKButton"_s);
    ASSERT_EQ(shownText(confirmation(), u"confirmDescriptionText"_s), u"PAYROLL"_s);
    // Going back takes the walk to COFFEE SHOP again, which had already been confirmed.
    press(confirmation(), u"confirmBackButton"_s);
    EXPECT_EQ(shownText(confirmation(), u"confirmDescriptionText"_s), u"COFFEE SHOP"_s);
    press(confirmation(), u"confirmSkipRemainingButton"_s);
    // Skipping the rest from there drops COFFEE SHOP as well as PAYROLL, so the earlier OK no
    // longer counts and nothing is output.
    EXPECT_EQ(lastAlertText(), u"No transactions output."_s);
}

TEST_F(RunWindowsTest, theDateStepperMovesTheDateToWrite)
{
    setOptions({options::dontAddCategories, options::confirmAllTransactions});
    const QString output = homeFile(u"out.qif"_s);
    panels->answerSave(output);
    ASSERT_TRUE(dropFile(u"one.qif"_s, u"!Type:Bank\nD3/1/2024\nT-12.50\nPCOFFEE SHOP\n^\n"_s));
    click(u"processTheTransactionsButton"_s);
    ASSERT_TRUE(confirmation()->isVisible());
    EXPECT_EQ(shownText(confirmation(), u"confirmDateText"_s), u"3/1/2024"_s);
    auto* stepper = in<ZuStepper>(confirmation(), u"dateStepper"_s);
    // The stepper is worked by the arrow keys here, one day for each press.
    stepper->setFocus();
    QTest::keyClick(stepper, Qt::Key_Up);
    QTest::keyClick(stepper, Qt::Key_Up);
    // Two steps up from 3/1 give 3/3. The statement's own date stays in view, with the date to be
    // written in brackets.
    EXPECT_EQ(shownText(confirmation(), u"confirmDateText"_s), u"3/1/2024 (will use 3/3/2024)"_s);
    QTest::keyClick(stepper, Qt::Key_Down);
    press(confirmation(), u"confirmOKButton"_s);
    // One step down from 3/3 leaves 3/2, and that is the date in the file.
    EXPECT_TRUE(fileText(output).startsWith(u"!Type:Bank\nD3/2/2024\n"_s));
}

// File > Quit ends the program at once with a statement open, and after the cancel question when
// a run is in progress: finishing now keeps the run and the program; stopping ends both.
TEST_F(RunWindowsTest, quitQuitsAndAsksFirstWhenARunIsInProgress)
{
    // Whether Quit, triggered in the program's event loop, ended it (the loop stops by itself
    // within half a second otherwise, answering 1).
    const auto quitEnds = [this] {
        // Local to the call, so it is destroyed on return and cannot end the event loop of a later
        // call.
        QTimer notEnded;
        notEnded.setSingleShot(true);
        QObject::connect(&notEnded, &QTimer::timeout, &notEnded, [] { QCoreApplication::exit(1); });
        notEnded.start(500);
        // Queued rather than triggered directly: Quit has to arrive while the event loop runs,
        // since ending a loop that has not started has no effect.
        QTimer::singleShot(0, window.get(), [this] { action(u"quitMenuItem"_s)->trigger(); });
        // Quit ends the loop with 0, the timer with 1. Qt allows exec() to be entered again
        // afterwards, which the three calls in this test rely on.
        return QApplication::exec() == 0;
    };

    setOptions({options::dontAddCategories, options::confirmAllTransactions});
    ASSERT_TRUE(dropFile(u"june.qif"_s, test::bankQIF));
    ASSERT_TRUE(window->sessionShown());
    EXPECT_TRUE(quitEnds());
    EXPECT_FALSE(controller->session().processing);
    // Only a run in progress brings up the question; an open statement alone does not.
    EXPECT_EQ(user->cancelSheets, 0);

    // Displays the window again for the second half, which goes on with the same window and
    // controller after the first Quit.
    window->displayWithTitle(u"Tallyfox"_s);
    panels->answerSave(homeFile(u"out.qif"_s));
    ASSERT_TRUE(dropFile(u"june.qif"_s, test::bankQIF));
    click(u"processTheTransactionsButton"_s);
    ASSERT_TRUE(controller->running());
    user->answerCancel({CancelAnswer::FinishNow, false, false});
    // FinishNow means carrying on, so Quit is given up and it is the timer that ends the loop.
    EXPECT_FALSE(quitEnds());
    EXPECT_EQ(user->cancelSheets, 1);
    EXPECT_TRUE(controller->running());
    EXPECT_TRUE(confirmation()->isVisible());

    user->answerCancel({CancelAnswer::Stop, false, false});
    EXPECT_TRUE(quitEnds());
    // The count runs over the whole test: one question from the refused Quit and one from this.
    EXPECT_EQ(user->cancelSheets, 2);
    EXPECT_FALSE(controller->running());
    // A save path was chosen when the run began, but stopping leaves no file there.
    EXPECT_FALSE(QFileInfo::exists(homeFile(u"out.qif"_s)));
}
