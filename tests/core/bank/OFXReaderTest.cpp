// Reading OFX/QFX bank and credit-card statements into transaction records.
#include "BankTestSupport.h"

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;

namespace {

// A statement of the given kind around the given transaction aggregates, SGML form.
QString statement(const char* kind, const QString& transactions)
{
    QString messages = kind == std::string_view("bank")   ? u"BANKMSGSRSV1"_s
                       : kind == std::string_view("card") ? u"CREDITCARDMSGSRSV1"_s
                                                          : u"OTHERMSGSRSV1"_s;
    return u"OFXHEADER:100\nDATA:OFXSGML\n\n<OFX>\n<"_s + messages + u">\n<BANKTRANLIST>\n"_s + transactions +
           u"</BANKTRANLIST>\n</"_s + messages + u">\n</OFX>\n"_s;
}

struct OFXCase {
    const char* name;
    const char* kind; // "bank", "card" or "other"
    const char* transactions;
    QStringList options;
    QStringList records;
};

void PrintTo(const OFXCase& c, std::ostream* out)
{
    *out << c.name;
}

class OFXReading : public BankTest, public ::testing::WithParamInterface<OFXCase> {};

TEST_P(OFXReading, readsTheTransactions)
{
    const OFXCase& c = GetParam();
    setOptions(c.options);
    converter.fromOFX(statement(c.kind, QString::fromUtf8(c.transactions)), rangeFrom, rangeTo);
    expectReadRecords(converter, c.records);
}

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
    {"tagsAreFoundOnlyInTheirCase",
     "bank",
     "<STMTTRN><DTPOSTED>20240105<TRNAMT>1<name>ACME\n",
     {},
     {u"date=1/5/2024 | description= | amount=1"_s}},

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
    {"anImpossibleDayRollsOver",
     "bank",
     "<STMTTRN><DTPOSTED>20240231<TRNAMT>1\n",
     {},
     {u"date=3/2/2024 | description= | amount=1"_s}},
};

INSTANTIATE_TEST_SUITE_P(Bank, OFXReading, ::testing::ValuesIn(ofxCases),
                         [](const ::testing::TestParamInfo<OFXCase>& info) {
                             return std::string(info.param.name);
                         });

class OFXReader : public BankTest {};

TEST_F(OFXReader, anErrorRecordCarriesTheTransactionsTextUpToTheNextTransaction)
{
    const QString first = u"<TRNAMT>1\n<NAME>No date\n</STMTTRN>\n"_s;
    const QString last = u"<TRNAMT>2\n<NAME>No date either\n</STMTTRN>\n"_s;
    const QString text = statement("bank", u"<STMTTRN>"_s + first + u"<STMTTRN>"_s + last);
    converter.fromOFX(text, rangeFrom, rangeTo);
    ASSERT_EQ(converter.qif.size(), 2);
    const QVariantMap a = converter.qif.at(0).toMap();
    const QVariantMap b = converter.qif.at(1).toMap();
    EXPECT_EQ(a.value(txn::errorMessage).toString(), ofxerror::noDate);
    EXPECT_EQ(a.value(txn::errorText).toString(), first);
    EXPECT_TRUE(isErrorRecord(a));
    // The last piece runs to the end of the statement.
    EXPECT_EQ(b.value(txn::errorText).toString(), last + u"</BANKTRANLIST>\n</BANKMSGSRSV1>\n</OFX>\n"_s);
}

TEST_F(OFXReader, readsTheSameFromTheSgmlAndTheXmlFormOfAStatement)
{
    converter.fromOFX(inputText(readFile(dataPath(u"bank/statement-sgml.ofx"_s))), rangeFrom, rangeTo);
    const QStringList sgml = describe(converter.qif);
    converter.fromOFX(inputText(readFile(dataPath(u"bank/statement-xml.ofx"_s))), rangeFrom, rangeTo);
    EXPECT_EQ(describe(converter.qif), sgml);
    EXPECT_EQ(sgml,
              (QStringList{
                  u"date=3/1/2024 | number=1001 | description=CITY WATER | memo=March bill | amount=-45.20"_s,
                  u"date=3/4/2024 | description=PAYROLL | amount=1500.00"_s, u"error=noAmount"_s}));
}

TEST_F(OFXReader, replacesTheListAndResetsThePosition)
{
    converter.qif = {QVariantMap{{txn::date, u"1/1/2000"_s}}};
    converter.currentTransactionIndex = 5;
    converter.doingInvestmentBankingTransaction = true;
    setOptions({options::confirmAllTransactions});
    converter.fromOFX(statement("bank", u"<STMTTRN><DTPOSTED>20240105<TRNAMT>1\n"_s), rangeFrom, rangeTo);
    EXPECT_EQ(converter.qif.size(), 1);
    EXPECT_EQ(converter.currentTransactionIndex, 0);
    EXPECT_EQ(converter.maxTransactionIndex, 1);
    EXPECT_TRUE(converter.mustConfirm);
    EXPECT_FALSE(converter.doingInvestmentBankingTransaction);
}

TEST_F(OFXReader, keepsCharactersOutsideAsciiAsTheEncodingReadsThem)
{
    // "Caf" then Mac OS Roman 0x8E, é.
    const QByteArray bytes =
        "OFXHEADER:100\n<BANKMSGSRSV1><STMTTRN><DTPOSTED>20240105<TRNAMT>1<NAME>Caf\x8E\n";
    converter.fromOFX(inputText(bytes), rangeFrom, rangeTo);
    EXPECT_EQ(describe(converter.qif), QStringList{u"date=1/5/2024 | description=Café | amount=1"_s});
}

struct FieldCase {
    const char* name;
    const char* text;
    const char* tag;
    bool found;
    const char* value;
};

class AddField : public ::testing::TestWithParam<FieldCase> {};

TEST_P(AddField, setsTheValueAfterTheTag)
{
    const FieldCase& c = GetParam();
    TransactionRecord record{{txn::memo, u"before"_s}};
    const bool found = BankingCreditCardQIF::addField(txn::memo, QString::fromUtf8(c.tag),
                                                      QString::fromUtf8(c.text), record);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(record.value(txn::memo).toString(), QString::fromUtf8(c.value));
    EXPECT_EQ(record.size(), 1);
}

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

} // namespace
