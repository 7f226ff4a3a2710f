// Reading QIF transaction lines into transaction records.
#include "BankTestSupport.h"

#include "core/prefs/OutputDates.h"

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;

namespace {

// One row of the table: a text to read, the options in force while it is read, the value the read
// must return and the records it must leave in the converter. A row passes through
// readsTheTransactions as a parameter. The tests with a fixture of their own below the table are
// for what such a row can't express, such as files, exact values, converter state after the read
// and runs that follow each other.
struct QIFCase {
    const char* name;
    const char* text; // the lines after the header, "\n" between them
    QStringList options;
    // 0 when the read got to the end, otherwise the line of the date that could not be read,
    // counted from 1 with blank lines included: "\n\nD1/5/2024x" gives 3. Error records do not
    // change it, so a row may expect 0 and an "error=" record together.
    qint64 result;
    // In the order of the input. A text names just the fields a record has: a bare "N" line shows
    // as "number=", while a transaction without an N line shows no number at all. The error texts
    // are a short form; anErrorRecordNamesTheInputsLineAndHoldsTheTransactionsLines has the full
    // wording.
    QStringList records;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of QIFCase.
// Without it a failing row would be printed as the raw bytes of the struct.
void PrintTo(const QIFCase& c, std::ostream* out)
{
    *out << c.name;
}

// The fixture already has a base class, so it takes only the parameter interface beside it;
// TestWithParam would bring in a second ::testing::Test.
class QIFReading : public BankTest, public ::testing::WithParamInterface<QIFCase> {};

// Runs once for each row of qifCases. Both checks are EXPECT, so a wrong return value still lets
// the records be compared and one run shows both differences.
TEST_P(QIFReading, readsTheTransactions)
{
    const QIFCase& c = GetParam();
    // Before the read, because the options decide how lines are understood: "D5/1/2024" is January
    // 5 with europeanDates and May 1 without it.
    setOptions(c.options);
    const qint64 result = converter.fromQIFLines(linesOf(QString::fromUtf8(c.text)), rangeFrom, rangeTo);
    EXPECT_EQ(result, c.result);
    expectReadRecords(converter, c.records);
}

const QIFCase qifCases[] = {
    // Separators.
    {"caretsEndTransactionsAndBlankLinesAreIgnored",
     "D1/5/2024\nT-5.00\n\nPShop\n^\n\nD1/6/2024\nT7\n^\n",
     {},
     0,
     {u"date=1/5/2024 | description=Shop | amount=-5.00"_s, u"date=1/6/2024 | amount=7"_s}},
    {"withoutAnyCaretBlankLinesEndTransactions",
     "D1/5/2024\nT-5.00\n\nD1/6/2024\nT7\n",
     {},
     0,
     {u"date=1/5/2024 | amount=-5.00"_s, u"date=1/6/2024 | amount=7"_s}},
    {"aCaretWithTextAfterItEndsTheTransactionButDoesNotCountAsACaretLine",
     "D1/5/2024\nT1\n^ \n\nD1/6/2024\nT2\n\n",
     {},
     0,
     {u"date=1/5/2024 | amount=1"_s, u"date=1/6/2024 | amount=2"_s}},
    // A transaction without the line that ends it was cut off by the end of the input.
    {"linesAfterTheLastCaretAreATransactionCutOff",
     "D1/5/2024\nT1\n^\nD1/6/2024\nT2",
     {},
     0,
     {u"date=1/5/2024 | amount=1"_s, u"error=QIF transaction (line 4) is cut off by the end of the input"_s}},
    // A file of "^" lines cut before its first "^" has none: the line end at its end is no
    // blank line that ends its transaction.
    {"aFileCutInsideItsFirstTransactionEndsWithoutEndingIt",
     "D1/5/2024\nN1\n",
     {},
     0,
     {u"error=QIF transaction (line 1) is cut off by the end of the input"_s}},
    {"withoutCaretsALastTransactionWithoutABlankLineIsCutOff",
     "D1/5/2024\nT1\n\nD1/6/2024\nT2",
     {},
     0,
     {u"date=1/5/2024 | amount=1"_s, u"error=QIF transaction (line 4) is cut off by the end of the input"_s}},
    {"aCaretWithoutADateEndsNothingThatCouldBeWritten", "^\n^\n", {}, 0, {}},

    // Fields.
    {"everyFieldLetter",
     "D1/5/2024\nN1001\nPPayee\nMA memo\nLFood:Lunch\nCX\nT12.50\n^",
     {},
     0,
     {u"date=1/5/2024 | number=1001 | description=Payee | memo=A memo | category=Food:Lunch | cleared=X | amount=12.50"_s}},
    {"emptyFieldsArePresent",
     "D1/5/2024\nN\nM\nT1\n^",
     {},
     0,
     {u"date=1/5/2024 | number= | memo= | amount=1"_s}},
    {"aLaterLineWithTheSameLetterWins",
     "D1/5/2024\nPFirst\nPSecond\nT1\nT2\n^",
     {},
     0,
     {u"date=1/5/2024 | description=Second | amount=2"_s}},
    {"headersUnknownLettersAndIndentedLinesAreIgnored",
     "!Type:Bank\nD1/5/2024\nU-5.00\nT-5.00\nA12 High Street\n PIndented\nXother\n^",
     {},
     0,
     {u"date=1/5/2024 | amount=-5.00"_s}},
    {"aEuropeanAmountIsConvertedOnTheTLine",
     "D1/5/2024\nT1.234,56\nSFood\n$1.234,56\n^",
     {},
     0,
     {u"date=1/5/2024 | amount=1,234.56 | splits=[Food,,1.234,56]"_s}},

    // Splits.
    {"splitsReplaceTheCategory",
     "D1/5/2024\nT-30\nLWhole\nSFood\nEgroceries\n$-10\n$-5\nSHome\n$-15\n^",
     {},
     0,
     {u"date=1/5/2024 | amount=-30 | splits=[Food,groceries,-10; Food,groceries,-5; Home,,-15]"_s}},
    {"aSplitLineWithoutAmountLeavesAnEmptyListAndNoCategory",
     "D1/5/2024\nLWhole\nSFood\n^",
     {},
     0,
     {u"date=1/5/2024 | splits=[]"_s}},
    {"anAmountLineBeforeTheFirstSplitLineAddsNothing",
     "D1/5/2024\n$5\nSFood\n$6\n^",
     {},
     0,
     {u"date=1/5/2024 | splits=[Food,,6]"_s}},
    {"splitsDoNotCarryOverToTheNextTransaction",
     "D1/5/2024\nSFood\n$6\n^\nD1/6/2024\n$7\nLHome\n^",
     {},
     0,
     {u"date=1/5/2024 | splits=[Food,,6]"_s, u"date=1/6/2024 | category=Home"_s}},

    // The date range.
    {"bothEndsOfTheRangeAreIncluded",
     "D1/1/2024\nT1\n^\nD12/31/2024\nT2\n^",
     {},
     0,
     {u"date=1/1/2024 | amount=1"_s, u"date=12/31/2024 | amount=2"_s}},
    {"anOutOfRangeTransactionIsLeftOutWithItsFields",
     "D12/31/2023\nPOld\nT1\nSFood\n$1\n^\nD1/2/2024\nT2\n^\nD1/1/2025\nPNew\n^",
     {},
     0,
     {u"date=1/2/2024 | amount=2"_s}},
    // The fields of a transaction belong to it in whichever order its lines come: neither
    // those before an out-of-range date nor those of the transaction after it are mixed up.
    {"fieldsBeforeAnOutOfRangeDateDoNotReachTheNextTransaction",
     "POld\nLOld category\nD12/31/2023\nT1\n^\nD1/2/2024\nT2\n^",
     {},
     0,
     {u"date=1/2/2024 | amount=2"_s}},
    {"fieldsBeforeTheDateOfTheTransactionAfterAnOutOfRangeOneAreKept",
     "D12/31/2023\nT1\n^\nPNew\nT2\nD1/2/2024\n^",
     {},
     0,
     {u"date=1/2/2024 | description=New | amount=2"_s}},
    {"aTransactionWithoutDateLineIsDroppedWithItsFields",
     "NChecking\nTBank\nSFood\n$3\n^\nD1/2/2024\nPShop\n^",
     {},
     0,
     {u"date=1/2/2024 | description=Shop"_s}},
    {"withoutCaretsBlankLinesEndOutOfRangeTransactionsToo",
     "D12/31/2023\nPOld\n\nPNew\nD1/2/2024\n\n",
     {},
     0,
     {u"date=1/2/2024 | description=New"_s}},

    // Dates.
    {"europeanDatesPutTheDayFirst",
     "D5/1/2024\nT1\n^",
     {options::europeanDates},
     0,
     {u"date=1/5/2024 | amount=1"_s}},
    {"usDatesPutTheMonthFirst", "D5/1/2024\nT1\n^", {}, 0, {u"date=5/1/2024 | amount=1"_s}},
    {"twoDigitAndApostropheYears",
     "D1/5/24\nT1\n^\nD1/6'24\nT2\n^",
     {},
     0,
     {u"date=1/5/2024 | amount=1"_s, u"date=1/6/2024 | amount=2"_s}},
    {"yearFirstDates", "D2024-01-05\nT1\n^", {}, 0, {u"date=1/5/2024 | amount=1"_s}},
    // Amounts.
    {"anAmountThatIsNotANumberIsNamedWithItsLine",
     "D1/5/2024\nT12x.50\n^\nD1/5/2024\nT--4.75\n^\nD1/5/2024\nTNaN\n^\nD1/5/2024\nT1e3\n^\n"
     "D1/5/2024\nT4 75\n^\nD1/5/2024\nT\n^\nD1/6/2024\nT7\n^",
     {},
     0,
     {u"error=QIF transaction (line 2) has an amount that is not a number"_s,
      u"error=QIF transaction (line 5) has an amount that is not a number"_s,
      u"error=QIF transaction (line 8) has an amount that is not a number"_s,
      u"error=QIF transaction (line 11) has an amount that is not a number"_s,
      u"error=QIF transaction (line 14) has an amount that is not a number"_s,
      u"error=QIF transaction (line 17) has an amount that is not a number"_s,
      u"date=1/6/2024 | amount=7"_s}},
    {"aSplitAmountThatIsNotANumberIsNamedAndAnEmptyOneIsNot",
     "D1/5/2024\nT-30\nSFood\n$=10\n^\nD1/6/2024\nT-30\nSFood\n$\nSHome\n$-20\n^",
     {},
     0,
     {u"error=QIF transaction (line 4) has an amount that is not a number"_s,
      u"date=1/6/2024 | amount=-30 | splits=[Food,,; Home,,-20]"_s}},
    // Forms the walk writes as the number they are stay as written; the others are kept as
    // their value.
    {"anAmountWithACurrencyCodeOrAFractionIsKeptAsItsValue",
     "D1/5/2024\nTUSD -4.75\n^\nD1/5/2024\nT4.75 EUR\n^\nD1/5/2024\nT5 3/8\n^\nD1/5/2024\nT1'234.50\n^\n"
     "D1/5/2024\nT$1,234.56\n^\nD1/5/2024\nT(12.00)\n^\nD1/5/2024\nT12.00-\n^\nD1/5/2024\nT1 234,56\n^\n"
     "D1/5/2024\nSFood\n$EUR 1.234,56\n$1.234,56\n^",
     {},
     0,
     {u"date=1/5/2024 | amount=-4.75"_s, u"date=1/5/2024 | amount=4.75"_s, u"date=1/5/2024 | amount=5.375"_s,
      u"date=1/5/2024 | amount=1234.50"_s, u"date=1/5/2024 | amount=$1,234.56"_s,
      u"date=1/5/2024 | amount=(12.00)"_s, u"date=1/5/2024 | amount=12.00-"_s,
      u"date=1/5/2024 | amount=1 234.56"_s, u"date=1/5/2024 | splits=[Food,,1234.56; Food,,1.234,56]"_s}},
    {"aDefectiveTransactionOutOfTheRangeIsLeftOutUnseen",
     "D12/31/2023\nTabc\n^\nTabc\nD12/30/2023\n^\nNChecking\nTBank\n^",
     {},
     0,
     {}},

    // Transaction boundaries.
    {"anIndentedCaretEndsATransaction",
     "D1/5/2024\nT1\n ^\nD1/6/2024\nT2\n\t^ \nD1/7/2024\nT3\n^",
     {},
     0,
     {u"date=1/5/2024 | amount=1"_s, u"date=1/6/2024 | amount=2"_s, u"date=1/7/2024 | amount=3"_s}},
    {"aSecondDateIsNamedInsteadOfOverwritingTheFirst",
     "D1/5/2024\nPFirst\nT-5.00\nD1/6/2024\nPSecond\nT7.00\n^\nD1/7/2024\nT3\n^",
     {},
     0,
     {u"error=QIF transaction (line 4) has a second date, as if the \"^\" that ends a transaction were "
      u"missing before it"_s,
      u"date=1/7/2024 | amount=3"_s}},
    {"twoDatesOutOfTheRangeAreLeftOutUnseen", "D1/5/2023\nT1\nD1/6/2023\nT2\n^", {}, 0, {}},
    {"aTransactionCutInItsAmountOrDateIsNamed",
     "D1/5/2024\nT1\n^\nD1/6/2024\nT-4",
     {},
     0,
     {u"date=1/5/2024 | amount=1"_s, u"error=QIF transaction (line 4) is cut off by the end of the input"_s}},
    {"aDateLineCutShortIsACutTransactionNotAnUnreadableFile",
     "D1/5/2024\nT1\n^\nPShop\nD1/",
     {},
     0,
     {u"date=1/5/2024 | amount=1"_s, u"error=QIF transaction (line 4) is cut off by the end of the input"_s}},
    {"aCutTransactionOutOfTheRangeIsLeftOutUnseen",
     "D1/5/2024\nT1\n^\nD1/6/2023\nT-4",
     {},
     0,
     {u"date=1/5/2024 | amount=1"_s}},

    // Dates that name no day.
    {"aDayFirstDateReadMonthFirstIsNamed",
     "D29/12/2015\nT1\n^\nD31/02/2016\nT2\n^\nD2/29/2023\nT3\n^\nD2/29/2024\nT4\n^",
     {},
     0,
     {u"error=QIF transaction (line 1) has a date that does not exist (a month above 12, or a day after the "
      u"end of its month)"_s,
      u"error=QIF transaction (line 4) has a date that does not exist (a month above 12, or a day after the "
      u"end of its month)"_s,
      u"error=QIF transaction (line 7) has a date that does not exist (a month above 12, or a day after the "
      u"end of its month)"_s,
      u"date=2/29/2024 | amount=4"_s}},
    {"readDayFirstTheSameDatesAreDays",
     "D29/12/2024\nT1\n^",
     {options::europeanDates},
     0,
     {u"date=12/29/2024 | amount=1"_s}},
    {"anUnreadableDateStopsTheReadAtItsLine",
     "D1/5/2024\nT1\n^\nDnot a date\nT2\n^\nD1/7/2024\n^",
     {},
     4,
     {u"date=1/5/2024 | amount=1"_s}},
    {"anUnreadableDateCountsBlankLines", "\n\nD1/5/2024x\nT1\n^", {}, 3, {}},
    {"anUnreadableDateStopsTheReadEvenOutOfRange", "D12/1/2023\nT1\n^\nD\n^", {}, 4, {}},
};

// The generator makes the row's name the last part of the test's name, as in
// Bank/QIFReading.readsTheTransactions/emptyFieldsArePresent. GoogleTest accepts only letters,
// digits and underscores there and no name twice, so a new row needs a name of its own without
// spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Bank, QIFReading, ::testing::ValuesIn(qifCases),
                         [](const ::testing::TestParamInfo<QIFCase>& info) {
                             return std::string(info.param.name);
                         });

// A fixture without a parameter: these tests are TEST_F, where GetParam would have no row to
// return.
class QIFReader : public BankTest {};

// A card export that writes each transaction's date last: the December fee is out of the range
// and must take nothing from January's transactions, nor give them its own fields.
TEST_F(QIFReader, anExportWithTheDateLastKeepsEachTransactionsOwnFields)
{
    // The file goes through the intake first, which decides its kind and hands over the lines the
    // reader gets, so this covers the two steps together instead of a text typed into the test.
    const IntakeQIF intake =
        qifAsTheIntakeLeavesIt(inputText(readFile(dataPath(u"bank/fields-before-date.qif"_s))));
    // Stops here on any other kind, since the lines would then be no QIF lines and the failures
    // below would mislead.
    ASSERT_EQ(intake.kind, IntakeQIF::qif);
    EXPECT_EQ(converter.fromQIFLines(intake.lines, rangeFrom, rangeTo), 0);
    // The parentheses around the list keep the preprocessor from taking the commas between its
    // braces for separators of macro arguments.
    EXPECT_EQ(
        describe(converter.qif),
        (QStringList{u"date=1/2/2024 | description=GROCERY STORE | category=Groceries | amount=-41.17"_s,
                     u"date=1/3/2024 | description=REFUND | amount=12.00 | splits=[Returns,,12.00]"_s}));
}

// Each record has its own day's text, whatever the order of the days and however far apart.
TEST_F(QIFReader, eachDateKeepsItsOwnDaysText)
{
    // Days come back after others have been read in between: 1/5/2024 is first and sixth, 1/1/1900
    // third and last. A text remembered for one day and given to another would show up as a wrong
    // record. The list also jumps back and forth between 1900 and 2099 and has the leap day of
    // 2000.
    const QStringList days = {u"1/5/2024"_s, u"1/3/2024"_s,   u"1/1/1900"_s,  u"12/31/2099"_s, u"1/4/2024"_s,
                              u"1/5/2024"_s, u"12/31/2099"_s, u"2/29/2000"_s, u"1/3/2024"_s,   u"1/1/1900"_s};
    QString lines;
    QStringList expected;
    for (const QString& day : days) {
        lines += u"D"_s + day + u"\nT1\n^\n"_s;
        // The days are written month first and without leading zeros, just as the output writes
        // them, so the input text serves as the expected text too.
        expected.append(u"date="_s + day + u" | amount=1"_s);
    }
    // The wide range is needed here: with rangeFrom and rangeTo the days outside 2024 would be
    // left out and the list would be shorter than expected.
    EXPECT_EQ(converter.fromQIFLines(linesOf(lines), everFrom, everTo), 0);
    expectReadRecords(converter, expected);
}

// Amounts written plainly are kept as written with their exact value; others are read in full.
TEST_F(QIFReader, readsEachAmountsExactValueAndKeepsItsText)
{
    // The exact value is units divided by ten to the power of scale: "-71.30" is -7130 with scale
    // 2. Zeros at the end count towards the scale, zeros in front count for nothing, so "007.10"
    // is 710 with scale 2.
    const struct {
        const char* text;
        const char* kept;
        // The long negative case is one above the smallest qint64. The smallest itself can't be
        // written as a plain literal, because its digits without the sign do not fit the type.
        qint64 units;
        // The number of digits after the decimal point: 1 for ".5", 0 for "5.". Grouping commas do
        // not count.
        int scale;
    } cases[] = {
        {"-71.30", "-71.30", -7130, 2},
        {"+5.5", "+5.5", 55, 1},
        {"1200", "1200", 1200, 0},
        {"-0.00", "-0.00", 0, 2},
        {"007.10", "007.10", 710, 2},
        {"-9223372036854775807", "-9223372036854775807", -9223372036854775807, 0},
        {"+0000000000000000000012.50", "+0000000000000000000012.50", 1250, 2}, // more than 18 digits
        {".5", ".5", 5, 1},
        {"5.", "5.", 5, 0},
        {"1,234.5", "1,234.5", 12345, 1},
        {"1.234,56", "1,234.56", 123456, 2}, // a decimal comma is kept as a point
    };
    QString lines;
    // One transaction for each case in the order of the array, so record i belongs to case i in
    // the loop below.
    for (const auto& c : cases)
        lines += u"D1/5/2024\nT"_s + QString::fromLatin1(c.text) + u"\n^\n"_s;
    EXPECT_EQ(converter.fromQIFLines(linesOf(lines), rangeFrom, rangeTo), 0);
    // Must hold before the loop, which uses i for the records and for the plain array: with more
    // records than cases it would read past the end of the array.
    ASSERT_EQ(converter.qif.size(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < converter.qif.size(); ++i) {
        const Transaction& record = converter.qif.at(i);
        SCOPED_TRACE(cases[i].text);
        // A record's texts are looked up through the list that holds the record, so the amount has
        // to be asked of converter.qif.
        EXPECT_EQ(converter.qif.text(record.amount), QString::fromLatin1(cases[i].kept));
        // Units and scale are compared only for an amount that has a value; without one the test
        // ends at this case.
        ASSERT_TRUE(record.hasValue);
        EXPECT_EQ(record.value.units(), cases[i].units);
        EXPECT_EQ(record.value.scale(), cases[i].scale);
    }
    // Beyond what the exact value holds an amount is none.
    converter.fromQIFLines(linesOf(u"D1/5/2024\nT99999999999999999999.00\n^\n"_s), rangeFrom, rangeTo);
    // The 20 digits before the point are already above the largest qint64, 9223372036854775807.
    // The transaction is not dropped but stays in the list as an error record. The size of 1 also
    // shows that the records of the read before are gone.
    ASSERT_EQ(converter.qif.size(), 1);
    EXPECT_TRUE(converter.qif.at(0).isError());
}

// The session reports the line of the file: the reader's line plus the header lines removed.
TEST_F(QIFReader, theUnreadableLineCountsFromTheFirstLineAfterTheHeader)
{
    const IntakeQIF intake =
        qifAsTheIntakeLeavesIt(inputText(readFile(dataPath(u"bank/unreadable-date.qif"_s))));
    ASSERT_EQ(intake.kind, IntakeQIF::qif);
    const qint64 line = converter.fromQIFLines(intake.lines, rangeFrom, rangeTo);
    EXPECT_EQ(line + intake.skippedLines, 6);
    // The transaction that ended before the unreadable date stays in the list although the read
    // stopped.
    EXPECT_EQ(describe(converter.qif), QStringList{u"date=1/5/2024 | description=Shop | amount=-5.00"_s});
}

// An error record names the line of the input (the header lines before the reader's count) and
// holds the transaction's lines, for the user to find it.
TEST_F(QIFReader, anErrorRecordNamesTheInputsLineAndHoldsTheTransactionsLines)
{
    // The last argument is the number of header lines before the first line given. The bad amount
    // is the sixth line here, so its message says 6 + 3 = 9; the cut transaction begins at the
    // ninth, so its message says 12.
    converter.fromQIFLines(
        linesOf(u"D1/5/2024\nT1\n^\nD1/6/2024\nPShop\nT12x.50\nMlunch\n^\nD1/7/2024\nT2"_s), rangeFrom,
        rangeTo, 3);
    ASSERT_EQ(converter.qif.size(), 3);
    const TransactionList& list = converter.qif;
    const Transaction& bad = list.at(1);
    EXPECT_TRUE(bad.isError());
    EXPECT_EQ(list.text(bad.errorMessage),
              u"The following QIF transaction (line 9) has an amount that is not a number; it cannot be "
              u"processed: "_s);
    // The whole transaction is held, with the memo line that follows the bad amount, but without
    // the "^" that ends it.
    EXPECT_EQ(list.text(bad.errorText), u"D1/6/2024\nPShop\nT12x.50\nMlunch"_s);
    const Transaction& cut = list.at(2);
    EXPECT_EQ(list.text(cut.errorMessage),
              u"The following QIF transaction (line 12) is cut off by the end of the input; it cannot be "
              u"processed: "_s);
    EXPECT_EQ(list.text(cut.errorText), u"D1/7/2024\nT2"_s);
}

// The order of reading and the order of writing are separate settings: without europeanDates the
// line is read month first as January 5, and the day-first formatter then writes it as 5/1/2024.
TEST_F(QIFReader, datesAreWrittenInTheLongOutputFormat)
{
    setDateFormatters(dayFirstOrder);
    converter.fromQIFLines(linesOf(u"D1/5/2024\n^"_s), rangeFrom, rangeTo);
    EXPECT_EQ(describe(converter.qif), QStringList{u"date=5/1/2024"_s});
}

TEST_F(QIFReader, replacesTheListOfTheRunBefore)
{
    converter.fromQIFLines(linesOf(u"D1/5/2024\n^\nD1/6/2024\n^"_s), rangeFrom, rangeTo);
    // Stands for a run that had moved on to its second record. The next read leaves a list of one,
    // in which an index of 1 would be past the end.
    converter.currentTransactionIndex = 1;
    converter.fromQIFLines(linesOf(u"D1/7/2024\n^"_s), rangeFrom, rangeTo);
    expectReadRecords(converter, {u"date=1/7/2024"_s});
}

// An empty list of lines is enough, because both flags are set by the read itself and not by a
// transaction in it. The second read shows that mustConfirm follows the option in both directions
// and does not stay on once set.
TEST_F(QIFReader, takesConfirmationFromTheOptionAndLeavesTheInvestmentConverter)
{
    converter.doingInvestmentBankingTransaction = true;
    setOptions({options::confirmAllTransactions});
    converter.fromQIFLines(QStringList(), rangeFrom, rangeTo);
    EXPECT_TRUE(converter.mustConfirm);
    EXPECT_FALSE(converter.doingInvestmentBankingTransaction);
    setOptions({});
    converter.fromQIFLines(QStringList(), rangeFrom, rangeTo);
    EXPECT_FALSE(converter.mustConfirm);
}

TEST_F(QIFReader, keepsNoSplitsBeingCollectedAfterTheRead)
{
    // The second transaction has an S and a $ line but no "^", so the read ends while its splits
    // are still being collected.
    converter.fromQIFLines(linesOf(u"D1/5/2024\nSFood\n$1\n^\nD1/6/2024\nSHome\n$2"_s), rangeFrom, rangeTo);
    EXPECT_EQ(describe(converter.qif),
              (QStringList{u"date=1/5/2024 | splits=[Food,,1]"_s,
                           u"error=QIF transaction (line 5) is cut off by the end of the input"_s}));
    // No list at all, which is not the same as an empty one: an empty list would mean a
    // transaction with splits but no entries, as in the row that expects "splits=[]".
    EXPECT_FALSE(converter.splits.has_value());
}

// Here the read stops early, in the middle of a transaction with an open split list. The bad line
// is also a second date, but being unreadable comes first: the read returns its line, 4.
TEST_F(QIFReader, keepsNoSplitsBeingCollectedAfterAnUnreadableDate)
{
    EXPECT_EQ(converter.fromQIFLines(linesOf(u"D1/5/2024\nSFood\n$1\nDbad\n^"_s), rangeFrom, rangeTo), 4);
    EXPECT_FALSE(converter.splits.has_value());
    EXPECT_EQ(converter.maxTransactionIndex, 0);
}

TEST_F(QIFReader, splitEntriesHoldTextsEvenWhereTheFileHasNone)
{
    converter.fromQIFLines(linesOf(u"D1/5/2024\nSFood\n$1\n^"_s), rangeFrom, rangeTo);
    const TransactionList& list = converter.qif;
    const std::span<const SplitEntry> splits = list.splitsOf(list.at(0));
    // Must hold before splits[0], since a span does not check its index.
    ASSERT_EQ(splits.size(), 1u);
    const SplitEntry& entry = splits[0];
    EXPECT_EQ(list.optionalText(entry.category), u"Food"_s);
    EXPECT_EQ(list.optionalText(entry.memo), QString()); // an empty text, not none
    EXPECT_EQ(list.optionalText(entry.amount), u"1"_s);
    // The amount of a $ line is still in the form of the input. The table above shows the
    // difference: "T1.234,56" is kept as 1,234.56 while "$1.234,56" stays as it is.
    EXPECT_FALSE(entry.amountAlreadyConverted);
}

} // namespace
