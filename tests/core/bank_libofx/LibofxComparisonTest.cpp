// The OFX reader against libofx: for every bank and credit-card statement of the real-world
// corpus, the transactions we read (how many, their dates, amounts and names) must be the ones
// libofx reads from the same file, except where our rules knowingly differ; each such case says
// why.
#include "core/bank/BankTestSupport.h"

#include "core/prefs/OutputDates.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <libofx/libofx.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <vector>

// libofx's message switches (not in its public header): all off, so that the test log stays
// readable.
extern int ofx_PARSER_msg, ofx_DEBUG_msg, ofx_STATUS_msg, ofx_INFO_msg, ofx_WARNING_msg, ofx_ERROR_msg;

// libofx keeps some of what it allocates for broken statements; under the leak checker of a
// sanitizer build those are its leaks, not ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libofx.so\nleak:libosp.so\n";
}

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;

namespace {

struct LibofxTransaction {
    bool hasDate = false;
    QDate date;
    bool hasAmount = false;
    double amount = 0;
    bool hasName = false;
    QString name;
};

int collect(const OfxTransactionData data, void* list)
{
    LibofxTransaction t;
    // libofx gives the moment in UTC; a date without a time of day it puts near noon, so
    // the UTC day is the statement's day.
    if (data.date_posted_valid) {
        std::tm utc{};
        gmtime_r(&data.date_posted, &utc);
        t.hasDate = true;
        t.date = QDate(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday);
    }
    t.hasAmount = data.amount_valid;
    t.amount = data.amount;
    t.hasName = data.name_valid;
    if (data.name_valid)
        t.name = QString::fromUtf8(data.name);
    static_cast<std::vector<LibofxTransaction>*>(list)->push_back(t);
    return 0;
}

std::vector<LibofxTransaction> libofxRead(const QString& path)
{
    ofx_PARSER_msg = ofx_DEBUG_msg = ofx_STATUS_msg = ofx_INFO_msg = ofx_WARNING_msg = ofx_ERROR_msg = 0;
    std::vector<LibofxTransaction> list;
    LibofxContextPtr context = libofx_get_new_context();
    ofx_set_transaction_cb(context, collect, &list);
    libofx_proc_file(context, QFile::encodeName(path).constData(), AUTODETECT);
    libofx_free_context(context);
    return list;
}

// Names compared as libofx gives them: white space around them trimmed, the XML entities
// decoded, and only their ASCII characters (we read every file as Mac OS Roman, as the
// program reads all its input; libofx converts from the character set the header declares).
QString comparable(QString name)
{
    name.replace(u"&amp;"_s, u"&"_s).replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s);
    name.removeIf([](QChar c) { return c.unicode() > 127; });
    return name.trimmed();
}

// How the two readers are known to differ on a file.
enum class Difference {
    none,
    // libofx gives up on the statement (a missing account aggregate); we read its transactions.
    libofxReadsNothing,
    // A statement cut off inside its first transaction: libofx reads nothing; we leave the
    // error record of a transaction cut off, which the user skips.
    truncatedStatement,
    // A transaction without a readable date, or with one that is no day (31 February): we leave
    // an error record in its place for the user to skip; libofx passes it on without a date,
    // with an invalid one, or rolled over into the next month.
    undatedTransaction,
    // A bare "&" in an SGML name ("K&L Wines"): libofx's SGML parser takes it for a reference
    // to an entity it does not know and drops it with the word after it ("K Wines"); we keep
    // the name as the statement writes it.
    bareAmpersand,
    // A name with a character that is not in the declared character set: libofx cuts the name
    // there; we keep all of it (read as Mac OS Roman, the program's encoding for every input).
    unconvertibleCharacter,
};

// Whether our name is theirs under the file's known difference.
bool sameName(const QString& ours, const QString& theirs, Difference difference)
{
    const QString a = comparable(ours);
    const QString b = comparable(theirs);
    if (a == b)
        return true;
    if (difference == Difference::bareAmpersand) {
        QString dropped = ours;
        dropped.remove(QRegularExpression(u"&[A-Za-z0-9]*"_s));
        return comparable(dropped) == b;
    }
    if (difference == Difference::unconvertibleCharacter)
        return !b.isEmpty() && a.startsWith(b);
    return false;
}

struct Statement {
    const char* file;
    Difference difference;
};

class LibofxComparison : public BankTest, public ::testing::WithParamInterface<Statement> {
protected:
    void SetUp() override
    {
        BankTest::SetUp();
        m_savedTZ = qgetenv("TZ");
        qputenv("TZ", "UTC");
        tzset();
    }
    void TearDown() override
    {
        qputenv("TZ", m_savedTZ);
        tzset();
        BankTest::TearDown();
    }

private:
    QByteArray m_savedTZ;
};

TEST_P(LibofxComparison, readsTheTransactionsLibofxReads)
{
    const Statement& statement = GetParam();
    const QString path = corpusPath(u"ofx/"_s + QString::fromUtf8(statement.file));
    const QString text = inputText(readFile(path));
    converter.fromOFX(text, everFrom, everTo);
    const std::vector<LibofxTransaction> theirs = libofxRead(path);

    if (statement.difference == Difference::libofxReadsNothing) {
        EXPECT_TRUE(theirs.empty());
        EXPECT_FALSE(converter.qif.isEmpty());
        for (qsizetype i = 0; i < converter.qif.size(); ++i)
            EXPECT_FALSE(converter.qif.at(i).isError()) << describe(converter.qif, i).toStdString();
        return;
    }
    if (statement.difference == Difference::truncatedStatement) {
        EXPECT_TRUE(theirs.empty());
        EXPECT_EQ(describe(converter.qif),
                  QStringList{u"error=OFX transaction (line 7) is cut off by the end of the statement"_s});
        return;
    }

    ASSERT_EQ(std::size_t(converter.qif.size()), theirs.size()) << statement.file;
    for (std::size_t i = 0; i < theirs.size(); ++i) {
        const QVariantMap ours = transactioncodec::toDictionary(converter.qif, qsizetype(i));
        const LibofxTransaction& their = theirs[i];
        SCOPED_TRACE(std::string(statement.file) + " transaction " + std::to_string(i));
        if (isErrorRecord(ours)) {
            EXPECT_EQ(statement.difference, Difference::undatedTransaction);
            const QString message = ours.value(txn::errorMessage).toString();
            EXPECT_TRUE(message == ofxerror::noDate || message.contains(u"has a date that does not exist"_s))
                << message.toStdString();
            continue;
        }
        const auto date = gOutputDateLongFormat.parse(ours.value(txn::date).toString());
        ASSERT_TRUE(date.has_value());
        ASSERT_TRUE(their.hasDate);
        EXPECT_EQ(*date, their.date) << date->toString(Qt::ISODate).toStdString() << " against "
                                     << their.date.toString(Qt::ISODate).toStdString();

        ASSERT_TRUE(their.hasAmount);
        bool ok = false;
        const double amount = ours.value(txn::amount).toString().trimmed().toDouble(&ok);
        ASSERT_TRUE(ok) << ours.value(txn::amount).toString().toStdString();
        EXPECT_NEAR(amount, their.amount, 1e-9 * std::max(1.0, std::fabs(their.amount)));

        // A transaction without a name has the description "".
        const QString description = ours.value(txn::description).toString();
        EXPECT_TRUE(sameName(description, their.hasName ? their.name : QString(), statement.difference))
            << "ours: " << description.toStdString() << "\ntheirs: " << their.name.toStdString();
    }
}

const Statement statements[] = {
    {"actual-8859-1.qfx", Difference::none},
    {"actual-best.data-ever$.QFX", Difference::none},
    {"actual-credit-card.ofx", Difference::none},
    {"bcimport-amex.ofx", Difference::none},
    {"bcimport-checking-emptyledgerbal.ofx", Difference::none},
    {"beangulp-2013-12-03.bofa.ofx", Difference::none},
    {"beangulp-example.ofx", Difference::none},
    {"csv2ofx-transfer_example.ofx", Difference::none}, // a transfer response: no statement transaction
    {"fixofx-checking.ofx", Difference::bareAmpersand},
    {"fixofx-savings.ofx", Difference::bareAmpersand},
    {"gnucashdocs-gnc_sample_OFX.ofx", Difference::none},
    {"jgnash-File_with_Accents.ofx", Difference::none},
    {"jgnash-Sample.ofx", Difference::none},
    {"jgnash-activity.ofx", Difference::none},
    {"jgnash-bank1-commas.ofx", Difference::none},
    {"jgnash-bank2.ofx", Difference::none},
    {"jgnash-comptes.ofx", Difference::none},
    {"jgnash-demobank.ofx", Difference::none},
    {"jgnash-uglyFormat.ofx", Difference::none},
    {"ledgerautosync-accented_characters_latin1.ofx", Difference::none},
    {"ledgerautosync-apostrophe.ofx", Difference::none},
    {"ledgerautosync-checking-payee-match.ofx", Difference::none},
    {"ledgerautosync-comments.ofx", Difference::none},
    {"ledgerautosync-no-institution.ofx", Difference::none},
    {"libofx-example-listing1.xml", Difference::none},
    {"libofx-ofx-2.1.1-sect-16.5.3.2.ofx", Difference::none},
    {"libofx-ofx-2.1.1-sect-16.5.4.2.ofx", Difference::none},
    {"libofx-ofx_spec160_stmtrs_example.sgml", Difference::none},
    {"libofx-ofx_spec201_stmtrs_example.xml", Difference::none},
    {"libofx-use-after-free.ofx", Difference::truncatedStatement},
    {"monetr-no-curdef-mxn.ofx", Difference::none},
    {"monetr-sample-nfcu-2.qfx", Difference::none},
    {"monetr-sample-nfcu-wrapped.qfx", Difference::none},
    {"monetr-sample-nfcu.qfx", Difference::none},
    {"monetr-sample-non-utf8.qfx", Difference::unconvertibleCharacter},
    {"monetr-sample-usbank.qfx", Difference::none},
    {"nodeofx-example1.ofx", Difference::none},
    {"ofxgo-bmo_v102__no_header_newline.qfx", Difference::none},
    {"ofxgo-moneymrkt1_v103.ofx", Difference::none},
    {"ofxgo-moneymrkt1_v203.ofx", Difference::none},
    {"ofxgo-wellsfargo.qfx", Difference::none},
    {"ofxparse-anzcc.ofx", Difference::none},
    {"ofxparse-bank_medium.ofx", Difference::none},
    {"ofxparse-checking.ofx", Difference::none},
    {"ofxparse-date_missing.ofx", Difference::undatedTransaction},
    {"ofxparse-empty_balance.ofx", Difference::none},
    {"ofxparse-error_message.ofx", Difference::none},
    {"ofxparse-multiple_accounts.ofx", Difference::none},
    {"ofxparse-ofx-v102-empty-tags.ofx", Difference::none},
    {"ofxparserphp-ofx-multiple-accounts-xml.ofx", Difference::none},
    {"ofxparserphp-ofxdata-bb.ofx", Difference::none},
    {"ofxparserphp-ofxdata-bpbfc.ofx", Difference::none},
    {"ofxparserphp-ofxdata-cmfr.ofx", Difference::none},
    {"ofxparserphp-ofxdata-credit-card.ofx", Difference::none},
    {"ofxparserphp-ofxdata-emptyDateTime.ofx", Difference::libofxReadsNothing},
    {"ofxparserphp-ofxdata-memoWithAmpersand.ofx", Difference::none},
    {"ofxparserphp-ofxdata-oneline.ofx", Difference::none},
    {"ofxparserphp-ofxdata-selfclose.ofx", Difference::none},
    {"ofxparserphp-ofxdata-xml.ofx", Difference::none},
    {"ofxparserphp-ofxdata.ofx", Difference::none},
    {"ofxrb-checking_and_savings_102.ofx", Difference::none},
    {"ofxrb-credit_card_statement_102.ofx", Difference::none},
    {"ofxrb-natwest.ofx", Difference::none},
    {"ofxs-french-46297554894_02092025_04102025.ofx", Difference::none},
    {"ofxs-french-BPACA_OP_20220828.ofx", Difference::none},
    {"ofxs-unicredithu-STATEMENT_12345678_20171130.ofx", Difference::none},
    {"ofxtools-br_nubank_cc.ofx", Difference::none},
    {"ofxtools-stmtrs.ofx", Difference::none},
};

INSTANTIATE_TEST_SUITE_P(Corpus, LibofxComparison, ::testing::ValuesIn(statements),
                         [](const ::testing::TestParamInfo<Statement>& info) {
                             std::string name;
                             for (const char* p = info.param.file; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// Every bank and credit-card statement of the corpus is in the table above.
TEST(LibofxComparisonTable, coversEveryBankAndCreditCardStatement)
{
    QStringList listed;
    for (const Statement& statement : statements)
        listed.append(QString::fromUtf8(statement.file));
    for (const QString& name : QDir(corpusPath(u"ofx"_s)).entryList(QDir::Files)) {
        const QString text = inputText(readFile(corpusPath(u"ofx/"_s + name)));
        const bool statement = text.contains(u"<BANKMSGSRSV"_s) || text.contains(u"<CREDITCARDMSGSRSV"_s);
        EXPECT_EQ(listed.contains(name), statement) << name.toStdString();
    }
}

} // namespace
