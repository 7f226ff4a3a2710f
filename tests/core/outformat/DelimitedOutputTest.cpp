/*
 * Checks comma- and tab-separated output at two levels. The parameterized cases hand one field and
 * its position straight to produceNonQIFOutputField and look at the text it appends. The fixture
 * tests first select a format record, with use() or by storing it and naming it, then send a
 * transaction through produce() or produceExample() to produceBankCCOutput and compare the whole
 * of output. The format has to be selected before the transaction, because the columns of the line
 * come from it. Output grows from call to call, so a test that switches formats either clears it
 * or expects the lines one after another.
 */
#include "core/outformat/OutputFormats.h"

#include "OutputTestSupport.h"
#include "core/rules/AccountType.h"
#include "core/base/MacRoman.h"
#include "core/rules/Categories.h"

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// ---- One field ----

struct FieldCase {
    // Becomes the last part of the test's name through the lambda that ends the suite below, so it
    // has to be unique in the list and made of letters and digits; googletest rejects duplicates
    // and names with blanks or punctuation.
    const char* name;
    QString field;
    // True selects the comma with quoting, false the tab without quoting.
    bool csv;
    // Zero means the first column, which takes no separator. A larger position puts exactly one
    // separator before the field, so 1 and 7 give the same text.
    qsizetype position;
    // The text expected after the marker the test starts with, including the separator if there is
    // one.
    QString expected;
};

class DelimitedFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(DelimitedFieldTest, writesTheField)
{
    const FieldCase& c = GetParam();
    // The string starts with a marker rather than empty, which shows that the field is appended to
    // what the line already holds and does not replace it.
    QString into = u">"_s;
    // Kept for the last check: replacing tabs and line ends and doubling quotes must leave the
    // caller's field as it was.
    const QString source = c.field;
    OutputFormats::produceNonQIFOutputField(c.field, c.csv, into, c.position);
    EXPECT_EQ(into, u">"_s + c.expected);
    EXPECT_EQ(c.field, source);
}

// In CSV a comma or a quote inside the field brings the quotes, while blanks and tabs do not.
// Smith, "Bob" at position 2 gets a separating comma, quotes around the whole and each inner quote
// doubled. Tabbed output has no quoting, so a tab inside a field turns into five blanks; left
// alone it would read as a column border. Line ends become a blank in both modes, with CR LF
// counting as one, since a raw line end would split the record.
INSTANTIATE_TEST_SUITE_P(
    Fields, DelimitedFieldTest,
    ::testing::Values(FieldCase{"plainFieldIsBare", u"Coffee"_s, true, 0, u"Coffee"_s},
                      FieldCase{"separatorFromPositionOne", u"Coffee"_s, true, 1, u",Coffee"_s},
                      FieldCase{"separatorAtAnyLaterPosition", u"Coffee"_s, true, 7, u",Coffee"_s},
                      FieldCase{"commaAndQuotedWord", u"Smith, \"Bob\""_s, true, 2,
                                u",\"Smith, \"\"Bob\"\"\""_s},
                      FieldCase{"quoteWithoutComma", u"12\" pipe"_s, true, 0, u"\"12\"\" pipe\""_s},
                      FieldCase{"onlyAComma", u","_s, true, 0, u"\",\""_s},
                      FieldCase{"emptyFieldIsEmpty", u""_s, true, 3, u","_s},
                      FieldCase{"blanksNeedNoQuotes", u"  a b  "_s, true, 0, u"  a b  "_s},
                      FieldCase{"csvKeepsTabs", u"a\tb"_s, true, 0, u"a\tb"_s},
                      FieldCase{"tabBecomesFiveBlanks", u"a\tb\t"_s, false, 0, u"a     b     "_s},
                      FieldCase{"tabSeparator", u"x"_s, false, 1, u"\tx"_s},
                      FieldCase{"tabSeparatedKeepsCommasAndQuotes", u"a, \"b\""_s, false, 1, u"\ta, \"b\""_s},
                      FieldCase{"lineEndsBecomeBlanksInCSV", u"one\r\ntwo\nthree\rfour"_s, true, 0,
                                u"one two three four"_s},
                      FieldCase{"lineEndsBecomeBlanksInTabbed", u"one\ntwo"_s, false, 1, u"\tone two"_s}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

// ---- Whole transactions ----

class DelimitedOutputTest : public test::OutputTest {
protected:
    // An argument of nullopt stands for a value the transaction lacks, and its column is then
    // written empty. The fixed "*" appears in none of the expected lines, so it has no influence
    // on the columns tested here.
    void produce(const std::optional<QString>& date, const std::optional<QString>& description,
                 const std::optional<QString>& memo, const std::optional<QString>& amount,
                 const std::optional<QString>& number, const std::optional<QString>& category,
                 const std::optional<QVariantList>& splits = std::nullopt)
    {
        formats.produceBankCCOutput(output, date, description, memo, amount, number, category, u"*"_s,
                                    splits);
    }

    // The amount is the one value that can be changed, so a test can send the same transaction
    // with either sign and see which column takes it.
    void produceExample(const std::optional<QString>& amount = u"-3.50"_s)
    {
        produce(u"01/15/2024"_s, u"Coffee"_s, u"Beans"_s, amount, u"1005"_s, u"Dining"_s);
    }
};

TEST_F(DelimitedOutputTest, theDefaultFormatWritesOneCommaSeparatedLine)
{
    // A new record needs no further setup: it is comma-separated and orders its written columns as
    // date, number, description, category, amount, memo.
    use(outformat::newRecord(u"Bank CSV"_s));
    produceExample();
    EXPECT_EQ(output, u"01/15/2024,1005,Coffee,Dining,-3.50,Beans\n"_s);
}

TEST_F(DelimitedOutputTest, anyOtherSeparatorValueWritesTabs)
{
    OutputFormatRecord format = outformat::newRecord(u"Tabbed"_s);
    format[outformat::separator] = outformat::tab;
    use(format);
    // The missing number and category still take their separators, which gives the two double tabs
    // in the expected line. The tab inside the memo is widened to five blanks and so cannot shift
    // the columns.
    produce(u"01/15/2024"_s, u"Coffee"_s, u"two\tparts"_s, u"-3.50"_s, std::nullopt, std::nullopt);
    EXPECT_EQ(output, u"01/15/2024\t\tCoffee\t\t-3.50\ttwo     parts\n"_s);

    // Only the beginning counts: "Comma-separated" is comma, "comma" is not.
    output.clear();
    format[outformat::separator] = u"Comma-separated"_s;
    use(format);
    produceExample();
    EXPECT_EQ(output, u"01/15/2024,1005,Coffee,Dining,-3.50,Beans\n"_s);
    output.clear();
    format[outformat::separator] = u"comma"_s;
    use(format);
    produceExample();
    EXPECT_EQ(output, u"01/15/2024\t1005\tCoffee\tDining\t-3.50\tBeans\n"_s);
}

// The separator depends on a column's place in the format, not on whether anything was written
// before it. Description stands at position 1, so it brings its comma although the date at
// position 0 is absent. Absent columns themselves write neither a value nor a separator.
TEST_F(DelimitedOutputTest, aFormatWhoseFirstColumnIsAbsentBeginsLinesWithTheSeparator)
{
    use(test::delimitedFormat(u"Skip"_s, outformat::comma,
                              {{column::date, false}, {column::description, true}, {column::amount, true}}));
    produceExample();
    EXPECT_EQ(output, u",Coffee,-3.50\n"_s);
}

// Amount is at position 3 and brings one comma, not three: the two absent columns before it leave
// no empty fields behind.
TEST_F(DelimitedOutputTest, absentColumnsInTheMiddleWriteNothing)
{
    use(test::delimitedFormat(
        u"Gaps"_s, outformat::comma,
        {{column::date, true}, {column::number, false}, {column::memo, false}, {column::amount, true}}));
    produceExample();
    EXPECT_EQ(output, u"01/15/2024,-3.50\n"_s);
}

TEST_F(DelimitedOutputTest, everyColumnIdentifierTakesItsValue)
{
    formats.setAccount(u"Joint Checking"_s);
    // An identifier without a value, including the unknown "Payee", yields an empty field and is
    // not dropped, so the columns after it keep their places. Between the account and 1005 lie
    // eight such fields, from type to Payee, hence nine commas.
    use(test::delimitedFormat(u"All"_s, outformat::comma,
                              {{column::account, true},
                               {column::type, true},
                               {column::shares, true},
                               {column::security, true},
                               {column::price, true},
                               {column::fees, true},
                               {column::splits, true},
                               {column::blank2, true},
                               {u"Payee"_s, true},
                               {column::number, true},
                               {column::memo, true},
                               {column::category, true},
                               {column::credit, true},
                               {column::debit, true}}));
    produceExample();
    // The sign decides between the last two columns: -3.50 goes to debit with its minus sign and
    // leaves credit empty, 12.00 goes to credit and leaves debit empty.
    produceExample(u"12.00"_s);
    EXPECT_EQ(output, u"Joint Checking,,,,,,,,,1005,Beans,Dining,,-3.50\n"
                      u"Joint Checking,,,,,,,,,1005,Beans,Dining,12.00,\n"_s);
}

TEST_F(DelimitedOutputTest, absentValuesAreEmptyColumns)
{
    use(test::delimitedFormat(u"All"_s, outformat::comma,
                              {{column::date, true},
                               {column::description, true},
                               {column::memo, true},
                               {column::amount, true},
                               {column::debit, true},
                               {column::credit, true},
                               {column::number, true},
                               {column::category, true},
                               {column::account, true}}));
    // Nine written columns without a value make eight commas and the line end. Without an amount
    // both debit and credit stay empty, and no account has been set for the account column.
    produce(std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(output, u",,,,,,,,\n"_s);
}

TEST_F(DelimitedOutputTest, longNumbersAreWrittenInFullAndLeadingBlanksGo)
{
    // The option is turned on to show that it does not shorten or drop numbers in delimited
    // output: 123456 comes out whole. With number as the single column, an empty number leaves an
    // empty line, not a missing one.
    turnOn(options::removeLongNumber);
    use(test::delimitedFormat(u"Numbers"_s, outformat::comma, {{column::number, true}}));
    for (const QString& number : {u"123456"_s, u"12345"_s, u"   987654"_s, u""_s})
        produce(u"01/15/2024"_s, u"x"_s, u"y"_s, u"1.00"_s, number, std::nullopt);
    EXPECT_EQ(output, u"123456\n12345\n987654\n\n"_s);
}

TEST_F(DelimitedOutputTest, theTemplatesShapeTheDescriptionAndMemoColumns)
{
    // The templates are expanded before the field is quoted. "%d, %m" gives Coffee, Beans, whose
    // comma comes from the template itself and still brings the quotes; [Beans] has no comma and
    // stays bare.
    gPrefs->setObject(u"%d, %m"_s, settings::descriptionOutput);
    gPrefs->setObject(u"[%m]"_s, settings::memoOutput);
    use(test::delimitedFormat(u"T"_s, outformat::comma, {{column::description, true}, {column::memo, true}}));
    produceExample();
    EXPECT_EQ(output, u"\"Coffee, Beans\",[Beans]\n"_s);
}

TEST_F(DelimitedOutputTest, aNameThatNoFormatHasWritesNothing)
{
    formats.setOutputFormatText(u"Deleted meanwhile"_s);
    // Text put there beforehand shows that a name without a format adds nothing at all, not even a
    // line end, and does not clear the output either.
    output = u"kept"_s;
    produceExample();
    EXPECT_EQ(output, u"kept"_s);
}

TEST_F(DelimitedOutputTest, theFormatIsFoundWhateverTheLetterCaseOfTheField)
{
    formats.addFormat(test::delimitedFormat(u"Bank CSV"_s, outformat::comma, {{column::amount, true}}));
    // The stored name is "Bank CSV"; the lookup has to ignore letter case to find it from this
    // text.
    formats.setOutputFormatText(u"bank csv"_s);
    produceExample();
    EXPECT_EQ(output, u"-3.50\n"_s);
}

TEST_F(DelimitedOutputTest, theCategoryIsAddedToTheCategoryList)
{
    use(outformat::newRecord(u"Bank CSV"_s));
    Categories categories;
    // The list starts with Food alone. Writing the transaction adds Dining, and the list then
    // reads back with Dining before Food. The same object sees the addition although it took no
    // part in the call, so the list is not private to it.
    categories.setCategoriesArray({u"Food"_s});
    produceExample();
    EXPECT_EQ(categories.getCategoriesArray(), (QVariantList{u"Dining"_s, u"Food"_s}));
}

TEST_F(DelimitedOutputTest, listsOfDifferentLengthsWriteThePositionsBothHave)
{
    OutputFormatRecord format =
        test::delimitedFormat(u"Odd"_s, outformat::comma,
                              {{column::date, true}, {column::description, true}, {column::amount, true}});
    // Order and present are read in parallel up to the shorter of the two. With two marks for
    // three columns the amount is left out; with five marks the surplus two are ignored.
    format[outformat::present] = QVariantList{true, true};
    use(format);
    produceExample();
    format[outformat::present] = QVariantList{true, true, true, true, true};
    use(format);
    produceExample();
    // Without the list no position is left to write, yet the format was found, so the transaction
    // still ends its line. This differs from an unknown format name, which writes nothing.
    format.remove(outformat::present);
    use(format);
    produceExample();
    EXPECT_EQ(output, u"01/15/2024,Coffee\n01/15/2024,Coffee,-3.50\n\n"_s);
}

TEST_F(DelimitedOutputTest, theLineCanBeWrittenInMacRoman)
{
    use(outformat::newRecord(u"Bank CSV"_s));
    produce(u"01/15/2024"_s, u"Café Müller"_s, u"Straße, 5 €"_s, u"-3.50"_s, std::nullopt, u"Essen"_s);
    EXPECT_EQ(output, u"01/15/2024,,Café Müller,Essen,-3.50,\"Straße, 5 €\"\n"_s);
    // Starts as true so that the check passes only if toMacRoman itself clears the flag. The
    // accented letters, the sharp s and the euro sign all exist in Mac Roman.
    bool lossy = true;
    toMacRoman(output, &lossy);
    EXPECT_FALSE(lossy);
}

// ---- Splits ----

const QVariantList twoSplits{test::splitEntry(u"Groceries"_s, u"Food, fresh"_s, u"-2.00"_s),
                             test::splitEntry(u"Household"_s, u""_s, u"-1.50"_s)};

// The seven columns stay the same and the way splits are written is the one thing that varies, so
// the tests below can be compared with each other. Splits is the last column, which is why a line
// that leaves it empty ends with a comma.
OutputFormatRecord withSplits(qint64 splitsOutput)
{
    OutputFormatRecord format = test::delimitedFormat(u"Splitting"_s, outformat::comma,
                                                      {{column::date, true},
                                                       {column::number, true},
                                                       {column::description, true},
                                                       {column::amount, true},
                                                       {column::category, true},
                                                       {column::memo, true},
                                                       {column::splits, true}});
    format[outformat::splitsOutput] = splitsOutput;
    return format;
}

TEST_F(DelimitedOutputTest, splitsNotWrittenLeaveOneLineAndAnEmptySplitsColumn)
{
    use(withSplits(outformat::splitsNotWritten));
    // The list of splits is passed but ignored in this mode. The end of the line, ",,Beans,", is
    // the missing category, the memo and the empty Splits column.
    produce(u"01/15/2024"_s, u"Coffee"_s, u"Beans"_s, u"-3.50"_s, u"1005"_s, std::nullopt, twoSplits);
    EXPECT_EQ(output, u"01/15/2024,1005,Coffee,-3.50,,Beans,\n"_s);
}

TEST_F(DelimitedOutputTest, splitsAsLinesFollowTheTransaction)
{
    use(withSplits(outformat::splitsAsLines));
    // The category list is emptied first, so that the last check sees just what the split lines
    // added.
    Categories().setCategoriesArray({});
    // One transaction line and one line per split are expected. A split line repeats the date,
    // fills amount, category and memo from the split and leaves number and description empty, so
    // it still has the same seven columns. The memo "Food, fresh" is quoted like any other field.
    produce(u"01/15/2024"_s, u"Coffee"_s, u"Beans"_s, u"-3.50"_s, u"1005"_s, std::nullopt, twoSplits);
    EXPECT_EQ(output, u"01/15/2024,1005,Coffee,-3.50,,Beans,\n"
                      u"01/15/2024,,,-2.00,Groceries,\"Food, fresh\",\n"
                      u"01/15/2024,,,-1.50,Household,,\n"_s);
    // The split lines add their categories to the list.
    EXPECT_EQ(Categories().getCategoriesArray(), (QVariantList{u"Groceries"_s, u"Household"_s}));
}

TEST_F(DelimitedOutputTest, splitLinesExpandTheTemplatesWithoutADescription)
{
    // A split line runs through the same template, but with no description and its own memo. The
    // Household split has an empty memo, so "%d/%m" shrinks to the bare slash, while the
    // transaction's line gives Coffee/Beans.
    gPrefs->setObject(u"%d/%m"_s, settings::descriptionOutput);
    use(withSplits(outformat::splitsAsLines));
    produce(u"01/15/2024"_s, u"Coffee"_s, u"Beans"_s, u"-3.50"_s, std::nullopt, std::nullopt,
            QVariantList{twoSplits.at(1)});
    EXPECT_EQ(output, u"01/15/2024,,Coffee/Beans,-3.50,,Beans,\n01/15/2024,,/,-1.50,Household,,\n"_s);
}

TEST_F(DelimitedOutputTest, splitsInTheColumnAreAmountCategoryAndMemoFields)
{
    use(withSplits(outformat::splitsInColumn));
    // Three fields per split go where the one Splits column stands, in the order amount, category,
    // memo. The two splits therefore make the line twelve fields long instead of seven, and the
    // empty memo of the last one leaves the closing comma.
    produce(u"01/15/2024"_s, u"Coffee"_s, u"Beans"_s, u"-3.50"_s, u"1005"_s, std::nullopt, twoSplits);
    EXPECT_EQ(output,
              u"01/15/2024,1005,Coffee,-3.50,,Beans,-2.00,Groceries,\"Food, fresh\",-1.50,Household,\n"_s);
}

TEST_F(DelimitedOutputTest, theSplitsColumnWithoutSplitsIsOneEmptyField)
{
    use(withSplits(outformat::splitsInColumn));
    produce(u"01/15/2024"_s, u"Coffee"_s, u"Beans"_s, u"-3.50"_s, u"1005"_s, u"Dining"_s);
    // An empty list counts the same as no list in the call before: the column shrinks to one empty
    // field, not to three and not to none.
    produce(u"01/16/2024"_s, u"Tea"_s, u""_s, u"-2.00"_s, u""_s, std::nullopt, QVariantList());
    EXPECT_EQ(output, u"01/15/2024,1005,Coffee,-3.50,Dining,Beans,\n01/16/2024,,Tea,-2.00,,,\n"_s);
}

TEST_F(DelimitedOutputTest, theSplitsColumnFirstInTheLineStartsWithoutASeparator)
{
    OutputFormatRecord format = test::delimitedFormat(u"Splits first"_s, outformat::tab,
                                                      {{column::splits, true}, {column::amount, true}});
    format[outformat::splitsOutput] = outformat::splitsInColumn;
    use(format);
    // The first split amount is at position 0 and takes no separator, while the fields after it
    // take theirs. The empty memo of Household and the amount behind it give the two tabs in a
    // row. Tabbed output leaves the comma in "Food, fresh" unquoted.
    produce(u"01/15/2024"_s, u"Coffee"_s, u"Beans"_s, u"-3.50"_s, std::nullopt, std::nullopt, twoSplits);
    EXPECT_EQ(output, u"-2.00\tGroceries\tFood, fresh\t-1.50\tHousehold\t\t-3.50\n"_s);

    // Behind an absent first column it keeps the separator, as every other column does.
    output.clear();
    format = test::delimitedFormat(u"Splits second"_s, outformat::comma,
                                   {{column::date, false}, {column::splits, true}});
    format[outformat::splitsOutput] = outformat::splitsInColumn;
    use(format);
    produce(u"01/15/2024"_s, u"Coffee"_s, u"Beans"_s, u"-3.50"_s, std::nullopt, std::nullopt,
            QVariantList{twoSplits.at(1)});
    EXPECT_EQ(output, u",-1.50,Household,\n"_s);
}

TEST_F(DelimitedOutputTest, aFieldLongerThanThePositionCountStillOnlyTakesItsSeparator)
{
    // Fields inside the Splits column never change how the next column is separated.
    OutputFormatRecord format =
        test::delimitedFormat(u"Around"_s, outformat::comma,
                              {{column::description, true}, {column::splits, true}, {column::amount, true}});
    format[outformat::splitsOutput] = outformat::splitsInColumn;
    use(format);
    // The one split writes 1, A and B into the column at position 1, and the amount at position 2
    // then adds its single comma as if one field had gone before.
    produce(u"01/15/2024"_s, u"Coffee"_s, u""_s, u"-3.50"_s, std::nullopt, std::nullopt,
            QVariantList{test::splitEntry(u"A"_s, u"B"_s, u"1"_s)});
    EXPECT_EQ(output, u"Coffee,1,A,B,-3.50\n"_s);
}

} // namespace
