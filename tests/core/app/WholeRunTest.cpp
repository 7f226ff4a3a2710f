/*
 * Drives whole conversions through the controller, from a file or the clipboard to the written
 * output, and compares files, alerts and panel requests with what is expected. A typical test sets
 * options, queues answers for the scripted panels and prompts, opens an input and calls
 * processTheTransactions(). Answers must be queued before the step that asks for them. With
 * confirmation switched on, the presenter merely records, so the run stays waiting until the test
 * confirms or cancels. The continuation tests stop such a run, save it to a file and in some cases
 * resume it from there.
 */
#include "ControllerTestSupport.h"

#include "core/bank/ConfirmationDialog.h"
#include "core/informat/ScriptedRenameFormatWindow.h"
#include "core/prefs/KeyedArchive.h"

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// The confirmation dialogue as a user who looks at each transaction: it records what it was
// shown; the test then answers through the converter's actions.
class ScriptedConfirmation final : public ConfirmationDialogPresenter {
public:
    // One copy for each time a transaction was put to the user, in order. The last is the one
    // waiting for an answer, and the size tells how far the run has come.
    QList<ConfirmationDialogState> shown;
    int closes = 0;
    // Returns without waiting, so processTheTransactions() comes back to the test while the run is
    // still open.
    void show(const ConfirmationDialogState& state) override { shown.append(state); }
    void showAgain() override {}
    void close() override { ++closes; }
};

// The path climbs two folders from the test data to reach the examples.
QString example(const QString& name)
{
    return QStringLiteral(TALLYFOX_TEST_DATA) + u"/../../examples/"_s + name;
}

} // namespace

// Runs whole conversions: every transaction is written as read (the option "dontAddCategories"
// keeps the instructions out of it), so no dialogue opens unless a test asks for one.
class WholeRunTest : public test::ControllerTest {
protected:
    // The base goes first, because the lines after it use the controller. A test that needs
    // further options lists dontAddCategories again in its own call.
    void SetUp() override
    {
        test::ControllerTest::SetUp();
        setOptions({options::dontAddCategories});
        controller->bankingCreditCardQIF().setConfirmationPresenter(&confirmation);
    }
    // The presenter is a member of this class and is destroyed before the members of the base, so
    // the controller must let go of the pointer here, while both still exist.
    void TearDown() override
    {
        controller->bankingCreditCardQIF().setConfirmationPresenter(nullptr);
        test::ControllerTest::TearDown();
    }

    // Reads the output as Mac Roman. For the plain ASCII text of these tests that gives the same
    // characters as UTF-8.
    static QString fileText(const QString& path) { return fromMacRoman(test::readFile(path)); }

    ScriptedConfirmation confirmation;
};

// Fixes the layout of a written record: date, payee, memo, amount and the closing caret. An empty
// memo still gets its M line.
TEST_F(WholeRunTest, aQIFRunWritesANewFile)
{
    const QString output = homeFile(u"june out.qif"_s);
    // Queued ahead of the run, which takes it when it asks where to write.
    panels->answerSave(output);
    open(u"june.qif"_s, test::bankQIF);
    controller->processTheTransactions();
    EXPECT_EQ(lastAlertTitle(), u"Finished Processing Transactions"_s);
    EXPECT_EQ(lastAlertText(), u"\r\r2 transactions output to file \"june out.qif\"."_s);
    EXPECT_EQ(fileText(output), u"!Type:Bank\n"
                                u"D3/1/2024\nPCOFFEE SHOP\nM\nT-12.50\n^\n"
                                u"D3/4/2024\nPPAYROLL\nM\nT1500.00\n^\n"_s);
    // A finished run leaves nothing open: the session is closed, no run is active and the window
    // is off the screen.
    EXPECT_FALSE(controller->session().processing);
    EXPECT_FALSE(controller->running());
    EXPECT_FALSE(window.onScreen);
}

// With a count of 1 the alert says "transaction", where the test above has "transactions". The
// credit card type of the input also carries over to the header of the output.
TEST_F(WholeRunTest, oneTransactionIsCountedInTheSingular)
{
    panels->answerSave(homeFile(u"out.qif"_s));
    open(u"one.qif"_s, u"!Type:CCard\nD3/1/2024\nT-12.50\nPCOFFEE SHOP\n^\n"_s);
    controller->processTheTransactions();
    EXPECT_EQ(lastAlertText(), u"\r\r1 transaction output to file \"out.qif\"."_s);
    EXPECT_TRUE(fileText(homeFile(u"out.qif"_s)).startsWith(u"!Type:CCard\n"_s));
}

// The two transactions are dated 3/1/2024 and 3/4/2024, so a range covering February leaves none
// to write.
TEST_F(WholeRunTest, nothingOutputLeavesAnExistingFileUntouched)
{
    const QString output = writeFile(u"out.qif"_s, u"what was there\n"_s);
    panels->answerSave(output);
    open(u"june.qif"_s, test::bankQIF);
    controller->selectWhichTransactions(lastMonth); // February: none of them
    controller->processTheTransactions();
    // Said before the file is asked for: the file chosen earlier is not touched, nor asked for.
    EXPECT_EQ(lastAlertTitle(), u"No Transactions in the Range"_s);
    // The queued answer is still unused: the run ended before any save panel.
    EXPECT_TRUE(panels->saveRequests.isEmpty());
    EXPECT_EQ(fileText(output), u"what was there\n"_s);
}

// Without a type line the session falls back to the combined type, which has no header of its own,
// so the file opens directly with the first date.
TEST_F(WholeRunTest, qifWithoutARecognisedTypeHasNoTypeHeader)
{
    panels->answerSave(homeFile(u"out.qif"_s));
    open(u"bare.qif"_s, u"D3/1/2024\nT-12.50\nPCOFFEE SHOP\n^\n"_s);
    ASSERT_EQ(controller->session().type, BankOrCreditCardType);
    controller->processTheTransactions();
    EXPECT_EQ(fileText(homeFile(u"out.qif"_s)), u"D3/1/2024\nPCOFFEE SHOP\nM\nT-12.50\n^\n"_s);
}

// The input has COFFEE SHOP as payee, "card 1234" as memo and -12.50. After the swap and the
// inversion, P holds "card 1234", M holds COFFEE SHOP and the amount is 12.50.
TEST_F(WholeRunTest, theReadingOptionsAreApplied)
{
    panels->answerSave(homeFile(u"out.qif"_s));
    open(u"june.qif"_s, u"!Type:Bank\nD3/1/2024\nT-12.50\nPCOFFEE SHOP\nMcard 1234\n^\n"_s);
    controller->selectInputQIFType(3); // swap description and memo, invert the signs
    controller->processTheTransactions();
    EXPECT_EQ(fileText(homeFile(u"out.qif"_s)),
              u"!Type:Bank\nD3/1/2024\nPcard 1234\nMCOFFEE SHOP\nT12.50\n^\n"_s);
}

// The account block is written again even though the file already has the same one: the old text
// stays as it is and the new part starts with its own header.
TEST_F(WholeRunTest, appendingQIFKeepsThePreviousFileAndWritesTheAccountHeader)
{
    setOptions({options::dontAddCategories, options::append});
    // This account supplies the name and type lines of the block that the run writes.
    setAccounts({{u"Checking"_s, u"Bank"_s}});
    const QString previous = writeFile(u"out/last.qif"_s, u"!Account\nNChecking\nTBank\n^\n!Type:Bank\n"
                                                          u"D2/1/2024\nPOLD\nT-1.00\n^\n"_s);
    setRunSettings({{u"outputFilePath"_s, previous}});
    open(u"june.qif"_s, test::bankQIF);
    // Appending is already on after opening, from the option and the remembered output path,
    // without the user touching the switch.
    ASSERT_TRUE(controller->doAppend());
    ASSERT_TRUE(shown().appendSwitch.on);
    controller->processTheTransactions();
    // The file to append to is known, so no save panel comes up.
    EXPECT_TRUE(panels->saveRequests.isEmpty());
    EXPECT_EQ(lastAlertText(), u"\r\r2 transactions output to file \"last.qif\"."_s);
    EXPECT_EQ(fileText(previous), u"!Account\nNChecking\nTBank\n^\n!Type:Bank\nD2/1/2024\nPOLD\nT-1.00\n^\n"
                                  u"!Account\nNChecking\nTBank\n^\n!Type:Bank\n"
                                  u"D3/1/2024\nPCOFFEE SHOP\nM\nT-12.50\n^\n"
                                  u"D3/4/2024\nPPAYROLL\nM\nT1500.00\n^\n"_s);
}

TEST_F(WholeRunTest, qifWithAppendingSwitchedOffReplacesTheFile)
{
    setOptions({options::dontAddCategories, options::append});
    setAccounts({{u"Checking"_s, u"Bank"_s}});
    const QString previous = writeFile(u"out/last.qif"_s, u"!Account\nNChecking\nTBank\n^\n!Type:Bank\n"_s);
    setRunSettings({{u"outputFilePath"_s, previous}});
    panels->answerSave(previous); // chosen again in the save panel
    open(u"june.qif"_s, test::bankQIF);
    // Comes after opening, since opening turns the switch on when the option and the remembered
    // path are there, as the test above shows.
    controller->setAppendSwitch(false);
    controller->processTheTransactions();
    ASSERT_EQ(panels->saveRequests.size(), 1);
    // The check reaches as far as the first date to tell replacing from appending. Appended output
    // would continue with a second account block after the old type line, not with D3/1/2024.
    EXPECT_TRUE(fileText(previous).startsWith(u"!Account\nNChecking\nTBank\n^\n!Type:Bank\nD3/1/2024"_s));
}

// The remembered path alone leads to appending here; neither the option nor the switch is set. The
// new lines follow without a header, and their columns come in the order given to the format:
// date, description, amount.
TEST_F(WholeRunTest, csvAppendedToThePreviousFileFollowsItsLastLine)
{
    addOutputFormat(u"Bank CSV"_s, u"Bank"_s, true, {u"Date"_s, u"Description"_s, u"Amount"_s});
    const QString previous = writeFile(u"out/last.csv"_s, u"2/1/2024,OLD,-1.00\n"_s);
    setRunSettings({{u"outputFormat"_s, u"Bank CSV"_s}, {u"outputFilePath"_s, previous}});
    open(u"june.qif"_s, test::bankQIF);
    ASSERT_TRUE(shown().appendPopUp.shown);
    controller->processTheTransactions();
    EXPECT_EQ(fileText(previous),
              u"2/1/2024,OLD,-1.00\n3/1/2024,COFFEE SHOP,-12.50\n3/4/2024,PAYROLL,1500.00\n"_s);
}

// Unlike the test above, no output path is remembered, so the save panel is asked. Picking a file
// that exists there means replacing it, and the old line must be gone.
TEST_F(WholeRunTest, aFileChosenInTheSavePanelIsReplacedNeverAppendedTo)
{
    addOutputFormat(u"Bank CSV"_s, u"Bank"_s, true, {u"Date"_s, u"Description"_s, u"Amount"_s});
    const QString existing = writeFile(u"out/other.csv"_s, u"old,line\n"_s);
    setRunSettings({{u"outputFormat"_s, u"Bank CSV"_s}});
    panels->answerSave(existing);
    open(u"june.qif"_s, test::bankQIF);
    controller->processTheTransactions();
    EXPECT_EQ(fileText(existing), u"3/1/2024,COFFEE SHOP,-12.50\n3/4/2024,PAYROLL,1500.00\n"_s);
}

// The folder in the first path does not exist, so the file cannot be created. The converted
// transactions must survive that failure and be written to the second place.
TEST_F(WholeRunTest, anOutputFileThatCannotBeWrittenIsSavedElsewhere)
{
    const QString unwritable = homeFile(u"no such folder/out.qif"_s);
    const QString elsewhere = homeFile(u"elsewhere.qif"_s);
    // Save answers are used in the order they were queued: this one for the run, the next after
    // the user asks for another file.
    panels->answerSave(unwritable);
    panels->answerSave(elsewhere);
    user->answerAlert(u"Save in Another File…"_s);
    open(u"june.qif"_s, test::bankQIF);
    controller->processTheTransactions();
    // The failure is the alert before the last, as the closing alert follows it. Without two
    // alerts the position below would be out of range.
    ASSERT_GE(user->alerts.size(), 2);
    const test::ScriptedPrompts::Alert& failure = user->alerts.at(user->alerts.size() - 2);
    EXPECT_EQ(failure.message, u"Output File Not Written"_s);
    EXPECT_TRUE(failure.informativeText.startsWith(
        u"The 2 transactions of this run could not be written to the file \"out.qif\": "_s))
        << failure.informativeText.toStdString();
    EXPECT_EQ(failure.buttons, (QStringList{u"Save in Another File…"_s, u"Discard Them"_s}));
    EXPECT_EQ(lastAlertTitle(), u"Finished Processing Transactions"_s);
    EXPECT_EQ(lastAlertText(), u"\r\r2 transactions output to file \"elsewhere.qif\"."_s);
    EXPECT_TRUE(fileText(elsewhere).startsWith(u"!Type:Bank\nD3/1/2024"_s));
    // The path remembered for later runs is the file that was written in the end, not the one
    // chosen first.
    EXPECT_EQ(gPrefs->objectForKey(settings::controlSettings).toMap().value(u"outputFilePath"_s).toString(),
              elsewhere);
}

// The button ends the run without another save panel, and the count in the alert tells the user
// how much was given up.
TEST_F(WholeRunTest, discardingTheUnwrittenOutputSaysSo)
{
    panels->answerSave(homeFile(u"no such folder/out.qif"_s));
    user->answerAlert(u"Discard Them"_s);
    open(u"june.qif"_s, test::bankQIF);
    controller->processTheTransactions();
    EXPECT_EQ(lastAlertTitle(), u"Transactions Not Saved"_s);
    EXPECT_EQ(lastAlertText(), u"The 2 transactions of this run were not saved in any file."_s);
    EXPECT_FALSE(controller->session().processing);
}

TEST_F(WholeRunTest, aFileToAppendToThatCannotBeReadIsLeftAloneAndTheOutputSavedElsewhere)
{
    // A file the system lists as a plain writable file but whose reading fails.
    const QString unreadable = u"/proc/self/mem"_s;
    // The path exists on Linux. There it opens like a file, but reading from its start fails
    // because no memory is mapped at address zero. Elsewhere the test is skipped.
    if (!QFileInfo(unreadable).isFile() || !QFileInfo(unreadable).isWritable())
        GTEST_SKIP() << "no file here that opens but cannot be read";
    addOutputFormat(u"Bank CSV"_s, u"Bank"_s, true, {u"Date"_s, u"Description"_s, u"Amount"_s});
    setRunSettings({{u"outputFormat"_s, u"Bank CSV"_s}});
    const QString elsewhere = homeFile(u"elsewhere.csv"_s);
    panels->answerOpen(unreadable); // the append panel
    panels->answerSave(elsewhere);
    user->answerAlert(u"Save in Another File…"_s);
    open(u"june.qif"_s, test::bankQIF);
    // Turning the switch on with no file remembered brings up the open panel, so its answer is
    // queued above.
    controller->setAppendSwitch(true);
    controller->processTheTransactions();
    ASSERT_GE(user->alerts.size(), 2);
    const test::ScriptedPrompts::Alert& failure = user->alerts.at(user->alerts.size() - 2);
    EXPECT_EQ(failure.message, u"Output File Not Written"_s);
    // The wording differs from the failure to write: it names the reading, as the old content
    // could not be fetched.
    EXPECT_TRUE(failure.informativeText.startsWith(
        u"The file \"mem\" could not be read to append the 2 transactions of this run to it: "_s))
        << failure.informativeText.toStdString();
    // The new file holds this run's lines and nothing from the file that could not be read.
    EXPECT_EQ(fileText(elsewhere), u"3/1/2024,COFFEE SHOP,-12.50\n3/4/2024,PAYROLL,1500.00\n"_s);
    EXPECT_EQ(lastAlertText(), u"\r\r2 transactions output to file \"elsewhere.csv\"."_s);
}

TEST_F(WholeRunTest, aClipboardRunRemembersTheClipboardSoThatActivationLeavesItAlone)
{
    window.clipboard = test::bankQIF;
    panels->answerSave(homeFile(u"out.qif"_s));
    controller->applicationDidBecomeActive();
    // The clipboard is taken in some time after the activation, so the test waits. The session
    // counts as processing once the input is in, before any transaction is converted.
    ASSERT_TRUE(waitFor([this] { return controller->session().processing; }));
    controller->processTheTransactions();
    ASSERT_EQ(lastAlertTitle(), u"Finished Processing Transactions"_s);
    EXPECT_EQ(controller->lastProcessedClipboard(), test::bankQIF);

    // The clipboard still holds the text of the finished run. A second activation compares equal
    // to the remembered text and starts nothing.
    controller->applicationDidBecomeActive();
    EXPECT_FALSE(controller->clipboardIntakePending());
}

// Runs the shipped examples, one for each kind of input, and checks the first record and the count
// of each.
TEST_F(WholeRunTest, theExamplesConvert)
{
    struct Case {
        QString input;
        QString firstLines;
        qint64 count;
    };
    test::ScriptedRenameFormatWindow rename;
    // The answer is set before the import, which asks for the name of the format.
    rename.press(test::ScriptedRenameFormatWindow::Button::Ok);
    controller->formats().setRenameFormatWindow(&rename);
    // The format comes in before the loop, so it is there when the CSV example is opened.
    ASSERT_TRUE(controller->application(example(u"card-export.lxef"_s)));
    // The window is a local object and the controller outlives it, so the pointer is taken back
    // once the import is done.
    controller->formats().setRenameFormatWindow(nullptr);

    const QList<Case> cases = {
        {u"checking.qif"_s, u"!Type:Bank\nD3/1/2024\nPBLUE DOOR COFFEE #114\nM\nT-4.75\n^\n"_s, 7},
        {u"statement.ofx"_s, u"!Type:Bank\nD3/1/2024\nPBLUE DOOR COFFEE #114\nM\nT-4.75\n^\n"_s, 4},
        {u"card-export.csv"_s, u"!Type:CCard\nD3/2/2024\nPGREENLEAF MARKET 0042\nM\nT-54.20\n^\n"_s, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.toStdString());
        // The ending is added to the full input name, so statement.ofx gives "statement.ofx.qif"
        // and the three outputs stay apart.
        const QString output = homeFile(c.input + u".qif"_s);
        panels->answerSave(output);
        ASSERT_TRUE(controller->application(example(c.input)));
        controller->processTheTransactions();
        EXPECT_EQ(lastAlertText(),
                  u"\r\r%1 transactions output to file \"%2\"."_s.arg(c.count).arg(c.input + u".qif"_s));
        EXPECT_TRUE(fileText(output).startsWith(c.firstLines)) << fileText(output).toStdString();
    }
}

// ---- Continuation files ----

TEST_F(WholeRunTest, aRunFinishedLaterIsSavedAndResumedToOneOutputFile)
{
    // Confirming every transaction makes the run stop at the first one, which is what allows it to
    // be left half done.
    setOptions({options::dontAddCategories, options::confirmAllTransactions});
    const QString continuationPath = homeFile(u"later/june.qifk"_s);
    QDir().mkpath(homeFile(u"later"_s));
    // Two save answers: the output file asked for at the start, then the continuation file asked
    // for after the cancel. The first is never created, because the run is put off before its
    // output is written.
    panels->answerSave(homeFile(u"never written.qif"_s));
    panels->answerSave(continuationPath);
    open(u"june.qif"_s, test::bankQIF);
    // The same number goes on each transaction, so N501 must appear both in the record written
    // before the break and in the one written after it.
    controller->setSameNumberSwitch(true);
    controller->controlTextDidChange(MainWindowField::outputNumberString, u"501"_s);
    controller->processTheTransactions();
    ASSERT_TRUE(controller->running());
    ASSERT_EQ(confirmation.shown.size(), 1);

    // The first transaction confirmed, then the run stopped to be finished later.
    BankingCreditCardQIF& bank = controller->bankingCreditCardQIF();
    // Handing back the input as shown accepts the transaction unchanged. The run then moves on to
    // the second, which makes the size 2.
    ASSERT_TRUE(bank.confirmOK(confirmation.shown.last().input()));
    ASSERT_EQ(confirmation.shown.size(), 2);
    // Queued before cancel(), which asks the user how to end the run.
    user->answerCancel({CancelAnswer::FinishLater, false, false});
    bank.cancel();

    ASSERT_EQ(panels->saveRequests.size(), 2);
    const SavePanelRequest& request = panels->saveRequests.last();
    EXPECT_EQ(request.allowedExtensions, QStringList{u"qifk"_s});
    EXPECT_EQ(request.accessory, PanelAccessory::ContinuationView);
    EXPECT_TRUE(request.asSheet);
    EXPECT_EQ(request.proposedName, u"june.qifk"_s);
    EXPECT_EQ(lastAlertTitle(), u"Continuation File Created"_s);
    EXPECT_FALSE(QFileInfo::exists(homeFile(u"never written.qif"_s)));
    EXPECT_FALSE(controller->session().processing);

    const std::optional<QVariant> saved = KeyedArchive::readFile(continuationPath);
    ASSERT_TRUE(saved.has_value());
    const QVariantMap data = saved->toMap();
    // The index counts from 0, so 1 points to the second transaction, the next to convert. One has
    // been output, while the list below still holds both.
    EXPECT_EQ(data.value(u"currentTransactionIndex"_s).toLongLong(), 1);
    EXPECT_EQ(data.value(u"numberOfTransactionsAppended"_s).toLongLong(), 1);
    EXPECT_EQ(data.value(u"qif"_s).toList().size(), 2);
    // The output made so far travels inside the continuation file, so the resumed run can write
    // everything to one new file.
    EXPECT_EQ(data.value(u"fileAsString"_s).toString(),
              u"!Type:Bank\nD3/1/2024\nPCOFFEE SHOP\nM\nT-12.50\nN501\nL\n^\n"_s);
    EXPECT_EQ(data.value(u"outputNumberString"_s).toString(), u"501"_s);
    EXPECT_TRUE(data.value(u"sameNumberSwitch"_s).toBool());

    // Resumed: the rest is confirmed, and the whole run goes into the file chosen now.
    setOptions({options::dontAddCategories});
    const QString output = homeFile(u"june.qif.out"_s);
    panels->answerSave(output + u".qif"_s);
    ASSERT_TRUE(controller->application(continuationPath));
    EXPECT_TRUE(shown().transactionsContinuation);
    // The number typed before the break comes back from the file, not from the user.
    EXPECT_EQ(shown().outputNumberString.text, u"501"_s);
    controller->processTheTransactions();
    // The count covers the whole run: one transaction from before the break and one from after.
    EXPECT_EQ(lastAlertText(), u"\r\r2 transactions output to file \"june.qif.out.qif\"."_s);
    // The first record has the empty L line it got on being confirmed; the second was converted
    // without the dialogue and has none.
    EXPECT_EQ(fileText(output + u".qif"_s), u"!Type:Bank\nD3/1/2024\nPCOFFEE SHOP\nM\nT-12.50\nN501\nL\n^\n"
                                            u"D3/4/2024\nPPAYROLL\nM\nT1500.00\nN501\n^\n"_s);
    // The continuation file stays as it was.
    EXPECT_TRUE(QFileInfo::exists(continuationPath));
}

// The run is stopped at its first transaction, so both are converted after the resumption and any
// change of the reading options would show in both amounts.
TEST_F(WholeRunTest, aResumedRunReadsTheRestWithTheReadingOptionsOfItsStart)
{
    setOptions({options::dontAddCategories, options::confirmAllTransactions});
    const QString continuationPath = homeFile(u"june.qifk"_s);
    panels->answerSave(homeFile(u"unused.qif"_s));
    panels->answerSave(continuationPath);
    open(u"june.qif"_s, test::bankQIF);
    controller->selectInputQIFType(2); // invert the signs
    controller->processTheTransactions();
    ASSERT_EQ(confirmation.shown.size(), 1);
    user->answerCancel({CancelAnswer::FinishLater, false, false});
    controller->bankingCreditCardQIF().cancel();
    ASSERT_EQ(lastAlertTitle(), u"Continuation File Created"_s);

    setOptions({options::dontAddCategories});
    // Puts a different type in the settings. If the resumed run read it from there, the amounts
    // would stay -12.50 and 1500.00; with the type kept in the continuation file they come out as
    // 12.50 and -1500.00.
    setRunSettings({{u"inputQIFType"_s, qint64(0)}}); // another run since
    panels->answerSave(homeFile(u"out.qif"_s));
    ASSERT_TRUE(controller->application(continuationPath));
    controller->processTheTransactions();
    EXPECT_EQ(fileText(homeFile(u"out.qif"_s)), u"!Type:Bank\nD3/1/2024\nPCOFFEE SHOP\nM\nT12.50\n^\n"
                                                u"D3/4/2024\nPPAYROLL\nM\nT-1500.00\n^\n"_s);
}

// One save answer is queued, for the output file. The later panel finds none and counts as
// cancelled; the run ends all the same.
TEST_F(WholeRunTest, aContinuationNotSavedSaysSo)
{
    setOptions({options::dontAddCategories, options::confirmAllTransactions});
    panels->answerSave(homeFile(u"unused.qif"_s));
    open(u"june.qif"_s, test::bankQIF);
    controller->processTheTransactions();
    user->answerCancel({CancelAnswer::FinishLater, false, false});
    controller->bankingCreditCardQIF().cancel(); // the continuation's save panel is cancelled
    EXPECT_EQ(lastAlertTitle(), u"Continuation File Not Created"_s);
    EXPECT_EQ(lastAlertText(),
              u"No transactions were placed in the output file.\r\rThe continuation file was not created."_s);
    EXPECT_FALSE(controller->session().processing);
}

TEST_F(WholeRunTest, aContinuationThatCannotBeWrittenKeepsWhatWasThereAndAsksForAnotherPlace)
{
    setOptions({options::dontAddCategories, options::confirmAllTransactions});
    // A folder where the file should go: nothing can be written there.
    const QString blocked = homeFile(u"blocked.qifk"_s);
    // The folder carries the very name of the file to be written, so the write must fail and the
    // folder must remain.
    QDir().mkpath(blocked);
    const QString good = homeFile(u"good.qifk"_s);
    // Three save answers in order: the output file, the blocked place, and the one used after
    // Choose Another Place.
    panels->answerSave(homeFile(u"unused.qif"_s));
    panels->answerSave(blocked);
    panels->answerSave(good);
    user->answerAlert(u"Choose Another Place…"_s);
    open(u"june.qif"_s, test::bankQIF);
    controller->processTheTransactions();
    user->answerCancel({CancelAnswer::FinishLater, false, false});
    controller->bankingCreditCardQIF().cancel();
    EXPECT_TRUE(QFileInfo(blocked).isDir());
    // Searched among all titles, because the alert about the successful second attempt comes after
    // it.
    EXPECT_TRUE(alertTitles().contains(u"Continuation File Not Created"_s));
    EXPECT_EQ(lastAlertTitle(), u"Continuation File Created"_s);
    EXPECT_TRUE(KeyedArchive::readFile(good).has_value());
}

// The old content is plain text and no archive, so reading the file as an archive shows that it
// was replaced and not added to. The run stops at its first transaction, hence a count of 0.
TEST_F(WholeRunTest, anExistingFileAtTheContinuationsPlaceIsReplacedWhole)
{
    setOptions({options::dontAddCategories, options::confirmAllTransactions});
    const QString path = writeFile(u"june.qifk"_s, u"an older file"_s);
    panels->answerSave(homeFile(u"unused.qif"_s));
    panels->answerSave(path);
    open(u"june.qif"_s, test::bankQIF);
    controller->processTheTransactions();
    user->answerCancel({CancelAnswer::FinishLater, false, false});
    controller->bankingCreditCardQIF().cancel();
    EXPECT_EQ(lastAlertTitle(), u"Continuation File Created"_s);
    EXPECT_EQ(KeyedArchive::readFile(path)->toMap().value(u"numberOfTransactionsAppended"_s).toLongLong(), 0);
}

// Unlike finishing later, stopping offers no continuation file, and the output file chosen at the
// start is not created.
TEST_F(WholeRunTest, stoppingTheRunOutputsNothing)
{
    setOptions({options::dontAddCategories, options::confirmAllTransactions});
    panels->answerSave(homeFile(u"out.qif"_s));
    open(u"june.qif"_s, test::bankQIF);
    controller->processTheTransactions();
    user->answerCancel({CancelAnswer::Stop, false, false});
    controller->bankingCreditCardQIF().cancel();
    // How many the run did not reach: here all, as it was stopped at the first.
    EXPECT_EQ(lastAlertText(), u"No transactions output.\r\rThe run was stopped with 2 of 2 transactions "_s
                               u"not yet converted; no file was written."_s);
    EXPECT_FALSE(QFileInfo::exists(homeFile(u"out.qif"_s)));
    EXPECT_FALSE(controller->running());
}

// The run is left waiting at its first confirmation. Both ways in are tried, a file and the
// clipboard, and neither may disturb it.
TEST_F(WholeRunTest, noFileIsTakenWhileARunWaitsForTheUser)
{
    setOptions({options::dontAddCategories, options::confirmAllTransactions});
    panels->answerSave(homeFile(u"out.qif"_s));
    open(u"june.qif"_s, test::bankQIF);
    controller->processTheTransactions();
    ASSERT_TRUE(controller->running());
    controller->setJustActivated(true);
    EXPECT_FALSE(open(u"other.qif"_s, test::bankQIF));
    // The window still names the input of the waiting run, so the refused file has left no trace
    // in it.
    EXPECT_EQ(shown().inputFrom, u"june.qif"_s);
    window.clipboard = test::bankQIF;
    controller->applicationDidBecomeActive();
    EXPECT_FALSE(controller->clipboardIntakePending());
}
