// The conversion without a window: the intake's input and classification, run settings as a front
// end fills them in, and the run with its outcome, over a store of the test's own and scripted ports.
#include "core/session/RunTestSupport.h"
#include "core/app/StatusAlert.h"
#include "core/bank/BankingCreditCardQIF.h"
#include "core/informat/Formats.h"
#include "core/invest/InvestmentQIF.h"
#include "core/invest/Securities.h"
#include "core/base/AtomicFile.h"
#include "core/outformat/OutputFormats.h"
#include "core/prefs/Options.h"
#include "core/prefs/Preferences.h"
#include "core/prefs/Settings.h"
#include "core/prefs/ZuPrefs.h"
#include "core/rules/Instructions.h"
#include "core/rules/RuleKeys.h"
#include "core/session/Intake.h"
#include "core/session/Preview.h"
#include "core/session/Run.h"
#include "core/session/RunSettings.h"
#include "core/session/SessionText.h"
#include "core/bank/WalkTestSupport.h"
#include "support/ScriptedFilePanels.h"
#include "support/ScriptedPrompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <variant>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// Two complete QIF records, each ended by ^. The comma in 1,500.00 is deliberate work for the
// tests: QIF output repeats it, the history stores 1500.00, and comma separated output has to
// quote it.
const QByteArray twoTransactions = "!Type:Bank\n"
                                   "D3/1/2024\nT-12.50\nPCOFFEE SHOP 17\n^\n"
                                   "D3/4/2024\nT1,500.00\nPPAYROLL ACME\n^\n";

// Fixture for converting one bank file. A test writes a file, take() loads it into the inherited
// input and classifies it, and run() converts that input. Alerts, panels and dialogues are
// answered from scripts, so the answers must be queued before run() is called.
class RunTest : public test::RunFixture {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so no test goes on to
        // write into a folder that does not exist.
        ASSERT_TRUE(folder.isValid());
        // Together the two instructions match both payees of twoTransactions, so the walk has no
        // new instruction to ask for. The first changes the name and the category. The second sets
        // a category alone, so PAYROLL ACME reaches the output under its own name.
        Instructions().setInstruction({{instr::descriptionMatch, u"COFFEE"_s},
                                       {instr::newDescription, u"Corner Coffee"_s},
                                       {instr::category, u"Food"_s}});
        Instructions().setInstruction(
            {{instr::descriptionMatch, u"PAYROLL"_s}, {instr::category, u"Salary"_s}});
    }
    // An injected failure is static state of AtomicFile and outlives the test that set it.
    // TearDown also runs after a failed assertion, so a failure that was never used up cannot hit
    // the next test's first write.
    void TearDown() override { AtomicFile::clearInjectedFailuresForTesting(); }

    // Runs to the end, the scripted user answering the walk's dialogues; answers the outcome.
    std::optional<Outcome> run(const intake::Classification& classification, const RunSettings& settings,
                               const QString& outputPath, bool newFile = true,
                               std::function<bool(qint64)> wanted = {})
    {
        // Inside a test class plain Run finds googletest's own member Test::Run, so the type needs
        // its namespace. Parts is given no investment converter here; the test of refused
        // investment input depends on that.
        tallyfox::Run conversion(tallyfox::Run::Parts{ports, bank, outputFormats}, input, classification,
                                 settings);
        // An empty function by default, which leaves the output unquestioned. A test that passes
        // one gets the transaction count and answers false to decline the output.
        conversion.outputWanted = std::move(wanted);
        conversion.setOutputFile(outputPath, newFile);
        std::optional<Outcome> outcome;
        // The callback writes to a local by reference, which holds because both start() and
        // answerAll() finish before this method returns. A run that never ends leaves the optional
        // empty, so each caller asserts it before reading it.
        conversion.start([&outcome](const Outcome& ended) { outcome = ended; });
        dialogues.answerAll();
        output = conversion.output();
        return outcome;
    }

    // The output text of the latest run, copied by run() because its conversion object is gone
    // once it returns.
    QString output;
};

// The plain path from file to file. It pins the order in which the output writes its fields: the
// input has T before P, the output has D, P, an empty M, T and then the category as L.
TEST_F(RunTest, aQIFFileIsConvertedWithTheInstructionsIntoANewFile)
{
    const intake::Classification classification = take(write(u"march.qif"_s, twoTransactions));
    EXPECT_EQ(classification.kind, intake::Classification::Kind::QIF);
    EXPECT_EQ(classification.accountType, BankType);

    const std::optional<Outcome> outcome = run(classification, RunSettings(), file(u"out.qif"_s));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, Outcome::Kind::Written);
    EXPECT_EQ(outcome->count, 2);
    EXPECT_EQ(outcome->title, sessiontext::finishedTitle);
    EXPECT_EQ(outcome->text, u"\r\r2 transactions output to file \"out.qif\"."_s);
    EXPECT_EQ(read(file(u"out.qif"_s)), QByteArray("!Type:Bank\n"
                                                   "D3/1/2024\nPCorner Coffee\nM\nT-12.50\nLFood\n^\n"
                                                   "D3/4/2024\nPPAYROLL ACME\nM\nT1,500.00\nLSalary\n^\n"));
    EXPECT_TRUE(user.alerts.isEmpty());
    // Both payees were matched by the stored instructions, so the walk never had to open its
    // dialogue for a new one.
    EXPECT_TRUE(dialogues.newInstruction.shown.isEmpty());
    // The run's settings are remembered for the window's next fill-in.
    EXPECT_EQ(gPrefs->objectForKey(settings::controlSettings).toMap().value(runsettings::outputFilePath),
              QVariant(file(u"out.qif"_s)));
}

// The history keeps each written transaction as read: the output's initial capitals are the
// output's, not the transaction's.
TEST_F(RunTest, theHistoryKeepsTheWrittenTransactionsAsRead)
{
    // The option has to be stored before the run. It turns PAYROLL ACME into Payroll Acme in the
    // file, which gives the history something to differ from.
    Preferences::add(options::initialCaps);
    const intake::Classification classification = take(write(u"march.qif"_s, twoTransactions));
    const std::optional<Outcome> outcome = run(classification, RunSettings(), file(u"out.qif"_s));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, Outcome::Kind::Written);
    EXPECT_TRUE(read(file(u"out.qif"_s)).contains("PPayroll Acme\n"));
    const QVariantMap accounts = gPrefs->objectForKey(duplicates::historyKey).toMap();
    // The test names no account, so the history's key is taken from the map itself. The size check
    // comes first because firstKey() must not be called on an empty map.
    ASSERT_EQ(accounts.size(), 1);
    const QList<duplicates::Entry> history = duplicates::history(accounts.firstKey());
    ASSERT_EQ(history.size(), 2);
    // The text of the input, not the instruction's new name Corner Coffee that the output file
    // carries. A later statement brings the bank's text again, and that is what has to match.
    EXPECT_EQ(history.at(0).description, u"COFFEE SHOP 17"_s);
    EXPECT_EQ(history.at(0).amount, u"-12.50"_s);
    EXPECT_EQ(history.at(0).date, QDate(2024, 3, 1));
    EXPECT_EQ(history.at(1).description, u"PAYROLL ACME"_s);
    // The amount is kept without its grouping comma: 1,500.00 in the file is 1500.00 here.
    EXPECT_EQ(history.at(1).amount, u"1500.00"_s);
    EXPECT_EQ(history.at(1).file, QFileInfo(file(u"out.qif"_s)).absoluteFilePath());
}

TEST_F(RunTest, theSettingsGiveTheRangeAndTheSameDateAndNumber)
{
    const intake::Classification classification = take(write(u"march.qif"_s, twoTransactions));
    RunSettings settings;
    // The range 3/2 to 3/31 drops the transaction of 3/1 and keeps the one of 3/4. The date as
    // read decides: if the common output date 3/31 were put in first, both would lie in the range
    // and the count would be 2.
    settings.whichTransactions = dateRange;
    settings.dateFromText = u"3/2/2024"_s;
    settings.dateToText = u"3/31/2024"_s;
    settings.sameDate = true;
    settings.outputDateText = u"3/31/2024"_s;
    settings.sameNumber = true;
    settings.outputNumberText = u"77"_s;
    const std::optional<Outcome> outcome = run(classification, settings, file(u"out.qif"_s));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->count, 1);
    EXPECT_EQ(read(file(u"out.qif"_s)),
              QByteArray("!Type:Bank\nD3/31/2024\nPPAYROLL ACME\nM\nT1,500.00\nN77\nLSalary\n^\n"));
}

// The first record is good and the second has words for a date. The whole file is refused because
// of it, so the good record is not written either.
TEST_F(RunTest, damagedQIFIsRefusedWithTheLineAsTheFileCountsIt)
{
    const intake::Classification classification =
        take(write(u"bad.qif"_s, "!Type:Bank\nD3/1/2024\nT-1.00\n^\nDthirty-first of May\nT-2.00\nPX\n^\n"));
    const std::optional<Outcome> outcome = run(classification, RunSettings(), file(u"out.qif"_s));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, Outcome::Kind::Refused);
    EXPECT_EQ(outcome->title, sessiontext::invalidInputTitle);
    // The type line the intake removed counts: the date is line 5 of the file.
    EXPECT_EQ(outcome->text,
              u"File \"bad.qif\" appears to contain corrupted QIF on line 5; it cannot be processed."_s);
    EXPECT_FALSE(QFile::exists(file(u"out.qif"_s)));
}

TEST_F(RunTest, anOutputTheDiskRefusesKeepsTheOldFileAndTheUserMayDiscardIt)
{
    // The old file must exist beforehand, since the test is about its bytes surviving an output
    // that could not be written in its place.
    const QString out = write(u"out.qif"_s, "old bytes");
    const intake::Classification classification = take(write(u"march.qif"_s, twoTransactions));
    // The failure strikes while the new bytes are written, before any rename. ENOSPC also supplies
    // the system's wording that the alert is expected to pass on to the user.
    AtomicFile::injectFailureForTesting(AtomicFile::Step::Write, ENOSPC);
    user.answerAlert(sessiontext::discardButton);
    const std::optional<Outcome> outcome = run(classification, RunSettings(), out);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, Outcome::Kind::Discarded);
    EXPECT_EQ(outcome->title, sessiontext::outputDiscardedTitle);
    EXPECT_EQ(read(out), QByteArray("old bytes"));
    ASSERT_EQ(user.alerts.size(), 1);
    EXPECT_EQ(user.alerts[0].message, sessiontext::outputNotWrittenTitle);
    EXPECT_TRUE(user.alerts[0].informativeText.contains(u"No space left on device"_s));
}

TEST_F(RunTest, theOutputSavedElsewhereIsWhatTheOutcomeNames)
{
    const intake::Classification classification = take(write(u"march.qif"_s, twoTransactions));
    // This time the bytes are written and the final rename to out.qif fails. The user's two
    // answers follow in the order they are needed: the alert's button, then the path for the save
    // panel. The second save has to succeed, so the injected failure must not strike again.
    AtomicFile::injectFailureForTesting(AtomicFile::Step::Rename, EIO);
    user.answerAlert(sessiontext::saveElsewhereButton);
    panels.answerSave(file(u"elsewhere.qif"_s));
    const std::optional<Outcome> outcome = run(classification, RunSettings(), file(u"out.qif"_s));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, Outcome::Kind::Written);
    EXPECT_EQ(outcome->path, file(u"elsewhere.qif"_s));
    EXPECT_TRUE(outcome->text.endsWith(u"to file \"elsewhere.qif\"."_s));
    // The sample is plain ASCII, so its Latin-1 form is exactly the bytes the file should hold.
    EXPECT_EQ(read(file(u"elsewhere.qif"_s)), QByteArray(output.toLatin1()));
    EXPECT_FALSE(QFile::exists(file(u"out.qif"_s)));
}

// The output path is the input's own. The run raises an alert instead of writing, the scripted
// user discards the output, and the input keeps every byte.
TEST_F(RunTest, theInputItselfIsNeverTheOutput)
{
    const QString path = write(u"march.qif"_s, twoTransactions);
    const intake::Classification classification = take(path);
    user.answerAlert(sessiontext::discardButton);
    const std::optional<Outcome> outcome = run(classification, RunSettings(), path);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, Outcome::Kind::Discarded);
    EXPECT_EQ(read(path), twoTransactions);
}

TEST_F(RunTest, delimitedOutputIsAppendedAfterTheTextTheFileHolds)
{
    // The order and present lists run in parallel: entry by entry, present says whether the column
    // named in order is written. Here that gives two columns, the date and a single signed amount.
    OutputFormats().addFormat({{outformat::name, u"Sheet"_s},
                               {outformat::type, u"Bank"_s},
                               {outformat::separator, outformat::comma},
                               {outformat::amount, outformat::oneAmount},
                               {outformat::order, QVariantList{u"Date"_s, u"Amount"_s}},
                               {outformat::present, QVariantList{true, true}}});
    const QString out = write(u"sheet.csv"_s, "1/1/2024,5.00\n");
    const intake::Classification classification = take(write(u"march.qif"_s, twoTransactions));
    RunSettings settings;
    settings.outputFormat = u"Sheet"_s;
    settings.append = true;
    // Appending is asked for twice over: by the setting, and by telling setOutputFile that the
    // file is not a new one.
    const std::optional<Outcome> outcome = run(classification, settings, out, /*newFile=*/false);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, Outcome::Kind::Written);
    // The old line stays first and the new ones follow without a heading. 1,500.00 is quoted
    // because it contains the separator; -12.50 needs no quotes.
    EXPECT_EQ(read(out), QByteArray("1/1/2024,5.00\n3/1/2024,-12.50\n3/4/2024,\"1,500.00\"\n"));
}

TEST_F(RunTest, aCallerThatDeclinesTheOutputLeavesTheFileAsItWas)
{
    const QString out = write(u"out.qif"_s, "old bytes");
    const intake::Classification classification = take(write(u"march.qif"_s, twoTransactions));
    // Starts at -1, a count no run can give, so a callback that was never called is told apart
    // from one called with 0.
    qint64 asked = -1;
    const std::optional<Outcome> outcome =
        run(classification, RunSettings(), out, true, [&asked](qint64 count) {
            asked = count;
            return false;
        });
    ASSERT_TRUE(outcome);
    // Declining is the caller's own decision, so the run ends with an empty title: there is
    // nothing to tell the user.
    EXPECT_EQ(outcome->kind, Outcome::Kind::Ended);
    EXPECT_TRUE(outcome->title.isEmpty());
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(read(out), QByteArray("old bytes"));
}

TEST_F(RunTest, aRunFinishedLaterIsKeptAndItsFileFinishesTheRun)
{
    // The instructions match both transactions, so without this option the walk would not stop at
    // either and there would be nothing to cancel.
    gPrefs->setObject(QVariantList{options::confirmAllTransactions}, options::listKey);
    const intake::Classification classification = take(write(u"march.qif"_s, twoTransactions));
    // The script in the order the run uses it: the first transaction is confirmed, the
    // confirmation of the second is cancelled, the question about the cancel is answered with
    // finishing later, and the save panel gets the continuation file's path.
    dialogues.confirmAsShown();
    dialogues.then(test::ScriptedUser::Dialogue::Confirmation, [](BankingCreditCardQIF& w) { w.cancel(); });
    user.answerCancel({CancelAnswer::FinishLater, false, false});
    panels.answerSave(file(u"later.qifk"_s));
    const std::optional<Outcome> later = run(classification, RunSettings(), file(u"out.qif"_s));
    ASSERT_TRUE(later);
    EXPECT_EQ(later->kind, Outcome::Kind::ContinuationSaved);
    EXPECT_EQ(later->title, continuation::createdTitle);
    EXPECT_FALSE(QFile::exists(file(u"out.qif"_s)));

    // The continuation file is an input of its own: its run goes on at the second transaction.
    const intake::Classification resumed = take(file(u"later.qifk"_s));
    // take() replaced the input with the saved file. The continuation it carries is what makes the
    // next run resume rather than begin again.
    ASSERT_TRUE(input.continuation);
    const std::optional<Outcome> finished = run(resumed, RunSettings(), file(u"out.qif"_s));
    ASSERT_TRUE(finished);
    EXPECT_EQ(finished->kind, Outcome::Kind::Written);
    // Both transactions count, including the one confirmed before the break, and the file is the
    // same as that of a run done in one go.
    EXPECT_EQ(finished->count, 2);
    EXPECT_EQ(read(file(u"out.qif"_s)), QByteArray("!Type:Bank\n"
                                                   "D3/1/2024\nPCorner Coffee\nM\nT-12.50\nLFood\n^\n"
                                                   "D3/4/2024\nPPAYROLL ACME\nM\nT1,500.00\nLSalary\n^\n"));
}

// The arguments after the settings are whether the input needs an input format, how many accounts
// there are, and whether the date range is valid. The settings are made anew between the groups,
// so that one blocker does not hide another.
TEST_F(RunTest, theSettingsCheckSaysWhyARunCannotStart)
{
    RunSettings settings;
    EXPECT_TRUE(checkRunSettings(settings, false, 0, true).canStart());

    settings.outputFormat = u"Nowhere"_s;
    EXPECT_EQ(checkRunSettings(settings, false, 0, true).blocker, RunBlocker::OutputFormatMissing);
    EXPECT_EQ(checkRunSettings(settings, false, 0, true).text,
              u"there is no output format named \"Nowhere\""_s);

    settings = RunSettings();
    settings.whichTransactions = dateRange;
    settings.dateFromText = u"3/5/2024"_s;
    settings.dateToText = u"3/4/2024"_s;
    // The check does not work out the range itself but is handed the answer, so a caller has to
    // pass dateRangeValid() along. Here the range runs backwards, from 3/5 to 3/4.
    EXPECT_FALSE(settings.dateRangeValid());
    EXPECT_EQ(checkRunSettings(settings, false, 0, settings.dateRangeValid()).blocker,
              RunBlocker::DateRangeInvalid);

    settings = RunSettings();
    EXPECT_EQ(checkRunSettings(settings, true, 0, true).blocker, RunBlocker::InputFormatMissing);
    EXPECT_EQ(checkRunSettings(settings, true, 0, true).text, runcheck::noInputFormat);

    // With the append option stored, the account matters. No account blocks the run, two block it
    // until the settings name one, and a single account needs no naming. Before this line a count
    // of 0 was no obstacle.
    gPrefs->setObject(QVariantList{options::append}, options::listKey);
    EXPECT_EQ(checkRunSettings(settings, false, 0, true).blocker, RunBlocker::NoAccount);
    EXPECT_EQ(checkRunSettings(settings, false, 2, true).blocker, RunBlocker::AccountNeeded);
    EXPECT_TRUE(checkRunSettings(settings, false, 1, true).canStart());
    settings.account = u"Checking"_s;
    EXPECT_TRUE(checkRunSettings(settings, false, 2, true).canStart());
}

} // namespace

// ---- Investment input ----

class InvestmentRunTest : public RunTest {
protected:
    // Like run(), but with the investment converter among the parts and without answering any
    // dialogue. The run therefore has to end inside start(); one that stopped to ask would return
    // an empty outcome.
    std::optional<Outcome> runInvestments(const intake::Classification& classification,
                                          const QString& outputPath)
    {
        tallyfox::Run conversion(tallyfox::Run::Parts{ports, bank, outputFormats, &invest}, input,
                                 classification, RunSettings());
        conversion.setOutputFile(outputPath, true);
        std::optional<Outcome> outcome;
        conversion.start([&outcome](const Outcome& ended) { outcome = ended; });
        // The store knows the statement's one type and security: nothing is asked.
        EXPECT_FALSE(invest.walking());
        return outcome;
    }
    // Built on the base fixture's scripted user, so the alerts the converter raises land in
    // user.alerts with the others. Base members are constructed first, so user exists by then.
    InvestmentQIF invest{user};
};

TEST_F(InvestmentRunTest, investmentOFXIsReadWithTheStoredOFXFormatAndWritten)
{
    // One dividend. Its security is given only by the id 1, which the SECLIST at the end ties to
    // the name Acme, so the YAcme line of the output proves that the two were joined. The trade
    // date 20240301 comes out as 3/1/2024.
    const QByteArray ofx = "OFXHEADER:100\n<OFX><INVSTMTMSGSRSV1><INVSTMTTRNRS><INVSTMTRS><INVTRANLIST>"
                           "<INCOME><INVTRAN><FITID>1<DTTRADE>20240301</INVTRAN><SECID><UNIQUEID>1</SECID>"
                           "<INCOMETYPE>DIV<TOTAL>12.50</INCOME></INVTRANLIST></INVSTMTRS></INVSTMTTRNRS>"
                           "</INVSTMTMSGSRSV1><SECLIST><SECINFO><SECID><UNIQUEID>1</SECID><SECNAME>Acme"
                           "</SECINFO></SECLIST></OFX>\n";
    // Taught before: the OFX format's type mapping and the security.
    InputFormatRecord format = installOFXFormat();
    // Ties the type name Dividend, which the statement's DIV is read as, to an action of the
    // output, written as NDiv. Without it the converter would not know the type and would have to
    // ask.
    format.insert(informat::typeMappings, QVariantList{QVariantMap{{typemapping::formatType, u"Dividend"_s},
                                                                   {typemapping::quickenType, 2}}});
    // The mapping was added to a local record; the run sees it only once it is stored.
    Formats().addFormat(format);
    Securities().setList({QVariantMap{{security::name, u"Acme"_s}, {security::symbol, QString()}}});

    const intake::Classification classification = take(write(u"broker.ofx"_s, ofx));
    EXPECT_EQ(classification.accountType, InvestmentType);
    const std::optional<Outcome> outcome = runInvestments(classification, file(u"out.qif"_s));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, Outcome::Kind::Written);
    EXPECT_EQ(outcome->count, 1);
    EXPECT_EQ(read(file(u"out.qif"_s)),
              QByteArray("!Type:Invst\nD3/1/2024\nNDiv\nMDividend\nYAcme\nT12.50\n^\n"));
    EXPECT_TRUE(user.alerts.isEmpty()); // securities are known: no word about them
}

// The statement has the investment section but no transactions in it, and the store knows no
// securities. Two separate things follow: an alert about the missing names, and the refusal as the
// outcome.
TEST_F(InvestmentRunTest, anInvestmentStatementWithoutTransactionsIsInvalidOFXAndNoSecuritiesIsSaid)
{
    const intake::Classification classification =
        take(write(u"broker.ofx"_s, "OFXHEADER:100\n<OFX><INVSTMTMSGSRSV1></INVSTMTMSGSRSV1></OFX>\n"));
    const std::optional<Outcome> outcome = runInvestments(classification, file(u"out.qif"_s));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, Outcome::Kind::Refused);
    EXPECT_EQ(outcome->title, u"Invalid OFX"_s);
    EXPECT_EQ(outcome->text, u"This investment OFX cannot be understood."_s);
    ASSERT_EQ(user.alerts.size(), 1);
    EXPECT_EQ(user.alerts.first().message, u"Need Security Names"_s);
    // The built-in OFX format is in the store now.
    EXPECT_TRUE(Formats().ofxFormat());
    EXPECT_FALSE(QFile::exists(file(u"out.qif"_s)));
}

// The same bytes as in the test before. The only difference is that run() passes no investment
// converter, so the refusal has another title and comes from the run itself.
TEST_F(RunTest, aRunWithoutTheInvestmentConverterRefusesInvestmentInput)
{
    const intake::Classification classification =
        take(write(u"broker.ofx"_s, "OFXHEADER:100\n<OFX><INVSTMTMSGSRSV1></INVSTMTMSGSRSV1></OFX>\n"));
    const std::optional<Outcome> outcome = run(classification, RunSettings(), file(u"out.qif"_s));
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, Outcome::Kind::Refused);
    EXPECT_EQ(outcome->title, sessiontext::investmentTitle);
}

// ---- The input as read before the run ----

using PreviewTest = RunTest;

TEST_F(PreviewTest, theInputIsReadAsTheRunReadsItWithItsRowsCountAndSpan)
{
    // The latest February day stands in the middle, so neither the first nor the last row has the
    // earliest date. A span taken from the end rows would start at 3/4 instead of 2/27.
    const QByteArray unordered = "!Type:Bank\n"
                                 "D3/4/2024\nT1,500.00\nPPAYROLL ACME\n^\n"
                                 "D2/27/2024\nT-12.50\nPCOFFEE SHOP 17\n^\n"
                                 "D3/9/2024\nT-3.00\nPKIOSK\n^\n";
    const intake::Classification classification = take(write(u"march.qif"_s, unordered));
    const Preview preview = Preview::of(input, classification, QString());
    ASSERT_TRUE(preview.read);
    EXPECT_EQ(preview.count, 3);
    EXPECT_EQ(preview.unreadable, 0);
    // In input order, as the reader keeps the texts for output.
    const QList<TransactionRow> rows = {{u"3/4/2024"_s, u"PAYROLL ACME"_s, u"1,500.00"_s},
                                        {u"2/27/2024"_s, u"COFFEE SHOP 17"_s, u"-12.50"_s},
                                        {u"3/9/2024"_s, u"KIOSK"_s, u"-3.00"_s}};
    EXPECT_EQ(preview.rows, rows);
    // The span is the earliest and latest day, not the first and last row.
    EXPECT_EQ(preview.first, QDate(2024, 2, 27));
    EXPECT_EQ(preview.last, QDate(2024, 3, 9));
    EXPECT_EQ(preview.summary(), u"3 transactions from 2/27/2024 to 3/9/2024"_s);

    // Both ends of a range belong to it: 3/4 to 3/9 counts 2, while 3/5 to 3/8, one day in from
    // each end, counts 0. A null start date leaves the range open below, so up to 3/4 there are 2.
    const struct {
        QDate from;
        QDate to;
        qint64 count;
    } ranges[] = {
        {QDate(2024, 2, 1), QDate(2024, 2, 29), 1},
        {QDate(2024, 3, 4), QDate(2024, 3, 9), 2},
        {QDate(2024, 3, 5), QDate(2024, 3, 8), 0},
        {QDate(2024, 2, 27), QDate(2024, 2, 27), 1},
        {QDate(), QDate(2024, 3, 4), 2},
        {runsettings::distantPast, runsettings::distantFuture, 3},
    };
    for (const auto& r : ranges)
        EXPECT_EQ(preview.countIn(r.from, r.to), r.count) << r.from.toString().toStdString();
    // Reading for the preview took nothing from the input the run reads.
    const std::optional<Outcome> outcome = run(classification, RunSettings(), file(u"out.qif"_s));
    // The preview and the run share one input object, so the full count of 3 shows that the
    // preview left it whole.
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->count, 3);
}

TEST_F(PreviewTest, theTableHoldsTheFirstRowsAndTheSummarySaysSo)
{
    QByteArray many = "!Type:Bank\n";
    // The days cycle through 1 to 28, so each date is valid and the span is 1/1 to 1/28. Numbering
    // the shops from 0 makes SHOP 499 the 500th row, the last one the table keeps.
    for (int i = 0; i < 600; ++i)
        many += "D1/" + QByteArray::number(1 + i % 28) + "/2024\nT-1.00\nPSHOP " + QByteArray::number(i) +
                "\n^\n";
    const Preview preview = Preview::of(input, take(write(u"many.qif"_s, many)), QString());
    EXPECT_EQ(preview.count, 600);
    ASSERT_EQ(preview.rows.size(), Preview::maxRows);
    EXPECT_EQ(preview.rows.last().description, u"SHOP 499"_s);
    EXPECT_EQ(preview.summary(), u"600 transactions from 1/1/2024 to 1/28/2024; the first 500 are shown"_s);
}

TEST_F(PreviewTest, whatCannotBeReadIsCountedOrReadsAsNothing)
{
    // An OFX transaction without its date is one the run would warn of and skip.
    const QString ofx = u"OFXHEADER:100\nDATA:OFXSGML\n\n<OFX><BANKMSGSRSV1><STMTRS><BANKTRANLIST>\n"
                        "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240301<TRNAMT>-5.00<NAME>ONE</STMTTRN>\n"
                        "<STMTTRN><TRNTYPE>DEBIT<TRNAMT>-6.00<NAME>NO DATE</STMTTRN>\n"
                        "</BANKTRANLIST></STMTRS></BANKMSGSRSV1></OFX>\n"_s;
    const Preview ofxPreview = Preview::of(input, take(write(u"stmt.ofx"_s, ofx.toUtf8())), QString());
    ASSERT_TRUE(ofxPreview.read);
    // The two numbers are kept apart: the transaction without a date is not part of count. With
    // one day in the span the summary says "on" instead of "from ... to".
    EXPECT_EQ(ofxPreview.count, 1);
    EXPECT_EQ(ofxPreview.unreadable, 1);
    EXPECT_EQ(ofxPreview.summary(), u"1 transaction on 3/1/2024; 1 transaction cannot be read"_s);
    EXPECT_TRUE(user.alerts.isEmpty()); // nothing was asked

    // Damaged QIF is the run's to report, with its line.
    const QByteArray bad = "!Type:Bank\nD3/1/2024\nT-1.00\n^\nDthirty-first of May\nT-2.00\nPX\n^\n";
    const Preview damaged = Preview::of(input, take(write(u"bad.qif"_s, bad)), QString());
    // Nothing is kept of the good first record: one damaged date makes the whole preview unread
    // and its summary empty.
    EXPECT_FALSE(damaged.read);
    EXPECT_EQ(damaged.summary(), QString());

    // Text without a stored input format cannot be read yet.
    ASSERT_FALSE(intake::readFile(write(u"page.txt"_s, "Paid 3/1/2024 coffee 4.50\n"), input));
    // Classifying can end in something other than a classification, so the variant is checked
    // before std::get, which throws when it holds another type.
    intake::Result result = intake::classify(input, user);
    ASSERT_TRUE(std::holds_alternative<intake::Classification>(result));
    EXPECT_FALSE(Preview::of(input, std::get<intake::Classification>(result), u"No Such Format"_s).read);
}

namespace {

// The progress as a test watches it: every report kept, and the work stopped at the report given.
class WatchedProgress final : public Progress {
public:
    struct Report {
        Stage stage;
        qint64 done;
        qint64 total;
    };
    QList<Report> reports;
    int finishes = 0;
    // Compared with the index of the report just added, which is at least 0, so the default of -1
    // never stops the work.
    qsizetype stopAt = -1; // the report, counted from 0, that answers false

    bool report(Stage stage, qint64 done, qint64 total) override
    {
        // The report is kept before the answer is worked out, so the one that stops the work is in
        // the list too: stopAt 0 leaves one report, stopAt 2 leaves three.
        reports.append({stage, done, total});
        return reports.size() - 1 != stopAt;
    }
    void finished() override { ++finishes; }
};

// `count` transactions the coffee instruction takes, so the walk asks nothing.
QByteArray coffeeTransactions(int count)
{
    QByteArray qif = "!Type:Bank\n";
    // The number makes each payee different while the word COFFEE still matches the instruction.
    // The amounts repeat after fifty: 1.50 for 0, 50.50 for 49, and 1.50 again for 50.
    for (int i = 0; i < count; ++i)
        qif += "D3/1/2024\nT-" + QByteArray::number(i % 50 + 1) + ".50\nPCOFFEE SHOP " +
               QByteArray::number(i) + "\n^\n";
    return qif;
}

} // namespace

TEST_F(RunTest, aRunReportsItsReadingAndItsWalkAndStopsWithNothingWrittenWhenTold)
{
    // A run stopped at report n has made n + 1 reports, which is the last column; a run left alone
    // makes all 4.
    const struct {
        const char* what;
        qsizetype stopAt;
        Outcome::Kind outcome;
        int reports;
    } cases[] = {
        {"never stopped", -1, Outcome::Kind::Written, 4},
        {"stopped before reading", 0, Outcome::Kind::Ended, 1},
        {"stopped after reading", 1, Outcome::Kind::Ended, 2},
        {"stopped at the walk's first report", 2, Outcome::Kind::Ended, 3},
    };
    // 2,500 lies between two and three times 1,024, so the walk reports exactly twice, at 1,024
    // and 2,048.
    const QString path = write(u"many.qif"_s, coffeeTransactions(2500));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one output path. Without this, the file written by the first case would
        // still be there when the stopped ones check that nothing was written.
        QFile::remove(file(u"out.qif"_s));
        // Declared before the conversion, which holds a pointer to it, so that it is destroyed
        // after the conversion.
        WatchedProgress progress;
        progress.stopAt = c.stopAt;
        const intake::Classification classification = take(path);
        tallyfox::Run conversion(tallyfox::Run::Parts{ports, bank, outputFormats}, input, classification,
                                 RunSettings());
        conversion.setProgress(&progress);
        conversion.setOutputFile(file(u"out.qif"_s), true);
        std::optional<Outcome> outcome;
        conversion.start([&outcome](const Outcome& ended) { outcome = ended; });
        dialogues.answerAll();

        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->kind, c.outcome);
        EXPECT_EQ(QFile::exists(file(u"out.qif"_s)), c.outcome == Outcome::Kind::Written);
        EXPECT_FALSE(conversion.walking());
        // The end is announced for stopped runs too, so a progress display can close. How often it
        // is announced is left open.
        EXPECT_GE(progress.finishes, 1);
        ASSERT_EQ(progress.reports.size(), c.reports);
        // Reading: before the reader and after it, in characters of the input; the walk: every
        // 1,024 transactions of the 2,500 read.
        const qint64 size = progress.reports.first().total;
        // The shortest record here has 34 characters, so 30 for each is a safe lower bound. It
        // shows that the total measures the text and not the transactions; the exact size is taken
        // from the first report.
        EXPECT_GT(size, 2500 * 30);
        const WatchedProgress::Report expected[] = {{Progress::Stage::Reading, 0, size},
                                                    {Progress::Stage::Reading, size, size},
                                                    {Progress::Stage::Converting, 1024, 2500},
                                                    {Progress::Stage::Converting, 2048, 2500}};
        // A stopped run is compared with the beginning of the full list, as many entries as it
        // made. The size assertion above keeps the index within the reports.
        for (int i = 0; i < c.reports; ++i) {
            EXPECT_EQ(progress.reports.at(i).stage, expected[i].stage) << i;
            EXPECT_EQ(progress.reports.at(i).done, expected[i].done) << i;
            EXPECT_EQ(progress.reports.at(i).total, expected[i].total) << i;
        }
    }
}
