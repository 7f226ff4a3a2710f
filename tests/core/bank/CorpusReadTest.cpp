// Every QIF and OFX file of the real-world corpus through the readers, as the intake hands them
// over: the good ones read completely, the broken ones give their error results, and nothing
// (investment files included, which the session never gives this reader) crashes.
#include "BankTestSupport.h"

#include "core/prefs/OutputDates.h"

#include <QDir>

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;

namespace {

struct QIFFile {
    const char* file;
    IntakeQIF::Kind kind;
    bool europeanDates;
    qsizetype count;
    const char* first; // the first record, described; "" when there is none
    const char* last;  // the last record
};

void PrintTo(const QIFFile& c, std::ostream* out)
{
    *out << c.file;
}

std::string testName(const char* file)
{
    std::string name;
    for (const char* p = file; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

class CorpusQIF : public BankTest, public ::testing::WithParamInterface<QIFFile> {};

TEST_P(CorpusQIF, readsAsTheIntakeHandsItOver)
{
    const QIFFile& c = GetParam();
    if (c.europeanDates)
        setOptions({options::europeanDates});
    const QString text = inputText(readFile(corpusPath(u"qif/"_s + QString::fromUtf8(c.file))));
    const IntakeQIF intake = qifAsTheIntakeLeavesIt(text);
    ASSERT_EQ(intake.kind, c.kind);
    // Input that the intake does not take for QIF never reaches this reader; read all of its
    // lines anyway, which must do no harm.
    const QStringList lines = intake.kind == IntakeQIF::qif ? intake.lines : linesOf(text);
    EXPECT_EQ(converter.fromQIFLines(lines, everFrom, everTo), 0);
    const QStringList records = describe(converter.qif);
    EXPECT_EQ(records.size(), c.count);
    EXPECT_EQ(records.isEmpty() ? QString() : records.first(), QString::fromUtf8(c.first));
    EXPECT_EQ(records.isEmpty() ? QString() : records.last(), QString::fromUtf8(c.last));
}

const QIFFile qifFiles[] = {
    {"actual-big.data.QiF", IntakeQIF::qif, false, 18,
     "date=12/19/2018 | description=COUNTY WASTE 12/18 PURCHASE 804-8439288 VA | cleared=* | amount=-25.00",
     "date=12/21/2018 | description=CVS/PHARM 0154 12/21 PURCHASE RICHMOND VA | cleared=* | amount=-62.78"},
    // UTF-8 bytes read as Mac OS Roman, as every input is.
    {"actual-data.qif", IntakeQIF::qif, false, 18,
     "date=12/19/2018 | description=COUNTY WASTE 12/18 PURCHASE 804-8439288 VA | cleared=* | amount=-25.00",
     "date=12/21/2018 | description=CVS/PHARM 0154 12/21 PURCHASE RICHMOND VA | cleared=* | amount=-62.78"},
    // One line with "\n" written out: text, and no transaction for the QIF reader.
    {"carbontax-sample.qif", IntakeQIF::text, false, 0, "", ""},
    // Blank-padded amounts stay as written until normalisation removes the blanks.
    {"jgnash-bank1.qif", IntakeQIF::qif, false, 6,
     "date=2/22/2011 | number=1 | description=PAYMENT | amount=     30.00",
     "date=3/15/2011 | description=SNACK BAR | amount=      2.00"},
    {"oca-test_qif_dmy.qif", IntakeQIF::qif, true, 5,
     "date=8/12/2013 | description=Delta PC | amount=-1,000.00",
     "date=3/3/2013 | description=SPRINGFIELD WATER UTILITY | amount=-421.35"},
    {"qif2json-normalTransactions.qif", IntakeQIF::qif, false, 3,
     "date=6/1/1994 | number=1005 | description=Bank Of Mortgage | amount=-1,000.00 | "
     "splits=[[linda],,-253.64; Mort "
     "Int,,-746.36]",
     "date=6/3/1994 | description=JoBob Biggs | memo=J.B. gets bucks | category=Entertain | amount=-10.00"},
    // A byte-order mark before the type line: not QIF to the intake. Without "^" or a blank
    // line nothing ends the one transaction: to the reader, the end of the input cut it off.
    {"qif2json-utf8.qif", IntakeQIF::text, false, 1,
     "error=QIF transaction (line 1) is cut off by the end of the input",
     "error=QIF transaction (line 1) is cut off by the end of the input"},
    {"qif2json-windows-1252.qif", IntakeQIF::text, false, 1,
     "error=QIF transaction (line 2) is cut off by the end of the input",
     "error=QIF transaction (line 2) is cut off by the end of the input"},
    {"qifparse-jm-comma_test.qif", IntakeQIF::qif, false, 11,
     "date=2/14/2005 | description=Opening Balance | category=[Checking at Bank of America -] | cleared=X | "
     "amount=3,137.91",
     "date=5/26/2005 | number=2917 | description=ElectCHK 2917 DISCOVER ARC     P | category=Discover Card | "
     "cleared=X | amount=-2,425.42"},
    // "!Type:Cash" is no bank or credit-card header: it stays, and the reader passes over it.
    // The file writes its dates day first: read month first, 23/10/2013 is no day and its
    // transaction is named (it used to become 11/10/2014).
    {"qifparse-transactions_only.qif", IntakeQIF::qif, false, 3,
     "error=QIF transaction (line 2) has a date that does not exist (a month above 12, or a day after the "
     "end of its month)",
     "date=11/10/2013 | amount=-48.00 | splits=[[My Cc],,-31.00; food:lunch,,-17.00]"},
    {"quiffen-empty.qif", IntakeQIF::noTransactions, false, 0, "", ""},
    // The account block goes with the header; its "D" description line is no date.
    {"quiffen-parser-amends.02.qif", IntakeQIF::qif, false, 2,
     "date=9/23/2022 | description=FIRST TRANSACTION | amount=-184.8",
     "date=9/8/2022 | description=SECOND TRANSACTION | amount=-13.16"},
    {"quiffen-test_category_override.qif", IntakeQIF::qif, true, 4,
     "date=12/22/2017 | number= | description=Income For January | memo= | category=Income:Available next "
     "month | "
     "amount=1000.00",
     "date=1/2/2018 | number= | description=GOUSTO.CO.UK - A LONDON  W3 VIS | memo= | category=Everyday "
     "Expenses:Gousto | cleared=c | amount=-9.99"},
    {"quiffen-test_circular_reference.qif", IntakeQIF::qif, false, 2,
     "date=8/27/2021 | description=ANDREAS APOTHEKE | memo=Andreas Apotheke 26.08.2021 um 13:26:43 Uhr | "
     "category=Eigene Kategorien:Einkauf | amount=-9.00",
     "date=8/27/2021 | description=BROTHAUS GMBH | memo=BROTHAUS GMBH 26.08.2021 um 13:23:55 Uhr | "
     "category=Eigene "
     "Kategorien:Einkauf | amount=-5.59"},
    {"quiffen-test_split.qif", IntakeQIF::qif, false, 1,
     "date=1/1/2000 | description=A Payee | amount=-10.00 | splits=[[An Account],,-9.00; A Category,,-1.00]",
     "date=1/1/2000 | description=A Payee | amount=-10.00 | splits=[[An Account],,-9.00; A Category,,-1.00]"},
    {"quiffen-test_transaction_before_account_definition_1.qif", IntakeQIF::qif, false, 2,
     "date=9/23/2022 | description=FIRST TRANSACTION | amount=-184.8",
     "date=9/8/2022 | description=SECOND TRANSACTION | amount=-13.16"},
    {"rubyqif-3_records_ddmmyyyy.qif", IntakeQIF::qif, true, 3,
     "date=1/1/2010 | description=Description | memo=Reference | category=Debit | amount=-10.00",
     "date=12/29/2010 | description=Description | memo=Reference | category=Credit | amount=30.00"},
    {"rubyqif-3_records_dmyy.qif", IntakeQIF::qif, true, 3,
     "date=1/1/2010 | description=Description | memo=Reference | category=Debit | amount=-10.00",
     "date=12/29/2010 | description=Description | memo=Reference | category=Credit | amount=30.00"},
    // A lone "^" right after the type line ends an empty transaction.
    {"rubyqif-3_records_invalid_header.qif", IntakeQIF::qif, true, 3,
     "date=1/1/2010 | description=Description | memo=Reference | category=Debit | amount=-10.00",
     "date=12/29/2010 | description=Description | memo=Reference | category=Credit | amount=30.00"},
    {"rubyqif-3_records_mmddyy.qif", IntakeQIF::qif, false, 3,
     "date=1/1/2010 | description=Description | memo=Reference | category=Debit | amount=-10.00",
     "date=12/29/2010 | description=Description | memo=Reference | category=Credit | amount=30.00"},
    {"rubyqif-3_records_separator.qif", IntakeQIF::qif, true, 3,
     "date=1/1/2010 | description=Description | memo=Reference | category=Debit | amount=-1,010.00",
     "date=12/29/2010 | description=Description | memo=Reference | category=Credit | amount=30.00"},
    {"rubyqif-3_records_spaced.qif", IntakeQIF::qif, false, 3,
     "date=1/1/2010 | description=Description | memo=Reference | category=Debit | amount=-10.00",
     "date=12/29/2010 | description=Description | memo=Reference | category=Credit | amount=30.00"},
    // The split amount "=746.36" is not a number: its transaction is named. Address lines are
    // passed over.
    {"rubyqif-quicken_non_investement_account.qif", IntakeQIF::qif, false, 3,
     "error=QIF transaction (line 12) has an amount that is not a number",
     "date=6/3/1994 | description=Anthony Hopkins | memo=Film | category=Entertain | amount=-10.00"},
    {"rubyqif-splits.qif", IntakeQIF::qif, false, 2,
     "error=QIF transaction (line 12) has an amount that is not a number",
     "date=6/2/1994 | description=Deposit | amount=75.00 | splits=[category 1,,23]"},
};

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusQIF, ::testing::ValuesIn(qifFiles),
                         [](const ::testing::TestParamInfo<QIFFile>& info) {
                             return testName(info.param.file);
                         });

TEST(CorpusQIFTable, coversEveryQIFFile)
{
    QStringList listed;
    for (const QIFFile& file : qifFiles)
        listed.append(QString::fromUtf8(file.file));
    listed.sort();
    EXPECT_EQ(QDir(corpusPath(u"qif"_s)).entryList(QDir::Files, QDir::Name), listed);
}

// ---- OFX ----

class CorpusOFX : public BankTest {};

// What the statements that are broken on purpose give: an error record in place of each
// transaction that cannot be read, or no transaction at all.
TEST_F(CorpusOFX, brokenStatementsGiveTheirErrorRecords)
{
    const struct {
        const char* file;
        QStringList records;
    } cases[] = {
        {"libofx-heap-buffer-overflow-2.ofx", {}},
        // The file ends inside its one transaction.
        {"libofx-null-ptr-deref-1.ofx",
         {u"error=OFX transaction (line 7) is cut off by the end of the statement"_s}},
        {"libofx-use-after-free.ofx",
         {u"error=OFX transaction (line 7) is cut off by the end of the statement"_s}},
        {"monetr-invalid.qfx", {}},
        {"ofxparse-bank_small.ofx", {}},
        // 31 February 2012 is no day.
        {"ofxparse-date_missing.ofx",
         {u"error=noDate"_s, u"error=noDate"_s,
          u"error=OFX transaction (line 48) has a date that does not exist (a month above 12, or a day after "
          u"the end of its month)"_s}},
        {"ofxparse-empty_balance.ofx", {u"date=3/8/2011 | description=Foobar | amount=120"_s}},
        {"ofxparse-signon_fail.ofx", {}},
        {"ofxparse-error_message.ofx", {}},
    };
    for (const auto& c : cases) {
        converter.fromOFX(inputText(readFile(corpusPath(u"ofx/"_s + QString::fromUtf8(c.file)))), everFrom,
                          everTo);
        EXPECT_EQ(describe(converter.qif), c.records) << c.file;
    }
}

// Under "useOFXTRNTYPE" every real statement gives each transaction a type, and a debit is
// never written with two minus signs.
TEST_F(CorpusOFX, everyStatementReadsUnderTheTypeOptionToo)
{
    setOptions({options::useOFXTRNTYPE});
    for (const QString& name : QDir(corpusPath(u"ofx"_s)).entryList(QDir::Files, QDir::Name)) {
        converter.fromOFX(inputText(readFile(corpusPath(u"ofx/"_s + name))), everFrom, everTo);
        const TransactionList& list = converter.qif;
        for (const Transaction& record : list) {
            if (record.isError())
                continue;
            EXPECT_TRUE(record.trntype.present()) << name.toStdString();
            EXPECT_FALSE(list.text(record.amount).startsWith(u"--"_s)) << name.toStdString();
            if (list.text(record.trntype) == ofxtag::debit) {
                EXPECT_TRUE(list.text(record.amount).startsWith(u'-')) << name.toStdString();
            }
        }
    }
}

// The investment files are never handed to this reader; they must still do no harm.
TEST_F(CorpusOFX, investmentFilesDoNoHarm)
{
    for (const QString& name : QDir(corpusPath(u"invest"_s)).entryList(QDir::Files, QDir::Name)) {
        const QString text = inputText(readFile(corpusPath(u"invest/"_s + name)));
        converter.fromOFX(text, everFrom, everTo);
        for (const Transaction& record : converter.qif) {
            EXPECT_TRUE(record.isError() || gOutputDateLongFormat.parse(converter.qif.text(record.date)))
                << name.toStdString();
        }
        converter.fromQIFLines(linesOf(text), everFrom, everTo);
    }
}

TEST_F(CorpusOFX, aDateRangeKeepsOnlyItsTransactions)
{
    const QString text = inputText(readFile(corpusPath(u"ofx/fixofx-checking.ofx"_s)));
    converter.fromOFX(text, everFrom, everTo);
    const qsizetype all = converter.qif.size();
    qsizetype july = 0;
    for (const Transaction& item : converter.qif) {
        const QDate date = *gOutputDateLongFormat.parse(converter.qif.text(item.date));
        july += date >= QDate(2010, 7, 1) && date <= QDate(2010, 7, 31);
    }
    converter.fromOFX(text, QDate(2010, 7, 1), QDate(2010, 7, 31));
    EXPECT_EQ(converter.qif.size(), july);
    EXPECT_GT(july, 0);
    EXPECT_LT(july, all);
}

} // namespace
