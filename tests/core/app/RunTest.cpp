/*
 * Takes the controller from an opened input file to the start of a run and checks what it asks for
 * and what it keeps. Tests set formats, options, stored settings and panel answers first, then
 * open a file, make the choices a user would make in the window, and call
 * processTheTransactions(). The scripted panels record each request, and a save panel with no
 * answer counts as cancelled. Results are read from those requests, from the controller and its
 * session, and from the run settings held in gPrefs.
 */
#include "ControllerTestSupport.h"

#include "core/prefs/KeyedArchive.h"
#include "core/session/SessionFiles.h"

using namespace tallyfox;
using namespace Qt::StringLiterals;

using RunTest = test::ControllerTest;

namespace {

// Reads gPrefs afresh at each call, so a call made after a run sees what that run stored. With
// nothing stored the map is empty, and a lookup in it gives an empty value.
QVariantMap storedRunSettings()
{
    return gPrefs->objectForKey(settings::controlSettings).toMap();
}

// Dates are stored as points in time, so the value is turned to local time before its day is
// taken. Local midnight of 2/1/2024 two hours east of UTC is 22:00 on 1/31 in UTC, which would
// give the wrong day.
QDate storedDate(const QString& key)
{
    return storedRunSettings().value(key).toDateTime().toLocalTime().date();
}

} // namespace

TEST_F(RunTest, aNewQIFFileIsProposedWithTodaysDate)
{
    open(u"june.qif"_s, test::bankQIF);
    controller->processTheTransactions();
    ASSERT_EQ(panels->saveRequests.size(), 1);
    const SavePanelRequest& request = panels->saveRequests.first();
    // The name carries the day with hyphens, so this holds only while the test clock stands at
    // 3/15/2024.
    EXPECT_EQ(request.proposedName, u"QIF Import 3-15-2024.qif"_s);
    EXPECT_EQ(request.allowedExtensions, QStringList{u"qif"_s});
    EXPECT_EQ(request.directory, homePath());
    // Cancelled: the session ends and nothing is run.
    EXPECT_FALSE(controller->session().processing);
    EXPECT_FALSE(window.onScreen);
    EXPECT_FALSE(controller->running());
    // An absent path and an empty one both read as an empty string here; either way the cancelled
    // panel left no output path behind.
    EXPECT_EQ(storedRunSettings().value(u"outputFilePath"_s).toString(), QString());
}

TEST_F(RunTest, delimitedOutputIsProposedWithItsExtension)
{
    addOutputFormat(u"Bank CSV"_s, u"Bank"_s, true, {u"Date"_s, u"Amount"_s});
    addOutputFormat(u"Bank Tabs"_s, u"Bank"_s, false, {u"Date"_s, u"Amount"_s});
    // Apart from their names the two formats differ only in the flag given to addOutputFormat():
    // true leads to csv, false to txt.
    for (const auto& [format, name, extension] : QList<std::tuple<QString, QString, QString>>{
             {u"Bank CSV"_s, u"Tallyfox.csv"_s, u"csv"_s}, {u"Bank Tabs"_s, u"Tallyfox.txt"_s, u"txt"_s}}) {
        // The panels outlive a turn of the loop. Without this the second turn would count two
        // requests and stop at the size check.
        panels->saveRequests.clear();
        // The file is opened again in each turn because the unanswered save panel ended the
        // session before.
        open(u"june.qif"_s, test::bankQIF);
        controller->controlTextDidChange(MainWindowField::outputFormatText, format);
        controller->processTheTransactions();
        ASSERT_EQ(panels->saveRequests.size(), 1);
        EXPECT_EQ(panels->saveRequests.first().proposedName, name);
        EXPECT_EQ(panels->saveRequests.first().allowedExtensions, QStringList{extension});
    }
}

TEST_F(RunTest, anAutomaticRunProposesAQIFNameEvenForDelimitedOutput)
{
    addOutputFormat(u"Bank CSV"_s, u"Bank"_s, true, {u"Date"_s, u"Amount"_s});
    setRunSettings({{u"outputFormat"_s, u"Bank CSV"_s}});
    setOptions({options::runAutomatically});
    // Opening is enough here: with the option set, the save panel comes up without a call to
    // processTheTransactions() and without the window being displayed.
    open(u"june.qif"_s, test::bankQIF);
    EXPECT_EQ(window.displays, 0);
    ASSERT_EQ(panels->saveRequests.size(), 1);
    EXPECT_EQ(panels->saveRequests.first().proposedName, u"QIF Import 3-15-2024.qif"_s);
    // The extension follows the chosen format although the proposed name does not.
    EXPECT_EQ(panels->saveRequests.first().allowedExtensions, QStringList{u"csv"_s});
}

TEST_F(RunTest, runningAutomaticallyIsNotDoneWhenAppending)
{
    // The second option overrules the first: the window comes up and no save panel is asked for.
    setOptions({options::runAutomatically, options::append});
    setAccounts({{u"Checking"_s, u"Bank"_s}});
    open(u"june.qif"_s, test::bankQIF);
    EXPECT_TRUE(window.onScreen);
    EXPECT_TRUE(panels->saveRequests.isEmpty());
}

TEST_F(RunTest, appendingToAnotherFileAsksForItWithTheAppendPanel)
{
    addOutputFormat(u"Bank CSV"_s, u"Bank"_s, true, {u"Date"_s, u"Amount"_s});
    const QString previous = writeFile(u"out/last.csv"_s, u"2/1/2024,5.00\n"_s);
    // The earlier output has to be stored before the file is opened, since the append pop-up used
    // below depends on it.
    setRunSettings({{u"outputFormat"_s, u"Bank CSV"_s}, {u"outputFilePath"_s, previous}});
    open(u"june.qif"_s, test::bankQIF);
    // Item 1 is the choice that asks for another file instead of taking the stored one.
    controller->selectAppendPopUp(1);
    controller->processTheTransactions();
    ASSERT_EQ(panels->openRequests.size(), 1);
    const OpenPanelRequest& request = panels->openRequests.first();
    EXPECT_EQ(request.prompt, u"Append To"_s);
    EXPECT_EQ(request.accessory, PanelAccessory::AppendView);
    EXPECT_EQ(request.allowedExtensions, QStringList{u"csv"_s});
    EXPECT_FALSE(request.allowNoExtension);
    EXPECT_TRUE(panels->saveRequests.isEmpty());
    EXPECT_FALSE(controller->session().processing); // cancelled
}

TEST_F(RunTest, appendingToTheTabFileOfADelimitedFormatAcceptsFilesWithoutExtension)
{
    addOutputFormat(u"Bank Tabs"_s, u"Bank"_s, false, {u"Date"_s, u"Amount"_s});
    setRunSettings({{u"outputFormat"_s, u"Bank Tabs"_s}});
    open(u"june.qif"_s, test::bankQIF);
    // No output path is stored in this test, so the pop-up is not offered and appending is asked
    // for with the switch.
    ASSERT_FALSE(shown().appendPopUp.shown);
    controller->setAppendSwitch(true);
    controller->processTheTransactions();
    ASSERT_EQ(panels->openRequests.size(), 1);
    EXPECT_EQ(panels->openRequests.first().allowedExtensions, QStringList{u"txt"_s});
    EXPECT_TRUE(panels->openRequests.first().allowNoExtension);
}

TEST_F(RunTest, aQIFFileIsReportedAtTheLineOfTheInputWhereItIsDamaged)
{
    // An answer is given so that the missing output file at the end cannot be put down to a
    // cancelled panel.
    panels->answerSave(homeFile(u"out.qif"_s));
    open(u"bad.qif"_s, u"\n!Type:Bank\nD3/1/2024\nT5\nDnot a date\nT6\n^\n"_s);
    ASSERT_EQ(controller->skippedLines(), 2);
    controller->processTheTransactions();
    EXPECT_EQ(lastAlertTitle(), u"Invalid Input"_s);
    EXPECT_EQ(lastAlertText(),
              u"File \"bad.qif\" appears to contain corrupted QIF on line 5; it cannot be processed."_s);
    EXPECT_FALSE(controller->session().processing);
    EXPECT_FALSE(QFileInfo::exists(homeFile(u"out.qif"_s)));
}

TEST_F(RunTest, theRunRemembersItsSettings)
{
    addOutputFormat(u"Bank CSV"_s, u"Bank"_s, true, {u"Date"_s, u"Amount"_s});
    const QString output = homeFile(u"out/june.csv"_s);
    QDir().mkpath(homeFile(u"out"_s));
    panels->answerSave(output);
    open(u"june.qif"_s, test::bankQIF);
    controller->controlTextDidChange(MainWindowField::outputFormatText, u"Bank CSV"_s);
    controller->selectWhichTransactions(dateRange);
    // One date has a two-digit year and the other a four-digit one; both must be stored as days in
    // 2024.
    controller->controlTextDidChange(MainWindowField::dateFromString, u"2/1/24"_s);
    controller->controlTextDidChange(MainWindowField::dateToString, u"3/10/2024"_s);
    // Called once both ends of the range are typed, so that it sees the complete range.
    controller->checkDateRange();
    controller->controlTextDidChange(MainWindowField::outputNumberString, u"88"_s);
    // Choice 3 stands for two reading options together, which is why the tag checked below
    // combines two flags.
    controller->selectInputQIFType(3);
    controller->processTheTransactions();

    const QVariantMap stored = storedRunSettings();
    EXPECT_EQ(stored.value(u"whichTransactions"_s).toLongLong(), 2);
    EXPECT_EQ(storedDate(u"dateFrom"_s), QDate(2024, 2, 1));
    EXPECT_EQ(storedDate(u"dateTo"_s), QDate(2024, 3, 10));
    EXPECT_EQ(stored.value(u"outputDate"_s).toString(), u"3/15/2024"_s);
    EXPECT_EQ(stored.value(u"outputNumberString"_s).toString(), u"88"_s);
    EXPECT_EQ(stored.value(u"outputFilePath"_s).toString(), output);
    EXPECT_EQ(stored.value(u"outputFormat"_s).toString(), u"Bank CSV"_s);
    EXPECT_EQ(stored.value(u"inputQIFType"_s).toLongLong(), 3);
    EXPECT_EQ(controller->bankingCreditCardQIF().qifInputTypeTag,
              BankingCreditCardQIF::swapDescriptionAndMemoTag | BankingCreditCardQIF::invertSignTag);
    // The open panels keep the input's folder. The output panels' folder is one an output was
    // written to, and the walk (with no window to ask in) wrote none.
    EXPECT_EQ(gPrefs->objectForKey(settings::lastRootDirectory).toString(), homePath());
    EXPECT_FALSE(gPrefs->objectForKey(sessionfiles::lastOutputDirectoryKey).isValid());
}

TEST_F(RunTest, lastMonthIsTheWholeMonthBefore)
{
    struct Case {
        QDate today;
        QDate from;
        QDate to;
    };
    // The cases cover a leap-year February of 29 days, a January whose last month lies in the year
    // before, and a 31st whose last month has only 30 days.
    const QList<Case> cases = {
        {QDate(2024, 3, 15), QDate(2024, 2, 1), QDate(2024, 2, 29)},
        {QDate(2024, 1, 1), QDate(2023, 12, 1), QDate(2023, 12, 31)},
        {QDate(2023, 12, 31), QDate(2023, 11, 1), QDate(2023, 11, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.today.toString().toStdString());
        // The clock is moved before the file is opened, so the whole session sees the same today.
        clock::setNowForTesting(QDateTime(c.today, QTime(9, 0)));
        panels->answerSave(homeFile(u"out.qif"_s));
        // A transaction in each case's last month: a range that holds none is refused before the run.
        open(u"months.qif"_s, u"!Type:Bank\nD2/15/2024\nT-1.00\nPA\n^\nD12/15/2023\nT-2.00\nPB\n^\n"
                              u"D11/15/2023\nT-3.00\nPC\n^\n"_s);
        controller->selectWhichTransactions(lastMonth);
        controller->processTheTransactions();
        EXPECT_EQ(controller->runFromDate(), c.from);
        EXPECT_EQ(controller->runToDate(), c.to);
        // The computed range is also stored, although no dates were typed.
        EXPECT_EQ(storedDate(u"dateFrom"_s), c.from);
        EXPECT_EQ(storedDate(u"dateTo"_s), c.to);
        // Ends this case's session so that the next one opens its file from a fresh state.
        controller->cancel();
    }
}

TEST_F(RunTest, allTransactionsRunFromTheDistantPastToTheDistantFuture)
{
    panels->answerSave(homeFile(u"out.qif"_s));
    open(u"june.qif"_s, test::bankQIF);
    controller->processTheTransactions();
    // A run without a range still has two dates, the outermost ones, so code that compares dates
    // needs no special case.
    EXPECT_EQ(controller->runFromDate(), runsettings::distantPast);
    EXPECT_EQ(controller->runToDate(), runsettings::distantFuture);
    EXPECT_EQ(storedDate(u"dateTo"_s), runsettings::distantFuture);
}

TEST_F(RunTest, aHiddenReadingOptionReadsAsItsFirstItem)
{
    setRunSettings({{u"inputQIFType"_s, qint64(2)}});
    panels->answerSave(homeFile(u"out.qif"_s));
    open(u"stmt.ofx"_s,
         u"OFXHEADER:100\n<OFX><BANKMSGSRSV1><STMTTRN><DTPOSTED>20240301<TRNAMT>-5.00</STMTTRN>"_s);
    ASSERT_FALSE(shown().qifTypePopUp);
    // The pop-up is hidden for this input but keeps its stored choice of 2. The run must use 0 all
    // the same, and the choice is not lost.
    EXPECT_EQ(shown().inputQIFType.selected, 2);
    controller->selectQFXInputType(1);
    controller->processTheTransactions();
    EXPECT_EQ(controller->bankingCreditCardQIF().qifInputTypeTag, 0);
    EXPECT_EQ(controller->bankingCreditCardQIF().qfxInputTypeIndex, 1);
}

TEST_F(RunTest, withOneAccountOfferedTheEmptyFieldStandsForIt)
{
    setOptions({options::append});
    setAccounts({{u"Checking"_s, u"Bank"_s}});
    panels->answerSave(homeFile(u"out.qif"_s));
    open(u"june.qif"_s, test::bankQIF);
    // Emptied after opening, so the account can only come from the single one on offer.
    controller->controlTextDidChange(MainWindowField::quickenAccountText, QString());
    ASSERT_TRUE(shown().processTheTransactionsButton);
    controller->processTheTransactions();
    EXPECT_EQ(controller->session().account, u"Checking"_s);
    EXPECT_EQ(controller->continuationSettings().value(u"account"_s).toString(), u"Checking"_s);
}

TEST_F(RunTest, theWalksViewOfTheWindowsSettings)
{
    setOptions({options::markBankTransactionsAsCleared});
    panels->answerSave(homeFile(u"out.qif"_s));
    open(u"june.qif"_s, test::bankQIF);
    controller->setSameDateSwitch(true);
    controller->controlTextDidChange(MainWindowField::outputDateString, u"3/31/2024"_s);
    controller->controlTextDidChange(MainWindowField::outputNumberString, u"77"_s);
    controller->processTheTransactions();
    EXPECT_EQ(controller->outputDate(), u"3/31/2024"_s);
    // The typed 77 is not used while the switch is off, yet continuationSettings() below still
    // hands it on as text.
    EXPECT_EQ(controller->outputNumber(), QString()); // its switch is off
    EXPECT_TRUE(controller->markAsCleared());
    EXPECT_FALSE(controller->markAsUncleared());
    const QVariantMap settings = controller->continuationSettings();
    EXPECT_EQ(settings.value(u"outputFormatText"_s).toString(), u"QIF"_s);
    // The type is checked apart from the value because toBool() would also accept a number or a
    // text.
    EXPECT_EQ(settings.value(u"sameDateSwitch"_s).typeId(), QMetaType::Bool);
    EXPECT_TRUE(settings.value(u"sameDateSwitch"_s).toBool());
    EXPECT_FALSE(settings.value(u"sameNumberSwitch"_s).toBool());
    EXPECT_EQ(settings.value(u"outputDateString"_s).toString(), u"3/31/2024"_s);
    EXPECT_EQ(settings.value(u"outputNumberString"_s).toString(), u"77"_s);
    EXPECT_EQ(settings.value(u"account"_s).toString(),
              u"(Specify proper account in your financial software.)"_s);
}
