/*
 * Runs the Extract engine on small texts and corpus statements and compares the rows it cuts. For
 * reading, parseTransactionsForCString first splits a text into transactions, then
 * nextTransactionUsingFormat gives one answer per call until it has none. An answer is a list of
 * fields with the date rewritten, or an error row that carries the transaction's text. The sample
 * table takes another path: setFormat and setInputCsave come first, then parseFields writes the
 * chosen controls into the format and fills the rows. Some blank counts of the scanner live
 * outside the engine, so they can carry over between engines.
 */
#include "core/informat/Extract.h"

#include "core/base/Clock.h"
#include "core/informat/Formats.h"
#include "core/prefs/OutputDates.h"
#include "core/prefs/ZuPrefs.h"
#include "core/scan/find.h"
#include "support/TestEnvironment.h"
#include "Printers.h"

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// A format as the learning dialogue stores it for one date per line: the date selected at the
// start of a line (so it begins after a line end), followed by the separator.
InputFormatRecord lineFormat(const QString& fields, const QString& dateEnd, const QString& delimiter = u"/"_s)
{
    // The date is column 0 and is recognised only right after a line end. A date at the very start
    // of a text is therefore missed, which is why the texts below begin with a header, an x or a
    // bare line end.
    return {{informat::name, u"Test"_s},          {informat::formatType, formattype::bank},
            {informat::fields, fields},           {informat::oneTransactionPerLine, true},
            {informat::dateDelimiter, delimiter}, {informat::dateStart, u"\n"_s},
            {informat::dateEnd, dateEnd},         {informat::date, qint64(0)}};
}

// Every answer of the engine for `text`, until it has none.
QList<QStringList> readAll(Extract& extract, const QByteArray& text, const InputFormatRecord& format,
                           const QDate& from = QDate(), const QDate& to = QDate())
{
    // The text is prepared and read with the same format. A text without a date gives an empty
    // list. With the default null dates no range applies, and transactions of all dates come back.
    QList<QStringList> answers;
    if (!extract.parseTransactionsForCString(text.constData(), format))
        return answers;
    while (const std::optional<QStringList> fields = extract.nextTransactionUsingFormat(format, from, to))
        answers.append(*fields);
    return answers;
}

QList<QStringList> readAll(const QByteArray& text, const InputFormatRecord& format,
                           const QDate& from = QDate(), const QDate& to = QDate())
{
    // A new engine for each text. Tests about what an engine keeps from one text to the next use
    // the overload that takes the engine.
    Extract extract;
    return readAll(extract, text, format, from, to);
}

QStringList errorRow(const QString& message, const QString& text)
{
    // An error row has three entries whatever the format: the marker that tells it from ordinary
    // fields, the message, and the transaction's text as it stood, with the date not rewritten.
    return {errorrow::marker, message, text};
}

QString invalid(const QString& kind)
{
    // The kind goes into the message just as the format stores it, so a format with the kind XSV
    // is reported as an invalid XSV format.
    return u"The following transaction has invalid "_s + kind + u" format; it cannot be processed: "_s;
}

} // namespace

class ExtractTest : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        // Holds today at 30 June 2024, so a date without a year gives the same result on any day
        // the tests run: read day first, 3/4 comes back as 4/3/2024.
        clock::setNowForTesting(QDateTime(QDate(2024, 6, 30), QTime(12, 0)));
    }
};

// ---- fields -----------------------------------------------------------------------------------

TEST_F(ExtractTest, fieldsAreCutAsEachSeparatorKindSays)
{
    // A last separator closes the field before it and opens no other: "01/02/2024,,Coffee,," gives
    // the date, an empty field, Coffee and one more empty field, four and not five. Two tabs in a
    // row enclose an empty field for tabsOnly and columns, while count takes the whole run as one
    // separator. For multipleBlanks the single blank inside Coffee Shop does not separate.
    const struct {
        const char* what;
        QString fields;
        QString dateEnd;
        QByteArray line;
        QStringList expected;
    } cases[] = {
        {"quoted CSV field with a comma and doubled quotes",
         fieldkind::csv,
         u","_s,
         "01/02/2024,\"Smith, \"\"Bob\"\"\",12.00",
         {u"1/2/2024"_s, u"Smith, \"Bob\""_s, u"12.00"_s}},
        {"trailing comma",
         fieldkind::csv,
         u","_s,
         "01/02/2024,Coffee,-3.50,",
         {u"1/2/2024"_s, u"Coffee"_s, u"-3.50"_s}},
        {"empty CSV fields",
         fieldkind::csv,
         u","_s,
         "01/02/2024,,Coffee,,",
         {u"1/2/2024"_s, u""_s, u"Coffee"_s, u""_s}},
        {"blanks inside quotes before the closing one go",
         fieldkind::csv,
         u","_s,
         "01/02/2024, \"  padded  \",\"\",x",
         {u"1/2/2024"_s, u"  padded"_s, u""_s, u"x"_s}},
        {"unquoted CSV keeps its quotes and trailing blanks",
         fieldkind::csv,
         u","_s,
         "01/02/2024,say \"hi\" ,x",
         {u"1/2/2024"_s, u"say \"hi\" "_s, u"x"_s}},
        {"semicolons",
         fieldkind::ssv,
         u";"_s,
         "01/02/2024;\"a;b\";1,50;",
         {u"1/2/2024"_s, u"a;b"_s, u"1,50"_s}},
        {"tabs, two in a row enclose an empty field",
         fieldkind::tabsOnly,
         u"\t"_s,
         "01/02/2024\tCoffee Shop\t\t-3.50",
         {u"1/2/2024"_s, u"Coffee Shop"_s, u""_s, u"-3.50"_s}},
        {"columns, two tabs in a row enclose an empty field",
         fieldkind::columns,
         u"\t"_s,
         "01/02/2024\tCoffee Shop \t\t-3.50",
         {u"1/2/2024"_s, u"Coffee Shop"_s, u""_s, u"-3.50"_s}},
        {"count passes over runs of separators",
         fieldkind::count,
         u"\t"_s,
         "01/02/2024\t\tCoffee Shop\t \t-3.50",
         {u"1/2/2024"_s, u"Coffee Shop"_s, u"-3.50"_s}},
        {"runs of blanks",
         fieldkind::multipleBlanks,
         u" "_s,
         "01/02/2024  Coffee Shop     -3.50",
         {u"1/2/2024"_s, u"Coffee Shop"_s, u"-3.50"_s}},
    };
    for (const auto& c : cases) {
        // A new Extract does not renew all of the scanner's counts: a multipleBlankCount set from
        // outside still governs a fresh engine. Resetting them keeps one case from depending on
        // the case before it.
        resetScanCounters();
        // The line end after Header is the byte that must come before the date, and the last one
        // closes the transaction.
        const QList<QStringList> read = readAll("Header\n" + c.line + '\n', lineFormat(c.fields, c.dateEnd));
        ASSERT_EQ(read.size(), 1) << c.what;
        EXPECT_EQ(read[0], c.expected) << c.what;
    }
}

TEST_F(ExtractTest, aFormatChangedBetweenReadsIsReadAfresh)
{
    // The engine keeps the entries of the format it last cut with; the same format changed in
    // place, or another one, must cut by its own entries.
    Extract extract;
    InputFormatRecord format = lineFormat(fieldkind::csv, u","_s);
    const QByteArray text = "Header\n01/02/2024,x\ty,z\n";
    EXPECT_EQ(readAll(extract, text, format), (QList<QStringList>{{u"1/2/2024"_s, u"x\ty"_s, u"z"_s}}));
    format.insert(informat::fields, fieldkind::tabsOnly);
    // Cut at the tab, the line gives "01/02/2024,x" and "y,z". The first is the date field and is
    // replaced as a whole by the written date, so its ",x" does not appear.
    EXPECT_EQ(readAll(extract, text, format), (QList<QStringList>{{u"1/2/2024"_s, u"y,z"_s}}));
    // Another record object with the same entries as the first format: the cut must follow the
    // entries given with this call and not those of the changed format before it.
    EXPECT_EQ(readAll(extract, text, lineFormat(fieldkind::csv, u","_s)),
              (QList<QStringList>{{u"1/2/2024"_s, u"x\ty"_s, u"z"_s}}));
}

TEST_F(ExtractTest, anUnclosedQuoteGivesTheErrorRowNamingTheKind)
{
    // Besides a quote that is never closed, a closing quote followed by something other than a
    // separator is refused as well, as in "Smith"x.
    const struct {
        QString fields;
        QString dateEnd;
        QByteArray line;
    } cases[] = {
        {fieldkind::csv, u","_s, "01/02/2024,\"Smith, Bob,12.00"},
        {fieldkind::csv, u","_s, "01/02/2024,\",12.00"}, // a lone quote
        {fieldkind::csv, u","_s, "01/02/2024,\"Smith\"x,12.00"},
        {fieldkind::ssv, u";"_s, "01/02/2024;\"Smith;12,00"},
        {u"XSV"_s, u";"_s, "01/02/2024;\"Smith;12,00"}, // any kind ending in SV
    };
    for (const auto& c : cases) {
        // The second line is well formed and uses the case's own separator, so it shows that one
        // bad transaction does not end the reading.
        const QByteArray text = "Header\n" + c.line + "\n01/03/2024" + c.dateEnd.toLatin1() + "Tea\n";
        const QList<QStringList> read = readAll(text, lineFormat(c.fields, c.dateEnd));
        ASSERT_EQ(read.size(), 2) << c.line.constData();
        EXPECT_EQ(read[0], errorRow(invalid(c.fields), QString::fromLatin1(c.line))) << c.line.constData();
        // The next call goes on after the transaction in error.
        EXPECT_EQ(read[1], (QStringList{u"1/3/2024"_s, u"Tea"_s}));
    }
}

TEST_F(ExtractTest, aQuotedLastFieldReadsWhenTheTransactionRunsToTheNextLine)
{
    // One transaction from date to date: each text ends in its line end.
    InputFormatRecord format{{informat::fields, fieldkind::csv},
                             {informat::dateDelimiter, u"/"_s},
                             {informat::dateStart, u"\""_s},
                             {informat::dateEnd, u"\""_s}};
    for (const QByteArray& lineEnd : {QByteArray("\n"), QByteArray("\r\n"), QByteArray("\r")}) {
        // Each transaction starts at the first digit of its date and stops before the quote that
        // opens the next one. The first text is therefore 01/02/2024","Coffee","$3.50" plus the
        // line end, so the last closing quote is followed by one or two line end bytes instead of
        // a comma. It must still count as closed, and the line end must not reach the field.
        const QByteArray text = "\"Date\",\"Amount\"" + lineEnd + "\"01/02/2024\",\"Coffee\",\"$3.50\"" +
                                lineEnd + "\"01/03/2024\",\"Tea\",\"$2.00\"" + lineEnd;
        EXPECT_EQ(readAll(text, format), (QList<QStringList>{{u"1/2/2024"_s, u"Coffee"_s, u"$3.50"_s},
                                                             {u"1/3/2024"_s, u"Tea"_s, u"$2.00"_s}}))
            << lineEnd.toHex().constData();
    }
}

TEST_F(ExtractTest, aSeparatorOfNoWidthLeavesTheRestAsOneField)
{
    // With a count of 0 the run of blanks that separates fields has no width. A cut that moves on
    // by the separator's width would never advance, so the reading has to end in another way: the
    // date is cut off and the rest stays one field, inner blanks included.
    multipleBlankCount = 0;
    const QList<QStringList> read =
        readAll("x\n01/02/2024  Coffee  -3.50\n", lineFormat(fieldkind::multipleBlanks, u" "_s));
    EXPECT_EQ(read, (QList<QStringList>{{u"1/2/2024"_s, u"Coffee  -3.50"_s}}));
}

// ---- dates ------------------------------------------------------------------------------------

TEST_F(ExtractTest, transactionsOutsideTheRangeArePassedOverAndTheNextCallGoesOn)
{
    const QByteArray text =
        "12/31/2023,a\n01/01/2024,b\n01/15/2024,c\n12/31/2023,d\n01/31/2024,e\n02/01/2024,f\n";
    const InputFormatRecord format = lineFormat(fieldkind::csv, u","_s);
    Extract extract;
    // The line end put in front lets the first date be recognised. The joined text is a temporary
    // that is gone after this statement, so the calls below depend on the engine holding its own
    // copy of the bytes.
    ASSERT_TRUE(extract.parseTransactionsForCString(QByteArray(QByteArray("\n") + text).constData(), format));
    QStringList seen;
    QList<qsizetype> positions;
    while (const auto fields =
               extract.nextTransactionUsingFormat(format, QDate(2024, 1, 1), QDate(2024, 1, 31))) {
        seen.append(fields->at(1));
        positions.append(extract.transactionIndex());
    }
    // Both ends of the range belong to it: b falls on the first day and e on the last. The
    // transaction d, out of range between two that fit, does not stop the reading.
    EXPECT_EQ(seen, (QStringList{u"b"_s, u"c"_s, u"e"_s}));
    // The index counts all transactions of the text from 0, also those passed over: a is 0, b 1, c
    // 2, d 3 and e 4.
    EXPECT_EQ(positions, (QList<qsizetype>{1, 2, 4}));
}

TEST_F(ExtractTest, aMissingOrUnreadableDateGivesTheErrorRow)
{
    const QString noDate = errorrow::noDate;
    InputFormatRecord third = lineFormat(fieldkind::csv, u","_s);
    // Columns count from 0 and the line has three fields, so column 3 lies past the last one.
    third.insert(informat::date, qint64(3));
    EXPECT_EQ(readAll("x\n01/02/2024,Coffee,-3.50\n", third),
              (QList<QStringList>{errorRow(noDate, u"01/02/2024,Coffee,-3.50"_s)}));

    InputFormatRecord negative = lineFormat(fieldkind::csv, u","_s);
    // A negative column matches no field. It gives the same error row as a column past the end,
    // and the line is not dropped.
    negative.insert(informat::date, qint64(-1));
    EXPECT_EQ(readAll("x\n01/02/2024,Coffee\n", negative),
              (QList<QStringList>{errorRow(noDate, u"01/02/2024,Coffee"_s)}));

    // Lines after the first date that hold none: a footer, a pending transaction, a year too
    // far out for the calendar.
    const QList<QStringList> read = readAll("x\n01/02/2024,Coffee\nPending,Tea\n01/03/99999999999,Cake\n",
                                            lineFormat(fieldkind::csv, u","_s));
    EXPECT_EQ(read, (QList<QStringList>{{u"1/2/2024"_s, u"Coffee"_s},
                                        errorRow(noDate, u"Pending,Tea"_s),
                                        errorRow(noDate, u"01/03/99999999999,Cake"_s)}));
}

TEST_F(ExtractTest, aDateThatNamesNoDayGivesTheErrorRowInsteadOfAnotherDay)
{
    // Day-first dates read month first, and days after the end of their month: none becomes
    // another day.
    const QString impossible = errorrow::impossibleDate;
    InputFormatRecord format = lineFormat(fieldkind::csv, u","_s);
    // Read month first, 29 and 31 are no months. 02/29 is no day in 2023 but is one in the leap
    // year 2024, so only the last line becomes fields.
    const QByteArray text = "x\n29/12/2015,Coffee\n31/02/2016,Tea\n02/29/2023,Cake\n02/29/2024,Bun\n";
    EXPECT_EQ(readAll(text, format), (QList<QStringList>{errorRow(impossible, u"29/12/2015,Coffee"_s),
                                                         errorRow(impossible, u"31/02/2016,Tea"_s),
                                                         errorRow(impossible, u"02/29/2023,Cake"_s),
                                                         {u"2/29/2024"_s, u"Bun"_s}}));
    // Named whatever the range: the date cannot be placed in it.
    EXPECT_EQ(readAll("x\n13/01/2024,Coffee\n", format, QDate(2030, 1, 1), QDate(2030, 12, 31)),
              (QList<QStringList>{errorRow(impossible, u"13/01/2024,Coffee"_s)}));
    // Read day first, the first one is a day.
    format.insert(informat::dayBeforeMonth, true);
    EXPECT_EQ(readAll("x\n29/12/2015,Coffee\n", format),
              (QList<QStringList>{{u"12/29/2015"_s, u"Coffee"_s}}));

    const InputFormatRecord ofx{
        {informat::name, u"OFX"_s}, {informat::ofx, true}, {informat::dateAfter, u"<DTPOSTED>"_s}};
    // An OFX transaction starts at the digits after <DTPOSTED>, so the text in the error row has
    // neither that tag nor what came before it.
    EXPECT_EQ(readAll("<STMTTRN><DTPOSTED>20240231<TRNAMT>1\n", ofx),
              (QList<QStringList>{errorRow(impossible, u"20240231<TRNAMT>1\n"_s)}));
}

TEST_F(ExtractTest, onlyTheLastTransactionOfATextWithoutAFinalLineEndMayBeCut)
{
    const InputFormatRecord format = lineFormat(fieldkind::csv, u","_s);
    for (const auto& [text, last] : {std::pair{QByteArray("x\n01/02/2024,Coffee\n01/03/2024,Te"), true},
                                     std::pair{QByteArray("x\n01/02/2024,Coffee\n01/03/2024,Tea\n"), false},
                                     std::pair{QByteArray("x\r\n01/02/2024,A\r\n01/03/2024,B\r\n"), false}}) {
        Extract extract;
        ASSERT_TRUE(extract.parseTransactionsForCString(text.constData(), format));
        QList<bool> mayBeCut;
        // lastReturnedMayBeCut speaks of the transaction returned by the latest call, so it is
        // asked after each one. "01/03/2024,Te" ends where the text ends and may be incomplete;
        // the line before it is closed by its line end.
        while (extract.nextTransactionUsingFormat(format, QDate(), QDate()))
            mayBeCut.append(extract.lastReturnedMayBeCut());
        EXPECT_EQ(mayBeCut, (QList<bool>{false, last})) << text.toStdString();
    }
}

TEST_F(ExtractTest, theDateFieldIsWrittenWithTheLongOutputDateFormat)
{
    freshPrefs();
    InputFormatRecord format = lineFormat(fieldkind::csv, u","_s);
    // The date is now column 1 and follows a comma, so Coffee comes before it and must keep its
    // place as column 0.
    format.insert(informat::date, qint64(1));
    format.insert(informat::dateStart, u","_s);
    format.insert(informat::dayBeforeMonth, true);
    const QByteArray text = "x\nCoffee,03/02/24,-3.50\nTea,3/4,-2\n";
    // 03/02/24 is 2 March written out with its full year. 3/4 has no year and takes 2024 from the
    // fixed clock, which gives 4/3/2024.
    EXPECT_EQ(readAll(text, format), (QList<QStringList>{{u"Coffee"_s, u"2/3/2024"_s, u"-3.50"_s},
                                                         {u"Tea"_s, u"4/3/2024"_s, u"-2"_s}}));
    // Changes only how dates are written. The format still reads 03/02/24 as 3 February's
    // neighbour in neither order but as 3 day, 2 month, so only the order of the output differs.
    setDateFormatters(dayFirstOrder);
    EXPECT_EQ(readAll(text, format)[0][1], u"3/2/2024"_s);
}

TEST_F(ExtractTest, aDateReadBeforeIsReadAgainForAnotherTextFormatOrOutputFormat)
{
    // The transactions of one day share the reading of its date field; a text read anew, a
    // format changed between two transactions and the output's date format changed between two
    // texts each read the same field afresh.
    freshPrefs();
    Extract extract;
    InputFormatRecord format = lineFormat(fieldkind::csv, u","_s);
    const QByteArray text = "Header\n01/02/2024,a\n01/02/2024,b\n01/03/2024,c\n01/02/2024,d\n";
    EXPECT_EQ(readAll(extract, text, format), (QList<QStringList>{{u"1/2/2024"_s, u"a"_s},
                                                                  {u"1/2/2024"_s, u"b"_s},
                                                                  {u"1/3/2024"_s, u"c"_s},
                                                                  {u"1/2/2024"_s, u"d"_s}}));
    InputFormatRecord dayFirst = format;
    dayFirst.insert(informat::dayBeforeMonth, true);
    ASSERT_TRUE(extract.parseTransactionsForCString(text.constData(), format));
    EXPECT_EQ(extract.nextTransactionUsingFormat(format, {}, {}), (QStringList{u"1/2/2024"_s, u"a"_s}));
    // The second line holds the same date text as the first, but this call's format reads the day
    // first, so a reading kept from the first line would wrongly give 1/2/2024. The text is not
    // split again between the two calls.
    EXPECT_EQ(extract.nextTransactionUsingFormat(dayFirst, {}, {}), (QStringList{u"2/1/2024"_s, u"b"_s}));
    setDateFormatters(dayFirstOrder);
    // This looks like the very first answer but means another day: 01/02/2024 is read as 1
    // February and now also written day first.
    EXPECT_EQ(readAll(extract, text, dayFirst)[0], (QStringList{u"1/2/2024"_s, u"a"_s}));
}

TEST_F(ExtractTest, textWithoutADateHoldsNoTransaction)
{
    Extract extract;
    EXPECT_FALSE(extract.parseTransactionsForCString("Date,Description\nnone here\n",
                                                     lineFormat(fieldkind::csv, u","_s)));
    // After a text without a date the engine holds no transactions. The empty text and the null
    // pointer below give the same false result.
    EXPECT_TRUE(extract.transactionsAsLines().isEmpty());
    EXPECT_FALSE(extract.parseTransactionsForCString("", lineFormat(fieldkind::csv, u","_s)));
    EXPECT_FALSE(extract.parseTransactionsForCString(nullptr, lineFormat(fieldkind::csv, u","_s)));
}

// ---- splitting --------------------------------------------------------------------------------

TEST_F(ExtractTest, oneTransactionPerLineWithCarriageReturnLineFeedPassesOverTheEmptyTexts)
{
    const InputFormatRecord format = lineFormat(fieldkind::csv, u","_s);
    Extract extract;
    ASSERT_TRUE(extract.parseTransactionsForCString("Date,What\r\n01/02/2024,A\r\n01/03/2024,B\r\n", format));
    // Carriage return and line feed each end a line, so a pair of them leaves an empty text after
    // each transaction. The header is missing because the split begins at the first date.
    EXPECT_EQ(extract.transactionsAsLines(), (QList<QByteArray>{"01/02/2024,A", "", "01/03/2024,B", ""}));
    EXPECT_EQ(extract.nextTransactionUsingFormat(format, {}, {}), (QStringList{u"1/2/2024"_s, u"A"_s}));
    EXPECT_EQ(extract.nextTransactionUsingFormat(format, {}, {}), (QStringList{u"1/3/2024"_s, u"B"_s}));
    // The empty text between A and B counts in the index, so B is 2 and not 1. The last empty text
    // gives no answer and no error row, as the next call shows.
    EXPECT_EQ(extract.transactionIndex(), 2);
    EXPECT_FALSE(extract.nextTransactionUsingFormat(format, {}, {}));
}

TEST_F(ExtractTest, aTransactionRunsFromItsDateToTheNextLessTheByteBeforeIt)
{
    InputFormatRecord format{{informat::fields, fieldkind::count},
                             {informat::dateDelimiter, u"/"_s},
                             {informat::dateStart, u"\n"_s},
                             {informat::dateEnd, u"\t"_s}};
    const QByteArray text =
        "Date\tDescription\tAmount\n01/02/2024\tCoffee Shop\n\t-3.50\n01/03/2024\tBook Store\t-12.00\n";
    Extract extract;
    ASSERT_TRUE(extract.parseTransactionsForCString(text.constData(), format));
    // Without one transaction per line, the line end inside the first transaction stays in it. The
    // line end just before 01/03/2024 is the byte left out, while the last transaction runs to the
    // end of the text and keeps its own.
    EXPECT_EQ(extract.transactionsAsLines(),
              (QList<QByteArray>{"01/02/2024\tCoffee Shop\n\t-3.50", "01/03/2024\tBook Store\t-12.00\n"}));
    EXPECT_EQ(extract.dateLength(), 10);
    // For the count kind the line end and tab before -3.50 go with the separator, and the line end
    // after -12.00 does not reach the last field.
    EXPECT_EQ(readAll(extract, text, format),
              (QList<QStringList>{{u"1/2/2024"_s, u"Coffee Shop"_s, u"-3.50"_s},
                                  {u"1/3/2024"_s, u"Book Store"_s, u"-12.00"_s}}));
}

TEST_F(ExtractTest, theFirstLineCanStartWithATransactionDate)
{
    // The first date starts the text, so no line end comes before it.
    const QByteArray text = "01/02/2024 Coffee\n01/03/2024 Tea\n01/04/2024 Cake";
    for (const bool perLine : {false, true}) {
        InputFormatRecord format = lineFormat(fieldkind::multipleBlanks, u" "_s);
        if (!perLine)
            format.remove(informat::oneTransactionPerLine);
        Extract extract;
        ASSERT_TRUE(extract.parseTransactionsForCString(text.constData(), format));
        // Without the switch the line for 01/02/2024 is lost in both ways of splitting, since no
        // line end comes before its date.
        EXPECT_EQ(extract.transactionsAsLines().first(), "01/03/2024 Tea") << perLine;

        // The format is changed in place and the same engine prepares the text again, so all three
        // transactions have to appear, the last of them without a final line end.
        format.insert(informat::firstLineStartsWithTransactionDate, true);
        ASSERT_TRUE(extract.parseTransactionsForCString(text.constData(), format));
        EXPECT_EQ(extract.transactionsAsLines().size(), 3) << perLine;
        EXPECT_EQ(extract.transactionsAsLines().first(), "01/02/2024 Coffee") << perLine;
        EXPECT_EQ(extract.nextTransactionUsingFormat(format, {}, {})->first(), u"1/2/2024"_s) << perLine;
    }
    // Text before the first recognisable date joins the first transaction.
    InputFormatRecord format = lineFormat(fieldkind::columns, u"\t"_s);
    format.remove(informat::oneTransactionPerLine);
    format.insert(informat::firstLineStartsWithTransactionDate, true);
    Extract extract;
    ASSERT_TRUE(extract.parseTransactionsForCString("Jan 2 2024\tCoffee\n01/03/2024\tTea", format));
    EXPECT_EQ(extract.transactionsAsLines(), (QList<QByteArray>{"Jan 2 2024\tCoffee", "01/03/2024\tTea"}));
}

TEST_F(ExtractTest, theIndentationOfOneTextDoesNotCarryIntoTheNext)
{
    InputFormatRecord format{{informat::fields, fieldkind::initialBlanks},
                             {informat::dateDelimiter, u"/"_s},
                             {informat::dateStart, u"\n"_s},
                             {informat::dateEnd, u"\n"_s}};
    // Its last field boundary is followed by no blank.
    const QByteArray first = "Statement\n01/02/2024\n    Coffee\n    Shop\n-3.50\n";
    // Its first field boundary is followed by no blank either.
    const QByteArray second = "Statement\n01/05/2024\nTea\n";

    // What a new engine gives for the second text is the measure for the engine that has read the
    // first one.
    const QList<QStringList> alone = readAll(second, format);
    ASSERT_EQ(alone, (QList<QStringList>{{u"1/5/2024"_s, u"Tea"_s}}));

    Extract extract;
    // The line end before Shop becomes one blank, which with the four of the indentation makes the
    // five blanks between Coffee and Shop. The amount is not indented and becomes a field of its
    // own.
    EXPECT_EQ(readAll(extract, first, format),
              (QList<QStringList>{{u"1/2/2024"_s, u"Coffee     Shop"_s, u"-3.50"_s}}));
    // The count has to be back at 0 once a text is read. It lives outside the engine, and a value
    // left from the first text could change how the second is cut.
    EXPECT_EQ(initialBlanks, 0);
    EXPECT_EQ(readAll(extract, second, format), alone);
}

TEST_F(ExtractTest, ofxTransactionsAreTheirDateAndTheRest)
{
    const InputFormatRecord format{
        {informat::name, u"OFX"_s}, {informat::ofx, true}, {informat::dateAfter, u"<DTPOSTED>"_s}};
    const QByteArray text = "<OFX><STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240115120000<TRNAMT>-3.50</STMTTRN>\n"
                            "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20240116<TRNAMT>10</STMTTRN></OFX>\n";
    // The first eight digits are the date, so the time 120000 opens the rest. The first
    // transaction runs on to the second date less one byte, which is why it ends in <DTPOSTED
    // without its closing bracket.
    EXPECT_EQ(readAll(text, format),
              (QList<QStringList>{
                  {u"1/15/2024"_s, u"120000<TRNAMT>-3.50</STMTTRN>\n<STMTTRN><TRNTYPE>CREDIT<DTPOSTED"_s},
                  {u"1/16/2024"_s, u"<TRNAMT>10</STMTTRN></OFX>\n"_s}}));
    EXPECT_EQ(readAll(text, format, QDate(2024, 1, 16), QDate(2024, 1, 16)).size(), 1);
}

// ---- real files -------------------------------------------------------------------------------

class CorpusExtractTest : public ExtractTest {
protected:
    static QByteArray corpus(const char* name)
    {
        return test::readFile(test::corpusPath(u"csv/"_s + QLatin1StringView(name)));
    }
};

TEST_F(CorpusExtractTest, schwabCheckingWithQuotedFieldsFromDateToDate)
{
    // As the learning dialogue stores it: the date selected inside its quotes, one transaction
    // per line left off, CSV, Withdrawal and Deposit as debit and credit.
    const InputFormatRecord format{{informat::name, u"Schwab"_s},     {informat::fields, fieldkind::csv},
                                   {informat::dateDelimiter, u"/"_s}, {informat::dateStart, u"\""_s},
                                   {informat::dateEnd, u"\""_s},      {informat::description, qint64(4)},
                                   {informat::debit, qint64(5)},      {informat::credit, qint64(6)}};
    const QList<QStringList> read = readAll(corpus("csv2ofx-schwab-checking.csv"), format);
    ASSERT_EQ(read.size(), 4);
    // The empty check number and withdrawal are still fields, so the columns named in the format
    // fit: the description is at 4 and the deposit of $20.00 at 6. In the last row a withdrawal is
    // found at 5.
    EXPECT_EQ(read[0], (QStringList{u"8/17/2022"_s, u"Posted"_s, u"DEPOSIT"_s, u""_s,
                                    u"Deposit Mobile Banking"_s, u""_s, u"$20.00"_s, u"$878.47"_s}));
    EXPECT_EQ(read[2][3], u"558"_s);
    EXPECT_EQ(read[3][4], u"PAYPAL INST XFER 220803~ Tran: ACHDW"_s);
    EXPECT_EQ(read[3][5], u"$57.27"_s);
    EXPECT_EQ(read[3][7], u"$1,036.47"_s);
}

TEST_F(CorpusExtractTest, lloydsWithATrailingCommaAndDayFirstDates)
{
    InputFormatRecord format = lineFormat(fieldkind::csv, u","_s);
    format.insert(informat::dayBeforeMonth, true);
    const QList<QStringList> read = readAll(corpus("ofxs-lloyds-sample-statement.csv"), format);
    ASSERT_EQ(read.size(), 12);
    for (const QStringList& fields : read)
        EXPECT_EQ(fields.size(), 8) << fields.join(u'|').toStdString(); // no empty field for the last comma
    EXPECT_EQ(read[0], (QStringList{u"1/15/2024"_s, u"DEB"_s, u"'99-88-74"_s, u"1515152252"_s,
                                    u"ACME STORE CD 1417    14JAN24"_s, u"8.99"_s, u""_s, u"2040.59"_s}));
    // Day first, 01/12/2023 is 1 December and is written 12/1/2023. The empty debit holds its
    // place, so the credit of 2000 stays at 6.
    EXPECT_EQ(read[3][0], u"12/1/2023"_s);
    EXPECT_EQ(read[3][5], u""_s);
    EXPECT_EQ(read[3][6], u"2000"_s);
}

TEST_F(CorpusExtractTest, capitalOneDebitAndCreditColumnsKeepTheirPlaces)
{
    // With this delimiter the dates are written year first, as in 2016-01-02. Only the format's
    // date column is rewritten, so the second date of each row keeps the bank's spelling.
    InputFormatRecord format = lineFormat(fieldkind::csv, u","_s, u"-"_s);
    format.insert(informat::debit, qint64(5));
    format.insert(informat::credit, qint64(6));
    const QList<QStringList> read = readAll(corpus("csv2ofx-capitalone.csv"), format);
    ASSERT_EQ(read.size(), 2);
    // A debit row ends in the comma before its empty credit: the credit column is then no field.
    EXPECT_EQ(read[0], (QStringList{u"12/31/2015"_s, u"2016-01-02"_s, u"1234"_s, u"Airplanes R Us"_s,
                                    u"Other Travel"_s, u"1000.00"_s}));
    // Here the empty debit is followed by a credit and does count as a field. Rows of one
    // statement can thus differ in length, and code that looks up column 6 has to allow for rows
    // with only six fields.
    EXPECT_EQ(read[1].mid(5), (QStringList{u""_s, u"1000.00"_s}));
}

TEST_F(CorpusExtractTest, knabSemicolonsWithADebitCreditIndicator)
{
    // The date is the second column, and one transaction per line keeps what stands before it on
    // the line, so the account number is still column 0. The indicator stays an ordinary field: D
    // in the first row, C in the second.
    InputFormatRecord format{{informat::fields, fieldkind::ssv}, {informat::oneTransactionPerLine, true},
                             {informat::dateDelimiter, u"-"_s},  {informat::dateStart, u"\""_s},
                             {informat::dateEnd, u"\""_s},       {informat::dayBeforeMonth, true},
                             {informat::date, qint64(1)},        {informat::indicator, qint64(3)},
                             {informat::debitIndicator, u"D"_s}, {informat::debitCredit, qint64(4)},
                             {informat::description, qint64(6)}};
    const QList<QStringList> read = readAll(corpus("ofxs-dutch-Knab_transactieoverzicht_ok.csv"), format);
    ASSERT_EQ(read.size(), 28);
    for (const QStringList& fields : read)
        EXPECT_EQ(fields.size(), 16);
    // The fields are parted by semicolons, so the decimal comma in 827,75 does not cut the amount
    // in two.
    EXPECT_EQ(read[0].mid(0, 7),
              (QStringList{u"NL99KNAB9999999999"_s, u"6/21/2019"_s, u"EUR"_s, u"D"_s, u"827,75"_s,
                           u"FR9999999999999999999999999"_s, u"Gert Janssen (FR)"_s}));
    EXPECT_EQ(read[1][3], u"C"_s);
    EXPECT_EQ(read[27][1], u"1/7/2019"_s);
}

TEST_F(CorpusExtractTest, mintWithCarriageReturnsInADateRange)
{
    InputFormatRecord format = lineFormat(fieldkind::csv, u","_s);
    // The lines of this file end in a carriage return alone, so that is the byte before a date;
    // with the line feed set by lineFormat no date would be recognised.
    format.insert(informat::dateStart, u"\r"_s);
    const QByteArray text = corpus("csv2ofx-mint.csv");
    const QList<QStringList> all = readAll(text, format);
    ASSERT_EQ(all.size(), 4);
    EXPECT_EQ(all[0].mid(0, 4), (QStringList{u"6/12/2015"_s, u"Transfer from Checking"_s,
                                             u"Account Transfer"_s, u"1,000.00"_s}));
    // The same text and format as above, limited to two days: of the four transactions only those
    // of 13 and 14 June are left.
    const QList<QStringList> inRange = readAll(text, format, QDate(2015, 6, 13), QDate(2015, 6, 14));
    ASSERT_EQ(inRange.size(), 2);
    EXPECT_EQ(inRange[0][0], u"6/13/2015"_s);
    EXPECT_EQ(inRange[1][0], u"6/14/2015"_s);
}

TEST_F(CorpusExtractTest, ingSpainWithCarriageReturnLineFeeds)
{
    InputFormatRecord format = lineFormat(fieldkind::csv, u","_s);
    format.insert(informat::dayBeforeMonth, true);
    const QList<QStringList> read = readAll(corpus("csv2ofx-ingesp.csv"), format);
    // Ten answers and no more: the empty texts that the line end pairs leave between the lines add
    // no rows.
    ASSERT_EQ(read.size(), 10);
    EXPECT_EQ(read[0][0], u"3/24/2022"_s);
    EXPECT_EQ(read[0][6], u"2.83"_s);
    EXPECT_EQ(read[9].size(), 8);
}

TEST_F(CorpusExtractTest, tabSeparatedSample)
{
    InputFormatRecord format = lineFormat(fieldkind::tabsOnly, u"\t"_s);
    // The file opens with a transaction instead of a header; without this entry its first row
    // would be missing.
    format.insert(informat::firstLineStartsWithTransactionDate, true);
    const QList<QStringList> read = readAll(corpus("hledger-csv-sample.tsv"), format);
    // Its dates have the year in the middle (10/2009/09, 11/2009/09): read month, day and year,
    // they name no day, and each row is named instead of being given another date.
    ASSERT_EQ(read.size(), 2);
    for (const QStringList& row : read) {
        ASSERT_TRUE(errorrow::isErrorRow(row)) << row.join(u'|').toStdString();
        EXPECT_EQ(row[1], errorrow::impossibleDate);
    }
    // The row's text starts at the unreadable date itself, so the user can see which transaction
    // is meant.
    EXPECT_TRUE(read[0][2].startsWith(u"10/2009/09\tFlubber Co"_s));
    EXPECT_TRUE(read[1][2].startsWith(u"11/2009/09\tFlubber Co"_s));
}

// ---- the sample table -------------------------------------------------------------------------

class SampleTableTest : public ExtractTest {
protected:
    SampleTableControls controls(int tag, bool perLine = true)
    {
        // Stands for the choices made in the second window. The 30 columns and the width of 524
        // are what the column widths expected below are worked out from.
        SampleTableControls c;
        c.oneTransactionPerLine = perLine;
        c.separatorTag = tag;
        c.columnCount = 30;
        c.enclosingWidth = 524;
        return c;
    }

    Extract extract;
};

TEST_F(SampleTableTest, theSeparatorChoiceAndSwitchesSetTheFormat)
{
    // The format starts with both entries already in it, so the loop can show that a choice that
    // does not use them takes them out.
    extract.setFormat({{informat::name, u"New"_s},
                       {informat::distanceFromNewline, qint64(3)},
                       {informat::nonUScharacters, true}});
    // The order of the rows matters: tag 9 sets nothing and is expected to keep the ssv that tag 7
    // put there. Tag 6 is left for the check after the loop, as it also needs a distance.
    const struct {
        int tag;
        QString fields;
    } cases[] = {{0, fieldkind::initialBlanks},
                 {1, fieldkind::columns},
                 {2, fieldkind::count},
                 {3, fieldkind::tabsOnly},
                 {4, fieldkind::multipleBlanks},
                 {5, fieldkind::csv},
                 {7, fieldkind::ssv},
                 {9, fieldkind::ssv}}; // another tag keeps the value
    for (const auto& c : cases) {
        // No sample text has been given yet; the choices are written into the format all the same.
        extract.parseFields(controls(c.tag));
        EXPECT_EQ(extract.format().value(informat::fields).toString(), c.fields) << c.tag;
        EXPECT_FALSE(extract.format().contains(informat::distanceFromNewline)) << c.tag;
        EXPECT_FALSE(extract.format().contains(informat::nonUScharacters)) << c.tag;
        EXPECT_TRUE(extract.format().value(informat::oneTransactionPerLine).toBool()) << c.tag;
    }
    SampleTableControls atDistance = controls(6, false);
    atDistance.distanceFromNewline = 12;
    atDistance.nonUScharacters = true;
    extract.parseFields(atDistance);
    // Tag 6 is stored as the columns kind plus a distance from the line end, so fields alone does
    // not tell it from tag 1.
    EXPECT_EQ(extract.format().value(informat::fields).toString(), fieldkind::columns);
    EXPECT_EQ(extract.format().value(informat::distanceFromNewline).toLongLong(), 12);
    EXPECT_TRUE(extract.format().value(informat::nonUScharacters).toBool());
    // The loop left this entry at true. Switching it off removes the entry and does not store
    // false.
    EXPECT_FALSE(extract.format().contains(informat::oneTransactionPerLine));
}

TEST_F(SampleTableTest, rowsShowEachFieldAsItsDisplayText)
{
    extract.setFormat(lineFormat(fieldkind::csv, u","_s));
    extract.setInputCsave(
        "Date,What\n01/02/2024,\"Smith, \"\"Bob\"\"\",  two   blanks ,\"last\"\n\n01/03/2024,Tea,");
    const SampleTableLayout layout = extract.parseFields(controls(5));

    ASSERT_EQ(extract.numberOfRowsInTableView(), 2); // the empty line makes no row
    // The table shows the date as it stands in the text, while nextTransactionUsingFormat would
    // write 1/2/2024.
    EXPECT_EQ(extract.objectValueForTableColumn(u"0"_s, 0), u"01/02/2024"_s);
    EXPECT_EQ(extract.objectValueForTableColumn(u"1"_s, 0), u"Smith, \"Bob\""_s);
    // The leading blanks go and each run of blanks is shown as one, so one blank is left between
    // the words and one at the end.
    EXPECT_EQ(extract.objectValueForTableColumn(u"2"_s, 0), u"two blanks "_s);
    EXPECT_EQ(extract.objectValueForTableColumn(u"3"_s, 0), u"last"_s);
    // A column past the row's fields shows an empty text, and so does a row past the end of the
    // table, as row 2 below.
    EXPECT_EQ(extract.objectValueForTableColumn(u"4"_s, 0), u""_s);
    EXPECT_EQ(extract.objectValueForTableColumn(u"1"_s, 1), u"Tea"_s);
    EXPECT_EQ(extract.objectValueForTableColumn(u"0"_s, 2), u""_s);
    EXPECT_EQ(layout.sizedColumns, 4);
    // The width is shared after 24 are taken off: (524 - 24) / 4 = 125. The 24 does not depend on
    // the number of columns; the same amount goes when 24 columns are sized.
    EXPECT_EQ(layout.columnWidth, 125);
    EXPECT_EQ(layout.selectedRow, 0);
}

TEST_F(SampleTableTest, aQuotedLastFieldShowsWithoutItsQuotesWhenTheLineEndFollows)
{
    extract.setFormat(
        {{informat::dateDelimiter, u"/"_s}, {informat::dateStart, u"\""_s}, {informat::dateEnd, u"\""_s}});
    extract.setInputCsave("\"Date\"\r\n\"01/02/2024\",\"Coffee\"\r\n\"01/03/2024\",\"Tea\"\r\n");
    extract.parseFields(controls(5, false));
    ASSERT_EQ(extract.numberOfRowsInTableView(), 2);
    // The transaction starts at the first digit, after the opening quote. The date field thus does
    // not begin with a quote, is cut as an unquoted one and keeps its closing quote.
    EXPECT_EQ(extract.objectValueForTableColumn(u"0"_s, 0), u"01/02/2024\""_s);
    EXPECT_EQ(extract.objectValueForTableColumn(u"1"_s, 0), u"Coffee"_s);
    EXPECT_EQ(extract.objectValueForTableColumn(u"1"_s, 1), u"Tea"_s);
}

TEST_F(SampleTableTest, longFieldsAreCutAndAtMost24ColumnsAreSized)
{
    extract.setFormat(lineFormat(fieldkind::tabsOnly, u"\t"_s));
    // The line has 32 fields: the date, the 300 letters and c0 to c29. That is more than the 28
    // columns of the table, which in turn are more than the 24 that are sized.
    QByteArray line = "01/02/2024\t" + QByteArray(300, 'x');
    for (int i = 0; i < 30; ++i)
        line += "\tc" + QByteArray::number(i);
    extract.setInputCsave("Header\n" + line + '\n');
    SampleTableControls c = controls(3);
    c.columnCount = 28;
    const SampleTableLayout layout = extract.parseFields(c);

    ASSERT_EQ(extract.numberOfRowsInTableView(), 1);
    EXPECT_EQ(extract.objectValueForTableColumn(u"1"_s, 0).size(), Extract::maxShownFieldBytes);
    EXPECT_EQ(extract.transactionsAsFields()[0].size(), 28); // as many fields as the table has columns
    // The date is 0 and the long field 1, so c0 stands at 2 and c25 at 27, the last column kept.
    EXPECT_EQ(extract.objectValueForTableColumn(u"27"_s, 0), u"c25"_s);
    EXPECT_EQ(layout.sizedColumns, 24);
    EXPECT_EQ(layout.columnWidth, 20); // (524 - 24) / 24, cut to a whole number
}

TEST_F(SampleTableTest, aTextWithoutTransactionsGivesAnEmptyTable)
{
    extract.setFormat(lineFormat(fieldkind::csv, u","_s));
    extract.setInputCsave("no dates here");
    const SampleTableLayout layout = extract.parseFields(controls(5));
    EXPECT_EQ(extract.numberOfRowsInTableView(), 0);
    // Even an empty table has one sized column, so the width is never divided by 0; the selected
    // row is -1 because there is none to select.
    EXPECT_EQ(layout.sizedColumns, 1);
    EXPECT_EQ(layout.selectedRow, -1);
}

namespace {

// A table's rows, one text each, for a readable failure.
QStringList rowTexts(const TextTable& table)
{
    // Two tables with the same cells give the same texts. The bar between the cells marks the
    // borders only as long as no cell holds one, which is so in the samples used here.
    QStringList texts;
    for (qsizetype row = 0; row < table.size(); ++row) {
        QStringList cells;
        for (qsizetype column = 0; column < table.at(row).size(); ++column)
            cells.append(table.at(row).text(column));
        texts.append(cells.join(u'|'));
    }
    return texts;
}

} // namespace

// The table is cut again at every choice of the second window without always splitting the
// text anew: whatever came before, it shows what a table made afresh from the same text and
// choices shows.
TEST_F(SampleTableTest, aRebuiltTableShowsWhatAFreshOneShows)
{
    // Lines without a date continue the transaction above them when it runs from date to date.
    const QByteArray sample =
        "Date,Description,Amount\n01/02/2024,Caf\x8e  Central;Bar,\"3,50\"\n   Main St\n"
        "01/03/2024,Tea   House;Inn,\"12,00\"\n   Main St\n\n01/04/2024, Bus\t ;Fare,\"2,25\"\n";
    const QByteArray otherSample = "Date,Text\n02/01/2024,Rent,900\n02/02/2024,Gas,40\n";
    extract.setFormat(lineFormat(fieldkind::csv, u","_s));
    extract.setInputCsave(sample);

    auto expectAsFresh = [this](const SampleTableControls& controls, const char* step) {
        const SampleTableLayout layout = extract.parseFields(controls);
        // The fresh engine gets the format after parseFields has written the choices into it, so
        // extract has to go first. Applying the same controls again must leave that format
        // unchanged, which the last comparison checks.
        Extract fresh;
        fresh.setFormat(extract.format());
        fresh.setInputCsave(extract.inputCsave());
        const SampleTableLayout freshLayout = fresh.parseFields(controls);
        EXPECT_EQ(rowTexts(extract.transactionsAsFields()), rowTexts(fresh.transactionsAsFields())) << step;
        EXPECT_EQ(layout.sizedColumns, freshLayout.sizedColumns) << step;
        EXPECT_EQ(extract.format(), fresh.format()) << step;
    };
    // The switch for characters outside the US set ticked after a separator was chosen cuts the
    // same texts again too.
    const struct {
        int tag;
        bool nonUScharacters;
    } steps[] = {{separatortag::csv, false},
                 {separatortag::ssv, false},
                 {separatortag::multipleBlanks, false},
                 {separatortag::initialBlanks, false},
                 {separatortag::initialBlanks, true},
                 {separatortag::count, true},
                 {separatortag::columns, false},
                 {separatortag::tabsOnly, false},
                 {separatortag::csv, false}};
    // This switch changes where the text is split, while the steps inside mostly change how the
    // pieces are cut. Going back to true checks that no pieces from the other way of splitting
    // remain.
    for (const bool perLine : {true, false, true}) {
        for (const auto& step : steps) {
            SampleTableControls c = controls(step.tag, perLine);
            c.nonUScharacters = step.nonUScharacters;
            expectAsFresh(
                c,
                qPrintable(u"tag %1, one per line %2, non-US characters %3"_s.arg(step.tag).arg(perLine).arg(
                    step.nonUScharacters)));
        }
    }
    // Mac OS Roman cells are shown as text.
    expectAsFresh(controls(separatortag::csv), "csv");
    // With one transaction per line the rows are 01/02, Main St, 01/03, Main St and 01/04. The
    // header lies before the first date and the empty line makes no row.
    ASSERT_EQ(extract.numberOfRowsInTableView(), 5);
    EXPECT_EQ(extract.objectValueForTableColumn(u"1"_s, 0), u"Caf\u00e9 Central;Bar"_s);
    EXPECT_EQ(extract.objectValueForTableColumn(u"2"_s, 4), u"2,25"_s);

    // Another text, another date delimiter (no date is found), the first again.
    extract.setInputCsave(otherSample);
    expectAsFresh(controls(separatortag::csv), "another text");
    EXPECT_EQ(extract.numberOfRowsInTableView(), 2);
    extract.setInputCsave(sample);
    // The entry is changed through the reference that format() returns, without setFormat, so
    // parseFields has to notice the new delimiter by itself. No date in the sample has a dash,
    // hence no rows.
    extract.format().insert(informat::dateDelimiter, u"-"_s);
    expectAsFresh(controls(separatortag::ssv), "another date delimiter");
    EXPECT_EQ(extract.numberOfRowsInTableView(), 0);
    extract.format().insert(informat::dateDelimiter, u"/"_s);
    expectAsFresh(controls(separatortag::csv), "the date delimiter back");
    EXPECT_EQ(extract.numberOfRowsInTableView(), 5);

    // A text prepared for reading in between leaves the sample's table as it was.
    ASSERT_TRUE(extract.parseTransactionsForCString(otherSample.constData(), extract.format()));
    expectAsFresh(controls(separatortag::ssv), "after another text was read");
    EXPECT_EQ(extract.numberOfRowsInTableView(), 5);
}

TEST_F(SampleTableTest, aFormatLearnedFromTheSampleIsStoredAndReadsTheStatement)
{
    freshPrefs();
    const QByteArray statement = test::readFile(test::corpusPath(u"csv/ofxs-lloyds-sample-statement.csv"_s));
    // The first window: the name, the type, the match text and the date selected in the first
    // transaction line ("15/01/2024", after a line end and before a comma), read day first.
    extract.setInputCsave(statement);
    extract.setFormat({{informat::name, u"Lloyds"_s},
                       {informat::formatType, formattype::bank},
                       {informat::match, u"Transaction Date,Transaction Type,Sort Code"_s},
                       {informat::dateStart, u"\n"_s},
                       {informat::dateEnd, u","_s},
                       {informat::dateDelimiter, u"/"_s},
                       {informat::dayBeforeMonth, true}});
    // The second window: CSV, one transaction per line.
    extract.parseFields(controls(separatortag::csv));
    // The same twelve transactions that the reading test above finds in this statement.
    ASSERT_EQ(extract.numberOfRowsInTableView(), 12);
    EXPECT_EQ(extract.objectValueForTableColumn(u"4"_s, 0),
              u"ACME STORE CD 1417 14JAN24"_s); // blanks shown once
    // The third window: the columns the user clicks for each question.
    InputFormatRecord learned = extract.format();
    // The numbers are columns counted from 0, the same ones the table uses as its column names.
    learned.insert(informat::date, qint64(0));
    learned.insert(informat::description, qint64(4));
    learned.insert(informat::debit, qint64(5));
    learned.insert(informat::credit, qint64(6));
    // Stored through one Formats object and looked up below through another after freshPrefs, so
    // the record has to come from what was saved. The lookup also ignores case: lloyds finds
    // Lloyds.
    Formats().addFormat(learned);

    freshPrefs();
    const InputFormatRecord stored = *Formats().formatForName(u"lloyds"_s);
    Extract reader;
    ASSERT_TRUE(reader.parseTransactionsForCString(statement.constData(), stored));
    // The range passes over the newer transactions at the top. The first one in December is the
    // statement's fourth, 01/12/2023 read day first, with 2000 as its credit.
    const auto first = reader.nextTransactionUsingFormat(stored, QDate(2023, 12, 1), QDate(2023, 12, 31));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->at(0), u"12/1/2023"_s);
    // Reading keeps the run of blanks inside the description, where the sample table would show a
    // single one.
    EXPECT_EQ(first->at(4), u"HHHHH LTD RP555000111222333 207348     10 01DEC23 16:05"_s);
    EXPECT_EQ(first->at(6), u"2000"_s);
}
