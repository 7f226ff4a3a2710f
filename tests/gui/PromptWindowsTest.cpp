/*
 * Drives the real prompt windows of QtPrompts by mouse and keyboard and checks what they show and
 * what they answer. Alerts, the warning window and the cancel sheet hold up the caller until they
 * are answered, so a test hands test::whenShown a callback first and only then makes the call. The
 * callback finds widgets by object name, copies what it sees into locals and presses something;
 * the expectations on those locals follow the call. The informational sheet returns at once and is
 * therefore looked up and clicked after the call. Sheets attach to the active window, which
 * ActiveWindow supplies.
 */
#include "gui/app/QtPrompts.h"

#include "GuiTestHelpers.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// Probes alertButton0, alertButton1 and so on until a name is missing, so the captions come in the
// order of their numbers, whatever the layout, and a gap in the numbering would end the list.
QStringList buttonTexts(const QMessageBox* box)
{
    QStringList texts;
    for (int i = 0; box->findChild<QPushButton*>(u"alertButton%1"_s.arg(i)); ++i)
        texts.append(box->findChild<QPushButton*>(u"alertButton%1"_s.arg(i))->text());
    return texts;
}

// Uses EXPECT because gtest's ASSERT macros return without a value and so cannot stand in a
// function that returns one. A missing button is reported by name and the caller still gets null.
QPushButton* button(QWidget* window, const QString& name)
{
    auto* found = window->findChild<QPushButton*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

// A window the user is working in, for the sheets to attach to.
class ActiveWindow {
public:
    // Activation is granted by the window system some time after it is requested, hence the wait:
    // a sheet opened earlier might find no active window to attach to. EXPECT again, as ASSERT
    // does not compile in a constructor.
    ActiveWindow()
    {
        window.setObjectName(u"workWindow"_s);
        window.resize(400, 300);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    // Public so that a test can compare its address with the sheet's parent.
    QWidget window;
};

} // namespace

// gtest builds a new fixture object for each test, so a main window set on prompts in one test is
// not carried into the next.
class PromptWindowsTest : public ::testing::Test {
protected:
    QtPrompts prompts;
};

TEST_F(PromptWindowsTest, alertShowsItsTextsWithTheFirstButtonAsDefaultAndAnswersTheButtonPressed)
{
    QString text, informative;
    QStringList buttons;
    bool firstIsDefault = false;
    // Capturing locals by reference works because alert() returns only after the callback has
    // pressed a button, while the locals are still in scope.
    test::whenShown(u"alert"_s, [&](QWidget* window) {
        auto* box = qobject_cast<QMessageBox*>(window);
        // A failing ASSERT here leaves the lambda only; the test function itself goes on after the
        // alert.
        ASSERT_NE(box, nullptr);
        text = box->text();
        informative = box->informativeText();
        buttons = buttonTexts(box);
        firstIsDefault = box->defaultButton() == button(box, u"alertButton0"_s);
        // The second button is pressed so that the answer, 1, differs from the 0 that the default
        // button would give.
        QTest::mouseClick(button(box, u"alertButton1"_s), Qt::LeftButton);
    });
    const int answer = prompts.alert(u"Tallyfox Primary Usage?"_s, u"First part.\r\rSecond part."_s,
                                     {u"Just Convert"_s, u"Add Categories"_s});
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(text, u"Tallyfox Primary Usage?"_s);
    // Carriage returns in the text passed in are shown as newlines: the two between the parts
    // become an empty line.
    EXPECT_EQ(informative, u"First part.\n\nSecond part."_s);
    EXPECT_EQ(buttons, (QStringList{u"Just Convert"_s, u"Add Categories"_s}));
    EXPECT_TRUE(firstIsDefault);
}

TEST_F(PromptWindowsTest, returnAnswersTheFirstButtonAndAnAlertWithoutButtonsHasOneOK)
{
    QStringList buttons;
    test::whenShown(u"alert"_s, [&](QWidget* window) {
        buttons = buttonTexts(qobject_cast<QMessageBox*>(window));
        QTest::keyClick(window, Qt::Key_Return);
    });
    EXPECT_EQ(prompts.alert(u"Finished"_s, u"Done."_s), 0);
    // An empty button list gives a single OK, and pressing it answers index 0.
    EXPECT_EQ(buttons, (QStringList{u"OK"_s}));

    // With two buttons Return still takes the first, so YES answers 0.
    test::whenShown(u"alert"_s, [](QWidget* window) { QTest::keyClick(window, Qt::Key_Return); });
    EXPECT_EQ(prompts.alert(u"Checking For Updates"_s, u"?"_s, {u"YES"_s, u"NO"_s}), 0);
}

TEST_F(PromptWindowsTest, escapeAnswersACancelButtonButAQuestionWithoutOneMustBeAnswered)
{
    test::whenShown(u"alert"_s, [](QWidget* window) { QTest::keyClick(window, Qt::Key_Escape); });
    // Escape answers the index of the button titled Cancel, here 1; an answer of 0 would have
    // meant Replace.
    EXPECT_EQ(prompts.alert(u"Replace?"_s, u""_s, {u"Replace"_s, u"Cancel"_s}), 1);

    bool stillShownAfterEscape = false;
    test::whenShown(u"alert"_s, [&](QWidget* window) {
        QTest::keyClick(window, Qt::Key_Escape);
        // Read between the two inputs: after the click on NO the alert closes, and nothing would
        // tell whether Escape had already closed it.
        stillShownAfterEscape = window->isVisible();
        // Escape leaves this alert open, so a real button has to be pressed for alert() to return.
        QTest::mouseClick(button(window, u"alertButton1"_s), Qt::LeftButton);
    });
    EXPECT_EQ(prompts.alert(u"Checking For Updates"_s, u"?"_s, {u"YES"_s, u"NO"_s}), 1);
    EXPECT_TRUE(stillShownAfterEscape);
}

TEST_F(PromptWindowsTest, textsFromTheInputAreNeverReadAsMarkup)
{
    QList<Qt::TextFormat> formats;
    test::whenShown(u"alert"_s, [&](QWidget* window) {
        for (QLabel* label : window->findChildren<QLabel*>()) {
            // Only labels that carry the tag count; the message box may hold others, such as the
            // one for its icon.
            if (label->text().contains(u"<b>"_s))
                formats.append(label->textFormat());
        }
        QTest::keyClick(window, Qt::Key_Return);
    });
    prompts.alert(u"File \"<b>june</b>.qif\""_s, u"File \"<b>june</b>.qif\" is empty."_s);
    // Two entries, one for the title and one for the informative text. Qt's default, AutoText,
    // would take the tags for rich text and hide them. An empty list fails too, so the check
    // cannot pass by finding no label.
    EXPECT_EQ(formats, (QList<Qt::TextFormat>{Qt::PlainText, Qt::PlainText}));
}

TEST_F(PromptWindowsTest, theWarningWindowShowsTheTransactionAndAnswersSkipWithTheSwitch)
{
    QWidget mainWindow;
    mainWindow.show();
    prompts.setMainWindow(&mainWindow);

    QString message, text, defaultTitle;
    // Each flag starts at the opposite of what is expected below, so a callback that never ran
    // would fail the test.
    bool switchShown = false, switchChecked = true, defaultIsDefault = false, mainWindowShown = true;
    test::whenShown(u"warningWindow"_s, [&](QWidget* window) {
        message = window->findChild<QLabel*>(u"errorMessage"_s)->text();
        text = window->findChild<QPlainTextEdit*>(u"errorText"_s)->toPlainText();
        QPushButton* skip = button(window, u"defaultButton"_s);
        defaultTitle = skip->text();
        defaultIsDefault = skip->isDefault();
        auto* dontWarn = window->findChild<QCheckBox*>(u"dontWarnSwitch"_s);
        switchShown = dontWarn->isVisible();
        switchChecked = dontWarn->isChecked();
        // Has to be read while the warning is open, since the main window is expected to be hidden
        // just for that time.
        mainWindowShown = mainWindow.isVisible();
        // Clicked at a given point because mouseClick otherwise aims at the widget's centre, which
        // in a wide check box can lie beyond the part that reacts.
        QTest::mouseClick(dontWarn, Qt::LeftButton, {}, test::boxPoint(dontWarn));
        QTest::mouseClick(skip, Qt::LeftButton);
    });
    // The last field decides whether the switch is offered: true here, false in the first half of
    // the next test, where it is hidden.
    const TransactionWarningAnswer answer = prompts.transactionWarning(
        {u"Transaction has no amount"_s, u"01/02 COFFEE\rSHOP"_s, u"Skip Transaction"_s, true});
    EXPECT_TRUE(answer.skip);
    EXPECT_TRUE(answer.dontWarnAgain);
    EXPECT_EQ(message, u"Transaction has no amount"_s);
    EXPECT_EQ(text, u"01/02 COFFEE\nSHOP"_s);
    EXPECT_EQ(defaultTitle, u"Skip Transaction"_s);
    EXPECT_TRUE(defaultIsDefault);
    EXPECT_TRUE(switchShown);
    EXPECT_FALSE(switchChecked);
    EXPECT_FALSE(mainWindowShown);
}

TEST_F(PromptWindowsTest, theWarningWindowCancelsTheReadingWithItsOtherButtonOrEscape)
{
    bool switchShown = true;
    test::whenShown(u"warningWindow"_s, [&](QWidget* window) {
        // The switch is still found when it is not offered; it is hidden, not absent.
        switchShown = window->findChild<QCheckBox*>(u"dontWarnSwitch"_s)->isVisible();
        QTest::mouseClick(button(window, u"cancelButton"_s), Qt::LeftButton);
    });
    TransactionWarningAnswer answer =
        prompts.transactionWarning({u"No date"_s, u"x"_s, u"Skip Transaction"_s, false});
    EXPECT_FALSE(answer.skip);
    EXPECT_FALSE(answer.dontWarnAgain);
    EXPECT_FALSE(switchShown);

    // Escape counts as cancelling also when the switch is offered.
    test::whenShown(u"warningWindow"_s, [](QWidget* window) { QTest::keyClick(window, Qt::Key_Escape); });
    answer = prompts.transactionWarning({u"No date"_s, u"x"_s, u"Skip Transaction"_s, true});
    EXPECT_FALSE(answer.skip);
}

TEST_F(PromptWindowsTest, theCancelSheetAsksOnTheActiveWindowAndReportsItsSwitches)
{
    ActiveWindow work;
    QWidget* parent = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
    bool ask = false, justStop = true, justFinishLater = true, askAfterClick = true;
    test::whenShown(u"cancelConfirmSheet"_s, [&](QWidget* sheet) {
        parent = sheet->parentWidget();
        modality = sheet->windowModality();
        auto* askSwitch = sheet->findChild<QRadioButton*>(u"askSwitch"_s);
        auto* justStopSwitch = sheet->findChild<QRadioButton*>(u"justStopSwitch"_s);
        ask = askSwitch->isChecked();
        justStop = justStopSwitch->isChecked();
        justFinishLater = sheet->findChild<QRadioButton*>(u"justFinishLaterSwitch"_s)->isChecked();
        // The switch picked and the button pressed next differ on purpose: the answer must report
        // FinishLater from the button and justStop from the switch, neither overriding the other.
        QTest::mouseClick(justStopSwitch, Qt::LeftButton, {}, test::boxPoint(justStopSwitch));
        askAfterClick = askSwitch->isChecked();
        QTest::mouseClick(button(sheet, u"finishLaterButton"_s), Qt::LeftButton);
    });
    const CancelSheetAnswer answer = prompts.cancelSheet();
    // No parent is passed to cancelSheet(); the sheet found the active window by itself.
    EXPECT_EQ(parent, &work.window);
    EXPECT_EQ(modality, Qt::WindowModal);
    EXPECT_TRUE(ask);
    EXPECT_FALSE(justStop);
    EXPECT_FALSE(justFinishLater);
    EXPECT_FALSE(askAfterClick); // one choice for the next time
    EXPECT_EQ(answer.answer, CancelAnswer::FinishLater);
    EXPECT_TRUE(answer.justStop);
    EXPECT_FALSE(answer.justFinishLater);
}

TEST_F(PromptWindowsTest, theCancelSheetsButtonsGiveTheirAnswersAndEscapeCarriesOn)
{
    ActiveWindow work;
    const struct {
        QString button;
        CancelAnswer answer;
    } cases[] = {
        {u"stopButton"_s, CancelAnswer::Stop},
        {u"finishLaterButton"_s, CancelAnswer::FinishLater},
        {u"finishNowButton"_s, CancelAnswer::FinishNow},
    };
    for (const auto& c : cases) {
        // Capturing c by reference is enough, as cancelSheet() returns before the loop moves on.
        test::whenShown(u"cancelConfirmSheet"_s,
                        [&c](QWidget* sheet) { QTest::mouseClick(button(sheet, c.button), Qt::LeftButton); });
        EXPECT_EQ(prompts.cancelSheet().answer, c.answer) << c.button.toStdString();
    }

    // Escape after ticking a switch: the run goes on and nothing changes for the next time.
    test::whenShown(u"cancelConfirmSheet"_s, [](QWidget* sheet) {
        auto* justStop = sheet->findChild<QRadioButton*>(u"justStopSwitch"_s);
        QTest::mouseClick(justStop, Qt::LeftButton, {}, test::boxPoint(justStop));
        QTest::keyClick(sheet, Qt::Key_Escape);
    });
    const CancelSheetAnswer escaped = prompts.cancelSheet();
    EXPECT_EQ(escaped.answer, CancelAnswer::FinishNow);
    // The switch was ticked before Escape, yet it is not reported; in the test before, the same
    // tick followed by a button was.
    EXPECT_FALSE(escaped.justStop);
    EXPECT_FALSE(escaped.justFinishLater);
}

TEST_F(PromptWindowsTest, theInformationalSheetReturnsAtOnceAndLeavesTheWindowUsable)
{
    ActiveWindow work;
    prompts.informationalSheet(u"Wrong Selection"_s, u"Select the date.\rThen go on."_s);
    auto* sheet = qobject_cast<QMessageBox*>(test::visibleWindow(u"informationalSheet"_s));
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->parentWidget(), &work.window);
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->text(), u"Wrong Selection"_s);
    EXPECT_EQ(sheet->informativeText(), u"Select the date.\nThen go on."_s);

    // QPointer turns null when the sheet is deleted, which lets the test see the deletion without
    // touching a dead object.
    QPointer<QMessageBox> gone(sheet);
    QTest::mouseClick(sheet->button(QMessageBox::Ok), Qt::LeftButton);
    // The deletion may come later through the event loop, so events are run in steps of 10 ms, for
    // at most 200 steps or about two seconds, ending as soon as the sheet is gone.
    for (int i = 0; i < 200 && !gone.isNull(); ++i)
        QTest::qWait(10);
    EXPECT_TRUE(gone.isNull());
}
