// The OFX writer's own rules: ids that stay the same from one conversion to the next, the
// cut of long names, the transaction type, the amounts, the escaping, the statement around the
// blocks and its character set.
#include "core/outformat/OfxOutput.h"

#include <gtest/gtest.h>

using namespace tallyfox;
using namespace tallyfox::ofxoutput;
using namespace Qt::StringLiterals;

namespace {

// The common starting point of these tests. Memo, number and the input's own id and type stay
// unset, so a test changes just the fields it is about.
Fields coffee()
{
    Fields fields;
    fields.account = u"Everyday"_s;
    fields.date = u"3/1/2024"_s;
    fields.amount = u"-4.50"_s;
    fields.description = u"COFFEE"_s;
    return fields;
}

// Reads the text after each opening tag up to the next "<" or line end, so it serves SGML, which
// leaves elements unclosed, as well as XML. Entities are returned still escaped. An element that
// is missing gives an empty list, one without text gives an empty string.
QStringList valuesOf(const QString& output, const QString& name)
{
    QStringList values;
    const QString tag = u'<' + name + u'>';
    // The search goes on one character past the last hit; starting again at the same place would
    // find the same tag for ever.
    for (qsizetype at = output.indexOf(tag); at >= 0; at = output.indexOf(tag, at + 1)) {
        const qsizetype start = at + tag.size();
        qsizetype end = start;
        while (end < output.size() && output[end] != u'<' && output[end] != u'\n')
            ++end;
        values.append(output.mid(start, end - start));
    }
    return values;
}

TEST(OfxOutput, equalTransactionsGetIdsOfTheirOwnThatTheNextConversionRepeats)
{
    QString first;
    IdSequence ids;
    for (int i = 0; i < 3; ++i)
        appendTransaction(first, false, coffee(), ids);
    // Differs in the amount alone, which has to be enough for another id.
    Fields other = coffee();
    other.amount = u"-4.60"_s;
    appendTransaction(first, false, other, ids);
    const QStringList fitids = valuesOf(first, u"FITID"_s);
    ASSERT_EQ(fitids.size(), 4);
    EXPECT_EQ(fitids[1], fitids[0] + u"-2"_s);
    EXPECT_EQ(fitids[2], fitids[0] + u"-3"_s);
    // The first 26 characters are the id without its counter: "TF" and what is derived from the
    // transaction. Comparing just these shows that the ids differ in themselves and not merely in
    // a suffix such as -2.
    EXPECT_NE(fitids[3].left(26), fitids[0].left(26));
    EXPECT_TRUE(fitids[0].startsWith(u"TF"_s));
    EXPECT_EQ(fitids[0].size(), 26);

    // Another conversion of the same statement, with a fresh sequence.
    QString second;
    // Equal input has to give equal ids in every conversion, because a program that imports the
    // file recognizes a known transaction by its FITID.
    IdSequence again;
    for (int i = 0; i < 3; ++i)
        appendTransaction(second, false, coffee(), again);
    appendTransaction(second, false, other, again);
    EXPECT_EQ(second, first);

    // The walk goes back over the last two and writes them again: the ids are counted anew
    // from what the output still holds.
    const qsizetype secondBlock = first.indexOf(u"<STMTTRN>"_s, 1);
    const qsizetype thirdBlock = first.indexOf(u"<STMTTRN>"_s, secondBlock + 1);
    // Holds the first two blocks, while ids has already been through all four. Counting on from
    // the sequence would give the third coffee the suffix -4; it has to be -3 again, as two equal
    // ones are left in the output.
    QString resumed = first.left(thirdBlock);
    appendTransaction(resumed, false, coffee(), ids);
    appendTransaction(resumed, false, other, ids);
    EXPECT_EQ(resumed, first);

    // A resumed walk whose output comes from a continuation file, with a sequence of its own.
    QString continued = first.left(thirdBlock);
    // The opposite case: this sequence has seen nothing and would start without a suffix, but the
    // two blocks already in the output make the next one -3.
    IdSequence fresh;
    appendTransaction(continued, false, coffee(), fresh);
    appendTransaction(continued, false, other, fresh);
    EXPECT_EQ(continued, first);
}

TEST(OfxOutput, theInputsOwnIdAndTypeAreWrittenAsTheyStand)
{
    // A type from the input wins over the sign of the amount and is written in capitals: "debit"
    // with 4.50 stays DEBIT. A type that is missing or unknown is chosen by the sign, negative for
    // DEBIT and positive for CREDIT.
    struct Case {
        std::optional<QString> fitid;
        std::optional<QString> trntype;
        QString amount;
        QString expectedType;
        bool ownId;
    } cases[] = {
        {u"20240301-77"_s, u"POS"_s, u"-4.50"_s, u"POS"_s, true},
        {std::nullopt, std::nullopt, u"-4.50"_s, u"DEBIT"_s, false},
        {std::nullopt, std::nullopt, u"4.50"_s, u"CREDIT"_s, false},
        {u"  "_s, u"debit"_s, u"4.50"_s, u"DEBIT"_s, false}, // a blank id is none
        {u"A&B"_s, u"NOTATYPE"_s, u"-1"_s, u"DEBIT"_s, true},
    };
    for (const Case& c : cases) {
        Fields fields = coffee();
        fields.amount = c.amount;
        fields.source.fitid = c.fitid;
        fields.source.trntype = c.trntype;
        QString output;
        IdSequence ids;
        appendTransaction(output, false, fields, ids);
        SCOPED_TRACE(output.toStdString());
        EXPECT_EQ(valuesOf(output, u"TRNTYPE"_s), QStringList{c.expectedType});
        // The id is read from the optional just where the case has one of its own. It is kept as
        // given apart from the escaping, so A&B appears as A&amp;B.
        if (c.ownId)
            EXPECT_EQ(valuesOf(output, u"FITID"_s),
                      QStringList{QString(*c.fitid).replace(u"&"_s, u"&amp;"_s)});
        else
            EXPECT_TRUE(valuesOf(output, u"FITID"_s).value(0).startsWith(u"TF"_s));
    }
}

TEST(OfxOutput, aLongNameIsCutAndItsRestGoesBeforeTheMemoAllEscaped)
{
    Fields fields = coffee();
    // The name is cut after 32 characters, counted before escaping: the entities make the written
    // text longer, but none is cut in two. The remaining "WW.AMAZON.COM" goes in front of the memo
    // with a blank, and the memo's line end becomes a blank too. The check number is cut to 12
    // characters.
    fields.description = u"AMAZON MARKETPLACE <PMTS> & CO WWW.AMAZON.COM"_s;
    fields.memo = u"order\n17"_s;
    fields.number = u"1234567890123456"_s;
    QString sgml;
    IdSequence ids;
    appendTransaction(sgml, false, fields, ids);
    EXPECT_EQ(valuesOf(sgml, u"NAME"_s), QStringList{u"AMAZON MARKETPLACE &lt;PMTS&gt; &amp; CO W"_s});
    EXPECT_EQ(valuesOf(sgml, u"MEMO"_s), QStringList{u"WW.AMAZON.COM order 17"_s});
    EXPECT_EQ(valuesOf(sgml, u"CHECKNUM"_s), QStringList{u"123456789012"_s});
    EXPECT_FALSE(sgml.contains(u"</NAME>"_s));

    QString xml;
    appendTransaction(xml, true, fields, ids);
    EXPECT_TRUE(xml.contains(u"<NAME>AMAZON MARKETPLACE &lt;PMTS&gt; &amp; CO W</NAME>\n"_s));
    EXPECT_TRUE(xml.contains(u"<TRNAMT>-4.50</TRNAMT>\n"_s));

    // Empty texts write no element at all: SGML has no empty element.
    Fields bare = coffee();
    // Memo and number are already empty in the basic transaction, so this leaves all three
    // optional texts without content.
    bare.description.clear();
    QString empty;
    appendTransaction(empty, false, bare, ids);
    EXPECT_FALSE(empty.contains(u"<NAME>"_s));
    EXPECT_FALSE(empty.contains(u"<MEMO>"_s));
    EXPECT_FALSE(empty.contains(u"<CHECKNUM>"_s));
}

TEST(OfxOutput, amountsAreWrittenWithAPointAndNoGrouping)
{
    // With both marks present the last one is the decimal mark, so 1.234,56 is 1234.56. A lone
    // comma is decimal before two digits (-12,50) but grouping before three (1,234). Currency
    // signs and blanks are dropped, and text without digits gives no amount instead of zero.
    const std::pair<QString, std::optional<QString>> cases[] = {
        {u"-12.50"_s, u"-12.50"_s},    {u"1,500.00"_s, u"1500.00"_s}, {u"-12,50"_s, u"-12.50"_s},
        {u"1.234,56"_s, u"1234.56"_s}, {u"1,234"_s, u"1234"_s},       {u"$ 7"_s, u"7"_s},
        {u""_s, std::nullopt},         {u"abc"_s, std::nullopt},
    };
    for (const auto& [given, expected] : cases)
        EXPECT_EQ(ofxAmount(given), expected) << given.toStdString();
}

TEST(OfxOutput, theStatementCarriesTheInputsAccountDatesAndBalanceAndQFXItsInstitution)
{
    QString blocks;
    IdSequence ids;
    Fields march = coffee();
    appendTransaction(blocks, false, march, ids);
    march.date = u"3/9/2024"_s;
    appendTransaction(blocks, false, march, ids);

    // With an empty Statement everything has to come from elsewhere: the first and last dates from
    // the two blocks, the account id from the account name passed in, USD as the currency, and a
    // balance of 0.00 dated with the last transaction.
    const OutputFormatRecord sgml = outformat::ofxRecord(false);
    const QString plain = QString::fromLatin1(document(sgml, false, Statement(), u"Everyday"_s, blocks));
    EXPECT_TRUE(plain.startsWith(u"OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n"_s));
    EXPECT_EQ(valuesOf(plain, u"DTSTART"_s), QStringList{u"20240301"_s});
    EXPECT_EQ(valuesOf(plain, u"DTEND"_s), QStringList{u"20240309"_s});
    EXPECT_EQ(valuesOf(plain, u"ACCTID"_s), QStringList{u"Everyday"_s});
    EXPECT_EQ(valuesOf(plain, u"CURDEF"_s), QStringList{u"USD"_s});
    EXPECT_TRUE(plain.contains(u"<LEDGERBAL>\n<BALAMT>0.00\n<DTASOF>20240309\n</LEDGERBAL>\n"_s));
    EXPECT_FALSE(plain.contains(u"<INTU.BID>"_s));
    EXPECT_TRUE(plain.contains(u"<BANKMSGSRSV1>"_s));

    // A credit card statement with values unlike those of the blocks, so the checks show which
    // source was used. It holds two balances, and the ledger balance has to be found, not the 99
    // of the available one. Several elements are left unclosed, as SGML allows.
    const QString input =
        u"<OFX><CREDITCARDMSGSRSV1><CCSTMTTRNRS><CCSTMTRS><CURDEF>EUR<CCACCTFROM><ACCTID>4111"
        u"</CCACCTFROM><BANKTRANLIST><DTSTART>20240229120000<DTEND>20240331"
        u"<STMTTRN><TRNTYPE>DEBIT</STMTTRN></BANKTRANLIST>"
        u"<LEDGERBAL><BALAMT>-1,234.50<DTASOF>20240331</LEDGERBAL>"
        u"<AVAILBAL><BALAMT>99<DTASOF>20240330</AVAILBAL>"_s;
    OutputFormatRecord qfx = outformat::ofxRecord(true);
    qfx.insert(outformat::layout, outformat::qfxLayout);
    qfx.insert(outformat::intuBid, u"12345"_s);
    qfx.insert(outformat::fiOrg, u"B&T Bank"_s);
    qfx.insert(outformat::fiId, u"999"_s);
    // What the input states takes the place of the fallbacks: account 4111 instead of Everyday,
    // EUR instead of USD, and its own dates, time of day included, instead of 1 to 9 March. The
    // card account also changes the enclosing element to CCACCTFROM, and the balance loses its
    // grouping comma.
    const QString card = QString::fromUtf8(document(qfx, true, readStatement(input), u"Everyday"_s, blocks));
    EXPECT_TRUE(card.startsWith(u"<?xml version=\"1.0\""_s));
    EXPECT_TRUE(card.contains(
        u"<FI>\n<ORG>B&amp;T Bank</ORG>\n<FID>999</FID>\n</FI>\n<INTU.BID>12345</INTU.BID>\n"_s));
    EXPECT_TRUE(card.contains(u"<CCACCTFROM>\n<ACCTID>4111</ACCTID>\n</CCACCTFROM>\n"_s));
    EXPECT_TRUE(card.contains(u"<CURDEF>EUR</CURDEF>"_s));
    EXPECT_TRUE(card.contains(u"<DTSTART>20240229120000</DTSTART>\n<DTEND>20240331</DTEND>\n"_s));
    EXPECT_TRUE(card.contains(u"<LEDGERBAL>\n<BALAMT>-1234.50</BALAMT>\n<DTASOF>20240331</DTASOF>\n"_s));
    EXPECT_TRUE(card.contains(u"<DTSERVER>20240331</DTSERVER>"_s));
}

TEST(OfxOutput, windows1252HoldsItsOwnCharactersAndAQuestionMarkForOthers)
{
    // The expected literal is split after \x80 because a hex escape takes in every hex digit that
    // follows, and the 5 would become part of it. The last character does not exist in
    // Windows-1252 and turns into the question mark.
    EXPECT_EQ(toWindows1252(u"Caf\u00e9 \u20ac5 \u2019 \u0152 \u4e00"), QByteArray("Caf\xe9 \x80"
                                                                                   "5 \x92 \x8c ?"));
}

} // namespace
