// The format-learning windows driven as a user drives them, offscreen: a text no stored format
// reads is dropped on the main window, a new format's name typed, and the three windows answered
// by their controls; the format then reads the same file in the batch converter.
#include "core/app/SessionDialogues.h"
#include "core/prefs/KeyedArchive.h"
#include "gui/informat/LearnFormatWindows.h"
#include "gui/informat/SampleTable.h"
#include "support/LearningScripts.h"

#include "SessionWindowSupport.h"

#include <QHeaderView>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;

namespace q = learning::question;

// Each helper finds widgets by object name and acts on them with QTest, while the tests read
// results from learning(), the sheets and alerts noted on user, and the stored Formats(). The
// helpers follow the windows' own order: startLearning opens the first window, answerFirstWindow
// leads to the second, answerSecondWindow to the third, and answerThirdWindow runs until that one
// closes. Those that assert stop only themselves, so tests wrap their calls in
// ASSERT_NO_FATAL_FAILURE where later steps depend on them.
class LearnFormatWindowsTest : public SessionWindowTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, because the controller and the window used below must exist
        // by then.
        SessionWindowTest::SetUp();
        dialogues = std::make_unique<SessionDialogues>(*controller);
        windows = std::make_unique<LearnFormatWindows>(learning(), window.get());
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the windows work on the FormatLearning that
        // dialogues hands out by reference, so they go before it, and both go before the base
        // takes down the session.
        windows.reset();
        dialogues.reset();
        SessionWindowTest::TearDown();
    }

    FormatLearning& learning() { return dialogues->formatLearning(); }
    QWidget* shown(const QString& name) const { return visibleWindow(name); }
    template <typename T> T* in(const QString& windowName, const QString& name) const
    {
        // A name other than window1 or window2 selects the third window, so a new window would
        // need its own branch here.
        QWidget* top = windows->window(windowName == u"window1"_s   ? LearningWindow::first
                                       : windowName == u"window2"_s ? LearningWindow::second
                                                                    : LearningWindow::third);
        auto* found = top ? top->findChild<T*>(name) : nullptr;
        // This is an EXPECT because googletest allows ASSERT only in functions returning void, and
        // this one returns the widget.
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    // For radio buttons and switches, which are clicked at the point boxPoint gives; press()
    // clicks the widget's centre instead, which on a wide check box can lie outside the part that
    // reacts.
    void clickIn(const QString& windowName, const QString& name)
    {
        auto* button = in<QAbstractButton>(windowName, name);
        QTest::mouseClick(button, Qt::LeftButton, {}, boxPoint(button));
    }
    void press(const QString& windowName, const QString& name)
    {
        QTest::mouseClick(in<QAbstractButton>(windowName, name), Qt::LeftButton);
    }

    // Opens `path` and names a new format: the first window shows.
    void startLearning(const QString& path, const QString& name)
    {
        // ASSERT leaves only this function, so a text that is not accepted ends the helper here
        // and the caller must check for the failure.
        ASSERT_TRUE(drop(path));
        // A text whose first line begins with "D" is taken for QIF at first.
        if (isShown(u"dontTreatAsQIFButton"_s))
            QTest::mouseClick(widget<QPushButton>(u"dontTreatAsQIFButton"_s), Qt::LeftButton);
        ASSERT_TRUE(isShown(u"inputFormatText"_s));
        type(u"inputFormatText"_s, name);
        // The key goes to the combo box's inner field, which is where the name was typed; Return
        // there is what opens the first window.
        QTest::keyClick(widget<ZuNSComboBoxPlus>(u"inputFormatText"_s)->field(), Qt::Key_Return);
        ASSERT_TRUE(shown(u"window1"_s));
    }
    // Selects in one of the first window's views, as a drag over the text does.
    void selectIn(const QString& view, const QString& text, int occurrence = 1)
    {
        auto* edit = in<QPlainTextEdit>(u"window1"_s, view);
        // The occurrence tells equal texts apart, counting from 1 by default; a length of 0 means
        // the text was not found, which the next check turns into a readable failure.
        const TextSelection at = selectionOf(edit->toPlainText(), text, occurrence);
        ASSERT_GT(at.length, 0) << text.toStdString() << " in "
                                << edit->toPlainText().left(300).toStdString();
        QTextCursor cursor(edit->document());
        // The first call puts the anchor and the cursor at the start, and the second moves only
        // the cursor. In a text that begins "Date,Payee,Amount\n", the date 03/01/2024 starts at
        // 18, so the anchor stays at 18 and the cursor ends at 28.
        cursor.setPosition(int(at.start));
        cursor.setPosition(int(at.start + at.length), QTextCursor::KeepAnchor);
        // The cursor built above is separate from the view's own, so the selection takes effect
        // only once it is handed back.
        edit->setTextCursor(cursor);
    }
    // The first window's date selected, its choices made, and Return pressed in the date view.
    void answerFirstWindow(const LearningScript& script)
    {
        // The bank type is the fallback: a script with a tag other than the two compared here is
        // answered as a bank statement.
        const QString type = script.typeTag == learning::investmentTag   ? u"typeInvestment"_s
                             : script.typeTag == learning::creditCardTag ? u"typeCreditCard"_s
                                                                         : u"typeBank"_s;
        clickIn(u"window1"_s, type);
        // A click toggles a switch, so the two switches are touched only where the script asks for
        // them and otherwise stay as the window opened with them.
        if (script.european)
            clickIn(u"window1"_s, u"europeanDatesSwitch"_s);
        if (script.firstLine)
            clickIn(u"window1"_s, u"firstLineStartsWithTransactionDateSwitch"_s);
        // An empty match leaves whatever the match view has selected, so such a script relies on
        // the window's own choice.
        if (!script.match.isEmpty())
            selectIn(u"match"_s, script.match);
        selectIn(u"date"_s, script.date, script.dateOccurrence);
        // Return in the date view stands in for the OK button here; the refusal tests below use
        // both routes.
        QTest::keyClick(in<QPlainTextEdit>(u"window1"_s, u"date"_s), Qt::Key_Return);
    }
    void answerSecondWindow(const LearningScript& script)
    {
        // The second window shows only if the first one accepted its answers, so a refused date is
        // caught here.
        ASSERT_TRUE(shown(u"window2"_s));
        // The button's name is built from the tag: a separatorTag of 2 clicks fieldsTag2.
        clickIn(u"window2"_s, u"fieldsTag%1"_s.arg(script.separatorTag));
        if (script.oneTransactionPerLine)
            clickIn(u"window2"_s, u"oneTransactionPerLineSwitch"_s);
        press(u"window2"_s, u"okButton2"_s);
    }
    SampleTable* table3() { return in<SampleTable>(u"window3"_s, u"table3"_s); }
    void clickColumn(int column)
    {
        QHeaderView* header = table3()->horizontalHeader();
        // The position already allows for horizontal scrolling, and the 5 pixels move the click
        // inside the section: one that starts at x = 100 is clicked at x = 105, halfway down the
        // header.
        const QPoint at(header->sectionViewportPosition(column) + 5, header->height() / 2);
        // The click goes to the viewport, because a header view, like other Qt scroll areas, takes
        // its mouse events there.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
    // Double-clicks the cell and drags over the text in its editor.
    void selectInCell(const CellSelection& selection)
    {
        SampleTable* table = table3();
        const QModelIndex index = table->model()->index(int(selection.row), selection.column);
        // The cell must be scrolled into view before its rectangle is taken, or the double-click
        // could fall outside the viewport.
        table->scrollTo(index);
        const QRect cell = table->visualRect(index);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        // The editor exists only once the double-click has opened it, so it is looked up
        // afterwards; start and length then count characters within this cell's text, not within
        // the whole sample.
        auto* editor = table->findChild<QLineEdit*>(u"cellEditor"_s);
        ASSERT_NE(editor, nullptr);
        editor->setSelection(int(selection.start), int(selection.length));
    }
    // Answers the third window's questions as `script` says, taking each proposal that is the
    // answer with Return; answers how many were taken so.
    int answerThirdWindow(const LearningScript& script)
    {
        int returns = 0;
        // The limit of 100 steps keeps a question that is never settled from looping for ever; the
        // window is then still showing, which the caller checks.
        for (int step = 0; step < 100 && shown(u"window3"_s); ++step) {
            // The answer is worked out afresh on each pass, because the previous one has moved the
            // learning on to another question.
            const LearningAnswer answer = answerFor(learning(), script.answers);
            // Return counts as taking a proposal only if the script's answer equals it. A negative
            // column, which means no column, and a plain OK are left out even when they match, so
            // they go through the switch below and do not raise the count.
            const bool proposed = answer == proposedAnswer(learning()) &&
                                  !(answer.kind == LearningAnswer::Kind::column && answer.column < 0) &&
                                  answer.kind != LearningAnswer::Kind::ok;
            if (proposed) {
                ++returns;
                QTest::keyClick(shown(u"window3"_s), Qt::Key_Return);
                continue;
            }
            switch (answer.kind) {
            case LearningAnswer::Kind::column:
                // A column of 2 is answered by clicking the third header section; a negative one
                // is answered with OK and no column clicked.
                if (answer.column >= 0)
                    clickColumn(answer.column);
                else
                    press(u"window3"_s, u"okButton3"_s);
                break;
            case LearningAnswer::Kind::text:
                // The selection has to be made first, as OK submits what is selected in the cell's
                // editor.
                selectInCell(answer.text);
                press(u"window3"_s, u"okButton3"_s);
                break;
            case LearningAnswer::Kind::yes:
                press(u"window3"_s, u"yesButton"_s);
                break;
            case LearningAnswer::Kind::no:
                press(u"window3"_s, u"noButton"_s);
                break;
            case LearningAnswer::Kind::type:
                QTest::keyClicks(in<QLineEdit>(u"window3"_s, u"securityText"_s), answer.typed);
                press(u"window3"_s, u"okButton3"_s);
                break;
            case LearningAnswer::Kind::ok:
                press(u"window3"_s, u"okButton3"_s);
                break;
            }
        }
        return returns;
    }

    struct Converted {
        // The -1 remains if the converter does not start or does not finish in time, so a check
        // for exit code 0 fails in those cases too.
        int exitCode = -1;
        QString output;
        QString errors;
    };
    // The batch converter run on `input` with the store as it now is.
    Converted convert(const QString& input, const QStringList& options = {})
    {
        // The directory is deleted when this function returns, so the output is read into the
        // result before that.
        QTemporaryDir work;
        const QString store = work.filePath(u"learned.prefs"_s);
        // The store is written out from memory, so a format learned a moment ago in the windows is
        // there for the separate process to read.
        EXPECT_TRUE(KeyedArchive::writeFile(store, QVariant(gPrefs->prefs())));
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The rest of the environment is inherited, but HOME points at the test's own home,
        // keeping the user's real one out of the run.
        environment.insert(u"HOME"_s, homePath());
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(TALLYFOX_CONVERT),
                      QStringList{u"--prefs"_s, store, u"--output"_s, work.filePath(u"out.qif"_s)} + options +
                          QStringList{input});
        Converted converted;
        // The wait is up to 60 seconds. On the early return the QProcess destructor kills a
        // converter that is still running, and it does so before the directory goes, since process
        // was declared after work.
        if (!process.waitForFinished(60000))
            return converted;
        converted.exitCode = process.exitCode();
        converted.output = QString::fromUtf8(readFile(work.filePath(u"out.qif"_s)));
        converted.errors = QString::fromUtf8(process.readAllStandardError());
        return converted;
    }

    // Declared before windows, so that destruction of the members would also release the windows
    // first. Both are null until SetUp has run, and learning() needs dialogues.
    std::unique_ptr<SessionDialogues> dialogues;
    std::unique_ptr<LearnFormatWindows> windows;
};

// ---- Six corpus statements and two web-page copies, to the end ----

class LearnedInTheWindows : public LearnFormatWindowsTest,
                            public ::testing::WithParamInterface<LearningScript> {};

// The script is played through the three windows, and the result is then checked twice: in the
// session that learned the format and in a separate converter process that knows it only from the
// written store.
TEST_P(LearnedInTheWindows, storesAFormatThatTheBatchConverterReadsTheFileWith)
{
    const LearningScript& script = GetParam();
    const QString name = QString::fromUtf8(script.name);
    ASSERT_NO_FATAL_FAILURE(startLearning(scriptPath(script), name));
    EXPECT_EQ(shown(u"window1"_s)->windowTitle(), u"Create Input Format: "_s + name);
    ASSERT_NO_FATAL_FAILURE(answerFirstWindow(script));
    // A sheet at this point would be a refusal from the first window; its text goes into the
    // failure message to say why.
    ASSERT_TRUE(user->sheets.isEmpty()) << user->sheets.value(0).informativeText.toStdString();
    ASSERT_NO_FATAL_FAILURE(answerSecondWindow(script));
    ASSERT_TRUE(shown(u"window3"_s));
    // The header row's proposals, taken with Return: at least every other answer.
    const int returns = answerThirdWindow(script);
    // The division drops the remainder: with 9 scripted answers at least 4 must have been taken
    // with Return.
    EXPECT_GE(returns, script.answers.size() / 2);
    EXPECT_TRUE(user->sheets.isEmpty()) << user->sheets.value(0).message.toStdString();

    // The session reads the text with the format at once.
    ASSERT_FALSE(shown(u"window3"_s));
    EXPECT_EQ(fieldText(u"inputFormatText"_s), name);
    EXPECT_TRUE(processEnabled());
    const std::optional<InputFormatRecord> stored = Formats().formatForName(name);
    ASSERT_TRUE(stored);
    // Only the keys the script names are compared, so the stored format may hold further values
    // without failing.
    for (auto it = script.answers.cbegin(); it != script.answers.cend(); ++it)
        EXPECT_EQ(stored->value(it.key()), it.value()) << it.key().toStdString();

    // The batch converter chooses it by its match text and reads every transaction.
    const Converted converted =
        convert(scriptPath(script),
                script.readAsTextOnRequest ? QStringList{u"--input-format"_s, name} : QStringList());
    // Without a successful run there is no output worth counting, so the test stops here and shows
    // the converter's errors.
    ASSERT_EQ(converted.exitCode, 0) << converted.errors.toStdString();
    QStringList amounts;
    // In QIF the amount stands on a line that begins with T, so a line T-3.50 gives the amount
    // -3.50, and the number of such lines is the number of transactions.
    for (const QString& line : converted.output.split(u'\n')) {
        if (line.startsWith(u'T'))
            amounts.append(line.mid(1));
    }
    EXPECT_EQ(amounts.size(), script.transactions) << converted.output.toStdString();
    EXPECT_EQ(amounts.value(0), script.firstAmount);
    // With no amounts the index is -1, for which value() returns an empty string instead of
    // failing, so an empty output is reported as a mismatch.
    EXPECT_EQ(amounts.value(amounts.size() - 1), script.lastAmount);
    // Entries the converter could not read are counted by its messages, so a dropped one must be
    // both expected and reported.
    EXPECT_EQ(converted.errors.count(u"left out"_s), script.unreadable) << converted.errors.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Statements, LearnedInTheWindows, ::testing::ValuesIn(learningScripts()),
                         [](const ::testing::TestParamInfo<LearningScript>& info) {
                             // Googletest accepts only letters, digits and underscores in these
                             // names, so hyphens are taken out: a script called my-bank would run
                             // as mybank. Names must still differ from each other afterwards.
                             QString name = QString::fromUtf8(info.param.name);
                             name.remove(u'-');
                             return name.toStdString();
                         });

// ---- What the windows refuse, and Back ----

namespace {

// Two transactions are needed, since a sample with one ends the session; the header row is what
// the third window's proposals come from.
const QString onePerLine = u"Date,Payee,Amount\n03/01/2024,COFFEE,-3.50\n03/02/2024,PAYROLL,1250.00\n"_s;

} // namespace

// The sheets pile up in user->sheets, so after each attempt the count shows that one more appeared
// and last() is the one it caused. The first window stays open through the three refusals, and the
// same session then goes on with a good date.
TEST_F(LearnFormatWindowsTest, aDateThatIsNotOneWholeTransactionDateIsRefusedInASheet)
{
    // There is no header row here, so the first date lies at offset 0, which the second refusal
    // needs.
    ASSERT_NO_FATAL_FAILURE(startLearning(
        writeFile(u"starts.csv"_s, u"03/01/2024,COFFEE,-3.50\n03/02/2024,PAYROLL,1250.00\n"_s), u"Starts"_s));
    QTest::keyClick(in<QPlainTextEdit>(u"window1"_s, u"date"_s), Qt::Key_Return);
    ASSERT_EQ(user->sheets.size(), 1);
    EXPECT_EQ(user->sheets.last().message, learning::badDateTitle);
    EXPECT_EQ(user->sheets.last().informativeText, learning::badDateNothingText);
    selectIn(u"date"_s, u"03/01/2024"_s); // the text's very start
    press(u"window1"_s, u"okButton1"_s);
    ASSERT_EQ(user->sheets.size(), 2);
    EXPECT_EQ(user->sheets.last().informativeText, learning::badDateAtStartText);
    // The comma after the date makes the selection more than a date, which is a different refusal
    // from the two before.
    selectIn(u"date"_s, u"03/02/2024,"_s);
    press(u"window1"_s, u"okButton1"_s);
    ASSERT_EQ(user->sheets.size(), 3);
    EXPECT_EQ(user->sheets.last().informativeText, learning::badDateNotJustADateText);
    EXPECT_TRUE(shown(u"window1"_s));
    // The second line's date, and the first line taken for a transaction too.
    selectIn(u"date"_s, u"03/02/2024"_s);
    clickIn(u"window1"_s, u"firstLineStartsWithTransactionDateSwitch"_s);
    press(u"window1"_s, u"okButton1"_s);
    EXPECT_TRUE(user->alerts.isEmpty());
    EXPECT_TRUE(shown(u"window2"_s));
    // The date was chosen on the second line, so two rows show that the switch brought the first
    // line in as well.
    EXPECT_EQ(in<SampleTable>(u"window2"_s, u"table2"_s)->model()->rowCount(), 2);
    EXPECT_FALSE(shown(u"window1"_s));
}

// This outcome is an alert and not a sheet: there is nothing to correct in the window, so the
// first window and the session both close and no format is stored.
TEST_F(LearnFormatWindowsTest, aSampleOfOneTransactionEndsTheSession)
{
    ASSERT_NO_FATAL_FAILURE(
        startLearning(writeFile(u"one.csv"_s, u"Date,Payee,Amount\n03/01/2024,COFFEE,-3.50\n"_s), u"One"_s));
    selectIn(u"date"_s, u"03/01/2024"_s);
    press(u"window1"_s, u"okButton1"_s);
    ASSERT_EQ(user->alerts.size(), 1);
    EXPECT_EQ(user->alerts.first().message, learning::notEnoughTitle);
    EXPECT_EQ(user->alerts.first().informativeText, learning::notEnoughText);
    EXPECT_FALSE(shown(u"window1"_s));
    EXPECT_FALSE(window->sessionShown());
    EXPECT_EQ(Formats().numberOfFormats(), 0);
}

TEST_F(LearnFormatWindowsTest, aColumnUsedAlreadyOrNoneAtAllIsSaidInASheet)
{
    // No header row: nothing is proposed, so a column question has no OK to press.
    ASSERT_NO_FATAL_FAILURE(startLearning(
        writeFile(u"plain.csv"_s, u"x\n03/01/2024,COFFEE,-3.50\n03/02/2024,PAYROLL,1250.00\n"_s),
        u"Plain"_s));
    selectIn(u"date"_s, u"03/01/2024"_s);
    press(u"window1"_s, u"okButton1"_s);
    // answerSecondWindow reads only the separator and the one-per-line choice, so the script's
    // other fields can stay at their defaults.
    LearningScript csv{"plain", ""};
    csv.separatorTag = separatortag::csv;
    csv.oneTransactionPerLine = true;
    ASSERT_NO_FATAL_FAILURE(answerSecondWindow(csv));
    clickColumn(0); // Date
    // Taking column 0 for the date moves the learning to the description, and the clicks below
    // only mean what they should while that question is open.
    ASSERT_EQ(learning().currentQuestion().value(q::field), informat::description);
    EXPECT_FALSE(in<QPushButton>(u"window3"_s, u"okButton3"_s)->isVisible());
    QTest::keyClick(shown(u"window3"_s), Qt::Key_Return);
    ASSERT_EQ(user->sheets.size(), 1);
    EXPECT_EQ(user->sheets.last().message, learning::noColumnSelectedTitle);
    // Column 0 already holds the date, so it is refused, the sheet names the field that has it,
    // and the description question stays open for the click on column 1.
    clickColumn(0);
    ASSERT_EQ(user->sheets.size(), 2);
    EXPECT_EQ(user->sheets.last().message, learning::columnAlreadyUsedTitle);
    EXPECT_TRUE(user->sheets.last().informativeText.contains(u"\"Date\""_s));
    clickColumn(1);
    // A column that is accepted gets its field's name as its heading.
    EXPECT_EQ(table3()->model()->headerData(1, Qt::Horizontal).toString(), informat::description);
}

TEST_F(LearnFormatWindowsTest, backUndoesAColumnAndAYesOrNo)
{
    ASSERT_NO_FATAL_FAILURE(startLearning(writeFile(u"back.csv"_s, onePerLine), u"Back"_s));
    selectIn(u"date"_s, u"03/01/2024"_s);
    press(u"window1"_s, u"okButton1"_s);
    LearningScript csv{"back", ""};
    csv.separatorTag = separatortag::csv;
    csv.oneTransactionPerLine = true;
    ASSERT_NO_FATAL_FAILURE(answerSecondWindow(csv));
    // The date's and the payee's columns are proposed: Return takes each.
    QTest::keyClick(shown(u"window3"_s), Qt::Key_Return);
    QTest::keyClick(shown(u"window3"_s), Qt::Key_Return);
    EXPECT_EQ(table3()->model()->headerData(1, Qt::Horizontal).toString(), informat::description);
    ASSERT_TRUE(in<QPushButton>(u"window3"_s, u"yesButton"_s)->isVisible());
    press(u"window3"_s, u"noButton"_s);
    // Kept so that the prompt can be seen to change once the No is taken back.
    const QString after = in<QLabel>(u"window3"_s, u"prompt3"_s)->text();

    press(u"window3"_s, u"backButton3"_s); // the No
    EXPECT_NE(in<QLabel>(u"window3"_s, u"prompt3"_s)->text(), after);
    EXPECT_TRUE(learning().currentQuestion().contains(q::yes));
    press(u"window3"_s, u"backButton3"_s); // the payee's column
    EXPECT_EQ(learning().currentQuestion().value(q::field), informat::description);
    // Undoing the column must clear it in three places: the question returns, the heading is
    // emptied, and the format no longer has the field.
    EXPECT_EQ(table3()->model()->headerData(1, Qt::Horizontal).toString(), QString());
    EXPECT_FALSE(learning().format().contains(informat::description));
    EXPECT_EQ(table3()->selectedColumn(), 1); // proposed again
    // The first of these two presses takes back the date's column; with no answers left, the
    // second leaves for the second window.
    press(u"window3"_s, u"backButton3"_s);
    press(u"window3"_s, u"backButton3"_s);
    EXPECT_TRUE(shown(u"window2"_s));
    press(u"window2"_s, u"backButton2"_s);
    EXPECT_TRUE(shown(u"window1"_s));
    press(u"window1"_s, u"cancelButton1"_s);
    EXPECT_FALSE(shown(u"window1"_s));
    // Cancel ends the learning but keeps the session open, unlike the sample that is too short,
    // and nothing has been stored.
    EXPECT_TRUE(window->sessionShown());
    EXPECT_EQ(Formats().numberOfFormats(), 0);
}
