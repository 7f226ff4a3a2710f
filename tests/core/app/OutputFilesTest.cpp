// The files a run writes, where writing can lose something: the preference store or the input
// chosen for the output, a disk that refuses the bytes, a named pipe in the file's place.
#include "ControllerTestSupport.h"

#include "core/bank/ConfirmationDialog.h"
#include "core/base/AtomicFile.h"
#include "core/base/Folders.h"
#include "core/session/SessionFiles.h"
#include "core/prefs/KeyedArchive.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// The confirmation window, where the walk waits for the user.
class WaitingConfirmation final : public ConfirmationDialogPresenter {
public:
    void show(const ConfirmationDialogState&) override {}
    void showAgain() override {}
    void close() override {}
};

} // namespace

class OutputFilesTest : public test::ControllerTest {
protected:
    void SetUp() override
    {
        test::ControllerTest::SetUp();
        setOptions({options::dontAddCategories});
        ASSERT_TRUE(gPrefs->synchronize()); // the store file exists
    }
    void TearDown() override
    {
        controller->bankingCreditCardQIF().setConfirmationPresenter(nullptr);
        test::ControllerTest::TearDown();
    }

    static QString fileText(const QString& path) { return fromMacRoman(test::readFile(path)); }
    // The store is still a store (the run itself writes it, remembering its folder).
    static bool storeReads()
    {
        return KeyedArchive::readFile(gPrefs->prefsPath(), KeyedArchive::Form::ArchiveOrPropertyList)
            .has_value();
    }
    // The alerts titled so, in order.
    QList<test::ScriptedPrompts::Alert> alertsTitled(const QString& title) const
    {
        QList<test::ScriptedPrompts::Alert> found;
        for (const auto& alert : user->alerts) {
            if (alert.message == title)
                found.append(alert);
        }
        return found;
    }

    WaitingConfirmation confirmation;
};

// The save panel's choice that is the store or the input, under any of its names, is refused in
// an alert that says why, and the panel is shown again.
TEST_F(OutputFilesTest, theStoreOrTheInputChosenForTheOutputIsRefused)
{
    struct Case {
        const char* what;
        QString chosen;
        QString reason;
    };
    const QString input = writeFile(u"june.qif"_s, test::bankQIF);
    ASSERT_TRUE(QFile::link(gPrefs->prefsPath(), homeFile(u"store-link.qif"_s)));
    ASSERT_EQ(::link(QFile::encodeName(input).constData(),
                     QFile::encodeName(homeFile(u"june-too.qif"_s)).constData()),
              0);
    const QList<Case> cases = {
        {"the store", gPrefs->prefsPath(), u"It is the file Tallyfox keeps its settings in"_s},
        {"the store through a link", homeFile(u"store-link.qif"_s),
         u"It is the file Tallyfox keeps its settings in"_s},
        {"the input", input, u"It is the file being converted"_s},
        {"the input under a second name", homeFile(u"june-too.qif"_s), u"It is the file being converted"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        user->alerts.clear();
        panels->saveRequests.clear();
        const QString good = homeFile(u"good.qif"_s);
        panels->answerSave(c.chosen);
        panels->answerSave(good);
        ASSERT_TRUE(controller->application(input));
        controller->processTheTransactions();

        const auto refusals = alertsTitled(u"Output File Not Usable"_s);
        ASSERT_EQ(refusals.size(), 1);
        EXPECT_EQ(refusals.first().informativeText,
                  u"The output cannot be saved in the file \"%1\": %2.\r\rChoose another file for it."_s.arg(
                      QFileInfo(c.chosen).fileName(), c.reason));
        EXPECT_EQ(panels->saveRequests.size(), 2);
        EXPECT_EQ(lastAlertText(), u"\r\r2 transactions output to file \"good.qif\"."_s);
        EXPECT_TRUE(fileText(good).startsWith(u"!Type:Bank\nD3/1/2024"_s));
        EXPECT_TRUE(storeReads());
        EXPECT_EQ(fileText(input), test::bankQIF);
        QFile::remove(good);
    }
}

// The file to append to that is the input is refused too, and the append panel shown again.
TEST_F(OutputFilesTest, theInputChosenToAppendToIsRefused)
{
    addOutputFormat(u"Bank CSV"_s, u"Bank"_s, true, {u"Date"_s, u"Description"_s, u"Amount"_s});
    setRunSettings({{u"outputFormat"_s, u"Bank CSV"_s}});
    const QString input = writeFile(u"june.csv.qif"_s, test::bankQIF);
    const QString previous = writeFile(u"earlier.csv"_s, u"2/1/2024,OLD,-1.00\n"_s);
    panels->answerOpen(input);
    panels->answerOpen(previous);
    ASSERT_TRUE(controller->application(input));
    controller->setAppendSwitch(true);
    controller->processTheTransactions();
    EXPECT_EQ(alertsTitled(u"Output File Not Usable"_s).size(), 1);
    EXPECT_EQ(panels->openRequests.size(), 2);
    EXPECT_EQ(fileText(input), test::bankQIF);
    EXPECT_EQ(fileText(previous),
              u"2/1/2024,OLD,-1.00\n3/1/2024,COFFEE SHOP,-12.50\n3/4/2024,PAYROLL,1500.00\n"_s);
}

// A run that goes straight into the remembered output file, which is now the input: refused at
// the write, and saved in another file.
TEST_F(OutputFilesTest, theRememberedOutputThatIsNowTheInputIsNotWritten)
{
    setOptions({options::dontAddCategories, options::append});
    setAccounts({{u"Checking"_s, u"Bank"_s}});
    const QString input = writeFile(
        u"last.qif"_s, u"!Account\nNChecking\nTBank\n^\n!Type:Bank\nD2/1/2024\nPOLD\nT-1.00\n^\n"_s);
    const QString before = fileText(input);
    setRunSettings({{u"outputFilePath"_s, input}});
    const QString elsewhere = homeFile(u"elsewhere.qif"_s);
    user->answerAlert(u"Save in Another File…"_s);
    panels->answerSave(elsewhere);
    ASSERT_TRUE(controller->application(input));
    ASSERT_TRUE(controller->doAppend());
    controller->processTheTransactions();
    const auto failures = alertsTitled(u"Output File Not Written"_s);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.first().informativeText.startsWith(
        u"The 1 transaction of this run could not be written to the file \"last.qif\": It is the file being "
        u"converted."_s))
        << failures.first().informativeText.toStdString();
    EXPECT_EQ(fileText(input), before);
    EXPECT_EQ(lastAlertText(), u"\r\r1 transaction output to file \"elsewhere.qif\"."_s);
}

// A disk that refuses the bytes at any step: the old file stays whole (the two earlier runs of
// a file appended to), the system's reason is shown, and the transactions go to another file.
TEST_F(OutputFilesTest, aRefusedWriteKeepsTheOldFileAndSaysWhy)
{
    struct Case {
        AtomicFile::Step step;
        int error;
    };
    const Case cases[] = {
        {AtomicFile::Step::Write, ENOSPC}, {AtomicFile::Step::Sync, EIO},
        {AtomicFile::Step::Sync, ENOSPC},  {AtomicFile::Step::Close, EIO},
        {AtomicFile::Step::Rename, EXDEV},
    };
    addOutputFormat(u"Bank CSV"_s, u"Bank"_s, true, {u"Date"_s, u"Description"_s, u"Amount"_s});
    const QString twoRuns = u"2/1/2024,OLD,-1.00\n2/2/2024,OLDER,-2.00\n"_s;
    for (const Case& c : cases) {
        const QString reason = QString::fromLocal8Bit(std::strerror(c.error));
        SCOPED_TRACE(reason.toStdString());
        user->alerts.clear();
        const QString previous = writeFile(u"out/last.csv"_s, twoRuns);
        const QString elsewhere = homeFile(u"elsewhere.csv"_s);
        setRunSettings({{u"outputFormat"_s, u"Bank CSV"_s}, {u"outputFilePath"_s, previous}});
        ASSERT_TRUE(controller->application(writeFile(u"june.qif"_s, test::bankQIF)));
        ASSERT_TRUE(shown().appendPopUp.shown);
        user->answerAlert(u"Save in Another File…"_s);
        panels->answerSave(elsewhere);
        AtomicFile::injectFailureForTesting(c.step, c.error);
        controller->processTheTransactions();

        const auto failures = alertsTitled(u"Output File Not Written"_s);
        ASSERT_EQ(failures.size(), 1);
        EXPECT_TRUE(failures.first().informativeText.startsWith(
            u"The 2 transactions of this run could not be written to the file \"last.csv\": "_s + reason +
            u"."_s))
            << failures.first().informativeText.toStdString();
        EXPECT_EQ(fileText(previous), twoRuns);
        EXPECT_EQ(fileText(elsewhere), u"3/1/2024,COFFEE SHOP,-12.50\n3/4/2024,PAYROLL,1500.00\n"_s);
        EXPECT_EQ(QDir(homeFile(u"out"_s)).entryList(QDir::Files | QDir::Hidden), QStringList{u"last.csv"_s});
        QFile::remove(elsewhere);
    }
}

// A named pipe in the output's place is refused without being opened, and stays a pipe.
TEST_F(OutputFilesTest, aNamedPipeAsTheOutputIsRefused)
{
    const QString pipe = homeFile(u"pipe.qif"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    panels->answerSave(pipe);
    user->answerAlert(u"Discard Them"_s);
    ASSERT_TRUE(controller->application(writeFile(u"june.qif"_s, test::bankQIF)));
    controller->processTheTransactions();
    const auto failures = alertsTitled(u"Output File Not Written"_s);
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.first().informativeText.contains(u"It is a named pipe (FIFO), not a plain file."_s))
        << failures.first().informativeText.toStdString();
    EXPECT_EQ(lastAlertTitle(), u"Transactions Not Saved"_s);
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(pipe).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

// The continuation file never goes over the store or the input; the refusal says why, and
// another place is asked for.
TEST_F(OutputFilesTest, aContinuationGoesNeitherOverTheStoreNorOverTheInput)
{
    setOptions({options::dontAddCategories, options::confirmAllTransactions});
    controller->bankingCreditCardQIF().setConfirmationPresenter(&confirmation);
    const QString input = writeFile(u"june.qif"_s, test::bankQIF);
    const QString good = homeFile(u"june.qifk"_s);
    panels->answerSave(homeFile(u"unused.qif"_s));
    panels->answerSave(gPrefs->prefsPath());
    panels->answerSave(input);
    panels->answerSave(good);
    user->answerAlert(u"Choose Another Place…"_s);
    user->answerAlert(u"Choose Another Place…"_s);
    ASSERT_TRUE(controller->application(input));
    controller->processTheTransactions();
    user->answerCancel({CancelAnswer::FinishLater, false, false});
    controller->bankingCreditCardQIF().cancel();

    const auto refusals = alertsTitled(u"Continuation File Not Created"_s);
    ASSERT_EQ(refusals.size(), 2) << alertTitles().join(u", "_s).toStdString();
    EXPECT_EQ(
        refusals.at(0).informativeText,
        u"The continuation file could not be written to \"org.tallyfox.Tallyfox.prefs\": It is the file "
        u"Tallyfox keeps its settings in.\r\rChoose another place for it, or the work of this run will be lost."_s);
    EXPECT_TRUE(refusals.at(1).informativeText.startsWith(
        u"The continuation file could not be written to \"june.qif\": It is the file being converted."_s));
    EXPECT_EQ(lastAlertTitle(), u"Continuation File Created"_s);
    EXPECT_EQ(fileText(input), test::bankQIF);
    EXPECT_TRUE(KeyedArchive::readFile(good).has_value());
    EXPECT_TRUE(storeReads());
}

// The output panels start in the folder the last output was written to, which the open panel
// does not share: the bank's files are not among those offered to be replaced. The panels refuse
// the input and the store themselves.
TEST_F(OutputFilesTest, theOutputPanelsStartWhereTheLastOutputWentAndRefuseTheInput)
{
    const QString june = writeFile(u"bank/june.qif"_s, test::bankQIF);
    const QString output = homeFile(u"converted/june.qif"_s);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(output).absolutePath()));
    panels->answerSave(output);
    ASSERT_TRUE(controller->application(june));
    controller->processTheTransactions();
    ASSERT_EQ(lastAlertText(), u"\r\r2 transactions output to file \"june.qif\"."_s);
    // Before any output, the home folder: not the input's, where the bank's files are listed.
    ASSERT_EQ(panels->saveRequests.size(), 1);
    EXPECT_EQ(panels->saveRequests.first().directory, homePath());

    const QString july = writeFile(u"bank/july.qif"_s, test::bankQIF);
    ASSERT_TRUE(controller->application(july));
    controller->processTheTransactions(); // the panel is cancelled
    ASSERT_EQ(panels->saveRequests.size(), 2);
    const SavePanelRequest& request = panels->saveRequests.last();
    EXPECT_EQ(request.directory, QFileInfo(output).absolutePath());
    ASSERT_TRUE(request.refusal);
    EXPECT_EQ(request.refusal(july), u"It is the file being converted"_s);
    EXPECT_EQ(request.refusal(gPrefs->prefsPath()), u"It is the file Tallyfox keeps its settings in"_s);
    EXPECT_EQ(request.refusal(homeFile(u"converted/july.qif"_s)), QString());

    controller->processFile(); // cancelled
    ASSERT_FALSE(panels->openRequests.isEmpty());
    EXPECT_EQ(panels->openRequests.last().directory, QFileInfo(june).absolutePath());
}

// A folder of the kernel's (/proc) is never proposed: not as the folder an input was opened from,
// not as the folder where the output could not be written when another file is chosen, not as a
// remembered output folder. The panels start in the last folder that worked, or the home folder.
TEST_F(OutputFilesTest, aFolderOfTheKernelsIsNeverProposed)
{
    if (!onSpecialFileSystem(u"/proc/self"_s))
        GTEST_SKIP() << "no /proc here";
    gPrefs->setObject(u"/proc/self"_s, settings::lastRootDirectory);
    controller->processFile(); // cancelled
    ASSERT_EQ(panels->openRequests.size(), 1);
    EXPECT_EQ(panels->openRequests.last().directory, homePath());

    const QString input = writeFile(u"june.qif"_s, test::bankQIF);
    panels->answerSave(u"/proc/self/june.qif"_s);
    user->answerAlert(u"Save in Another File…"_s);
    user->answerAlert(u"Discard Them"_s);
    ASSERT_TRUE(controller->application(input));
    controller->processTheTransactions();
    ASSERT_EQ(alertsTitled(u"Output File Not Written"_s).size(), 2)
        << alertTitles().join(u", "_s).toStdString();
    ASSERT_EQ(panels->saveRequests.size(), 2);
    EXPECT_EQ(panels->saveRequests.last().directory, homePath());
    EXPECT_EQ(lastAlertTitle(), u"Transactions Not Saved"_s);

    gPrefs->setObject(u"/proc"_s, sessionfiles::lastOutputDirectoryKey);
    ASSERT_TRUE(controller->application(input));
    controller->processTheTransactions(); // cancelled
    EXPECT_EQ(panels->saveRequests.last().directory, homePath());
}

// Another file for an output that could not be written is asked for as the first was: the panel
// opens away from the input's folder and refuses the input itself.
TEST_F(OutputFilesTest, theOtherFileForAFailedOutputIsNeverTheInput)
{
    const QString input = writeFile(u"bank/june.qif"_s, test::bankQIF);
    panels->answerSave(homeFile(u"no-such-folder/june.qif"_s));
    user->answerAlert(u"Save in Another File…"_s);
    user->answerAlert(u"Discard Them"_s);
    ASSERT_TRUE(controller->application(input));
    controller->processTheTransactions();
    ASSERT_EQ(panels->saveRequests.size(), 2) << alertTitles().join(u", "_s).toStdString();
    const SavePanelRequest& request = panels->saveRequests.last();
    EXPECT_EQ(request.directory, homePath());
    ASSERT_TRUE(request.refusal);
    EXPECT_EQ(request.refusal(input), u"It is the file being converted"_s);
    EXPECT_EQ(fileText(input), test::bankQIF);
}
