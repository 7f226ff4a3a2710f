// The formatted-text reader: the extraction engine's fields turned into transaction records.
#include "BankTestSupport.h"

#include "core/informat/ErrorWarning.h"
#include "core/informat/Formats.h"
#include "core/prefs/Settings.h"
#include "support/ScriptedPrompts.h"

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;

namespace {

// A CSV format with one transaction per line, the date first, as the learning dialogue stores
// it for a date selected at a line start; `fields` are the column answers.
InputFormatRecord csvFormat(const QVariantMap& fields)
{
    InputFormatRecord format{{informat::name, u"Reader"_s},      {informat::formatType, formattype::bank},
                             {informat::fields, fieldkind::csv}, {informat::oneTransactionPerLine, true},
                             {informat::dateDelimiter, u"/"_s},  {informat::dateStart, u"\n"_s},
                             {informat::dateEnd, u","_s},        {informat::date, qint64(0)}};
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        format.insert(it.key(), it.value());
    return format;
}

// The text as the session hands it for a format whose dates start after a line end.
QByteArray withNewlineAtStart(const QByteArray& text)
{
    return QByteArray("\n") + text;
}

QStringList amountsOf(const TransactionList& records)
{
    QStringList amounts;
    for (const Transaction& r : records)
        amounts.append(records.text(r.amount));
    return amounts;
}

} // namespace

class TextReaderTest : public BankTest {
protected:
    bool read(const QByteArray& text, const InputFormatRecord& format, QDate from = everFrom,
              QDate to = everTo)
    {
        return converter.fromFormattedText(withNewlineAtStart(text).constData(), format, from, to);
    }
};

TEST_F(TextReaderTest, theFieldsGiveTheRecordsTextsWhereTheFormatNamesThem)
{
    const InputFormatRecord format = csvFormat({{informat::check, qint64(1)},
                                                {informat::description, qint64(2)},
                                                {informat::memo, qint64(3)},
                                                {informat::category, qint64(4)},
                                                {informat::credit, qint64(5)}});
    ASSERT_TRUE(read("1/5/2024,101,ACME,nails,Home,-12.34\n"
                     "1/6/2024,,COFFEE\n", // too short for memo, category and amount
                     format));
    expectReadRecords(
        converter,
        {u"date=1/5/2024 | number=101 | description=ACME | memo=nails | category=Home | amount=-12.34"_s,
         u"date=1/6/2024 | number= | description=COFFEE | amount=0.00"_s});
}

TEST_F(TextReaderTest, indicesThatNameNoFieldAreLeftOut)
{
    // A negative index, one past the fields, and one that only a 32-bit reading brings back
    // into the fields (2^32 + 1 reads as 1).
    const InputFormatRecord format = csvFormat({{informat::description, qint64(-1)},
                                                {informat::memo, qint64(9)},
                                                {informat::check, qint64(4294967297)},
                                                {informat::credit, qint64(2)}});
    ASSERT_TRUE(read("1/5/2024,ACME,3.00\n", format));
    EXPECT_EQ(describe(converter.qif), (QStringList{u"date=1/5/2024 | number=ACME | amount=3.00"_s}));
}

TEST_F(TextReaderTest, amountsFollowTheColumnsTheFormatHas)
{
    const QVariantMap creditOnly{{informat::credit, qint64(1)}};
    const QVariantMap creditInverted{{informat::credit, qint64(1)}, {informat::invertAmount, true}};
    const QVariantMap debitAndCredit{{informat::debit, qint64(1)}, {informat::credit, qint64(2)}};
    const QVariantMap debitIndicator{{informat::debitCredit, qint64(1)},
                                     {informat::indicator, qint64(2)},
                                     {informat::debitIndicator, u"DR"_s}};
    const QVariantMap creditIndicator{{informat::debitCredit, qint64(1)},
                                      {informat::indicator, qint64(2)},
                                      {informat::creditIndicator, u"CR"_s}};
    const QVariantMap debitOnly{{informat::debit, qint64(1)}};
    const struct {
        const char* what;
        QVariantMap columns;
        QByteArray lines;
        QStringList amounts;
    } cases[] = {
        {"one column",
         creditOnly,
         "1/1/2024,-12.34\n1/2/2024,(12.34)\n1/3/2024,12.34-\n1/4/2024,$5 3/8\n",
         {u"-12.34"_s, u"-12.34"_s, u"-12.34"_s, u"5.38"_s}},
        {"one column inverted",
         creditInverted,
         "1/1/2024,-12.34\n1/2/2024,(12.34)\n1/3/2024,7\n1/4/2024,0\n",
         {u"12.34"_s, u"12.34"_s, u"-7.00"_s, u"0.00"_s}},
        {"European decimal comma",
         creditOnly,
         "1/1/2024,\"1.234,56\"\n1/2/2024,\"-0,5\"\n",
         {u"1234.56"_s, u"-0.50"_s}},
        {"debit and credit columns",
         debitAndCredit,
         "1/1/2024,5.00,0.00\n1/2/2024,5.00,3.00\n1/3/2024,,\n1/4/2024,-5.00,\n1/5/2024,0.00,\n",
         {u"-5.00"_s, u"3.00"_s, u"0.00"_s, u"-5.00"_s, u"0.00"_s}},
        {"debit column alone", debitOnly, "1/1/2024,5.00\n1/2/2024,\n", {u"-5.00"_s, u"0.00"_s}},
        {"indicator with the debit text",
         debitIndicator,
         "1/1/2024,7.50,DR\n1/2/2024,7.50,CR\n1/3/2024,7.50\n1/4/2024,7.50,xDRx\n",
         {u"-7.50"_s, u"7.50"_s, u"-7.50"_s, u"-7.50"_s}},
        {"indicator with only the credit text",
         creditIndicator,
         "1/1/2024,7.50,CR\n1/2/2024,7.50,DR\n1/3/2024,7.50,\n1/4/2024,7.50\n",
         {u"7.50"_s, u"-7.50"_s, u"-7.50"_s, u"-7.50"_s}},
        // The debit column is read only while the credit column gives no amount.
        {"a debit column the credit makes unneeded",
         debitAndCredit,
         "1/1/2024,n/a,4.00\n1/2/2024,2.00,EUR 9\n",
         {u"4.00"_s, u"9.00"_s}},
        {"currency codes and signs around the amount",
         creditOnly,
         "1/1/2024,AED4.75\n1/2/2024,4.75 USD\n1/3/2024,\"1 234,50 \xDB\"\n1/4/2024,-3.50 pending\n",
         {u"4.75"_s, u"4.75"_s, u"1234.50"_s, u"-3.50"_s}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(read(c.lines, csvFormat(c.columns))) << c.what;
        EXPECT_EQ(amountsOf(converter.qif), c.amounts) << c.what;
    }
}

TEST_F(TextReaderTest, anAmountThatIsNotANumberIsNamedAndLeftOut)
{
    const QVariantMap debitAndCredit{{informat::debit, qint64(1)}, {informat::credit, qint64(2)}};
    ASSERT_TRUE(read("1/1/2024,12x.50\n1/2/2024,--4.75\n1/3/2024,NaN\n1/4/2024,1e3\n1/5/2024,4 75\n"
                     "1/6/2024,7.00\n1/7/2024,\n",
                     csvFormat({{informat::credit, qint64(1)}})));
    // An empty column is no amount; text that is there and is not a number leaves its row out.
    EXPECT_EQ(amountsOf(converter.qif), (QStringList{u"7.00"_s, u"0.00"_s}));
    QStringList shown;
    for (const TransactionWarningState& warning : std::as_const(prompts.warnings)) {
        EXPECT_EQ(warning.message, texterror::amountNotANumber);
        EXPECT_EQ(warning.defaultButtonTitle, walktext::skipTransaction);
        shown.append(warning.text);
    }
    EXPECT_EQ(shown, (QStringList{u"1/1/2024,12x.50"_s, u"1/2/2024,--4.75"_s, u"1/3/2024,NaN"_s,
                                  u"1/4/2024,1e3"_s, u"1/5/2024,4 75"_s}));

    // A debit column read because the credit is zero; the user stops at it.
    prompts.warnings.clear();
    prompts.answerWarning({false, false});
    EXPECT_FALSE(read("1/1/2024,1.00,\n1/2/2024,n/a,0.00\n1/3/2024,3.00,\n", csvFormat(debitAndCredit)));
    ASSERT_EQ(prompts.warnings.size(), 1);
    EXPECT_EQ(prompts.warnings[0].text, u"1/2/2024,n/a,0.00"_s);
    EXPECT_EQ(amountsOf(converter.qif), (QStringList{u"-1.00"_s}));
}

TEST_F(TextReaderTest, theLastRowOfATextCutShortIsNamedAndLeftOut)
{
    const QVariantMap credit{{informat::description, qint64(1)}, {informat::credit, qint64(2)}};
    const QVariantMap indicator{{informat::debitCredit, qint64(1)},
                                {informat::indicator, qint64(2)},
                                {informat::debitIndicator, u"debit"_s}};
    const QVariantMap memoLast{{informat::credit, qint64(1)}, {informat::memo, qint64(2)}};
    const struct {
        const char* what;
        QVariantMap columns;
        QByteArray text;
        QStringList amounts;
        bool named;
    } cases[] = {
        {"an amount cut in its decimals",
         credit,
         "1/1/2024,A,1.25\n1/2/2024,B,2.50\n1/3/2024,C,-4.7",
         {u"1.25"_s, u"2.50"_s},
         true},
        {"an amount cut before its decimals", credit, "1/1/2024,A,1.25\n1/3/2024,C,-4.", {u"1.25"_s}, true},
        // A column that had no amount yet is compared with the others.
        {"a credit cut after debits",
         QVariantMap{{informat::debit, qint64(1)}, {informat::credit, qint64(2)}},
         "1/1/2024,1.25,\n1/3/2024,,10",
         {u"-1.25"_s},
         true},
        {"a row cut before its amount", credit, "1/1/2024,A,1.25\n1/3/2024,COFF", {u"1.25"_s}, true},
        {"a row cut before its last columns",
         memoLast,
         "1/1/2024,1.25,lunch\n1/3/2024,2.50",
         {u"1.25"_s},
         true},
        {"an indicator cut short",
         indicator,
         "1/1/2024,7.50,debit\n1/2/2024,2.00,credit\n1/3/2024,3.00,deb",
         {u"-7.50"_s, u"2.00"_s},
         true},
        // Whole, though the text has no line end after them.
        {"a whole last row", credit, "1/1/2024,A,1.25\n1/3/2024,C,-4.75", {u"1.25"_s, u"-4.75"_s}, false},
        {"a whole indicator",
         indicator,
         "1/1/2024,7.50,debit\n1/2/2024,2.00,credit\n1/3/2024,3.00,credit",
         {u"-7.50"_s, u"2.00"_s, u"3.00"_s},
         false},
        {"a single row", credit, "1/3/2024,C,-4.7", {u"-4.70"_s}, false},
        // With the line end after it, the last row is as the text writes it.
        {"a row that ends its line",
         credit,
         "1/1/2024,A,1.25\n1/3/2024,C,-4.7\n",
         {u"1.25"_s, u"-4.70"_s},
         false},
    };
    for (const auto& c : cases) {
        prompts.warnings.clear();
        ASSERT_TRUE(read(c.text, csvFormat(c.columns))) << c.what;
        EXPECT_EQ(amountsOf(converter.qif), c.amounts) << c.what;
        ASSERT_EQ(prompts.warnings.size(), c.named ? 1 : 0) << c.what;
        if (c.named) {
            EXPECT_EQ(prompts.warnings[0].message, texterror::cutOff) << c.what;
            EXPECT_EQ(prompts.warnings[0].text, QString::fromLatin1(c.text.mid(c.text.lastIndexOf('\n') + 1)))
                << c.what;
        }
    }
}

TEST_F(TextReaderTest, amountsAreWrittenWithTheRunsPrecision)
{
    gPrefs->setInteger(3, settings::bccAmountsPrecision);
    converter.setFormatters();
    ASSERT_TRUE(read("1/1/2024,-12.34\n1/2/2024,0.5\n", csvFormat({{informat::credit, qint64(1)}})));
    EXPECT_EQ(amountsOf(converter.qif), (QStringList{u"-12.340"_s, u"0.500"_s}));
}

TEST_F(TextReaderTest, theDateRangeKeepsOnlyTheTransactionsInIt)
{
    const InputFormatRecord format = csvFormat({{informat::credit, qint64(1)}});
    ASSERT_TRUE(read("12/31/2023,1\n1/1/2024,2\n1/31/2024,3\n2/1/2024,4\n", format, QDate(2024, 1, 1),
                     QDate(2024, 1, 31)));
    EXPECT_EQ(amountsOf(converter.qif), (QStringList{u"2.00"_s, u"3.00"_s}));
    // Nothing in the range is a list without records, not a failure.
    ASSERT_TRUE(read("12/31/2023,1\n", format, QDate(2024, 1, 1), QDate(2024, 1, 31)));
    EXPECT_TRUE(converter.qif.isEmpty());
}

TEST_F(TextReaderTest, transactionsRunFromDateToDateWithoutOneTransactionPerLine)
{
    // As the learning dialogue stores a format whose date the user selected after a line end,
    // with one transaction per line off: a transaction's text runs to the next date, its date
    // is field 0, and a continuation line belongs to it.
    InputFormatRecord format = csvFormat({{informat::description, qint64(1)}, {informat::credit, qint64(2)}});
    format.remove(informat::oneTransactionPerLine);
    format.remove(informat::date);
    ASSERT_TRUE(read("Statement\n1/5/2024,COFFEE,-3.50\nmore text\n1/6/2024,TEA,-2.00\n", format));
    EXPECT_EQ(describe(converter.qif), (QStringList{u"date=1/5/2024 | description=COFFEE | amount=-3.50"_s,
                                                    u"date=1/6/2024 | description=TEA | amount=-2.00"_s}));
}

TEST_F(TextReaderTest, aTextWithoutTransactionsAnswersNoAndChangesNothing)
{
    converter.qif = transactioncodec::fromDictionaries({QVariantMap{{txn::date, u"1/1/2024"_s}}});
    converter.mustConfirm = true;
    EXPECT_FALSE(read("no dates here\n", csvFormat({})));
    EXPECT_FALSE(converter.fromFormattedText(nullptr, csvFormat({}), everFrom, everTo));
    EXPECT_EQ(converter.qif.size(), 1);
    EXPECT_TRUE(converter.mustConfirm);
}

TEST_F(TextReaderTest, confirmationOfEveryTransactionComesFromTheTextOption)
{
    const InputFormatRecord format = csvFormat({{informat::credit, qint64(1)}});
    setOptions({options::confirmAllTransactions});
    ASSERT_TRUE(read("1/1/2024,1\n", format));
    EXPECT_FALSE(converter.mustConfirm);
    setOptions({options::textConfirmAllTransactions});
    ASSERT_TRUE(read("1/1/2024,1\n", format));
    EXPECT_TRUE(converter.mustConfirm);
}

TEST_F(TextReaderTest, aRowWithoutADateIsShownAndSkippedOrStopsTheRead)
{
    const InputFormatRecord format = csvFormat({{informat::credit, qint64(1)}});
    const QByteArray text = "1/1/2024,1\nPending,2\n1/3/2024,3\n";

    ASSERT_TRUE(read(text, format));
    ASSERT_EQ(prompts.warnings.size(), 1);
    EXPECT_EQ(prompts.warnings[0].message, errorrow::noDate);
    EXPECT_EQ(prompts.warnings[0].text, u"Pending,2"_s);
    EXPECT_EQ(prompts.warnings[0].defaultButtonTitle, u"Skip Transaction"_s);
    EXPECT_TRUE(prompts.warnings[0].showDontWarnSwitch);
    EXPECT_EQ(amountsOf(converter.qif), (QStringList{u"1.00"_s, u"3.00"_s}));

    prompts.answerWarning({false, false});
    EXPECT_FALSE(read(text, format));
    EXPECT_EQ(amountsOf(converter.qif), (QStringList{u"1.00"_s})); // what was read stays
}

TEST_F(TextReaderTest, notWarningAgainLastsForTheReadOrIsKeptInTheFormat)
{
    Formats formats;
    const InputFormatRecord format = csvFormat({{informat::credit, qint64(1)}});
    formats.addFormat(format);
    const QByteArray text = "1/1/2024,1\nPending,2\nHeld,3\n1/4/2024,4\n";

    // Not again: the second bad row passes silently; the format is stored with "dontWarn".
    prompts.answerWarning({true, true});
    ASSERT_TRUE(read(text, format));
    EXPECT_EQ(prompts.warnings.size(), 1);
    EXPECT_EQ(amountsOf(converter.qif), (QStringList{u"1.00"_s, u"4.00"_s}));
    const std::optional<InputFormatRecord> stored = formats.formatForName(u"Reader"_s);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->contains(ErrorWarning::dontWarnKey));

    // The next read with the format as it was asks again (the answer of the last read is
    // forgotten); read with the stored format, nothing is asked.
    ASSERT_TRUE(read(text, format));
    EXPECT_EQ(prompts.warnings.size(), 3);
    ASSERT_TRUE(read(text, *stored));
    EXPECT_EQ(prompts.warnings.size(), 3);
}
