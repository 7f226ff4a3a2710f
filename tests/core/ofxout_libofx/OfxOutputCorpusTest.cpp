// OFX output read back by libofx: every bank and credit-card statement of the corpus (OFX and
// QIF input) is converted to QIF and to OFX in one run's settings each; libofx must read from the
// OFX the transactions, dates, amounts and names of the QIF; a second conversion gives the same
// bytes; the XML form is well-formed (xmllint) and the SGML form parses without an error
// (ofxdump).
#include "core/app/StatusAlert.h"
#include "core/bank/BankingCreditCardQIF.h"
#include "core/base/TextEncoding.h"
#include "core/outformat/OfxOutput.h"
#include "core/outformat/OutputFormats.h"
#include "core/prefs/Options.h"
#include "core/prefs/OutputDates.h"
#include "core/prefs/Settings.h"
#include "core/prefs/ZuPrefs.h"
#include "core/rules/AccountType.h"
#include "core/rules/RuleKeys.h"
#include "core/session/Intake.h"
#include "core/session/Run.h"
#include "support/ScriptedFilePanels.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <libofx/libofx.h>

#include <cmath>
#include <ctime>
#include <memory>
#include <variant>
#include <vector>

extern int ofx_PARSER_msg, ofx_DEBUG_msg, ofx_STATUS_msg, ofx_INFO_msg, ofx_WARNING_msg, ofx_ERROR_msg;

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libofx.so\nleak:libosp.so\n";
}

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;

namespace {

struct Read {
    QDate date;
    double amount = 0;
    QString name;
};

int collect(const OfxTransactionData data, void* list)
{
    Read t;
    if (data.date_posted_valid) {
        std::tm utc{};
        gmtime_r(&data.date_posted, &utc);
        t.date = QDate(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
    }
    if (data.amount_valid)
        t.amount = data.amount;
    if (data.name_valid)
        t.name = QString::fromUtf8(data.name);
    static_cast<std::vector<Read>*>(list)->push_back(t);
    return 0;
}

std::vector<Read> libofxRead(const QString& path)
{
    ofx_PARSER_msg = ofx_DEBUG_msg = ofx_STATUS_msg = ofx_INFO_msg = ofx_WARNING_msg = ofx_ERROR_msg = 0;
    std::vector<Read> list;
    LibofxContextPtr context = libofx_get_new_context();
    ofx_set_transaction_cb(context, collect, &list);
    libofx_proc_file(context, QFile::encodeName(path).constData(), AUTODETECT);
    libofx_free_context(context);
    return list;
}

// The QIF records of a run's output: date, amount and payee.
struct QIFRecord {
    QString date;
    QString amount;
    QString payee;
};

std::vector<QIFRecord> qifRecords(const QByteArray& bytes)
{
    std::vector<QIFRecord> records;
    QIFRecord record;
    // The output holds the input's own encoding: the same one the intake finds in it.
    for (const QString& line : decodeText(bytes, detectEncoding(bytes).encoding).split(u'\n')) {
        if (line.startsWith(u'!'))
            continue;
        if (line == u"^"_s) {
            records.push_back(record);
            record = QIFRecord();
        } else if (line.startsWith(u'D')) {
            record.date = line.mid(1);
        } else if (line.startsWith(u'T')) {
            record.amount = line.mid(1);
        } else if (line.startsWith(u'P')) {
            record.payee = line.mid(1);
        }
    }
    return records;
}

// A name as both sides can be compared: what Windows-1252 holds of it, its ASCII characters,
// blanks around it trimmed.
QString comparable(const QString& name)
{
    QString text = QString::fromLatin1(ofxoutput::toWindows1252(name));
    text.removeIf([](QChar c) { return c.unicode() > 127; });
    return text.simplified();
}

// A store of its own for each conversion, so that one run's categories never reach the next.
class ScopedStore {
public:
    ScopedStore() : m_previous(gPrefs), m_store(ZuPrefs::inMemory({}))
    {
        gPrefs = m_store.get();
        gPrefs->setObject(settings::defaultDescriptionOutput, settings::descriptionOutput);
        gPrefs->setObject(settings::defaultMemoOutput, settings::memoOutput);
        gPrefs->setInteger(settings::defaultBccAmountsPrecision, settings::bccAmountsPrecision);
        gPrefs->setObject(QVariantList{}, listKey::categories);
        gPrefs->setObject(QVariantList{}, options::listKey);
        OutputFormats().awakeFromNib();
    }
    ~ScopedStore() { gPrefs = m_previous; }
    ScopedStore(const ScopedStore&) = delete;
    ScopedStore& operator=(const ScopedStore&) = delete;

private:
    ZuPrefs* m_previous;
    std::unique_ptr<ZuPrefs> m_store;
};

// The walk's dialogues only noted: the conversion answers them when the walk waits.
struct Unanswered final : ConfirmationDialogPresenter, NewInstructionDialogPresenter {
    void show(const ConfirmationDialogState&) override {}
    void showAgain() override {}
    void show(const NewInstructionDialogState&) override {}
    void close() override {}
};

// Every transaction taken as it is: no instruction, no question.
struct Converted {
    bool written = false;
    QByteArray bytes;
    QString why; // what the run said when it wrote nothing
};

Converted convert(const QString& inputPath, const QString& formatName, const QString& outputPath)
{
    ScopedStore store;
    ScriptedPrompts user;
    ScriptedFilePanels panels;
    SessionStatusAlert status{user};
    Ports ports{user, panels, status};
    BankingCreditCardQIF bank{user};
    Unanswered dialogues;
    bank.setConfirmationPresenter(&dialogues);
    bank.setNewInstructionPresenter(&dialogues);
    OutputFormats outputFormats;
    Input input;
    if (const std::optional<intake::Refusal> refused = intake::readFile(inputPath, input))
        return {false, {}, refused->title};
    intake::Result classified = intake::classify(input, user);
    if (const intake::Refusal* refused = std::get_if<intake::Refusal>(&classified))
        return {false, {}, refused->title};
    const intake::Classification classification = std::get<intake::Classification>(classified);
    if (classification.kind == intake::Classification::Kind::Text ||
        classification.accountType == InvestmentType)
        return {false, {}, u"not a bank or card statement"_s};
    RunSettings settings;
    settings.outputFormat = formatName;
    settings.account = u"Everyday"_s;
    tallyfox::Run run(tallyfox::Run::Parts{ports, bank, outputFormats}, input, classification, settings);
    run.setOutputFile(outputPath, true);
    std::optional<Outcome> outcome;
    run.start([&outcome](const Outcome& ended) { outcome = ended; });
    while (bank.walking()) {
        if (bank.waiting() == BankingCreditCardQIF::Waiting::Confirmation)
            bank.confirmOK(bank.confirmationState().input());
        else if (bank.waiting() == BankingCreditCardQIF::Waiting::NewInstruction)
            bank.passTransaction();
        else
            break;
    }
    if (!outcome || outcome->kind != Outcome::Kind::Written)
        return {false, {}, outcome ? outcome->title + u": "_s + outcome->text : u"no outcome"_s};
    QFile file(outputPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return {true, file.readAll()};
}

struct Tool {
    int exitCode = -1;
    QString errors;
};

Tool runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return {};
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardError())};
}

const QStringList threeByteNames = {u"ofx/jgnash-demobank.ofx"_s};

class OfxOutputCorpus : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        m_savedTZ = qgetenv("TZ");
        qputenv("TZ", "UTC");
        tzset();
    }
    void TearDown() override
    {
        qputenv("TZ", m_savedTZ);
        tzset();
    }
    QTemporaryDir folder;

private:
    QByteArray m_savedTZ;
};

TEST_P(OfxOutputCorpus, libofxReadsWhatTheQIFOutputHolds)
{
    const QString input = corpusPath(QString::fromStdString(GetParam()));
    const Converted qif = convert(input, outformat::qifName, folder.filePath(u"out.qif"_s));
    if (!qif.written)
        GTEST_SKIP() << "not converted to QIF: " << qif.why.toStdString();
    const std::vector<QIFRecord> expected = qifRecords(qif.bytes);

    for (const bool xml : {false, true}) {
        SCOPED_TRACE(xml ? "OFX 2 XML" : "OFX 1.02 SGML");
        const QString formatName = xml ? outformat::ofxXmlName : outformat::ofxName;
        const QString path = folder.filePath(xml ? u"out.xml.ofx"_s : u"out.ofx"_s);
        const Converted ofx = convert(input, formatName, path);
        ASSERT_TRUE(ofx.written);
        EXPECT_EQ(convert(input, formatName, folder.filePath(u"again.ofx"_s)).bytes, ofx.bytes)
            << "a second conversion differs";

        const std::vector<Read> read = libofxRead(path);
        ASSERT_EQ(read.size(), expected.size());
        for (std::size_t i = 0; i < read.size(); ++i) {
            SCOPED_TRACE("transaction " + std::to_string(i));
            EXPECT_EQ(read[i].date, gOutputDateLongFormat.parse(expected[i].date).value_or(QDate()));
            const std::optional<QString> amount = ofxoutput::ofxAmount(expected[i].amount);
            const double value = amount ? amount->toDouble() : 0;
            EXPECT_NEAR(read[i].amount, value, 1e-9 * std::max(1.0, std::fabs(value)));
            EXPECT_EQ(comparable(read[i].name), comparable(expected[i].payee.trimmed().left(32)))
                << expected[i].payee.toStdString();
        }

        if (xml) {
            const Tool lint = runTool(u"xmllint"_s, {u"--noout"_s, path});
            EXPECT_EQ(lint.exitCode, 0) << lint.errors.toStdString();
        } else if (const QString ofxdump = QStandardPaths::findExecutable(u"ofxdump"_s); !ofxdump.isEmpty()) {
            const Tool dump = runTool(ofxdump, {path});
            QString errors = dump.errors;
            // libofx converts each line into a buffer twice its length: a name made mostly of
            // characters that take three bytes in UTF-8 ("\u201e\u2030\u2122", a statement in
            // another encoding read as Mac OS Roman) overflows it. Its parser still reads every
            // transaction, as the comparison above shows.
            if (threeByteNames.contains(QString::fromStdString(GetParam())))
                errors.remove(u"LibOFX ERROR: ofx_proc_file(): Iconv conversion error"_s);
            EXPECT_EQ(dump.exitCode, 0);
            EXPECT_FALSE(errors.contains(u"ERROR"_s)) << errors.toStdString();
        }
    }
}

// The bank and card statements of the corpus: every OFX file with a statement, every QIF file.
std::vector<std::string> statements()
{
    std::vector<std::string> files;
    for (const QString& name : QDir(corpusPath(u"ofx"_s)).entryList(QDir::Files, QDir::Name)) {
        const QByteArray bytes = readFile(corpusPath(u"ofx/"_s + name));
        if (bytes.contains("<BANKMSGSRSV") || bytes.contains("<CREDITCARDMSGSRSV"))
            files.push_back(QString(u"ofx/"_s + name).toStdString());
    }
    for (const QString& name : QDir(corpusPath(u"qif"_s)).entryList(QDir::Files, QDir::Name))
        files.push_back(QString(u"qif/"_s + name).toStdString());
    return files;
}

INSTANTIATE_TEST_SUITE_P(Corpus, OfxOutputCorpus, ::testing::ValuesIn(statements()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name;
                             for (const char c : info.param)
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

} // namespace
