// Reading OFX/QFX bank and credit-card statements into transaction records.
#include "BankTestSupport.h"

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;

namespace {

// A statement of the given kind around the given transaction aggregates, SGML form.
QString statement(const char* kind, const QString& transactions)
{
    // Wrapping the literal in std::string_view makes == compare characters; between two plain C
    // strings it would compare addresses. Any kind other than "bank" or "card" falls through to
    // the third message set, which the cases use for a statement that is neither.
    QString messages = kind == std::string_view("bank")   ? u"BANKMSGSRSV1"_s
                       : kind == std::string_view("card") ? u"CREDITCARDMSGSRSV1"_s
                                                          : u"OTHERMSGSRSV1"_s;
    return u"OFXHEADER:100\nDATA:OFXSGML\n\n<OFX>\n<"_s + messages + u">\n<BANKTRANLIST>\n"_s + transactions +
           u"</BANKTRANLIST>\n</"_s + messages + u">\n</OFX>\n"_s;
}

// One row of the table: the statement to build, the options in force while it is read, and the
// records that must come out.
struct OFXCase {
    const char* name;
    const char* kind; // "bank", "card" or "other"
    // Placed as it stands between the list's tags, so a row decides for itself whether to close
    // its transactions and how to break its lines.
    const char* transactions;
    QStringList options;
    // One string for each expected record, in statement order. An error record is written as
    // "error=..."; an empty list means that nothing may come out at all.
    QStringList records;
};

// GoogleTest finds this overload through the parameter's own namespace, so it has to stay beside
// the struct. Without it a failing case would be printed as a dump of the struct's bytes instead
// of its name.
void PrintTo(const OFXCase& c, std::ostream* out)
{
    *out << c.name;
}

// BankTest already supplies the test base class, so only the parameter interface is mixed in;
// TestWithParam would bring in a second base of the same kind.
class OFXReading : public BankTest, public ::testing::WithParamInterface<OFXCase> {};

TEST_P(OFXReading, readsTheTransactions)
{
    const OFXCase& c = GetParam();
    // The options have to be set before the read, because they change the result: the same DEBIT
    // of 42.10 comes out as 42.10 without the type option and as -42.10 with it.
    setOptions(c.options);
    converter.fromOFX(statement(c.kind, QString::fromUtf8(c.transactions)), rangeFrom, rangeTo);
    expectReadRecords(converter, c.records);
}

// How to read the expected strings: a description is listed even when the statement has no name,
// while a memo or number is listed only when one was taken. The range covers the year 2024, both
// end days included. Where several things are wrong, the rows fix which one is reported: a date
// out of range drops the transaction before its missing amount or type matters, and under the type
// option a missing type is reported before a missing amount. The type is compared with regard to
// case, so "debit" leaves 42.10 positive.
const OFXCase ofxCases[] = {
    {"noTransactionGivesAnEmptyList", "bank", "", {}, {}},
    {"sgmlValuesRunToTheLineEnd",
     "bank",
     "<STMTTRN>\n<TRNTYPE>DEBIT\n<DTPOSTED>20240105\n<TRNAMT>-42.10\n<NAME>ACME "
     "CORP\n<MEMO>Lunch\n</STMTTRN>\n",
     {},
     {u"date=1/5/2024 | description=ACME CORP | memo=Lunch | amount=-42.10"_s}},
    {"xmlValuesRunToTheClosingTag",
     "bank",
     "<STMTTRN><TRNTYPE>DEBIT</TRNTYPE><DTPOSTED>20240105120000</DTPOSTED><TRNAMT>-42.10</TRNAMT>"
     "<NAME>ACME CORP</NAME><MEMO>Lunch</MEMO></STMTTRN>",
     {},
     {u"date=1/5/2024 | description=ACME CORP | memo=Lunch | amount=-42.10"_s}},
    {"blanksBeforeAValueArePassedOverAndBlanksAfterItKept",
     "bank",
     "<STMTTRN><DTPOSTED>20240105<TRNAMT>1<NAME>  ACME  \n",
     {},
     {u"date=1/5/2024 | description=ACME   | amount=1"_s}},
    {"aValueOnTheLineAfterItsTag",
     "bank",
     "<STMTTRN>\n<DTPOSTED>\n   20240105\n<TRNAMT>\n   7.00\n<NAME>\n   ACME\n",
     {},
     {u"date=1/5/2024 | description=ACME | amount=7.00"_s}},
    {"anEmptyValueIsAValue",
     "bank",
     "<STMTTRN><DTPOSTED>20240105<TRNAMT>1<NAME></NAME><MEMO>\n",
     {},
     {u"date=1/5/2024 | description= | memo= | amount=1"_s}},
    {"noNameGivesAnEmptyDescriptionAndNoMemoNone",
     "bank",
     "<STMTTRN><DTPOSTED>20240105<TRNAMT>1\n",
     {},
     {u"date=1/5/2024 | description= | amount=1"_s}},
    {"tagNamesAreFoundInEitherCase",
     "bank",
     "<STMTTRN><DTPOSTED>20240105<TRNAMT>1<name>ACME\n",
     {},
     {u"date=1/5/2024 | description=ACME | amount=1"_s}},

    // Numbers.
    {"bankStatementsTakeTheReferenceBeforeTheCheckNumber",
     "bank",
     "<STMTTRN><DTPOSTED>20240105<TRNAMT>1<CHECKNUM>1001<REFNUM>R7\n"
     "<STMTTRN><DTPOSTED>20240106<TRNAMT>2<CHECKNUM>1002\n",
     {},
     {u"date=1/5/2024 | number=R7 | description= | amount=1"_s,
      u"date=1/6/2024 | number=1002 | description= | amount=2"_s}},
    {"creditCardStatementsTakeOnlyTheReference",
     "card",
     "<STMTTRN><DTPOSTED>20240105<TRNAMT>1<CHECKNUM>1001<REFNUM>R7\n"
     "<STMTTRN><DTPOSTED>20240106<TRNAMT>2<CHECKNUM>1002\n",
     {},
     {u"date=1/5/2024 | number=R7 | description= | amount=1"_s,
      u"date=1/6/2024 | description= | amount=2"_s}},
    {"otherStatementsHaveNoNumber",
     "other",
     "<STMTTRN><DTPOSTED>20240105<TRNAMT>1<CHECKNUM>1001<REFNUM>R7\n",
     {},
     {u"date=1/5/2024 | description= | amount=1"_s}},

    // Amounts and types.
    {"amountsAreKeptAsWritten",
     "bank",
     "<STMTTRN><DTPOSTED>20240105<TRNAMT>+1234.5000 \n",
     {},
     {u"date=1/5/2024 | description= | amount=+1234.5000 "_s}},
    {"aDecimalCommaBecomesAPoint",
     "bank",
     "<STMTTRN><DTPOSTED>20240105<TRNAMT>-130,00\n<STMTTRN><DTPOSTED>20240106<TRNAMT>1,234.50\n",
     {},
     {u"date=1/5/2024 | description= | amount=-130.00"_s,
      u"date=1/6/2024 | description= | amount=1,234.50"_s}},
    {"withoutTheTypeOptionDebitsKeepTheirSignAndNoTypeIsKept",
     "bank",
     "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240105<TRNAMT>42.10\n",
     {},
     {u"date=1/5/2024 | description= | amount=42.10"_s}},
    {"underTheTypeOptionADebitIsNegative",
     "bank",
     "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240105<TRNAMT>42.10\n"
     "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20240105<TRNAMT>42.10\n"
     "<STMTTRN><TRNTYPE>debit<DTPOSTED>20240105<TRNAMT>42.10\n",
     {options::useOFXTRNTYPE},
     {u"date=1/5/2024 | description= | amount=-42.10 | trntype=DEBIT"_s,
      u"date=1/5/2024 | description= | amount=42.10 | trntype=CREDIT"_s,
      u"date=1/5/2024 | description= | amount=42.10 | trntype=debit"_s}},
    // Most banks already write debits negative; a second minus would make the amount
    // unreadable to the finance program.
    {"aDebitThatIsAlreadyNegativeKeepsOneMinus",
     "bank",
     "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240105<TRNAMT>-42.10\n"
     "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240105<TRNAMT>+42.10\n",
     {options::useOFXTRNTYPE},
     {u"date=1/5/2024 | description= | amount=-42.10 | trntype=DEBIT"_s,
      u"date=1/5/2024 | description= | amount=-42.10 | trntype=DEBIT"_s}},

    // Error records.
    {"noAmountGivesTheNoAmountError",
     "bank",
     "<STMTTRN><DTPOSTED>20240105<NAME>A\n",
     {},
     {u"error=noAmount"_s}},
    {"underTheTypeOptionNoTypeGivesTheNoTypeError",
     "bank",
     "<STMTTRN><DTPOSTED>20240105<TRNAMT>1\n<STMTTRN><DTPOSTED>20240105<NAME>A\n"
     "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240105<NAME>A\n",
     {options::useOFXTRNTYPE},
     {u"error=noType"_s, u"error=noType"_s, u"error=noAmount | trntype=DEBIT"_s}},
    {"noDateGivesTheNoDateErrorWhateverTheRange",
     "bank",
     "<STMTTRN><TRNAMT>1\n<STMTTRN><DTPOSTED><TRNAMT>1\n<STMTTRN><DTPOSTED>202401<TRNAMT>1\n",
     {},
     {u"error=noDate"_s, u"error=noDate"_s, u"error=noDate"_s}},
    {"outOfRangeTransactionsAreDroppedEvenWhenDefective",
     "bank",
     "<STMTTRN><DTPOSTED>20231231<NAME>A\n<STMTTRN><DTPOSTED>20250101\n",
     {options::useOFXTRNTYPE},
     {}},

    // Dates.
    {"bothEndsOfTheRangeAreIncluded",
     "bank",
     "<STMTTRN><DTPOSTED>20240101<TRNAMT>1\n<STMTTRN><DTPOSTED>20241231235959.999[-12:EST]<TRNAMT>2\n",
     {},
     {u"date=1/1/2024 | description= | amount=1"_s, u"date=12/31/2024 | description= | amount=2"_s}},
    {"aSevenDigitDateTakesItsLastDigitAsTheDay",
     "bank",
     "<STMTTRN><DTPOSTED>2024011<TRNAMT>1\n",
     {},
     {u"date=1/1/2024 | description= | amount=1"_s}},
    {"anImpossibleDayIsNamed",
     "bank",
     "<STMTTRN><DTPOSTED>20240231<TRNAMT>1\n<STMTTRN><DTPOSTED>20241301<TRNAMT>1\n",
     {},
     {u"error=OFX transaction (line 7) has a date that does not exist (a month above 12, or a day after the "
      u"end of its month)"_s,
      u"error=OFX transaction (line 8) has a date that does not exist (a month above 12, or a day after the "
      u"end of its month)"_s}},
};

// The generator puts each row's name into the test's name in place of its index. GoogleTest
// accepts only letters, digits and underscores there and wants each name once in the suite, so a
// new row needs a distinct name without blanks or hyphens.
INSTANTIATE_TEST_SUITE_P(Bank, OFXReading, ::testing::ValuesIn(ofxCases),
                         [](const ::testing::TestParamInfo<OFXCase>& info) {
                             return std::string(info.param.name);
                         });

// Adds nothing to BankTest but a suite name, for tests that look beyond the record strings: at
// stored error texts, the converter's state, the answer of fromOFX, or several reads in a row.
class OFXReader : public BankTest {};

TEST_F(OFXReader, anErrorRecordCarriesTheTransactionsTextUpToTheNextTransaction)
{
    // The opening tag is left out here and added when the statement is built, because the error
    // text of a marked transaction begins just after its tag. It does include the closing tag and
    // the line feed that follows.
    const QString first = u"<TRNAMT>1\n<NAME>No date\n</STMTTRN>\n"_s;
    const QString last = u"<TRNAMT>2\n<NAME>No date either\n</STMTTRN>\n"_s;
    const QString text = statement("bank", u"<STMTTRN>"_s + first + u"<STMTTRN>"_s + last);
    converter.fromOFX(text, rangeFrom, rangeTo);
    // An ASSERT, not an EXPECT, since the lines below index both records and must not run on a
    // shorter list.
    ASSERT_EQ(converter.qif.size(), 2);
    const TransactionList& list = converter.qif;
    // A record's fields are turned into text by the list that holds it, so each check asks the
    // list and passes it the record's field.
    EXPECT_EQ(list.text(list.at(0).errorMessage), ofxerror::noDate);
    EXPECT_EQ(list.text(list.at(0).errorText), first);
    EXPECT_TRUE(list.at(0).isError());
    // The last piece runs to the end of the statement.
    EXPECT_EQ(list.text(list.at(1).errorText), last + u"</BANKTRANLIST>\n</BANKMSGSRSV1>\n</OFX>\n"_s);
}

TEST_F(OFXReader, readsTheSameFromTheSgmlAndTheXmlFormOfAStatement)
{
    converter.fromOFX(inputText(readFile(dataPath(u"bank/statement-sgml.ofx"_s))), rangeFrom, rangeTo);
    // Described before the second read, because fromOFX replaces the converter's list and the SGML
    // records would be gone by then.
    const QStringList sgml = describe(converter.qif);
    converter.fromOFX(inputText(readFile(dataPath(u"bank/statement-xml.ofx"_s))), rangeFrom, rangeTo);
    EXPECT_EQ(describe(converter.qif), sgml);
    // The records are also spelled out, since two forms read wrongly in the same way, or two empty
    // lists, would still equal each other.
    EXPECT_EQ(sgml,
              (QStringList{
                  u"date=3/1/2024 | number=1001 | description=CITY WATER | memo=March bill | amount=-45.20"_s,
                  u"date=3/4/2024 | description=PAYROLL | amount=1500.00"_s, u"error=noAmount"_s}));
}

TEST_F(OFXReader, replacesTheListAndResetsThePosition)
{
    // The old state is made to differ from what the read must leave: a record dated outside the
    // range, a position of 5 and the investment flag set. Anything carried over then shows up in
    // the checks below.
    converter.qif = transactioncodec::fromDictionaries({QVariantMap{{txn::date, u"1/1/2000"_s}}});
    converter.currentTransactionIndex = 5;
    converter.doingInvestmentBankingTransaction = true;
    setOptions({options::confirmAllTransactions});
    converter.fromOFX(statement("bank", u"<STMTTRN><DTPOSTED>20240105<TRNAMT>1\n"_s), rangeFrom, rangeTo);
    // One record, not two: the new statement replaces the old list instead of being appended to
    // it.
    EXPECT_EQ(converter.qif.size(), 1);
    EXPECT_EQ(converter.currentTransactionIndex, 0);
    // With a single record the current index is 0 and the maximum is 1, so the maximum is the
    // number of records, not the index of the last one.
    EXPECT_EQ(converter.maxTransactionIndex, 1);
    // The flag follows from the confirmAllTransactions option set just before the read.
    EXPECT_TRUE(converter.mustConfirm);
    EXPECT_FALSE(converter.doingInvestmentBankingTransaction);
}

TEST_F(OFXReader, keepsCharactersOutsideAsciiAsTheEncodingReadsThem)
{
    // "Caf" then Mac OS Roman 0x8E, é.
    const QByteArray bytes =
        "OFXHEADER:100\n<BANKMSGSRSV1><STMTTRN><DTPOSTED>20240105<TRNAMT>1<NAME>Caf\x8E\n</OFX>\n";
    // A lone 0x8E is not valid UTF-8, and inputText is given no encoding, so the expected é also
    // depends on its choosing Mac OS Roman for these bytes.
    converter.fromOFX(inputText(bytes), rangeFrom, rangeTo);
    EXPECT_EQ(describe(converter.qif), QStringList{u"date=1/5/2024 | description=Café | amount=1"_s});
}

// The example statement of the README: four transactions, the payroll of +2,150.00 second.
QString exampleStatement()
{
    return inputText(readFile(QStringLiteral(TALLYFOX_TEST_DATA) + u"/../../examples/statement.ofx"_s));
}

// In the order of the file, because the tests pick records by position: index 1 is the payroll,
// and mid(0, 2) gives the two transactions before the check. The check's number shows only in the
// third record.
const QStringList exampleRecords = {
    u"date=3/1/2024 | description=BLUE DOOR COFFEE #114 | amount=-4.75"_s,
    u"date=3/4/2024 | description=ACME CORP PAYROLL | memo=March, first half | amount=2150.00"_s,
    u"date=3/5/2024 | number=1042 | description=CHECK 1042 | amount=-1200.00"_s,
    u"date=3/8/2024 | description=CITY POWER AND LIGHT | amount=-38.40"_s,
};

// The payroll's tag written as OFX allows it is read; written as no transaction tag, the block
// is named with its line (40), and never passed over without a word.
TEST_F(OFXReader, aTransactionTagIsReadAsOFXWritesItAndAnUnmarkedTransactionIsNamed)
{
    const QString notMarked = u"error=OFX text (line 40) looks like a transaction but is not marked as one "
                              u"with <STMTTRN>"_s;
    // The first three tags must be read as a transaction, the last three reported as unmarked.
    // Blanks and a NUL are passed over around the name, but a NUL within it makes it another name.
    // The _s literals keep an embedded NUL because they carry their length instead of stopping at
    // the first zero.
    const struct {
        const char* what;
        QString tag;
        // An empty string removes the closing tag altogether, so the block has to end at the next
        // transaction's tag.
        QString closingTag;
        QString second; // the payroll's record
    } cases[] = {
        {"blanks inside the brackets", u"<STMTTRN >"_s, u"</STMTTRN>"_s, exampleRecords[1]},
        {"blanks and a NUL", u"< STMTTRN\0>"_s, u"</ STMTTRN >"_s, exampleRecords[1]},
        {"lower case", u"<stmttrn>"_s, u"</stmttrn>"_s, exampleRecords[1]},
        {"misspelt", u"<STMTTRX>"_s, u"</STMTTRX>"_s, notMarked},
        {"misspelt, without its closing tag", u"<STMTTRX>"_s, QString(), notMarked},
        {"a NUL inside its name", u"<STMT\0TRN>"_s, u"</STMTTRN>"_s, notMarked},
    };
    for (const auto& c : cases) {
        QString text = exampleStatement();
        // The type line is part of the search text because the bare tag would match the first
        // transaction, which is a debit.
        const qsizetype payroll = text.indexOf(u"<STMTTRN>\n<TRNTYPE>CREDIT"_s);
        ASSERT_GT(payroll, 0);
        // 9 is the length of <STMTTRN>, and the 10 below that of </STMTTRN>; a different tag in
        // the search needs a different count.
        text.replace(payroll, 9, c.tag);
        // The search starts behind the replaced tag, so it finds the payroll's own closing tag and
        // not that of the transaction before it. The offset uses the new tag's length because the
        // text has already changed.
        const qsizetype close = text.indexOf(u"</STMTTRN>"_s, payroll + c.tag.size());
        text.replace(close, 10, c.closingTag);
        // A misspelt tag does not make the statement incomplete: the answer stays true, and the
        // trouble is shown in the record alone.
        EXPECT_TRUE(converter.fromOFX(text, rangeFrom, rangeTo)) << c.what;
        // The payroll's record or its error stays in second place, and the three neighbours come
        // out unchanged, so none of the block's fields leak into them.
        EXPECT_EQ(describe(converter.qif),
                  (QStringList{exampleRecords[0], c.second, exampleRecords[2], exampleRecords[3]}))
            << c.what;
    }
}

TEST_F(OFXReader, anUnmarkedTransactionShowsItsOwnTextAndBeforeTheFirstTransactionToo)
{
    const QString stray = u"<STMTTRX>\n<TRNTYPE>CREDIT\n<DTPOSTED>20240104\n<TRNAMT>2150.00\n</STMTTRX>"_s;
    converter.fromOFX(
        statement("bank", stray + u"\n<STMTTRN><DTPOSTED>20240105<TRNAMT>1</STMTTRN>\n"_s + stray + u"\n"_s),
        rangeFrom, rangeTo);
    ASSERT_EQ(converter.qif.size(), 3);
    const TransactionList& list = converter.qif;
    // Unlike the error text of a marked transaction, that of an unmarked block includes its
    // opening tag, so the reader of the message can see what was written in place of the right
    // one.
    EXPECT_EQ(list.text(list.at(0).errorText), stray);
    EXPECT_TRUE(list.text(list.at(0).errorMessage).contains(u"(line 7)"_s));
    EXPECT_EQ(describe(list, 1), u"date=1/5/2024 | description= | amount=1"_s);
    EXPECT_EQ(list.text(list.at(2).errorText), stray);
    EXPECT_TRUE(list.text(list.at(2).errorMessage).contains(u"(line 13)"_s));
    // The transaction before a block that is not its own takes nothing from it.
    converter.fromOFX(statement("bank", u"<STMTTRN><DTPOSTED>20240105<TRNAMT>1</STMTTRN>\n<STMTTRX><DTPOSTED>"
                                        u"20240106<TRNAMT>2<NAME>Not mine<MEMO>Nor this</STMTTRX>\n"_s),
                      rangeFrom, rangeTo);
    // The first transaction has neither name nor memo, so anything taken from the block behind it
    // would appear here as "Not mine" or "Nor this".
    EXPECT_EQ(describe(converter.qif, 0), u"date=1/5/2024 | description= | amount=1"_s);
}

// Written without its closing tags, a transaction ends where a second date posted or amount
// begins another's.
TEST_F(OFXReader, aSecondTransactionInsideOneWithoutClosingTagsIsNamed)
{
    converter.fromOFX(
        statement("bank", u"<STMTTRN>\n<DTPOSTED>20240105\n<TRNAMT>1\n<NAME>First\n<STMTTRX>\n"
                          u"<DTPOSTED>20240106\n<TRNAMT>2\n<NAME>Second\n<STMTTRN>\n<DTPOSTED>20240107\n"
                          u"<TRNAMT>3\n"_s),
        rangeFrom, rangeTo);
    ASSERT_EQ(converter.qif.size(), 3);
    const TransactionList& list = converter.qif;
    EXPECT_EQ(describe(list, 0), u"date=1/5/2024 | description=First | amount=1"_s);
    EXPECT_FALSE(list.at(0).isError()); // a record, not an error
    // With no closing tag to end it, the block runs up to the next <STMTTRN>, including the line
    // feed before that tag.
    EXPECT_EQ(list.text(list.at(1).errorText), u"<STMTTRX>\n<DTPOSTED>20240106\n<TRNAMT>2\n<NAME>Second\n"_s);
    EXPECT_TRUE(list.text(list.at(1).errorMessage).contains(u"(line 11)"_s));
    EXPECT_EQ(describe(list, 2), u"date=1/7/2024 | description= | amount=3"_s);
}

// A download cut short: the transaction the end cuts is named, the whole ones are read, and the
// reader answers that the statement is incomplete.
TEST_F(OFXReader, aStatementCutShortNamesTheTransactionItCutsAndSaysItIsIncomplete)
{
    const QString whole = exampleStatement();
    // The line given is that of the transaction's opening tag, not of the place where the text
    // breaks off, so one message serves the five cuts inside the first transaction.
    const QString cutFirst = u"error=OFX transaction (line 33) is cut off by the end of the statement"_s;
    // A cut transaction is reported even when its date and amount are complete, as after "-4.75":
    // without a closing tag or anything following, nothing shows that the value or the transaction
    // is whole. Taking "-4" as an amount would record a wrong sum. Cuts behind a finished
    // transaction give no error record; only the answer of fromOFX tells of them.
    const struct {
        const char* what;
        QString cutAfter; // the text the statement ends with
        QStringList records;
    } cases[] = {
        {"inside the first amount", u"<TRNAMT>-4"_s, {cutFirst}},
        {"after the first amount's minus", u"<TRNAMT>-"_s, {cutFirst}},
        {"after the first amount", u"<TRNAMT>-4.75\n"_s, {cutFirst}},
        {"inside a tag", u"<FITID>2024030101\n<NA"_s, {cutFirst}},
        {"after the first transaction's tag", u"<STMTTRN>"_s, {cutFirst}},
        {"after the second transaction", u"first half\n</STMTTRN>\n"_s, exampleRecords.mid(0, 2)},
        {"inside the closing tags", u"</BANKTRANLIST>\n<LEDGERBAL>\n<BALAMT>3108.6"_s, exampleRecords},
        {"before the closing OFX tag", u"</BANKMSGSRSV1>\n"_s, exampleRecords},
    };
    for (const auto& c : cases) {
        // Finds the first occurrence, which is why the bare <STMTTRN> cuts inside the first
        // transaction. The ASSERT stops a text that is no longer in the example from cutting at a
        // wrong place.
        const qsizetype at = whole.indexOf(c.cutAfter);
        ASSERT_GT(at, 0) << c.what;
        // False is expected in each case, even where all four records were read, so a caller
        // cannot judge completeness from the records alone.
        EXPECT_FALSE(converter.fromOFX(whole.left(at + c.cutAfter.size()), rangeFrom, rangeTo)) << c.what;
        EXPECT_EQ(describe(converter.qif), c.records) << c.what;
    }
    // The uncut example must answer true, which shows that the false answers above come from the
    // cuts and not from the example itself.
    EXPECT_TRUE(converter.fromOFX(whole, rangeFrom, rangeTo));
    EXPECT_EQ(describe(converter.qif), exampleRecords);
    // Transactions without closing tags are whole where the statement ends after them.
    EXPECT_TRUE(converter.fromOFX(statement("bank", u"<STMTTRN><DTPOSTED>20240105<TRNAMT>1\n"_s), rangeFrom,
                                  rangeTo));
    EXPECT_EQ(describe(converter.qif), QStringList{u"date=1/5/2024 | description= | amount=1"_s});
}

TEST_F(OFXReader, anAmountThatIsNotANumberIsNamed)
{
    const char* amounts[] = {"12x.50", "--4.75", "NaN", "1e3", "4 75", "1.2.3"};
    QString transactions;
    for (const char* amount : amounts)
        transactions += u"<STMTTRN><DTPOSTED>20240105<TRNAMT>"_s + QString::fromLatin1(amount) + u"\n"_s;
    // An amount tag with nothing in it gives the same error as no tag at all, and that message
    // carries no line.
    transactions += u"<STMTTRN><DTPOSTED>20240105<TRNAMT></TRNAMT>\n"_s;
    converter.fromOFX(statement("bank", transactions), rangeFrom, rangeTo);
    QStringList expected;
    for (int line = 7; line < 13; ++line)
        expected.append(u"error=OFX transaction (line %1) has an amount that is not a number"_s.arg(line));
    expected.append(u"error=noAmount"_s); // an empty amount is none
    EXPECT_EQ(describe(converter.qif), expected);
}

TEST_F(OFXReader, anAmountWithACurrencyIsKeptAsItsValueAndADebitStaysNegative)
{
    setOptions({options::useOFXTRNTYPE});
    // A currency code before or after the amount is dropped, and the debit rule works on what is
    // left: AED4.75 becomes -4.75. Parentheses already mean a negative amount, so (4.75) gets no
    // minus, and -0.00 keeps the one it has.
    converter.fromOFX(statement("bank", u"<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240105<TRNAMT>AED4.75\n"
                                        u"<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240105<TRNAMT>(4.75)\n"
                                        u"<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240105<TRNAMT>-0.00\n"
                                        u"<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20240105<TRNAMT>4.75 USD\n"_s),
                      rangeFrom, rangeTo);
    EXPECT_EQ(describe(converter.qif),
              (QStringList{u"date=1/5/2024 | description= | amount=-4.75 | trntype=DEBIT"_s,
                           u"date=1/5/2024 | description= | amount=(4.75) | trntype=DEBIT"_s,
                           u"date=1/5/2024 | description= | amount=-0.00 | trntype=DEBIT"_s,
                           u"date=1/5/2024 | description= | amount=4.75 | trntype=CREDIT"_s}));
}

// One call of addField: the text searched, the tag looked for, the answer expected and the value
// the record must hold afterwards.
struct FieldCase {
    const char* name;
    const char* text;
    // Compared as given, brackets included; a label without its opening bracket, such as "MEMO>",
    // is matched too.
    const char* tag;
    bool found;
    // "before" where the tag is missing, since the record must then stay as it was. An empty
    // string means that the tag was found with nothing behind it.
    const char* value;
};

// Needs no converter: addField is called on the class and works only on its arguments, so the
// plain parameterised base is enough.
class AddField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(AddField, setsTheValueAfterTheTag)
{
    const FieldCase& c = GetParam();
    // The earlier value lets the test tell a memo left alone from one overwritten with an empty
    // value; starting from an empty record, both would read as "".
    QVariantMap record{{txn::memo, u"before"_s}};
    const bool found = BankingCreditCardQIF::addField(txn::memo, QString::fromUtf8(c.tag),
                                                      QString::fromUtf8(c.text), record);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(record.value(txn::memo).toString(), QString::fromUtf8(c.value));
    // The value has to go under the key passed in, and nothing else may be added, such as an entry
    // under the tag's name.
    EXPECT_EQ(record.size(), 1);
}

// Blanks, tabs and line ends before a value are skipped; after that the value ends at the next
// "<", at a line end or at the end of the text. So "\t\r\n A" gives "A", while "A B " keeps its
// last blank. A tag directly after the skipped blanks gives an empty value that still counts as
// found.
INSTANTIATE_TEST_SUITE_P(
    Bank, AddField,
    ::testing::Values(FieldCase{"missingTagLeavesTheRecord", "<NAME>A", "<MEMO>", false, "before"},
                      FieldCase{"upToTheNextTag", "<MEMO>A B<NAME>C", "<MEMO>", true, "A B"},
                      FieldCase{"upToALineFeed", "<MEMO>A\nB", "<MEMO>", true, "A"},
                      FieldCase{"upToACarriageReturn", "<MEMO>A\rB", "<MEMO>", true, "A"},
                      FieldCase{"toTheEnd", "<MEMO>A B ", "<MEMO>", true, "A B "},
                      FieldCase{"theFirstOccurrence", "<MEMO>A<MEMO>B", "<MEMO>", true, "A"},
                      FieldCase{"tabsAndLineEndsBeforeTheValue", "<MEMO>\t\r\n A", "<MEMO>", true, "A"},
                      FieldCase{"emptyAtTheEnd", "<MEMO>", "<MEMO>", true, ""},
                      FieldCase{"emptyBeforeATag", "<MEMO>  <NAME>", "<MEMO>", true, ""},
                      FieldCase{"aTagCutShortAtTheEndIsNone", "<NAME>A<MEMO", "<MEMO>", false, "before"},
                      FieldCase{"aLongerTagIsAnother", "<MEMOS>A<<MEMO>B", "<MEMO>", true, "B"},
                      FieldCase{"aLabelWithoutItsBracket", "<NAME>MEMO>A", "MEMO>", true, "A"}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

// The reader finds the tags on the statement's bytes and keeps a value of ASCII as it stands;
// the records must be those of the statement's text, in each encoding the intake reads.
struct BytesCase {
    const char* name;
    // Used three times in a test: for the list that stores the fields, for the read of the bytes,
    // and for decoding the same bytes into text.
    TextEncoding encoding;
    const char* messages; // the statement's message set, as written
    // Raw bytes in the encoding above, not UTF-8 as in OFXCase, so a row can hold bytes that form
    // no valid character.
    const char* transactions;
    QStringList options;
    QStringList records;
    QByteArray descriptionBytes; // the first record's description as stored; empty: not checked
    QByteArray memoBytes;        // and its memo
};

void PrintTo(const BytesCase& c, std::ostream* out)
{
    *out << c.name;
}

QByteArray statementBytes(const BytesCase& c)
{
    return QByteArray("OFXHEADER:100\nDATA:OFXSGML\n\n<OFX>\n<") + c.messages + ">\n<BANKTRANLIST>\n" +
           c.transactions + "</BANKTRANLIST>\n</" + c.messages + ">\n</OFX>\n";
}

class OFXBytes : public BankTest, public ::testing::WithParamInterface<BytesCase> {};

TEST_P(OFXBytes, readsTheBytesAsTheText)
{
    const BytesCase& c = GetParam();
    setOptions(c.options);
    const QByteArray bytes = statementBytes(c);
    // The list keeps fields as bytes and needs the encoding to give them back as text, so it is
    // set before the read fills the list.
    converter.qif.setEncoding(c.encoding);
    // The view does not own its data, so the bytes are kept in a named variable that outlives the
    // call.
    EXPECT_TRUE(converter.fromOFX(QByteArrayView(bytes), c.encoding, rangeFrom, rangeTo));
    expectReadRecords(converter, c.records);
    // The list is required to hold a record only when a row gives stored bytes to compare, because
    // only then is the first record accessed.
    if (!c.descriptionBytes.isEmpty() || !c.memoBytes.isEmpty()) {
        ASSERT_FALSE(converter.qif.isEmpty());
        // Comparing bytes catches what comparing text cannot: a value converted on the way would
        // still read as "é", but would no longer be the single byte E9 of Windows-1252.
        if (!c.descriptionBytes.isEmpty())
            EXPECT_EQ(converter.qif.bytes(converter.qif.at(0).description), c.descriptionBytes);
        if (!c.memoBytes.isEmpty())
            EXPECT_EQ(converter.qif.bytes(converter.qif.at(0).memo), c.memoBytes);
    }
    // The statement as text reads the same.
    converter.qif.clear();
    // Set again after clearing, so the second read starts from the same encoding as the first and
    // the two results can be compared.
    converter.qif.setEncoding(c.encoding);
    EXPECT_TRUE(converter.fromOFX(decodeText(bytes, c.encoding), rangeFrom, rangeTo));
    expectReadRecords(converter, c.records);
}

const BytesCase bytesCases[] = {
    {"entitiesAreKeptAsWritten",
     TextEncoding::macRoman,
     "BANKMSGSRSV1",
     "<STMTTRN><DTPOSTED>20240105<TRNAMT>1<NAME>AT&amp;T &lt;MOBILE&gt;<MEMO>&#233;\n",
     {},
     {u"date=1/5/2024 | description=AT&amp;T &lt;MOBILE&gt; | memo=&#233; | amount=1"_s}},
    {"aLineEndInsideTheBracketsIsABlankButNotInsideTheName",
     TextEncoding::macRoman,
     "BANKMSGSRSV1",
     "<STMTTRN><DTPOSTED>20240105<TRNAMT\r\n>5<NAME\n>ACME\n<STMTTRN><DTPOSTED>20240106<TRN\nAMT>5\n",
     {},
     {u"date=1/5/2024 | description=ACME | amount=5"_s, u"error=noAmount"_s}},
    {"xmlClosingTagsEndTheValues",
     TextEncoding::utf8,
     "BANKMSGSRSV1",
     "<STMTTRN><TRNTYPE>DEBIT</TRNTYPE><DTPOSTED>20240105</DTPOSTED><TRNAMT>1.50</TRNAMT>"
     "<NAME>Caf\xC3\xA9</NAME><MEMO></MEMO></STMTTRN>\n",
     {options::useOFXTRNTYPE},
     {u"date=1/5/2024 | description=Café | memo= | amount=-1.50 | trntype=DEBIT"_s},
     "Caf\xC3\xA9"},
    {"windows1252ValuesKeepTheirBytes",
     TextEncoding::windows1252,
     "BANKMSGSRSV1",
     "<STMTTRN><DTPOSTED>20240105<TRNAMT>\x80"
     "4,75<NAME>Caf\xE9 M\xFCller \x93Z\x94\n",
     {},
     {u"date=1/5/2024 | description=Café Müller “Z” | amount=€4.75"_s},
     "Caf\xE9 M\xFCller \x93Z\x94"},
    {"macRomanValuesKeepTheirBytes",
     TextEncoding::macRoman,
     "BANKMSGSRSV1",
     "<STMTTRN><DTPOSTED>20240105<TRNAMT>-130,00<NAME>Caf\x8E \xCA"
     "A\n",
     {},
     {u"date=1/5/2024 | description=Café \u00A0A | amount=-130.00"_s},
     "Caf\x8E \xCA"
     "A"},
    // A byte-order mark inside the statement is kept in the field's bytes (a field's text, as
    // ever, does not show one at its start).
    {"utf8BytesThatAreNoCharacterAreReadAsTheTextReadsThem",
     TextEncoding::utf8,
     "BANKMSGSRSV1",
     "<STMTTRN><DTPOSTED>20240105<TRNAMT>1<NAME>\xEF\xBB\xBFNote<MEMO>Caf\xC3\xA9 \xFF\xC3\n",
     {},
     {u"date=1/5/2024 | description=Note | memo=Café \uFFFD\uFFFD | amount=1"_s},
     "\xEF\xBB\xBFNote",
     "Caf\xC3\xA9 \xEF\xBF\xBD\xEF\xBF\xBD"},
    {"crLfLineEndsEndTheValuesAndCountOnce",
     TextEncoding::macRoman,
     "BANKMSGSRSV1",
     "<STMTTRN>\r\n<DTPOSTED>20240105\r\n<TRNAMT>1.00\r\n<NAME>ACME\r\n</STMTTRN>\r\n"
     "<STMTTRN>\r\n<DTPOSTED>20240231\r\n<TRNAMT>1.00\r\n</STMTTRN>\r\n",
     {},
     {u"date=1/5/2024 | description=ACME | amount=1.00"_s,
      u"error=OFX transaction (line 12) has a date that does not exist (a month above 12, or a day after the "
      u"end of its month)"_s},
     "ACME"},
    // The search for the statement's kind goes without regard to case, as the text's search,
    // which folds the long s of UTF-8 text to an "s".
    {"theKindOfStatementIsFoundWithoutRegardToCase",
     TextEncoding::utf8,
     "CreditCardM\xC5\xBFgSRSV1",
     "<STMTTRN><DTPOSTED>20240105<TRNAMT>1<CHECKNUM>1001\n",
     {},
     {u"date=1/5/2024 | description= | amount=1"_s}},
    {"anAmountWithACurrencySignOutsideAsciiIsKeptAsWritten",
     TextEncoding::utf8,
     "bankmsgsrsv1",
     "<STMTTRN><DTPOSTED>20240105<TRNAMT>\xE2\x82\xAC"
     "4.75<CHECKNUM>1001\n",
     {},
     {u"date=1/5/2024 | number=1001 | description= | amount=€4.75"_s}},
};

INSTANTIATE_TEST_SUITE_P(Bank, OFXBytes, ::testing::ValuesIn(bytesCases),
                         [](const ::testing::TestParamInfo<BytesCase>& info) {
                             return std::string(info.param.name);
                         });

// A block the statement does not mark as a transaction is shown with its own bytes, those
// outside ASCII as the encoding reads them.
TEST_F(OFXReader, anUnmarkedBlockOfWindows1252KeepsItsText)
{
    // Ends at the closing tag without a line feed, because the error text is compared with it byte
    // for byte; the line feed is added when the statement is put together.
    const QByteArray stray = "<STMTTRX>\n<DTPOSTED>20240104\n<TRNAMT>2150.00\n<NAME>Caf\xE9\n</STMTTRX>";
    const QByteArray bytes = "OFXHEADER:100\n<OFX>\n<BANKMSGSRSV1>\n<BANKTRANLIST>\n" + stray +
                             "\n</BANKTRANLIST>\n</BANKMSGSRSV1>\n</OFX>\n";
    converter.qif.setEncoding(TextEncoding::windows1252);
    converter.fromOFX(QByteArrayView(bytes), TextEncoding::windows1252, rangeFrom, rangeTo);
    // The block is the only content of the list, so one record shows that it is reported even when
    // the statement has no marked transaction.
    ASSERT_EQ(converter.qif.size(), 1);
    // The stored text must still hold the single byte E9, and the check after it makes sure the
    // list decodes that byte as Windows-1252.
    EXPECT_EQ(converter.qif.bytes(converter.qif.at(0).errorText), stray);
    EXPECT_EQ(converter.qif.text(converter.qif.at(0).errorText),
              decodeText(stray, TextEncoding::windows1252));
}

} // namespace
