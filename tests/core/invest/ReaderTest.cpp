// The investment readers: a broker's text through its input format, and investment OFX.
#include "core/invest/InvestDecimal.h"
#include "core/invest/InvestTestSupport.h"

using namespace tallyfox;
using namespace tallyfox::test;

namespace {

// The text must be a valid number, because the parsed optional is dereferenced without a check.
// Use it with literals written in the tests, not with text under test.
Decimal dec(const char* text)
{
    return *Decimal::parse(QString::fromLatin1(text));
}

} // namespace

class InvestReaderTest : public InvestTest {};

TEST_F(InvestReaderTest, aBrokersLineGivesTheRecordsTextsAndExactMagnitudes)
{
    // The fields are date, type, security, shares, price and amount, counted from 0. The quotes
    // keep the commas of 1,000,000.0001 and -123,456.78 inside their fields; without them the line
    // would split into more fields and the amount would move.
    ASSERT_TRUE(read("1/5/2024,Bought,Vanguard 500,\"1,000,000.0001\",0.0001,\"-123,456.78\"\n"));
    ASSERT_EQ(converter->transactions().size(), 1);
    const InvestmentTransaction& t = converter->transactions().first();
    EXPECT_EQ(t.date, u"1/5/2024"_s);
    EXPECT_EQ(t.type, u"Bought"_s);
    EXPECT_EQ(t.security, u"Vanguard 500"_s);
    EXPECT_EQ(t.shares.value, dec("1000000.0001"));
    EXPECT_EQ(t.price.value, dec("0.0001"));
    // Sign and size are kept apart: -123,456.78 becomes the value 123456.78 with amountWasNegative
    // set. Code that needs the direction of the money has to read the flag, not the value.
    EXPECT_EQ(t.amount.value, dec("123456.78"));
    EXPECT_TRUE(t.amountWasNegative);
    EXPECT_FALSE(t.sharesWereNegative);
}

TEST_F(InvestReaderTest, missingAndBadFieldsGiveEmptyTextsZeroOrAnError)
{
    // One broker line with the changes it needs in the format. An invalid QVariant in format means
    // that the key is taken out of the broker format, any other value replaces or adds the entry.
    struct Case {
        const char* name;
        QVariantMap format;
        QByteArray line;
        std::optional<QString> date;
        QString security;
        // Empty when the amount is expected to read well. Otherwise amount and negative are not
        // compared, so their values in that case mean nothing.
        QString amountError;
        Decimal amount;
        bool negative;
    };
    // Field indexes count from 0. In "2/1/2024,Div,X,0,0,,12.50" field 5 is empty and field 6
    // holds 12.50, so the amount falls through to the debit or the credit column. Both give the
    // value 12.5; the debit column also sets the negative flag, although the text has no minus
    // sign. Index 0 for the security means that there is no such column, while a missing date
    // entry means field 0.
    const QList<Case> cases{
        {"no date entry: the date is field 0",
         {{informat::date, QVariant()}},
         "2/1/2024,Div,X,0,0,5\n",
         u"2/1/2024"_s,
         u"X"_s,
         {},
         dec("5"),
         false},
        {"security index 0 is no security column",
         {{informat::security, qint64(0)}},
         "2/1/2024,Div,X,0,0,5\n",
         u"2/1/2024"_s,
         QString(),
         {},
         dec("5"),
         false},
        {"an amount that is no number",
         {},
         "2/1/2024,Div,X,0,0,abc\n",
         u"2/1/2024"_s,
         u"X"_s,
         u"Invalid: abc"_s,
         {},
         false},
        {"an empty amount with a debit column",
         {{informat::amount, qint64(5)}, {informat::debit, qint64(6)}},
         "2/1/2024,Div,X,0,0,,12.50\n",
         u"2/1/2024"_s,
         u"X"_s,
         {},
         dec("12.5"),
         true},
        {"an empty amount with a credit column",
         {{informat::amount, qint64(5)}, {informat::credit, qint64(6)}},
         "2/1/2024,Div,X,0,0,,12.50\n",
         u"2/1/2024"_s,
         u"X"_s,
         {},
         dec("12.5"),
         false},
        {"an amount label found nowhere: the debit column next",
         {{informat::amount, QVariant()},
          {informat::afterKey(informat::amount), u"Total:"_s},
          {informat::debit, qint64(5)}},
         "2/1/2024,Div,X,0,0,7.25\n",
         u"2/1/2024"_s,
         u"X"_s,
         {},
         dec("7.25"),
         true},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so that a key removed or added for one case does not reach the
        // next.
        InputFormatRecord format = brokerFormat();
        for (auto it = c.format.cbegin(); it != c.format.cend(); ++it) {
            if (it.value().isValid())
                format.insert(it.key(), it.value());
            else
                format.remove(it.key());
        }
        ASSERT_TRUE(read(c.line, format)) << c.name;
        ASSERT_EQ(converter->transactions().size(), 1) << c.name;
        const InvestmentTransaction& t = converter->transactions().first();
        EXPECT_EQ(t.date, c.date) << c.name;
        EXPECT_EQ(t.security, c.security) << c.name;
        EXPECT_EQ(t.amount.error, c.amountError) << c.name;
        // A bad amount still leaves a readable record: its date and security are checked above,
        // and the error text carries the original characters.
        if (c.amountError.isEmpty()) {
            EXPECT_EQ(t.amount.value, c.amount) << c.name;
            EXPECT_EQ(t.amountWasNegative, c.negative) << c.name;
        }
    }
}

TEST_F(InvestReaderTest, aRangeWithoutTransactionsReadsAsAnEmptyList)
{
    const InputFormatRecord format = brokerFormat();
    Formats().addFormat(format);
    const QByteArray text = "\n1/5/2024,Bought,X,1,1,1\n";
    // The single row is dated 2024 and the range covers 2025, so the row is left out. The call
    // still returns true: finding nothing in the range is not a failure to read.
    ASSERT_TRUE(
        converter->fromFormattedText(text.constData(), format, QDate(2025, 1, 1), QDate(2025, 12, 31)));
    EXPECT_TRUE(converter->transactions().isEmpty());
}

TEST_F(InvestReaderTest, ofxAggregatesBecomeRecordsWithTheirSecuritiesAndTypes)
{
    // Five transactions, then a position list and a security list. The names come last, so a
    // transaction can be given its name only by looking up its UNIQUEID in the security list that
    // follows. The first total is 100 times 25.50 plus the commission of 9.95, or 2559.95.
    const QString ofx =
        u"OFXHEADER:100\n<OFX><INVSTMTMSGSRSV1><INVSTMTTRNRS><INVSTMTRS><INVTRANLIST>"
        "<BUYSTOCK><INVBUY><INVTRAN><FITID>1<DTTRADE>20240105120000<MEMO>Bought it</INVTRAN>"
        "<SECID><UNIQUEID>123456789<UNIQUEIDTYPE>CUSIP</SECID><UNITS>100<UNITPRICE>25.50"
        "<COMMISSION>9.95<TOTAL>-2559.95</INVBUY><BUYTYPE>BUY</BUYSTOCK>"
        "<INCOME><INVTRAN><FITID>2<DTTRADE>20240110</INVTRAN><SECID><UNIQUEID>999"
        "<UNIQUEIDTYPE>CUSIP</SECID><INCOMETYPE>DIV<TOTAL>12.34</INCOME>"
        "<REINVEST><INVTRAN><FITID>3<DTTRADE>20240111</INVTRAN><SECID><UNIQUEID>123456789"
        "</SECID><INCOMETYPE>DIV<TOTAL>-5.00<UNITS>0.2<UNITPRICE>25</REINVEST>"
        "<CLOSUREOPT><INVTRAN><FITID>4<DTTRADE>20240112</INVTRAN><SECID><UNIQUEID>123456789"
        "</SECID><UNITS>1</CLOSUREOPT>"
        "<INVBANKTRAN><STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240113<TRNAMT>-1.50<FITID>5"
        "<NAME>FEE</STMTTRN><SUBACCTFUND>CASH</INVBANKTRAN>"
        "</INVTRANLIST><INVPOSLIST><POSSTOCK><INVPOS><SECID><UNIQUEID>123456789</SECID>"
        "<UNITS>100<UNITPRICE>30</INVPOS></POSSTOCK></INVPOSLIST></INVSTMTRS></INVSTMTTRNRS>"
        "</INVSTMTMSGSRSV1><SECLISTMSGSRSV1><SECLIST><STOCKINFO><SECINFO><SECID>"
        "<UNIQUEID>123456789<UNIQUEIDTYPE>CUSIP</SECID><SECNAME>Acme &amp; Sons<TICKER>ACME</SECINFO>"
        "</STOCKINFO></SECLIST></SECLISTMSGSRSV1></OFX>"_s;
    // Two null dates set no limits: all the transactions from January 5 to 13 are kept.
    ASSERT_TRUE(converter->fromOFX(ofx, builtInOFXFormat(), QDate(), QDate()));
    const InvestmentTransactionList& list = converter->transactions();
    ASSERT_EQ(list.size(), 5);
    EXPECT_EQ(list[0].type, u"Buy Stock"_s);
    // The trade date 20240105120000 loses its time and is written as month, day and year without
    // leading zeros.
    EXPECT_EQ(list[0].date, u"1/5/2024"_s);
    EXPECT_EQ(list[0].security, u"Acme & Sons"_s); // entities written out
    EXPECT_EQ(list[0].symbol, u"ACME"_s);
    EXPECT_EQ(list[0].memo, u"Bought it"_s);
    EXPECT_EQ(list[0].shares.value, dec("100"));
    EXPECT_EQ(list[0].price.value, dec("25.5"));
    EXPECT_EQ(list[0].amount.value, dec("2559.95"));
    EXPECT_TRUE(list[0].amountWasNegative);
    // An identifier no <SECINFO> defines names no security.
    EXPECT_EQ(list[1].type, u"Dividend"_s);
    EXPECT_EQ(list[1].security, QString());
    EXPECT_TRUE(list[1].shares.value.isZero()); // the positions' units stay out
    EXPECT_EQ(list[2].type, u"Reinvest"_s);
    // The option closure has no type of its own here, yet it stays in the list under a marker type
    // instead of being dropped, so the positions of the records after it do not shift.
    EXPECT_EQ(list[3].type, investtext::unknownOFXType);
    // A cash transaction: its posting date and amount.
    EXPECT_EQ(list[4].type, u"Cash"_s);
    EXPECT_EQ(list[4].date, u"1/13/2024"_s);
    EXPECT_EQ(list[4].amount.value, dec("1.5"));
    EXPECT_TRUE(list[4].amountWasNegative);
    EXPECT_EQ(list[4].security, QString());
}

TEST_F(InvestReaderTest, ofxWithoutATransactionListIsNoInvestmentStatement)
{
    // Without an investment transaction list the result is false, unlike a range that holds no
    // transactions, which reads as true with an empty list.
    EXPECT_FALSE(converter->fromOFX(u"OFXHEADER:100\n<OFX><BANKMSGSRSV1></BANKMSGSRSV1></OFX>"_s,
                                    builtInOFXFormat(), QDate(), QDate()));
}

TEST(InvestRecordTest, theContinuationFormKeepsEveryDigit)
{
    InvestmentTransaction t;
    t.date = u"1/2/2024"_s;
    t.type = u"Bought"_s;
    t.amount.value = dec("123456789.12");
    t.amountWasNegative = true;
    t.shares.value = dec("1000000.0001");
    t.price.error = u"Invalid: x"_s;
    t.outputLength = 42;
    // The record form must carry the sign flag, the error text of the price and the output length
    // as well as the numbers, because a walk that is finished later is rebuilt from it.
    EXPECT_EQ(investrecord::fromRecord(investrecord::toRecord(t)), t);
    InvestmentTransaction undated;
    // A missing date must come back as missing, not as an empty text.
    EXPECT_FALSE(investrecord::fromRecord(investrecord::toRecord(undated)).date);
}

TEST(InvestDecimalTest, productsQuotientsAndTheFieldsText)
{
    EXPECT_EQ(*investdecimal::times(dec("1000000"), dec("0.0001")), dec("100"));
    EXPECT_EQ(*investdecimal::times(dec("123456.78"), dec("3")), dec("370370.34"));
    EXPECT_EQ(*investdecimal::dividedBy(dec("1000"), dec("3"), 4), dec("333.3333"));
    // The last argument is the number of decimals, and the result is rounded, not cut off: 2 / 3
    // gives 0.67, not 0.66.
    EXPECT_EQ(*investdecimal::dividedBy(dec("2"), dec("3"), 2), dec("0.67"));
    // A zero divisor gives an empty optional, so callers must test the result before they use it.
    EXPECT_FALSE(investdecimal::dividedBy(dec("1"), dec("0"), 2));
    // A commission of two values with many decimals, whose difference does not fit at the larger
    // scale: the decimals that fit are kept.
    const std::optional<Decimal> cost =
        investdecimal::times(dec("4091.2289289557075"), dec("861.0104210832337"));
    // Both factors have 13 decimals, so the full product has 26 behind seven digits before the
    // point, far more decimals than the 14 of the value it is subtracted from.
    ASSERT_TRUE(cost);
    const std::optional<Decimal> fees = investdecimal::minus(dec("258.62764651238285"), *cost);
    ASSERT_TRUE(fees);
    // Compared with a tolerance, since how many decimals survive depends on what fits.
    EXPECT_NEAR(fees->toDouble(), 258.62764651238285 - 4091.2289289557075 * 861.0104210832337, 1e-6);
    // Equality is by value, not by the number of decimals written: 1000 - 990.00 equals 10.
    EXPECT_EQ(*investdecimal::minus(dec("1000"), dec("990.00")), dec("10"));
    EXPECT_EQ(investdecimal::display(dec("1234567.891"), 2), u"1,234,567.89"_s);
    // A value below one drops its leading zero, but zero itself keeps it, as the next line shows.
    EXPECT_EQ(investdecimal::display(dec("0.5"), 2), u".50"_s);
    EXPECT_EQ(investdecimal::display(dec("0"), 3), u"0.000"_s);
    EXPECT_EQ(investdecimal::display(dec("-12.5"), 2), u"(12.50)"_s);
    // With a comma as the decimal mark the thousands are grouped by points.
    EXPECT_EQ(investdecimal::display(dec("1234.5"), 2, u','), u"1.234,50"_s);
    EXPECT_EQ(investdecimal::displaySigned(dec("-9.95"), 2), u"-9.95"_s);
    // Reads back what display writes: the parentheses become a minus sign and the grouping commas
    // are ignored.
    EXPECT_EQ(*investdecimal::parseDisplayed(u"(1,234.50)"_s), dec("-1234.5"));
}
