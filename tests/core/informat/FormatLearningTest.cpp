/*
 * Drives the dialogue that learns an input format from a sample statement, with scripted prompts
 * in place of a user. A sample goes in as bytes, the first window takes a selected date, the
 * second the separator, and the third asks questions whose answers gather in the dialogue's format
 * until it is stored or dropped. The tests read the dialogue's state, the sheets and alerts
 * recorded by the prompts, and the host callbacks, which count or list what they receive. The
 * parameterized test learns whole statements and reads them back, the step tests check single
 * windows and answers, and the last test walks the tree of Yes and No answers.
 */
#include "core/informat/FormatLearning.h"

#include "core/app/StatusAlert.h"
#include "core/base/Clock.h"
#include "core/base/MacRoman.h"
#include "core/base/MessageText.h"
#include "core/base/TextEncoding.h"
#include "core/informat/Formats.h"
#include "core/prefs/ZuPrefs.h"
#include "support/LearningScripts.h"
#include "support/ScriptedFilePanels.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "Printers.h"

#include <QDateTime>

#include <memory>

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;

namespace q = learning::question;

namespace {

// Takes the place of the window: it copies the state it is handed and counts the calls, so a test
// can tell that the dialogue closed its presenter exactly once.
class RecordingPresenter final : public FormatLearningPresenter {
public:
    void show(const FormatLearningState& state) override
    {
        shown = state;
        ++shows;
    }
    void close() override { ++closes; }

    FormatLearningState shown;
    int shows = 0;
    int closes = 0;
};

} // namespace

// Holds the dialogue and what it is built from. The pointers are filled in SetUp, not in the
// constructor, because the base fixture and the preferences must be ready first. The host
// callbacks capture this and write to the counters below, so the fixture must outlive the
// dialogue.
class FormatLearningTest : public IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        // Comes before the dialogue is built. Tests that cancel expect zero stored formats
        // afterwards, which holds only if the store begins empty.
        freshPrefs();
        // A fixed time keeps results from depending on the day of the run; it lies after the March
        // 2024 dates that the samples in this file use.
        clock::setNowForTesting(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
        status = std::make_unique<SessionStatusAlert>(user, [this] { ++sessionsEnded; });
        // Needs status to exist already, as it is dereferenced here.
        ports = std::make_unique<Ports>(Ports{user, panels, *status});
        FormatLearningHost host;
        // Reads securitiesAgree at the time of the call, so a test may set it to false after
        // SetUp, as long as it does so before the dialogue gets to the check.
        host.checkSecurities = [this] {
            ++securityChecks;
            return securitiesAgree;
        };
        // Appends instead of overwriting, so a test can see from the length of the list whether
        // one more format was learned.
        host.formatLearned = [this](const QString& name) { learned.append(name); };
        host.abandoned = [this] { ++abandoned; };
        dialogue = std::make_unique<FormatLearning>(*ports, host);
        dialogue->setPresenter(&presenter);
    }
    void TearDown() override
    {
        // The reverse of the order in SetUp: the dialogue was given the ports and the ports were
        // given the status, so each goes before what it was built from, and all three before the
        // base fixture cleans up.
        dialogue.reset();
        ports.reset();
        status.reset();
        IsolatedTest::TearDown();
    }

    const FormatLearningState& state() const { return dialogue->state(); }
    // Gives an empty string when no sheet was shown, so that a comparison fails with a readable
    // message where last() on an empty list would be invalid.
    QString lastSheet() const { return user.sheets.isEmpty() ? QString() : user.sheets.last().message; }
    QString lastSheetText() const
    {
        return user.sheets.isEmpty() ? QString() : user.sheets.last().informativeText;
    }

    ScriptedPrompts user;
    ScriptedFilePanels panels;
    std::unique_ptr<SessionStatusAlert> status;
    std::unique_ptr<Ports> ports;
    RecordingPresenter presenter;
    std::unique_ptr<FormatLearning> dialogue;
    QStringList learned;
    int abandoned = 0;
    int sessionsEnded = 0;
    int securityChecks = 0;
    bool securitiesAgree = true;
};

// ---- Whole statements ----

class LearnedStatement : public FormatLearningTest, public ::testing::WithParamInterface<LearningScript> {};

// Learns a sample by a script, then reads the same bytes with the stored format. Comparing keys
// alone would not show that the format works, so the transactions are counted as well.
TEST_P(LearnedStatement, isStoredWithTheAnswersAndReadsEveryTransaction)
{
    const LearningScript& script = GetParam();
    const QByteArray sample = readFile(scriptPath(script));
    // Stops here if the sample cannot be read; with no bytes, the later failures would point at
    // the dialogue and not at the file.
    ASSERT_FALSE(sample.isEmpty());
    ASSERT_TRUE(learnWithScript(*dialogue, script, sample));
    ASSERT_EQ(learned, QStringList{QString::fromUtf8(script.name)});
    const std::optional<InputFormatRecord> stored = Formats().formatForName(QString::fromUtf8(script.name));
    ASSERT_TRUE(stored);
    // Goes through the script's answers only, so a key that the dialogue stores beyond those does
    // not fail the test.
    for (auto it = script.answers.cbegin(); it != script.answers.cend(); ++it)
        EXPECT_EQ(stored->value(it.key()), it.value()) << it.key().toStdString();

    // The stored record is used, not the dialogue's own copy, so that what went through the store
    // is what gets tested.
    Extract engine;
    ASSERT_TRUE(engine.parseTransactionsForCString(sample.constData(), *stored));
    int read = 0;
    int unreadable = 0;
    // The loop ends when no transaction is left. Both branches of the conditional name an int
    // variable, so the increment applies to the chosen counter itself: error rows count as
    // unreadable, the others as read.
    while (const std::optional<QStringList> fields = engine.nextTransactionUsingFormat(*stored, {}, {}))
        ++(errorrow::isErrorRow(*fields) ? unreadable : read);
    EXPECT_EQ(read, script.transactions);
    EXPECT_EQ(unreadable, script.unreadable);
}

INSTANTIATE_TEST_SUITE_P(Statements, LearnedStatement, ::testing::ValuesIn(learningScripts()),
                         [](const ::testing::TestParamInfo<LearningScript>& info) {
                             QString name = QString::fromUtf8(info.param.name);
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so hyphens are dropped. Script names must still differ
                             // without them, and must hold no other character that is not allowed.
                             name.remove(u'-');
                             return name.toStdString();
                         });

// ---- Steps ----

namespace {

// A bank's CSV: a header row, a payee, unsigned amounts beside a column of DR and CR, a memo.
const QByteArray bankSample = "Date,Payee,Amount,Memo,Kind\n"
                              "03/01/2024,COFFEE,3.50,morning,DR\n"
                              "03/02/2024,PAYROLL,1250.00,march,CR\n"
                              "03/04/2024,BOOKS,12.00,,DR\n";

// A broker's CSV without a column of securities: the kind after a label, shares and amounts.
const QByteArray investmentSample = "Date,Kind,Quantity,Amount\n"
                                    "03/01/2024,Action: Buy,10,-100.00\n"
                                    "03/02/2024,Action: Dividend,,4.20\n";

} // namespace

// Adds shortcuts to the second and third windows. They use ASSERT, which leaves only the helper
// and not the calling test, so after a failed shortcut the test runs on and may report further
// failures.
class LearningStepsTest : public FormatLearningTest {
protected:
    void toSecondWindow(const QByteArray& sample, int typeTag = learning::bankTag)
    {
        // The dialogue receives a bare character pointer, so the bytes are kept in a member that
        // lasts beyond this helper and beyond a temporary passed by the caller.
        m_sample = sample;
        dialogue->learnFromCString(m_sample.constData(), u"Test"_s);
        dialogue->selectType(typeTag);
        // The match selection goes back as the dialogue proposed it; only the date is chosen here.
        // The date needs a character before it in the view, which the samples provide with a
        // header row.
        dialogue->ok1(state().first.matchSelection, selectionOf(state().first.date, u"03/01/2024"_s));
        ASSERT_EQ(state().window, LearningWindow::second) << lastSheetText().toStdString();
    }
    // Starts over from the first window, so a test may call it repeatedly on the same dialogue to
    // compare two ways of answering.
    void toThirdWindow(const QByteArray& sample, int typeTag = learning::bankTag, bool onePerLine = true)
    {
        toSecondWindow(sample, typeTag);
        dialogue->selectSeparator(separatortag::csv);
        dialogue->setOneTransactionPerLine(onePerLine);
        dialogue->ok2();
        ASSERT_EQ(state().window, LearningWindow::third);
    }
    // A missing key yields an empty string, so an empty result means that the current question
    // does not ask for a column. The same holds for fieldMatch and questions that ask for a piece
    // of text.
    QString field() const { return dialogue->currentQuestion().value(q::field).toString(); }
    QString fieldMatch() const { return dialogue->currentQuestion().value(q::fieldMatch).toString(); }
    bool yesNo() const { return dialogue->currentQuestion().contains(q::yes); }
    // A column without a title and a column beyond the list both give an empty string, so tests
    // can ask for either without checking the size.
    QString title(int column) const { return state().table.columnTitles.value(column); }

    QByteArray m_sample;
};

// Selections are a start and a length. The first line takes 24 characters with its line end, so
// the second date is {24, 10}, {23, 11} adds the line end before it, and {51, 5} is the 03/15 on
// the third line. A refused selection must leave the first window open.
TEST_F(LearningStepsTest, theFirstWindowAcceptsOnlyOneWholeDateThatIsNotTheTextsStart)
{
    const QByteArray sample = "03/01/2024 COFFEE -3.50\n"
                              "03/02/2024 PAYROLL 1250.00\n"
                              "03/15 PENDING\n";
    const struct {
        const char* what;
        TextSelection selection;
        QString text; // the Bad Date sheet's text; empty: accepted
    } cases[] = {
        {"the date the text starts with", {0, 10}, learning::badDateAtStartText},
        {"nothing", {30, 0}, learning::badDateNothingText},
        {"a date with the blank after it", {24, 11}, learning::badDateNotJustADateText},
        {"a date with the line end before it", {23, 11}, learning::badDateNotJustADateText},
        {"a date without a year", {51, 5}, learning::badDateNotJustADateText},
        {"a date cut short", {24, 8}, learning::badDateNotJustADateText},
        {"a description", {35, 7}, learning::badDateNotJustADateText},
        {"the second line's date", {24, 10}, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Sheets pile up in the prompts, so without this the accepted case would still see the
        // refusals of the cases before it.
        user.sheets.clear();
        dialogue->learnFromCString(sample.constData(), u"Test"_s);
        ASSERT_EQ(state().first.date, fromMacRoman(sample)); // the first date starts the text
        dialogue->ok1({}, c.selection);
        if (c.text.isEmpty()) {
            EXPECT_TRUE(user.sheets.isEmpty());
            EXPECT_EQ(state().window, LearningWindow::second);
            // The neighbours of the chosen date become its marks: character 23 is a line end and
            // character 34 a blank. The slash comes from the date itself.
            EXPECT_EQ(dialogue->format().value(informat::dateStart), u"\n"_s);
            EXPECT_EQ(dialogue->format().value(informat::dateEnd), u" "_s);
            EXPECT_EQ(dialogue->format().value(informat::dateDelimiter), u"/"_s);
        } else {
            EXPECT_EQ(lastSheet(), learning::badDateTitle);
            EXPECT_EQ(lastSheetText(), c.text);
            EXPECT_EQ(state().window, LearningWindow::first);
        }
    }
}

// A UTF-8 sample is shown as its characters, and a date selected after a letter of two bytes is
// read where it stands in the bytes.
TEST_F(LearningStepsTest, aUtf8SampleIsShownAsItsCharactersAndItsDateFoundInItsBytes)
{
    // Both accented letters take two bytes, so a line has 29 characters but 31 bytes. The second
    // date stands at character 41 and byte 45; using 41 as a byte offset would begin inside the
    // name, at "ler 03/02/".
    const QByteArray sample = "Caf\xC3\xA9 M\xC3\xBCller 03/01/2024 -3.50\n"
                              "Caf\xC3\xA9 M\xC3\xBCller 03/02/2024 -4.50\n";
    dialogue->learnFromCString(sample.constData(), u"Test"_s, TextEncoding::utf8);
    EXPECT_EQ(state().first.match, QString::fromUtf8(sample));
    // The first line already holds a date and no line end comes before it, so the date view is the
    // whole text here.
    ASSERT_EQ(state().first.date, QString::fromUtf8(sample));
    // The second line's date, selected as characters: four fewer than its bytes before it.
    const qsizetype at = state().first.date.indexOf(u"03/02/2024"_s);
    ASSERT_EQ(sample.indexOf("03/02/2024"), at + 4);
    dialogue->ok1({}, {at, 10});
    EXPECT_TRUE(user.sheets.isEmpty()) << lastSheetText().toStdString();
    EXPECT_EQ(state().window, LearningWindow::second);
    EXPECT_EQ(dialogue->format().value(informat::dateStart), u" "_s);
    EXPECT_EQ(dialogue->format().value(informat::dateEnd), u" "_s);
}

// The date view begins with the line end before the first date's line, so the first date can
// be selected; the character before it is the one transactions begin after.
TEST_F(LearningStepsTest, theDateViewStartsAtTheLineEndBeforeTheFirstDate)
{
    // The sample's first row has no date, which leaves a line end for the date view to begin with.
    // That row is 27 characters long without its line end, hence the selection {0, 27} expected
    // below.
    dialogue->learnFromCString(bankSample.constData(), u"Test"_s);
    EXPECT_TRUE(state().first.date.startsWith(u"\n03/01/2024"_s));
    EXPECT_EQ(state().first.match, fromMacRoman(bankSample));
    // The header row is proposed as the match text.
    EXPECT_EQ(state().first.matchSelection, (TextSelection{0, 27}));
    EXPECT_EQ(state().windowTitle, u"Create Input Format: Test"_s);
    EXPECT_FALSE(state().backEnabled);
}

// A single dated transaction gives nothing to compare with, and this is treated as the end of the
// session: an alert instead of a sheet, the presenter closed, and no return to the first window.
TEST_F(LearningStepsTest, aSampleOfOneTransactionEndsTheSessionWithNothingStored)
{
    // The line above the date matters: without it the date would start the text and be refused for
    // that reason, before the number of transactions came into question.
    const QByteArray sample = "Statement of March\n03/01/2024,COFFEE,-3.50\n";
    dialogue->learnFromCString(sample.constData(), u"Test"_s);
    dialogue->ok1({}, selectionOf(state().first.date, u"03/01/2024"_s));
    ASSERT_EQ(user.alerts.size(), 1);
    EXPECT_EQ(user.alerts.first().message, learning::notEnoughTitle);
    EXPECT_EQ(user.alerts.first().informativeText, learning::notEnoughText);
    EXPECT_EQ(sessionsEnded, 1);
    EXPECT_FALSE(dialogue->running());
    EXPECT_EQ(presenter.closes, 1);
    EXPECT_EQ(Formats().numberOfFormats(), 0);
}

// Each sample opens with a line "x" so that its first date can be selected. Commas do not divide
// pieces for this guess: in the first case each transaction is one piece, which gives columns and
// not CSV. In the second, each has three filled pieces, with the empty ones in different places.
TEST_F(LearningStepsTest, theSeparatorIsGuessedFromThePiecesBetweenTabsAndLineEnds)
{
    const struct {
        const char* what;
        QByteArray sample;
        int tag;
    } cases[] = {
        {"as many pieces in every transaction", "x\n03/01/2024,A,-3.50\n03/02/2024,B,5.00",
         separatortag::columns},
        {"as many filled pieces, more or fewer empty ones",
         "x\n03/01/2024\tA\t\t-3.50\n03/02/2024\tB\t5.00\t\n", separatortag::count},
        {"indented lines, as many in each",
         "x\n03/01/2024\n  COFFEE\n  -3.50\n03/02/2024\n  PAYROLL\n  1250.00", separatortag::initialBlanks},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dialogue->learnFromCString(c.sample.constData(), u"Test"_s);
        dialogue->ok1({}, selectionOf(state().first.date, u"03/01/2024"_s));
        ASSERT_EQ(state().window, LearningWindow::second);
        // The third sample also has three pieces in both transactions, so the indentation has to
        // win over the equal count, or the answer would be columns.
        EXPECT_EQ(state().second.fieldsTag, c.tag);
        // The tag shown in the window and the kind stored in the format are separate values, so
        // both are checked, the second by mapping the tag to its kind.
        EXPECT_EQ(dialogue->format().value(informat::fields),
                  c.tag == separatortag::columns ? fieldkind::columns
                  : c.tag == separatortag::count ? fieldkind::count
                                                 : fieldkind::initialBlanks);
        EXPECT_FALSE(state().second.oneTransactionPerLineSwitch);
    }
}

TEST_F(LearningStepsTest, theSecondWindowsChoicesRebuildTheSampleTable)
{
    toSecondWindow(bankSample);
    // Only growth is checked, so the test does not depend on how many times the table is rebuilt
    // for the two choices.
    const quint64 before = state().table.revision;
    dialogue->selectSeparator(separatortag::csv);
    dialogue->setOneTransactionPerLine(true);
    EXPECT_GT(state().table.revision, before);
    // Three rows for four lines of sample: the header is not a transaction, so row 1 is the one
    // with PAYROLL.
    ASSERT_EQ(state().table.rows.size(), 3);
    EXPECT_EQ(state().table.rows.at(1).text(1), u"PAYROLL"_s);
    EXPECT_EQ(state().table.shownColumns, 5);
    EXPECT_EQ(state().table.selectedRow, 0);
    EXPECT_EQ(dialogue->format().value(informat::fields), fieldkind::csv);
    EXPECT_TRUE(dialogue->format().value(informat::oneTransactionPerLine).toBool());
    // The five shown columns get 100 each, 500 of the 524, so the width is not simply divided by
    // five, which would give 104.
    dialogue->setSampleTableWidth(524);
    EXPECT_EQ(state().table.columnWidth, 100);
}

// When transactions may run over several lines, a date column is not asked for and the questions
// open with the description. The second shortcut restarts the same dialogue, so its result owes
// nothing to the first.
TEST_F(LearningStepsTest, theDateColumnIsAskedForOnlyWhenEachLineIsATransaction)
{
    toThirdWindow(bankSample, learning::bankTag, true);
    EXPECT_EQ(field(), informat::date);
    EXPECT_EQ(state().third.proposedColumn, 0); // the selected date's column
    toThirdWindow(bankSample, learning::bankTag, false);
    EXPECT_EQ(field(), informat::description);
}

// A refused column must change nothing: the question stays, and the next choice is still taken as
// its answer. Columns are counted from zero, so Payee is stored as 1.
TEST_F(LearningStepsTest, aColumnGivenAlreadyIsRefusedWithTheNameItWasGiven)
{
    toThirdWindow(bankSample);
    dialogue->chooseColumn(0); // Date
    ASSERT_EQ(field(), informat::description);
    dialogue->chooseColumn(0);
    EXPECT_EQ(lastSheet(), learning::columnAlreadyUsedTitle);
    EXPECT_EQ(lastSheetText(), formatWithArgument(learning::columnAlreadyUsedText, informat::date));
    EXPECT_EQ(field(), informat::description);
    dialogue->chooseColumn(1);
    EXPECT_EQ(title(1), informat::description);
    EXPECT_EQ(dialogue->format().value(informat::description), QVariant(qint64(1)));
}

TEST_F(LearningStepsTest, aRequiredColumnMustBeChosenAndAnotherMayBePassedOver)
{
    toThirdWindow(bankSample);
    dialogue->chooseColumn(0);
    ASSERT_EQ(field(), informat::description);
    EXPECT_FALSE(state().third.proposedColumn < 0); // Payee is proposed, so OK shows
    EXPECT_TRUE(state().third.okButton3.visible);
    // A column of -1 means that none is selected, even though the dialogue has a proposal. For a
    // required field this brings up the question's own error text and the question remains.
    dialogue->ok3(-1);
    EXPECT_EQ(lastSheet(), learning::noColumnSelectedTitle);
    EXPECT_EQ(lastSheetText(), dialogue->currentQuestion().value(q::error).toString());
    EXPECT_EQ(field(), informat::description);
    dialogue->ok3(state().third.proposedColumn); // confirming the proposal
    EXPECT_EQ(dialogue->format().value(informat::description), QVariant(qint64(1)));
    // The amounts in one column, the signs as they stand.
    dialogue->yes();
    // Column 2 holds the amounts; the No after it declines to turn the signs, which leads on to
    // the memo.
    dialogue->chooseColumn(2);
    dialogue->no();
    ASSERT_EQ(field(), informat::memo);
    EXPECT_TRUE(state().third.okButton3.visible);
    // The same -1 that was refused for the description passes over the memo. The key must then be
    // absent, not stored with an empty or negative column.
    dialogue->ok3(-1);
    EXPECT_EQ(field(), informat::check);
    EXPECT_FALSE(dialogue->format().contains(informat::memo));
}

// The key is present for Yes and absent for No, so a reader can test for it alone. The pass with
// No comes second and would fail if the key from the first pass survived the restart.
TEST_F(LearningStepsTest, yesToTurnedSignsStoresInvertAmountAndAsksTheNextQuestion)
{
    for (const bool turned : {true, false}) {
        toThirdWindow(bankSample);
        dialogue->chooseColumn(0);
        dialogue->chooseColumn(1);
        dialogue->yes();
        dialogue->chooseColumn(2);
        ASSERT_TRUE(yesNo());
        if (turned)
            dialogue->yes();
        else
            dialogue->no();
        EXPECT_EQ(dialogue->format().contains(informat::invertAmount), turned);
        EXPECT_EQ(field(), informat::memo);
    }
}

// Follows the branch where amounts carry a mark for debit or credit. Column 4 first becomes the
// indicator column, then one of its cells supplies the mark's text, so that column ends up with
// two titles.
TEST_F(LearningStepsTest, aLabelMarksItsColumnAndIsListedOnTheStatusLine)
{
    toThirdWindow(bankSample);
    dialogue->chooseColumn(0);
    dialogue->chooseColumn(1);
    dialogue->no();  // not one column of signed amounts
    dialogue->no();  // not a debit and a credit column
    dialogue->yes(); // amounts with a debit or credit mark
    dialogue->chooseColumn(2);
    dialogue->chooseColumn(4);
    ASSERT_TRUE(yesNo());
    EXPECT_EQ(state().third.defaultButton, LearningDefaultButton::yes); // DR marks the debits
    dialogue->yes();
    ASSERT_EQ(fieldMatch(), informat::debitIndicator);
    // The selection names row 0, column 4, start 0 and length 2, which is the DR of the first
    // transaction.
    EXPECT_EQ(state().third.proposedText, (CellSelection{0, 4, 0, 2}));
    // An empty selection is refused with a sheet and the question stays, so the next call can
    // confirm the proposed text.
    dialogue->ok3(-1, {});
    EXPECT_EQ(lastSheet(), learning::noTextSelectedTitle);
    EXPECT_EQ(fieldMatch(), informat::debitIndicator);
    dialogue->ok3(-1, state().third.proposedText);
    EXPECT_EQ(dialogue->format().value(informat::debitIndicator), u"DR"_s);
    EXPECT_EQ(state().third.fieldMatchStatus, u"Debit Indicator: DR"_s);
    EXPECT_EQ(title(4), withArguments(learning::joinedTitles, {learning::labelMark, informat::indicator}));
    EXPECT_EQ(field(), informat::memo);
}

// A column that holds only a label takes a field as well, and shows both.
TEST_F(LearningStepsTest, aColumnMarkedOnlyByALabelTakesAField)
{
    toThirdWindow(investmentSample, learning::investmentTag);
    dialogue->chooseColumn(0);
    dialogue->no();  // no column of kinds
    dialogue->yes(); // a label before the kind
    ASSERT_EQ(fieldMatch(), informat::typeAfter);
    // Takes the first seven characters of "Action: Buy" in row 0, column 1: the word and its
    // colon, without the blank after it.
    dialogue->ok3(-1, {0, 1, 0, 7});
    EXPECT_EQ(dialogue->format().value(informat::typeAfter), u"Action:"_s);
    EXPECT_EQ(title(1), learning::labelMark);
    EXPECT_EQ(state().third.fieldMatchStatus, u"Type After: Action:"_s);
    dialogue->yes(); // a column of security names
    ASSERT_EQ(field(), informat::security);
    dialogue->chooseColumn(1);
    // Column 1 already carries the label mark, yet no sheet about a used column may appear,
    // because a label does not occupy the column it was taken from.
    EXPECT_TRUE(user.sheets.isEmpty());
    EXPECT_EQ(title(1), withArguments(learning::joinedTitles, {learning::labelMark, informat::security}));
}

// Answers No to a security column, a symbol column and a symbol label, which leaves a typed name
// as the only source for the security.
TEST_F(LearningStepsTest, anInvestmentWithoutSecurityAsksForTheOneAllAreFor)
{
    toThirdWindow(investmentSample, learning::investmentTag);
    EXPECT_EQ(securityChecks, 1);
    dialogue->chooseColumn(0);
    dialogue->yes();
    dialogue->chooseColumn(1); // Type
    dialogue->no();            // no security column
    dialogue->no();            // no symbol column
    dialogue->no();            // no symbol label
    ASSERT_TRUE(dialogue->currentQuestion().contains(q::checkSecurity));
    EXPECT_TRUE(state().third.securityText.visible);
    EXPECT_TRUE(state().third.securityLabel.visible);
    EXPECT_FALSE(state().third.okButton3.enabled);
    // OK does nothing while no name has been typed: the same question must still be there
    // afterwards.
    dialogue->ok3(-1);
    EXPECT_TRUE(dialogue->currentQuestion().contains(q::checkSecurity));
    dialogue->securityTextChanged(u"ACME Fund"_s);
    EXPECT_TRUE(state().third.okButton3.enabled);
    dialogue->ok3(-1);
    EXPECT_EQ(dialogue->format().value(informat::assumedSecurity), u"ACME Fund"_s);
    EXPECT_FALSE(state().third.securityText.visible);
    // Compares the first 16 characters only, enough to recognize the shares question without
    // fixing the rest of its wording.
    EXPECT_EQ(dialogue->currentQuestion().value(q::prompt).toString().left(16), u"Is the number of"_s);
}

// Declines the ways of finding shares and price, then gives the amount column. The dialogue holds
// the format back at a final question and stores it only when that is confirmed, so learned must
// still be empty just before.
TEST_F(LearningStepsTest, anInvestmentWithNeitherSharesNorPriceIsStoredAtTheCheck)
{
    toThirdWindow(investmentSample, learning::investmentTag);
    dialogue->chooseColumn(0);
    dialogue->yes();
    dialogue->chooseColumn(1);
    dialogue->no();
    dialogue->no();
    dialogue->no();
    dialogue->securityTextChanged(u"ACME Fund"_s);
    dialogue->ok3(-1);
    dialogue->no(); // no shares column
    dialogue->no(); // no shares label
    dialogue->no(); // no price column
    dialogue->no(); // no price label
    dialogue->yes();
    dialogue->chooseColumn(3); // Amount
    dialogue->ok3(-1);         // no commission
    dialogue->ok3(-1);         // no memo
    dialogue->ok3(-1);         // no description
    ASSERT_TRUE(dialogue->currentQuestion().contains(q::checkSharesOrPrice));
    EXPECT_TRUE(learned.isEmpty());
    dialogue->ok3(-1);
    EXPECT_EQ(learned, QStringList{u"Test"_s});
    const std::optional<InputFormatRecord> stored = Formats().formatForName(u"Test"_s);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value(informat::formatType), formattype::investment);
    EXPECT_EQ(stored->value(informat::amount), QVariant(qint64(3)));
}

TEST_F(LearningStepsTest, theInvestmentChoiceStopsWhenTheSecuritiesCheckSaysSo)
{
    // Must be set before the investment type is used, as the callback reads it when the check
    // runs. The dialogue then ends as abandoned and does not offer the second window.
    securitiesAgree = false;
    dialogue->learnFromCString(investmentSample.constData(), u"Test"_s);
    dialogue->selectType(learning::investmentTag);
    dialogue->ok1({}, selectionOf(state().first.date, u"03/01/2024"_s));
    EXPECT_EQ(securityChecks, 1);
    EXPECT_FALSE(dialogue->running());
    EXPECT_EQ(abandoned, 1);
}

TEST_F(LearningStepsTest, aQuestionThatStopsAndCancelStoreNothing)
{
    toThirdWindow(bankSample);
    dialogue->chooseColumn(0);
    dialogue->chooseColumn(1);
    // Three times No: not one signed column, not separate debit and credit columns, not amounts
    // with a mark. No source for the amounts is left, so the question that follows can only end
    // the dialogue.
    dialogue->no();
    dialogue->no();
    dialogue->no();
    ASSERT_TRUE(dialogue->currentQuestion().contains(q::stop));
    dialogue->ok3(-1);
    EXPECT_FALSE(dialogue->running());
    EXPECT_EQ(abandoned, 1);
    EXPECT_EQ(presenter.closes, 1);

    // A stopped dialogue can be started again. Cancelling this second run raises the count to 2,
    // so both endings report to the host in the same way.
    toThirdWindow(bankSample);
    dialogue->cancel();
    EXPECT_EQ(abandoned, 2);
    EXPECT_EQ(Formats().numberOfFormats(), 0);
    EXPECT_TRUE(learned.isEmpty());
}

// Answers forward, then goes back step by step to the first window. A step back must take the
// answer's key and column title with it, while choices made in an earlier window stay.
TEST_F(LearningStepsTest, backUndoesOneAnswerOrChoiceAtATime)
{
    toThirdWindow(bankSample);
    dialogue->chooseColumn(0);
    dialogue->chooseColumn(1);
    ASSERT_TRUE(yesNo());
    dialogue->yes();
    ASSERT_EQ(field(), informat::credit);

    dialogue->back(); // the choice of Yes
    EXPECT_TRUE(yesNo());
    EXPECT_EQ(title(1), informat::description);
    dialogue->no();
    EXPECT_TRUE(yesNo()); // the No branch's first question
    // Two steps: the first takes back the No and returns to the question itself, the second takes
    // back the description's column.
    dialogue->back();
    dialogue->back(); // the description's column
    EXPECT_EQ(field(), informat::description);
    EXPECT_EQ(title(1), QString());
    EXPECT_FALSE(dialogue->format().contains(informat::description));
    dialogue->back();
    EXPECT_EQ(field(), informat::date);
    // Leaving the third window clears the titles of the table but keeps CSV as the separator.
    dialogue->back();
    EXPECT_EQ(state().window, LearningWindow::second);
    EXPECT_TRUE(state().table.columnTitles.isEmpty());
    EXPECT_EQ(dialogue->format().value(informat::fields), fieldkind::csv); // the choices as they stand
    dialogue->back();
    EXPECT_EQ(state().window, LearningWindow::first);
    EXPECT_FALSE(state().backEnabled);
    dialogue->back(); // nothing before the first window
    EXPECT_EQ(state().window, LearningWindow::first);
}

// Going back removes the assumed security from the format but not from the text field, so the user
// can confirm the name again without typing it.
TEST_F(LearningStepsTest, backToTheAssumedSecurityShowsItsFieldAgain)
{
    toThirdWindow(investmentSample, learning::investmentTag);
    dialogue->chooseColumn(0);
    dialogue->yes();
    dialogue->chooseColumn(1);
    dialogue->no();
    dialogue->no();
    dialogue->no();
    dialogue->securityTextChanged(u"ACME Fund"_s);
    dialogue->ok3(-1);
    ASSERT_FALSE(state().third.securityText.visible);
    dialogue->back();
    EXPECT_TRUE(dialogue->currentQuestion().contains(q::checkSecurity));
    EXPECT_TRUE(state().third.securityText.visible);
    EXPECT_TRUE(state().third.okButton3.enabled); // the name typed is still there
    EXPECT_FALSE(dialogue->format().contains(informat::assumedSecurity));
}

// ---- Every way through the question lists ----

namespace {

// The keys the readers of this version need, or a missing one's name.
QString missingReaderKey(const InputFormatRecord& format, bool onePerLine)
{
    // Checks in order and returns the first gap, or an empty string when nothing is missing. The
    // date column counts only for one transaction per line, the one case where the dialogue asks
    // for it.
    if (onePerLine && !format.contains(informat::date))
        return informat::date;
    // Investments return from within this block, so the keys for description and amounts below
    // apply to the other types only.
    if (format.value(informat::formatType) == formattype::investment) {
        if (!format.contains(informat::type) && !format.contains(informat::typeAfter))
            return informat::type;
        // Any one of the four is enough: a column of names, a column of symbols, a label before
        // the symbol, or the typed name.
        if (!format.contains(informat::security) && !format.contains(informat::symbol) &&
            !format.contains(informat::symbolAfter) && !format.contains(informat::assumedSecurity))
            return informat::security;
        return QString();
    }
    if (!format.contains(informat::description))
        return informat::description;
    // Marked amounts need three things: the amount column, the column with the marks, and the text
    // of at least one mark. With one mark known, the other kind can be told by its absence.
    const bool debitCredit =
        format.contains(informat::debitCredit) && format.contains(informat::indicator) &&
        (format.contains(informat::debitIndicator) || format.contains(informat::creditIndicator));
    if (!format.contains(informat::credit) && !debitCredit)
        return informat::credit;
    return QString();
}

} // namespace

// Searches the tree of Yes and No answers depth first. A list of choices is replayed from the
// start; if it runs out at a further Yes or No question, it is replaced by two lists, one longer
// by Yes and one by No. So {} becomes {Yes} and {No}, then {No} becomes {No, Yes} and {No, No}.
// Lists that reach an end are judged.
TEST_F(LearningStepsTest, everyWayThroughBothQuestionListsEndsDoneOrStoppedWithTheReadersKeys)
{
    // Twenty columns, every cell a label and a value.
    QByteArray sample = "Date";
    for (int c = 1; c < 20; ++c)
        sample += ",C" + QByteArray::number(c);
    sample += '\n';
    for (const char* date : {"03/01/2024", "03/02/2024"}) {
        sample += date;
        for (int c = 1; c < 20; ++c)
            sample += ",L" + QByteArray::number(c) + " 7";
        sample += '\n';
    }
    int stored = 0;
    int stopped = 0;
    for (const int tag : {learning::bankTag, learning::investmentTag}) {
        for (const bool onePerLine : {true, false}) {
            // One empty list of choices, not an empty queue: the loop would otherwise end before
            // the first replay.
            QList<QList<bool>> pending{{}};
            while (!pending.isEmpty()) {
                const QList<bool> choices = pending.takeLast();
                const qsizetype before = learned.size();
                const int abandonedBefore = abandoned;
                toThirdWindow(sample, tag, onePerLine);
                qsizetype used = 0;
                int column = 1;
                bool branched = false;
                QVariantMap last;
                // The limit turns a question list that goes round in circles into a failed check
                // below instead of a test that hangs.
                for (int step = 0; step < 100 && dialogue->running(); ++step) {
                    // Kept from before the answer, because the question that ended the dialogue is
                    // needed after it has closed.
                    last = dialogue->currentQuestion();
                    if (yesNo()) {
                        if (used == choices.size()) {
                            pending.append(choices + QList<bool>{true});
                            pending.append(choices + QList<bool>{false});
                            branched = true;
                            // This replay has served its purpose. The cancel raises abandoned,
                            // which does no harm, as the next replay notes the count anew before
                            // it starts.
                            dialogue->cancel();
                            break;
                        }
                        if (choices.at(used++))
                            dialogue->yes();
                        else
                            dialogue->no();
                    } else if (!field().isEmpty()) {
                        // Only column 0 holds dates. The other fields take the next fresh column,
                        // since one already given would be refused and the question would come
                        // round again.
                        dialogue->chooseColumn(field() == informat::date ? 0 : column++);
                    } else if (!fieldMatch().isEmpty()) {
                        const int c = column++;
                        // Selects the label without its value: "L9" has two characters, "L10" has
                        // three.
                        dialogue->ok3(-1, {0, c, 0, c < 10 ? 2 : 3});
                    } else if (state().third.securityText.visible) {
                        // OK is disabled while the name is empty, so without this text the replay
                        // would stand still until the step limit.
                        dialogue->securityTextChanged(u"ACME Fund"_s);
                        dialogue->ok3(-1);
                    } else {
                        dialogue->ok3(-1);
                    }
                }
                // Its two longer lists are waiting and will be judged in its place.
                if (branched)
                    continue;
                SCOPED_TRACE(::testing::Message() << "type " << tag << ", one per line " << onePerLine << ", "
                                                  << choices.size() << " choices");
                ASSERT_FALSE(dialogue->running()) << "the questions do not end";
                if (learned.size() > before) {
                    ++stored;
                    EXPECT_TRUE(last.contains(q::done) || last.contains(q::checkSharesOrPrice));
                    // Replays that store reuse the name Test and so replace the format before,
                    // which makes this the one just learned.
                    const std::optional<InputFormatRecord> format = Formats().formatForName(u"Test"_s);
                    ASSERT_TRUE(format);
                    EXPECT_EQ(missingReaderKey(*format, onePerLine), QString());
                } else {
                    ++stopped;
                    EXPECT_EQ(abandoned, abandonedBefore + 1);
                    EXPECT_TRUE(last.contains(q::stop));
                }
            }
        }
    }
    // Guards the search itself: if it broke off early, the checks inside the loop would pass
    // without having seen much.
    EXPECT_GT(stored, 20);
    EXPECT_GT(stopped, 0);
}
