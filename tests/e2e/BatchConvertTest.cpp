// The batch converter run as its users run it: the program in a process of its own, with a
// store a user of these statements could have (a few instructions, categories, accounts, an
// output format, and the input formats of the corpus statements learned as the learning
// dialogue stores them). Every file of the corpus goes through it, and so do the policy cases;
// each run's exit code, standard output and error, whether the store changed, and every file
// it wrote are kept as a transcript in tests/e2e/expected/ and compared byte for byte.
//
// After a deliberate change, write the transcripts anew and review the differences:
//   tests/e2e/regenerate.sh
#include "CorpusStatements.h"

#include "core/base/AppIdentity.h"
#include "core/base/AtomicFile.h"
#include "core/informat/Formats.h"
#include "core/outformat/OutputFormats.h"
#include "core/prefs/KeyedArchive.h"
#include "core/prefs/Options.h"
#include "core/prefs/Settings.h"
#include "core/prefs/ZuPrefs.h"
#include "core/rules/Accounts.h"
#include "core/rules/Amounts.h"
#include "core/rules/Categories.h"
#include "core/rules/Instructions.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>

#include <sys/stat.h>

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;

namespace {

const QString storeName = u"store.prefs"_s;

// ---- The store ----

InstructionRecord instruction(const QString& match, const QString& description, const QString& category)
{
    InstructionRecord rule{{instr::descriptionMatch, match}, {instr::category, category}};
    if (!description.isEmpty())
        rule.insert(instr::newDescription, description);
    return rule;
}

// The store a user of these statements could have, in gPrefs.
void buildStore()
{
    ZuPrefs::WriteBatch batch(gPrefs);
    // A user who answered the first-run question "Add categories", with the upkeep done.
    gPrefs->setObject(QVariantList{options::textConfirmAllTransactions, options::converted22,
                                   options::accountsInCategories},
                      options::listKey);
    gPrefs->setBool(false, settings::checkForUpdates);

    Categories categories;
    for (const QString& category :
         {u"Dining"_s, u"Groceries"_s, u"Household"_s, u"Cash"_s, u"Income:Salary"_s, u"Auto:Fuel"_s,
          u"Entertainment"_s, u"Bank Charges"_s, u"Housing:Mortgage"_s, u"Interest Exp"_s})
        EXPECT_TRUE(categories.addCategory(category, nullptr)) << category.toStdString();
    Accounts().setAccountsArray({AccountRecord{{acct::name, u"Checking"_s}, {acct::type, acct::bankType}},
                                 AccountRecord{{acct::name, u"Visa"_s}, {acct::type, acct::creditCardType}}});
    categories.updateAccounts();

    Instructions instructions;
    instructions.setInstruction(instruction(u"STARBUCKS"_s, u"Starbucks"_s, u"Dining"_s));
    instructions.setInstruction(instruction(u"TARGET"_s, u"Target"_s, u"Household"_s));
    instructions.setInstruction(instruction(u"ATM WITHDRAWAL"_s, QString(), u"Cash"_s));
    instructions.setInstruction(instruction(u"Whole Foods"_s, u"Whole Foods Market"_s, u"Groceries"_s));
    instructions.setInstruction(instruction(u"Safeway"_s, QString(), u"Groceries"_s));
    instructions.setInstruction(instruction(u"Shell"_s, u"Shell Oil"_s, u"Auto:Fuel"_s));
    instructions.setInstruction(instruction(u"Metreon"_s, u"Metreon Theaters"_s, u"Entertainment"_s));
    instructions.setInstruction(instruction(u"Bank Fee"_s, QString(), u"Bank Charges"_s));
    instructions.setInstruction(instruction(u"Deposit"_s, QString(), u"Income:Salary"_s));
    instructions.setInstruction(instruction(u"JoBob"_s, u"Jo Bob Biggs"_s, u"Entertainment"_s));
    // A payroll deposit written with a memo, and the mortgage payment split into principal and
    // interest for its usual amount.
    InstructionRecord payroll = instruction(u"Payroll"_s, u"Employer Payroll"_s, u"Income:Salary"_s);
    payroll.insert(instr::newMemo, u"Salary"_s);
    instructions.setInstruction(payroll);
    InstructionRecord mortgage = instruction(u"Bank Of Mortgage"_s, QString(), u"Housing:Mortgage"_s);
    Amounts::setAmount({{amt::amount, u"-1,000.00"_s},
                        {amt::amountDescription, u"Mortgage Payment"_s},
                        {amt::amountCategory, u"Housing:Mortgage"_s},
                        {amt::amountMemo, u"Monthly"_s}},
                       mortgage);
    instructions.setInstruction(mortgage);

    OutputFormats().addFormat(OutputFormatRecord{
        {outformat::name, u"Spreadsheet"_s},
        {outformat::separator, outformat::comma},
        {outformat::type, outformat::bankType},
        {outformat::amount, outformat::oneAmount},
        {outformat::order,
         QVariantList{column::date, column::description, column::category, column::amount, column::memo}},
        {outformat::present, QVariantList{true, true, true, true, true}},
    });

    for (const Statement& s : corpusStatements())
        learnFormat(s, readFile(corpusPath(u"csv/"_s + QLatin1StringView(s.corpus))));
}

// ---- Runs and transcripts ----

struct RunResult {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

class BatchConvert : public IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        ASSERT_TRUE(m_work.isValid());
        freshPrefs();
        buildStore();
        ASSERT_TRUE(KeyedArchive::writeFile(storePath(), QVariant(gPrefs->prefs())));
        m_storeBytes = readFile(storePath());
    }

    QString storePath() const { return m_work.filePath(storeName); }
    QString workFile(const QString& name) const { return m_work.filePath(name); }

    // Runs the converter in `folder` with the arguments ("$STORE" and "$OUT/" stand for the
    // store and the work folder).
    RunResult convert(const QStringList& arguments, const QString& folder)
    {
        QStringList expanded;
        for (QString argument : arguments)
            expanded.append(
                argument.replace(u"$STORE"_s, storePath()).replace(u"$OUT/"_s, m_work.path() + u'/'));
        QProcess process;
        process.setWorkingDirectory(folder);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"HOME"_s, homePath());
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(TALLYFOX_CONVERT), expanded);
        RunResult run;
        if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit) {
            ADD_FAILURE() << "tallyfox-convert did not finish: " << process.errorString().toStdString();
            process.kill();
            process.waitForFinished();
            return run;
        }
        run.exitCode = process.exitCode();
        run.out = process.readAllStandardOutput();
        run.err = process.readAllStandardError();
        m_transcript += "$ tallyfox-convert " + arguments.join(u' ').toUtf8() + '\n';
        m_transcript += "exit " + QByteArray::number(run.exitCode) + '\n';
        m_transcript += "stdout:\n" + hidePaths(run.out) + "stderr:\n" + hidePaths(run.err);
        return run;
    }

    // The work folder's files other than the store, and whether the store changed, into the
    // transcript; then the transcript compared with the expected one (or written, when
    // regenerating).
    void checkTranscript(const QString& name)
    {
        m_transcript +=
            "store " + QByteArray(readFile(storePath()) == m_storeBytes ? "unchanged" : "changed") + '\n';
        QStringList files = QDir(m_work.path()).entryList(QDir::Files, QDir::Name);
        files.removeAll(storeName);
        for (const QString& file : files)
            m_transcript += "== " + file.toUtf8() + '\n' + readFile(workFile(file));

        const QString expectedPath = QStringLiteral(TALLYFOX_E2E_EXPECTED) + u'/' + name + u".txt"_s;
        if (qEnvironmentVariableIsSet("TALLYFOX_E2E_REGENERATE")) {
            QDir().mkpath(QFileInfo(expectedPath).absolutePath());
            QSaveFile file(expectedPath);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(m_transcript) == m_transcript.size() &&
                        file.commit())
                << expectedPath.toStdString();
            return;
        }
        const QByteArray expected = readFile(expectedPath);
        ASSERT_FALSE(expected.isEmpty())
            << "no transcript " << expectedPath.toStdString() << " (tests/e2e/regenerate.sh writes it)";
        EXPECT_EQ(m_transcript.toStdString(), expected.toStdString()) << name.toStdString();
    }

    QByteArray hidePaths(QByteArray text) const
    {
        text.replace(QFile::encodeName(storePath()), "$STORE");
        text.replace(QFile::encodeName(m_work.path()), "$OUT");
        text.replace(QFile::encodeName(QStringLiteral(TALLYFOX_CORPUS)), "$CORPUS");
        return text;
    }

    QTemporaryDir m_work;
    QByteArray m_storeBytes;
    QByteArray m_transcript;
};

// ---- Every file of the corpus ----

// The corpus files as "<kind>/<file>".
std::vector<std::string> corpusFiles()
{
    std::vector<std::string> files;
    for (const QString& kind : {u"qif"_s, u"ofx"_s, u"csv"_s, u"lists"_s, u"invest"_s}) {
        const QDir folder(corpusPath(kind));
        for (const QString& file : folder.entryList(QDir::Files, QDir::Name))
            files.push_back(QString(kind + u"/"_s + file).toStdString());
    }
    return files;
}

class CorpusFile : public BatchConvert, public ::testing::WithParamInterface<std::string> {};

// Each file as a user converts it with their store: the output beside the others in one
// folder, every choice left to the session.
TEST_P(CorpusFile, convertsAsTheTranscriptShows)
{
    const QString relative = QString::fromStdString(GetParam());
    const QString kind = relative.section(u'/', 0, 0);
    const QString file = relative.section(u'/', 1);
    const RunResult run =
        convert({u"--prefs"_s, u"$STORE"_s, u"--output"_s, u"$OUT/converted.qif"_s, file}, corpusPath(kind));
    // Whatever the file holds, the converter answers in its words and with one of its codes; an
    // investment statement whose types and securities the store does not know needs a decision.
    EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 2 || (kind == u"invest"_s && run.exitCode == 1))
        << run.err.toStdString();
    if (run.exitCode == 0)
        EXPECT_TRUE(run.out.contains("output")) << run.out.toStdString();
    else
        EXPECT_FALSE(run.err.isEmpty());
    checkTranscript(u"corpus/"_s + relative);
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusFile, ::testing::ValuesIn(corpusFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                             return name;
                         });

// ---- The policies and the command line ----

struct PolicyCase {
    const char* name;
    const char* folder; // under tests/data; the converter runs there
    // One or more runs, one after the other, on the same store and work folder.
    std::vector<QStringList> runs;
    // Made before the runs: what the work folder holds besides the store.
    void (*prepare)(const QString& work) = nullptr;
    // The setting "MaximumInputSize" in the store (0: the store holds none).
    double maximumInputSize = 0;
};

// A folder of things that are no regular files: two pipes (one named as a continuation file, one
// as an exported input format), and a folder named like a statement. Kept below the work folder,
// whose files the transcript lists and reads.
void makeSpecialFiles(const QString& work)
{
    const QString folder = work + u"/special"_s;
    ASSERT_TRUE(QDir().mkpath(folder + u"/statement.qif"_s));
    for (const QString& name : {u"pipe.qif"_s, u"pipe.qifk"_s, u"pipe.lxef"_s})
        ASSERT_EQ(::mkfifo(QFile::encodeName(folder + u'/' + name).constData(), 0600), 0);
}

// Instruction files as a person edits them: one with a bad row, one for a single run.
void makeInstructionFiles(const QString& work)
{
    const QByteArray header = "kind,match,amount,description,memo,category,confirm,number,empty\r\n";
    QFile bad(work + u"/bad.csv"_s);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(header +
              "description,WALLY,,Walmart,,Groceries,,,\r\ndescription,ZOO,,,,Household,Y,maybe,\r\n");
    QFile one(work + u"/run.csv"_s);
    ASSERT_TRUE(one.open(QIODevice::WriteOnly));
    one.write(header + "description,WALLY,,\"Walmart, as taught\",,Groceries,,,\r\n");
}

// Two statements of one account that overlap (the second begins with the last two of the
// first), one with two equal transactions on a day, and an OFX statement whose bank gave its
// transactions new ids.
void makeOverlappingStatements(const QString& work)
{
    const auto write = [&work](const QString& name, const QByteArray& bytes) {
        QFile file(work + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(u"first.qif"_s, "!Type:Bank\nD3/1/2024\nT-4.50\nPCOFFEE\n^\nD3/2/2024\nT-60.00\nPGROCER\n^\n"
                          "D3/4/2024\nT1500.00\nPPAYROLL\n^\nD3/5/2024\nT-20.00\nPTAXI\n^\n");
    write(u"second.qif"_s, "!Type:Bank\nD3/6/2024\nT1500.00\nPPAYROLL\n^\nD3/5/2024\nT-20.00\nPTAXI\n^\n"
                           "D3/8/2024\nT-4.50\nPCOFFEE\n^\nD3/8/2024\nT-4.50\nPCOFFEE\n^\n");
    write(u"third.qif"_s, "!Type:Bank\nD3/8/2024\nT-4.50\nPCOFFEE\n^\nD3/8/2024\nT-4.50\nPCOFFEE\n^\n"
                          "D3/8/2024\nT-4.50\nPCOFFEE\n^\nD3/12/2024\nT-20.00\nPTAXI\n^\n");
    QByteArray ofx = readFile(corpusPath(u"ofx/ledgerautosync-no-institution.ofx"_s));
    write(u"statement.ofx"_s, ofx);
    write(u"new-ids.ofx"_s, ofx.replace("<FITID>", "<FITID>NEW"));
}

const PolicyCase policyCases[] = {
    // A transaction that matches no instruction stops the run with code 1 and writes nothing,
    // and every such transaction is named; with skip they are left out.
    {"unmatchedFail",
     "corpus/qif",
     {{u"--prefs"_s, u"$STORE"_s, u"--output"_s, u"$OUT/out.qif"_s, u"--unmatched=fail"_s,
       u"jgnash-bank1.qif"_s}}},
    {"unmatchedSkip",
     "corpus/qif",
     {{u"--prefs"_s, u"$STORE"_s, u"--output"_s, u"$OUT/out.qif"_s, u"--unmatched=skip"_s,
       u"jgnash-bank1.qif"_s}}},
    // Every transaction matched: fail has nothing to refuse.
    {"unmatchedFailAllMatched",
     "corpus/qif",
     {{u"--prefs"_s, u"$STORE"_s, u"--output"_s, u"$OUT/out.qif"_s, u"--unmatched=fail"_s,
       u"qif2json-normalTransactions.qif"_s}}},
    // Appending: the first run makes the file with its account header, the second adds to it.
    {"appendTwice",
     "corpus/ofx",
     {{u"--prefs"_s, u"$STORE"_s, u"--append"_s, u"--account"_s, u"Checking"_s, u"--output"_s,
       u"$OUT/checking.qif"_s, u"fixofx-checking.ofx"_s},
      {u"--prefs"_s, u"$STORE"_s, u"--append"_s, u"--account"_s, u"Checking"_s, u"--output"_s,
       u"$OUT/checking.qif"_s, u"ledgerautosync-checking-payee-match.ofx"_s}}},
    // Several inputs appended to one file in one run.
    {"appendSeveralInputs",
     "corpus/ofx",
     {{u"--prefs"_s, u"$STORE"_s, u"--append"_s, u"--account"_s, u"Checking"_s, u"--output"_s,
       u"$OUT/checking.qif"_s, u"fixofx-checking.ofx"_s, u"ledgerautosync-checking-payee-match.ofx"_s}}},
    // Appending needs the account, and a QIF file that is not the program's own is not touched.
    {"appendNeedsAccount",
     "corpus/ofx",
     {{u"--prefs"_s, u"$STORE"_s, u"--append"_s, u"--output"_s, u"$OUT/checking.qif"_s,
       u"fixofx-checking.ofx"_s}}},
    {"appendRefusesForeignQIF",
     "corpus/ofx",
     {{u"--prefs"_s, u"$STORE"_s, u"--output"_s, u"$OUT/plain.qif"_s, u"fixofx-checking.ofx"_s},
      {u"--prefs"_s, u"$STORE"_s, u"--append"_s, u"--account"_s, u"Checking"_s, u"--output"_s,
       u"$OUT/plain.qif"_s, u"ledgerautosync-checking-payee-match.ofx"_s}}},
    // The range, ISO and as the program writes dates, and one date and number for all.
    {"dateRange",
     "corpus/qif",
     {{u"--prefs"_s, u"$STORE"_s, u"--output"_s, u"$OUT/out.qif"_s, u"--from"_s, u"2018-12-18"_s, u"--to"_s,
       u"12/19/2018"_s, u"actual-data.qif"_s}}},
    {"sameDateAndNumber",
     "corpus/qif",
     {{u"--prefs"_s, u"$STORE"_s, u"--output"_s, u"$OUT/out.qif"_s, u"--date"_s, u"2024-02-29"_s,
       u"--number"_s, u"1001"_s, u"jgnash-bank1.qif"_s}}},
    // A delimited output format, and appending to its file.
    {"spreadsheetOutput",
     "corpus/qif",
     {{u"--prefs"_s, u"$STORE"_s, u"--output-format"_s, u"Spreadsheet"_s, u"--output"_s, u"$OUT/out.csv"_s,
       u"qif2json-normalTransactions.qif"_s},
      {u"--prefs"_s, u"$STORE"_s, u"--output-format"_s, u"Spreadsheet"_s, u"--append"_s, u"--output"_s,
       u"$OUT/out.csv"_s, u"rubyqif-3_records_mmddyy.qif"_s}}},
    // The output format is for bank transactions only.
    {"outputFormatOfAnotherType",
     "corpus/ofx",
     {{u"--prefs"_s, u"$STORE"_s, u"--output-format"_s, u"Spreadsheet"_s, u"--output"_s, u"$OUT/out.csv"_s,
       u"ofxrb-credit_card_statement_102.ofx"_s}}},
    // Text whose format has no match text, named; its dates (month/year/day) are not among the
    // forms the intake looks for, so it is refused as text without a date.
    {"textWithoutADateTheIntakeReads",
     "corpus/csv",
     {{u"--prefs"_s, u"$STORE"_s, u"--input-format"_s, u"Hledger Tabs"_s, u"--output"_s, u"$OUT/out.qif"_s,
       u"hledger-csv-sample.tsv"_s}}},
    // A CSV file whose header begins like a QIF date line ("Date,...") is no QIF when a stored
    // input format knows it: read as text by that format, and the same with the format named.
    {"textTakenForQIF",
     "corpus/csv",
     {{u"--prefs"_s, u"$STORE"_s, u"--output"_s, u"$OUT/out.qif"_s, u"csv2ofx-mint.csv"_s},
      {u"--prefs"_s, u"$STORE"_s, u"--input-format"_s, u"Mint"_s, u"--output"_s, u"$OUT/out.qif"_s,
       u"csv2ofx-mint.csv"_s}}},
    // A finance program's list export: its lists are not taken unless asked for.
    {"listsAnsweredNo",
     "corpus/lists",
     {{u"--prefs"_s, u"$STORE"_s, u"--output"_s, u"$OUT/out.qif"_s, u"quiffen-test.qif"_s}}},
    // The lists taken for the run only, then kept with --learn.
    {"listsImported",
     "corpus/lists",
     {{u"--prefs"_s, u"$STORE"_s, u"--import-lists"_s, u"--output"_s, u"$OUT/out.qif"_s,
       u"quiffen-test.qif"_s},
      {u"--prefs"_s, u"$STORE"_s, u"--import-lists"_s, u"--learn"_s, u"--output"_s, u"$OUT/out.qif"_s,
       u"quiffen-test.qif"_s}}},
    // Text confirmed as shown, learned: the descriptions and categories reach the store.
    {"learnFromConfirmations",
     "corpus/csv",
     {{u"--prefs"_s, u"$STORE"_s, u"--learn"_s, u"--output"_s, u"$OUT/out.qif"_s,
       u"csv2ofx-capitalone.csv"_s}}},
    // A statement transaction without an amount is left out and named; the others are written.
    {"unreadableTransaction",
     "e2e/batch",
     {{u"--prefs"_s, u"$STORE"_s, u"--output"_s, u"$OUT/out.qif"_s, u"missing-amount.ofx"_s}}},
    // A download cut short: said to be incomplete, the transaction it cuts named and left out,
    // the whole ones written.
    {"cutDownload",
     "e2e/batch",
     {{u"--prefs"_s, u"$STORE"_s, u"--output"_s, u"$OUT/out.qif"_s, u"cut-download.ofx"_s}}},
    // A transaction tag in lower case with a blank is read; a misspelt one is named.
    {"unmarkedTransaction",
     "e2e/batch",
     {{u"--prefs"_s, u"$STORE"_s, u"--output"_s, u"$OUT/out.qif"_s, u"unmarked-transaction.ofx"_s}}},
    // QIF with an amount that is not a number, a currency code, a day-first date, a missing "^"
    // and a last transaction cut off: each defective one named with its line, the others written.
    // Its one day-first date would prove the order of the others, so the order is given.
    {"qifDefects",
     "e2e/batch",
     {{u"--prefs"_s, u"$STORE"_s, u"--output"_s, u"$OUT/out.qif"_s, u"--date-order"_s, u"month-first"_s,
       u"defects.qif"_s}}},
    // Dates that can only be read day first: refused as they are read month first, read so when
    // the order is given; an order given is the user's word for it (month-first dates read day
    // first are named as dates that do not exist); an order that is none is a usage error.
    {"dateOrder",
     "corpus/qif",
     {{u"--prefs"_s, u"$STORE"_s, u"--output"_s, u"$OUT/out.qif"_s, u"rubyqif-3_records_dmyy.qif"_s},
      {u"--prefs"_s, u"$STORE"_s, u"--output"_s, u"$OUT/out.qif"_s, u"--date-order"_s, u"day-first"_s,
       u"rubyqif-3_records_dmyy.qif"_s},
      {u"--prefs"_s, u"$STORE"_s, u"--output"_s, u"$OUT/mmddyy.qif"_s, u"--date-order"_s, u"day-first"_s,
       u"rubyqif-3_records_mmddyy.qif"_s},
      {u"--prefs"_s, u"$STORE"_s, u"--date-order"_s, u"sideways"_s, u"rubyqif-3_records_dmyy.qif"_s}}},
    // "\r\n", "\r" and "\n" line ends in one file: every line on its own.
    {"mixedLineEnds",
     "e2e/batch",
     {{u"--prefs"_s, u"$STORE"_s, u"--output"_s, u"$OUT/out.qif"_s, u"mixed-line-ends.qif"_s}}},
    // A CSV export cut inside its last amount.
    {"cutExport",
     "e2e/batch",
     {{u"--prefs"_s, u"$STORE"_s, u"--output"_s, u"$OUT/out.qif"_s, u"cut-export.csv"_s}}},
    // Bad input and usage: each told, code 2, nothing written.
    {"missingInput",
     "corpus/qif",
     {{u"--prefs"_s, u"$STORE"_s, u"--output"_s, u"$OUT/out.qif"_s, u"no-such-file.qif"_s}}},
    {"usageErrors",
     "corpus/qif",
     {{u"--prefs"_s, u"$STORE"_s},
      {u"--prefs"_s, u"$STORE"_s, u"--unmatched=sometimes"_s, u"jgnash-bank1.qif"_s},
      {u"--prefs"_s, u"$STORE"_s, u"--output"_s, u"$OUT/out.qif"_s, u"jgnash-bank1.qif"_s,
       u"actual-data.qif"_s},
      {u"--prefs"_s, u"$STORE"_s, u"--last-month"_s, u"--from"_s, u"2024-01-01"_s, u"jgnash-bank1.qif"_s},
      {u"--prefs"_s, u"$STORE"_s, u"--from"_s, u"someday"_s, u"jgnash-bank1.qif"_s},
      {u"--prefs"_s, u"$STORE"_s, u"--from"_s, u"2024-02-01"_s, u"--to"_s, u"2024-01-01"_s, u"--output"_s,
       u"$OUT/out.qif"_s, u"jgnash-bank1.qif"_s},
      {u"--prefs"_s, u"$STORE"_s, u"--output-format"_s, u"Nonesuch"_s, u"jgnash-bank1.qif"_s},
      {u"--prefs"_s, u"$STORE"_s, u"--input-format"_s, u"Nonesuch"_s, u"jgnash-bank1.qif"_s},
      {u"--prefs"_s, u"$OUT/no-store.prefs"_s, u"jgnash-bank1.qif"_s},
      {u"--bogus"_s}}},
    {"outputNotWritable",
     "corpus/qif",
     {{u"--prefs"_s, u"$STORE"_s, u"--output"_s, u"$OUT/no-such-folder/out.qif"_s, u"jgnash-bank1.qif"_s}}},
    {"outputWouldReplaceInput",
     "corpus/qif",
     {{u"--prefs"_s, u"$STORE"_s, u"--output"_s, u"jgnash-bank1.qif"_s, u"jgnash-bank1.qif"_s}}},
    {"helpAndVersion", "corpus/qif", {{u"--help"_s}, {u"--version"_s}}},
    // Progress goes to a terminal only: standard error here is a pipe, and holds the messages alone.
    {"progressNotOnATerminal",
     "corpus/qif",
     {{u"--prefs"_s, u"$STORE"_s, u"--output"_s, u"$OUT/out.qif"_s, u"--progress"_s, u"jgnash-bank1.qif"_s}}},
    // What is not a regular file is refused by what it is, before it is opened: a pipe would hold
    // the run up, /dev/zero would never end.
    {"inputsThatAreNotFiles",
     "corpus/qif",
     {{u"--prefs"_s, u"$STORE"_s, u"--output"_s, u"$OUT/out.qif"_s, u"$OUT/special/pipe.qif"_s},
      {u"--prefs"_s, u"$STORE"_s, u"--output"_s, u"$OUT/out.qif"_s, u"$OUT/special/pipe.qifk"_s},
      {u"--prefs"_s, u"$STORE"_s, u"$OUT/special/pipe.lxef"_s},
      {u"--prefs"_s, u"$STORE"_s, u"--output"_s, u"$OUT/out.qif"_s, u"/dev/zero"_s},
      {u"--prefs"_s, u"$STORE"_s, u"--output"_s, u"$OUT/out.qif"_s, u"$OUT/special/statement.qif"_s}},
     makeSpecialFiles},
    // Over the store's limit (here 1,049 bytes) an input is refused with its size; below it the
    // run goes on.
    {"inputTooLarge",
     "corpus/qif",
     {{u"--prefs"_s, u"$STORE"_s, u"--output"_s, u"$OUT/out.qif"_s, u"actual-data.qif"_s},
      {u"--prefs"_s, u"$STORE"_s, u"--output"_s, u"$OUT/out.qif"_s, u"jgnash-bank1.qif"_s}},
     nullptr,
     0.001},
    // OFX output: an OFX statement as OFX 1.02 SGML and as OFX 2 XML, with the statement's own
    // ids, account and balance; QIF as OFX, its ids digests of each transaction, its account named.
    {"ofxOutput",
     "corpus",
     {{u"--prefs"_s, u"$STORE"_s, u"--output-format"_s, u"OFX"_s, u"--output"_s, u"$OUT/checking.ofx"_s,
       u"ofx/ledgerautosync-checking-payee-match.ofx"_s},
      {u"--prefs"_s, u"$STORE"_s, u"--output-format"_s, u"OFX 2"_s, u"--output"_s, u"$OUT/checking-2.ofx"_s,
       u"ofx/ledgerautosync-checking-payee-match.ofx"_s},
      {u"--prefs"_s, u"$STORE"_s, u"--output-format"_s, u"OFX"_s, u"--account"_s, u"Checking"_s,
       u"--output"_s, u"$OUT/from-qif.ofx"_s, u"qif/jgnash-bank1.qif"_s}}},
    // The instructions as a file: exported; a file with a bad row imports nothing and names the
    // row; a file used for one run leaves the store's instructions as they are.
    {"instructionFiles",
     "corpus/qif",
     {{u"--prefs"_s, u"$STORE"_s, u"--export-instructions"_s, u"$OUT/exported.csv"_s},
      {u"--prefs"_s, u"$STORE"_s, u"--import-instructions"_s, u"$OUT/bad.csv"_s},
      {u"--prefs"_s, u"$STORE"_s, u"--instructions"_s, u"$OUT/run.csv"_s, u"--output"_s, u"$OUT/out.qif"_s,
       u"jgnash-bank1.qif"_s},
      {u"--prefs"_s, u"$STORE"_s, u"--import-instructions"_s, u"$OUT/run.csv"_s}},
     makeInstructionFiles},
    // Transactions output before: the second statement's first two were appended with the first
    // (PAYROLL a day later, in the window); of two equal ones a day only those output before;
    // --duplicates=fail writes nothing, keep writes them again. OFX output for the account written
    // before: a bank's new ids, caught by date, amount and description.
    {"duplicates",
     "corpus/qif",
     {{u"--prefs"_s, u"$STORE"_s, u"--learn"_s, u"--append"_s, u"--account"_s, u"Checking"_s, u"--output"_s,
       u"$OUT/checking.qif"_s, u"$OUT/first.qif"_s},
      {u"--prefs"_s, u"$STORE"_s, u"--learn"_s, u"--append"_s, u"--account"_s, u"Checking"_s, u"--output"_s,
       u"$OUT/checking.qif"_s, u"$OUT/second.qif"_s},
      {u"--prefs"_s, u"$STORE"_s, u"--learn"_s, u"--append"_s, u"--account"_s, u"Checking"_s, u"--output"_s,
       u"$OUT/checking.qif"_s, u"$OUT/third.qif"_s},
      {u"--prefs"_s, u"$STORE"_s, u"--duplicates=fail"_s, u"--append"_s, u"--account"_s, u"Checking"_s,
       u"--output"_s, u"$OUT/checking.qif"_s, u"$OUT/first.qif"_s},
      {u"--prefs"_s, u"$STORE"_s, u"--duplicates=keep"_s, u"--append"_s, u"--account"_s, u"Checking"_s,
       u"--output"_s, u"$OUT/checking.qif"_s, u"$OUT/first.qif"_s},
      {u"--prefs"_s, u"$STORE"_s, u"--learn"_s, u"--output-format"_s, u"OFX"_s, u"--output"_s,
       u"$OUT/statement-out.ofx"_s, u"$OUT/statement.ofx"_s},
      {u"--prefs"_s, u"$STORE"_s, u"--learn"_s, u"--output-format"_s, u"OFX"_s, u"--output"_s,
       u"$OUT/new-ids-out.ofx"_s, u"$OUT/new-ids.ofx"_s}},
     makeOverlappingStatements},
    // Text in UTF-16 (with a byte order mark or without) is read as its characters; UTF-32 is
    // refused by its encoding.
    {"wideText",
     "e2e/batch",
     {{u"--prefs"_s, u"$STORE"_s, u"--output"_s, u"$OUT/out.qif"_s, u"utf16le-with-mark.qif"_s},
      {u"--prefs"_s, u"$STORE"_s, u"--output"_s, u"$OUT/out.qif"_s, u"utf16be.qif"_s},
      {u"--prefs"_s, u"$STORE"_s, u"--output"_s, u"$OUT/out.qif"_s, u"utf32le-with-mark.qif"_s}}},
    // The output's text encoding: the input's own by default; another by --output-encoding, in
    // which a character it cannot hold is named and nothing is written; --input-encoding reads
    // the bytes as it says; an unknown name is a usage error; a file of two encodings is reported.
    {"textEncodings",
     "e2e/batch",
     {{u"--prefs"_s, u"$STORE"_s, u"--output"_s, u"$OUT/cafe-own.qif"_s, u"cafe-utf8.qif"_s},
      {u"--prefs"_s, u"$STORE"_s, u"--output-encoding"_s, u"windows-1252"_s, u"--output"_s,
       u"$OUT/cafe-1252.qif"_s, u"cafe-utf8.qif"_s},
      {u"--prefs"_s, u"$STORE"_s, u"--output-encoding"_s, u"macroman"_s, u"--output"_s,
       u"$OUT/cafe-mac.qif"_s, u"cafe-utf8.qif"_s},
      {u"--prefs"_s, u"$STORE"_s, u"--input-encoding"_s, u"macroman"_s, u"--output-encoding"_s, u"utf-8"_s,
       u"--output"_s, u"$OUT/cafe-read-as-mac.qif"_s, u"cafe-utf8.qif"_s},
      {u"--prefs"_s, u"$STORE"_s, u"--output-encoding"_s, u"windows-1252"_s, u"--output"_s,
       u"$OUT/lodz.qif"_s, u"lodz-utf8.qif"_s},
      {u"--prefs"_s, u"$STORE"_s, u"--output-encoding"_s, u"latin2"_s, u"cafe-utf8.qif"_s},
      {u"--prefs"_s, u"$STORE"_s, u"--output"_s, u"$OUT/mixed.qif"_s, u"mixed.qif"_s}}},
};

class PolicyRun : public BatchConvert, public ::testing::WithParamInterface<PolicyCase> {};

TEST_P(PolicyRun, convertsAsTheTranscriptShows)
{
    const PolicyCase& c = GetParam();
    if (c.maximumInputSize > 0) {
        gPrefs->setObject(c.maximumInputSize, settings::maximumInputSize);
        ASSERT_TRUE(KeyedArchive::writeFile(storePath(), QVariant(gPrefs->prefs())));
        m_storeBytes = readFile(storePath());
    }
    if (c.prepare)
        c.prepare(m_work.path());
    for (const QStringList& arguments : c.runs)
        convert(arguments, dataPath(QString::fromLatin1(c.folder)));
    checkTranscript(u"policy/"_s + QString::fromLatin1(c.name));
}

INSTANTIATE_TEST_SUITE_P(Policies, PolicyRun, ::testing::ValuesIn(policyCases),
                         [](const ::testing::TestParamInfo<PolicyCase>& info) {
                             return std::string(info.param.name);
                         });

// The default output file: beside the input, never over it.
TEST_F(BatchConvert, writesBesideTheInputUnlessThatIsTheInput)
{
    for (const QString& name : {u"statement.ofx"_s, u"checking.qif"_s}) {
        const QString source =
            corpusPath(name.endsWith(u"ofx"_s) ? u"ofx/fixofx-checking.ofx"_s : u"qif/jgnash-bank1.qif"_s);
        ASSERT_TRUE(QFile::copy(source, workFile(name)));
    }
    EXPECT_EQ(convert({u"--prefs"_s, u"$STORE"_s, u"statement.ofx"_s}, m_work.path()).exitCode, 0);
    EXPECT_EQ(convert({u"--prefs"_s, u"$STORE"_s, u"checking.qif"_s}, m_work.path()).exitCode, 0);
    EXPECT_TRUE(QFileInfo::exists(workFile(u"statement.qif"_s)));
    EXPECT_TRUE(QFileInfo::exists(workFile(u"checking-converted.qif"_s)));
    EXPECT_EQ(readFile(workFile(u"checking.qif"_s)), readFile(corpusPath(u"qif/jgnash-bank1.qif"_s)));
}

// A continuation file saved by the application goes on where the user stopped, with the run's
// own settings (here one number for every transaction), into the output named now.
TEST_F(BatchConvert, resumesARunFinishedLater)
{
    const QVariantMap first{{u"date"_s, u"3/1/2024"_s},
                            {u"description"_s, u"COFFEE SHOP"_s},
                            {u"amount"_s, u"-12.50"_s},
                            {u"outputLength"_s, qint64(11)}};
    const QVariantMap second{
        {u"date"_s, u"3/4/2024"_s}, {u"description"_s, u"Payroll ACME"_s}, {u"amount"_s, u"1500.00"_s}};
    const QVariantMap continuation{
        {u"qif"_s, QVariantList{first, second}},
        {u"fileAsString"_s, u"!Type:Bank\nD3/1/2024\nPCOFFEE SHOP\nM\nT-12.50\nN501\nL\n^\n"_s},
        {u"currentTransactionIndex"_s, qint64(1)},
        {u"numberOfTransactionsAppended"_s, qint64(1)},
        {u"outputFormatText"_s, u"QIF"_s},
        {u"sameDateSwitch"_s, false},
        {u"sameNumberSwitch"_s, true},
        {u"outputDateString"_s, u"3/31/2024"_s},
        {u"outputNumberString"_s, u"501"_s},
        {u"account"_s, u"(Specify proper account in your financial software.)"_s},
    };
    ASSERT_TRUE(KeyedArchive::writeFile(workFile(u"june.qifk"_s), continuation));
    const RunResult run = convert(
        {u"--prefs"_s, u"$STORE"_s, u"--output"_s, u"$OUT/june.qif"_s, u"june.qifk"_s}, m_work.path());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "2 transactions output to file \"june.qif\".\n");
    EXPECT_EQ(readFile(workFile(u"june.qif"_s)),
              "!Type:Bank\nD3/1/2024\nPCOFFEE SHOP\nM\nT-12.50\nN501\nL\n^\n"
              "D3/4/2024\nPEmployer Payroll\nMSalary\nT1500.00\nN501\nLIncome:Salary\n^\n");
}

// A continuation file that an earlier build saved (from in.qif, under "confirmAllTransactions",
// stopped after two confirmed transactions: one with a split, one whose amount is in parentheses
// still to come) finishes with the store it was made with exactly as that build finished it.
TEST_F(BatchConvert, finishesAContinuationFileOfAnEarlierBuild)
{
    for (const QString& name : {u"main-2026-12.qifk"_s, u"store.prefs"_s})
        ASSERT_TRUE(QFile::copy(dataPath(u"continuation/"_s + name), workFile(u"kept-"_s + name)));
    QFile::setPermissions(workFile(u"kept-store.prefs"_s), QFile::ReadOwner | QFile::WriteOwner);
    const RunResult run = convert({u"--prefs"_s, u"$OUT/kept-store.prefs"_s, u"--output"_s,
                                   u"$OUT/finished.qif"_s, u"kept-main-2026-12.qifk"_s},
                                  m_work.path());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out, "4 transactions output to file \"finished.qif\".\n");
    EXPECT_EQ(readFile(workFile(u"finished.qif"_s)), readFile(dataPath(u"continuation/finished-cli.qif"_s)));
}

// Without --prefs the converter works with the user's own store in the home folder, and changes
// it only with --learn.
TEST_F(BatchConvert, leavesTheUsersOwnStoreAloneWithoutLearn)
{
    const QString own = ZuPrefs::pathForIdentifier(applicationIdentifier());
    QFile::remove(own);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(own).absolutePath()));
    ASSERT_TRUE(QFile::copy(storePath(), own));
    const QByteArray before = readFile(own);
    const RunResult run =
        convert({u"--output"_s, u"$OUT/out.qif"_s, u"csv2ofx-capitalone.csv"_s}, corpusPath(u"csv"_s));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(readFile(own), before);
    const RunResult learned = convert(
        {u"--learn"_s, u"--output"_s, u"$OUT/out.qif"_s, u"csv2ofx-capitalone.csv"_s}, corpusPath(u"csv"_s));
    EXPECT_EQ(learned.exitCode, 0) << learned.err.toStdString();
    EXPECT_NE(readFile(own), before);
}

// Without --learn the store is not written, but what one input wrote is still output before for
// the inputs after it in the same run.
TEST_F(BatchConvert, anInputsHistoryIsSeenByTheInputsAfterItWithoutLearn)
{
    makeOverlappingStatements(workFile(QString()));
    const RunResult run =
        convert({u"--prefs"_s, u"$STORE"_s, u"--append"_s, u"--account"_s, u"Checking"_s, u"--output"_s,
                 u"$OUT/checking.qif"_s, u"$OUT/first.qif"_s, u"$OUT/second.qif"_s},
                workFile(QString()));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err.count("left out: it was output before."), 2) << run.err.toStdString();
    EXPECT_EQ(readFile(storePath()), m_storeBytes);
}

// ---- Files that must not be lost ----

// A named pipe, or the store through a link, named as the output: refused, and left as it was.
TEST_F(BatchConvert, refusesAnOutputThatIsAPipeOrTheStore)
{
    const QString pipe = workFile(u"pipe.qif"_s);
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
    const RunResult piped =
        convert({u"--prefs"_s, u"$STORE"_s, u"--output"_s, u"$OUT/pipe.qif"_s, u"jgnash-bank1.qif"_s},
                corpusPath(u"qif"_s));
    EXPECT_EQ(piped.exitCode, 2);
    EXPECT_TRUE(piped.err.contains("It is a named pipe (FIFO), not a plain file")) << piped.err.toStdString();
    EXPECT_FALSE(piped.err.contains("Choose another file")) << piped.err.toStdString();
    EXPECT_TRUE(QFileInfo(pipe).exists() && !QFileInfo(pipe).isFile());

    ASSERT_TRUE(QFile::link(storePath(), workFile(u"link.qif"_s)));
    const RunResult linked =
        convert({u"--prefs"_s, u"$STORE"_s, u"--output"_s, u"$OUT/link.qif"_s, u"jgnash-bank1.qif"_s},
                corpusPath(u"qif"_s));
    EXPECT_EQ(linked.exitCode, 2);
    EXPECT_EQ(hidePaths(linked.err), "tallyfox-convert: jgnash-bank1.qif: the output file would replace the "
                                     "preference store \"$STORE\".\n");
    EXPECT_EQ(readFile(storePath()), m_storeBytes);
}

// The application has the store open with a change not yet written while a --learn run
// writes what it learned: the application's next write keeps both.
TEST_F(BatchConvert, learningIsKeptWhenTheApplicationWritesTheStoreAfterwards)
{
    const QString own = ZuPrefs::pathForIdentifier(applicationIdentifier());
    QFile::remove(own);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(own).absolutePath()));
    ASSERT_TRUE(QFile::copy(storePath(), own));
    const QVariantList before = ZuPrefs(applicationIdentifier()).objectForKey(listKey::categories).toList();

    ZuPrefs application(applicationIdentifier());
    QVariantList categories = application.objectForKey(listKey::categories).toList();
    categories.prepend(u"Added In The Application"_s);
    application.setObject(categories, listKey::categories);

    const RunResult learned = convert(
        {u"--learn"_s, u"--output"_s, u"$OUT/out.qif"_s, u"csv2ofx-capitalone.csv"_s}, corpusPath(u"csv"_s));
    ASSERT_EQ(learned.exitCode, 0) << learned.err.toStdString();
    QVariantList byTheRun = ZuPrefs(applicationIdentifier()).objectForKey(listKey::categories).toList();
    byTheRun.removeIf([&before](const QVariant& item) { return before.contains(item); });
    ASSERT_FALSE(byTheRun.isEmpty());

    ASSERT_TRUE(application.synchronize());
    const QVariantList now = ZuPrefs(applicationIdentifier()).objectForKey(listKey::categories).toList();
    EXPECT_TRUE(now.contains(u"Added In The Application"_s));
    for (const QVariant& category : byTheRun)
        EXPECT_TRUE(now.contains(category)) << category.toString().toStdString();
}

// A --learn run while the application writes the store: it waits for the store, says so, and
// reads what the application wrote.
TEST_F(BatchConvert, aLearningRunWaitsForTheApplicationsWrite)
{
    FileLock application(ZuPrefs::lockPathFor(storePath()));
    ASSERT_TRUE(application.acquire(std::chrono::milliseconds(0)));
    QProcess process;
    process.setWorkingDirectory(corpusPath(u"csv"_s));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, homePath());
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(TALLYFOX_CONVERT), {u"--prefs"_s, storePath(), u"--learn"_s, u"--output"_s,
                                                     workFile(u"out.qif"_s), u"csv2ofx-capitalone.csv"_s});
    ASSERT_TRUE(process.waitForStarted());
    QThread::msleep(300);

    QVariantMap store = KeyedArchive::readFile(storePath())->toMap();
    QVariantList categories = store.value(listKey::categories).toList();
    categories.prepend(u"Added In The Application"_s);
    store.insert(listKey::categories, categories);
    ASSERT_TRUE(KeyedArchive::writeFile(storePath(), store));
    application.release();

    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardError().contains("is in use by another Tallyfox program; waiting"));
    const QVariantList now = KeyedArchive::readFile(storePath())->toMap().value(listKey::categories).toList();
    EXPECT_TRUE(now.contains(u"Added In The Application"_s));
    EXPECT_TRUE(now.contains(u"Other Travel"_s)); // learned by the run
}

// A store the application has not moved yet is used where it is, and said so; moving it is the
// application's to do.
TEST_F(BatchConvert, usesAStoreAtItsFormerPlaceWithoutMovingIt)
{
    const QString former = ZuPrefs::formerPathForIdentifier(applicationIdentifier());
    const QString platform = ZuPrefs::platformPathForIdentifier(applicationIdentifier());
    QFile::remove(platform);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(former).absolutePath()));
    ASSERT_TRUE(QFile::copy(storePath(), former));
    const QByteArray before = readFile(former);

    const RunResult given =
        convert({u"--prefs"_s, u"$STORE"_s, u"--output"_s, u"$OUT/given.qif"_s, u"csv2ofx-capitalone.csv"_s},
                corpusPath(u"csv"_s));
    ASSERT_EQ(given.exitCode, 0) << given.err.toStdString();
    const RunResult run =
        convert({u"--output"_s, u"$OUT/out.qif"_s, u"csv2ofx-capitalone.csv"_s}, corpusPath(u"csv"_s));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err,
              "tallyfox-convert: The preference store \"" + QFile::encodeName(former) +
                  "\" is at its former place. It is used there (and written there with --learn) until "
                  "Tallyfox, at its next start, moves it to \"" +
                  QFile::encodeName(platform) + "\".\n");
    EXPECT_EQ(readFile(workFile(u"out.qif"_s)), readFile(workFile(u"given.qif"_s)));
    EXPECT_EQ(readFile(former), before);
    EXPECT_FALSE(QFileInfo::exists(platform));

    const RunResult learned = convert(
        {u"--learn"_s, u"--output"_s, u"$OUT/out.qif"_s, u"csv2ofx-capitalone.csv"_s}, corpusPath(u"csv"_s));
    EXPECT_EQ(learned.exitCode, 0) << learned.err.toStdString();
    EXPECT_NE(readFile(former), before);
    EXPECT_FALSE(QFileInfo::exists(platform));
}

} // namespace
