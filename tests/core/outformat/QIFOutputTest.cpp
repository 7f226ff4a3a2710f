/*
 * Pins down the exact QIF text written for bank and credit card transactions. The tests pass a
 * Call, or a record turned into a TransactionList, to produceBankCCOutput, which appends one
 * transaction to a string that is compared whole in nearly all cases. Along the way they check the
 * options that change a field, the templates for description and memo, and the side effect on the
 * category list. The last two tests compare with files: one takes its values from a statement, the
 * other must reproduce a fixture byte for byte.
 */
#include "core/outformat/OutputFormats.h"

#include "OutputTestSupport.h"
#include "core/base/MacRoman.h"
#include "core/rules/Categories.h"
#include "core/rules/RuleKeys.h"
#include "core/rules/StoredList.h"
#include "support/ScriptedPrompts.h"

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// One call of the production with every argument; the defaults are the example transaction.
struct Call {
    // An absent value and an empty one can give different output, hence the optionals. Date,
    // description and memo write their line either way, while amount, category and cleared lose it
    // when absent and keep an empty one when given as "".
    std::optional<QString> date = u"01/15/2024"_s;
    std::optional<QString> description = u"Coffee"_s;
    std::optional<QString> memo = u""_s;
    std::optional<QString> amount = u"-3.50"_s;
    // The exception among the fields: an empty number writes no N line, just like an absent one.
    std::optional<QString> number = u""_s;
    std::optional<QString> category = u"Dining"_s;
    std::optional<QString> cleared = u""_s;
    // Absent by default. A list, even an empty one, counts as given and suppresses the category
    // line.
    std::optional<QVariantList> splits;
};

class QIFOutputTest : public test::OutputTest {
protected:
    void SetUp() override
    {
        OutputTest::SetUp();
        // Selects the built-in format, so that produceBankCCOutput writes QIF lines and not a
        // delimited one.
        formats.setOutputFormatText(u"QIF"_s);
    }

    // Begins with an empty text on each call, so the result is exactly one transaction, whatever
    // was produced before in the same test.
    QString produce(const Call& c)
    {
        QString text;
        formats.produceBankCCOutput(text, c.date, c.description, c.memo, c.amount, c.number, c.category,
                                    c.cleared, c.splits);
        return text;
    }
};

TEST_F(QIFOutputTest, theExampleTransactionWritesSevenLines)
{
    // Shows the order of the lines. The empty memo and cleared mark still give "M" and "C",
    // whereas the empty number gives nothing, which leaves seven lines including the closing "^".
    EXPECT_EQ(produce({}), u"D01/15/2024\nPCoffee\nM\nT-3.50\nLDining\nC\n^\n"_s);
}

TEST_F(QIFOutputTest, eachTransactionIsAppended)
{
    // The heading comes from the test, not from produceBankCCOutput, and must survive both calls.
    // Number, category and cleared are absent here, so their lines are missing.
    QString text = u"!Type:Bank\n"_s;
    formats.produceBankCCOutput(text, u"1/2/2024"_s, u"A"_s, u"B"_s, u"1.00"_s, std::nullopt, std::nullopt,
                                std::nullopt, std::nullopt);
    formats.produceBankCCOutput(text, u"1/3/2024"_s, u"C"_s, u"D"_s, u"2.00"_s, std::nullopt, std::nullopt,
                                std::nullopt, std::nullopt);
    EXPECT_EQ(text, u"!Type:Bank\nD1/2/2024\nPA\nMB\nT1.00\n^\nD1/3/2024\nPC\nMD\nT2.00\n^\n"_s);
}

TEST_F(QIFOutputTest, dashDatesReplaceEverySlash)
{
    turnOn(options::outputDashDates);
    EXPECT_TRUE(produce({}).startsWith(u"D01-15-2024\nP"_s));
    Call yearFirst;
    // Slashes are replaced as characters: "2024/1/15" becomes "2024-1-15" with its order kept and
    // no zeros added.
    yearFirst.date = u"2024/1/15"_s;
    EXPECT_TRUE(produce(yearFirst).startsWith(u"D2024-1-15\n"_s));
}

struct FieldCase {
    const char* name;
    Call call;
    QString expected;
};

// Applies one change to the default Call, so a table row shows just what sets it apart from the
// example transaction.
Call with(std::function<void(Call&)> change)
{
    Call c;
    change(c);
    return c;
}

class QIFFieldTest : public QIFOutputTest, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(QIFFieldTest, writesTheFieldsLines)
{
    EXPECT_EQ(produce(GetParam().call), GetParam().expected);
}

// The values end up in the S, E and $ lines in this order; the second entry's empty one gives a
// bare "E". It has namespace scope so that the captureless lambdas in the table can use it.
const QVariantList twoSplits{test::splitEntry(u"Groceries"_s, u"Food"_s, u"-2.00"_s),
                             test::splitEntry(u"Household"_s, u""_s, u"-1.50"_s)};

// Lines come in the order D, P, M, T, N, then L or the splits, then C and "^". Blanks before a
// number are removed, and a number of blanks alone still gives "N", unlike an empty one. Splits
// take the place of L with three lines apiece; an empty list writes none and drops L all the same.
INSTANTIATE_TEST_SUITE_P(
    Fields, QIFFieldTest,
    ::testing::Values(
        FieldCase{"absentDescriptionAndMemoStillWriteTheirLines", with([](Call& c) {
                      c.description.reset();
                      c.memo.reset();
                  }),
                  u"D01/15/2024\nP\nM\nT-3.50\nLDining\nC\n^\n"_s},
        FieldCase{"noAmountNoTLine", with([](Call& c) { c.amount.reset(); }),
                  u"D01/15/2024\nPCoffee\nM\nLDining\nC\n^\n"_s},
        FieldCase{"emptyAmountIsGiven", with([](Call& c) { c.amount = u""_s; }),
                  u"D01/15/2024\nPCoffee\nM\nT\nLDining\nC\n^\n"_s},
        FieldCase{"numberWithLeadingBlanks", with([](Call& c) { c.number = u"  1005"_s; }),
                  u"D01/15/2024\nPCoffee\nM\nT-3.50\nN1005\nLDining\nC\n^\n"_s},
        FieldCase{"noNumberNoNLine", with([](Call& c) { c.number.reset(); }),
                  u"D01/15/2024\nPCoffee\nM\nT-3.50\nLDining\nC\n^\n"_s},
        FieldCase{"onlyBlanksGiveAnEmptyNLine", with([](Call& c) { c.number = u"   "_s; }),
                  u"D01/15/2024\nPCoffee\nM\nT-3.50\nN\nLDining\nC\n^\n"_s},
        FieldCase{"noCategoryNoLLine", with([](Call& c) { c.category.reset(); }),
                  u"D01/15/2024\nPCoffee\nM\nT-3.50\nC\n^\n"_s},
        FieldCase{"emptyCategoryIsGiven", with([](Call& c) { c.category = u""_s; }),
                  u"D01/15/2024\nPCoffee\nM\nT-3.50\nL\nC\n^\n"_s},
        FieldCase{"noClearedMarkNoCLine", with([](Call& c) { c.cleared.reset(); }),
                  u"D01/15/2024\nPCoffee\nM\nT-3.50\nLDining\n^\n"_s},
        FieldCase{"clearedStar", with([](Call& c) { c.cleared = u"*"_s; }),
                  u"D01/15/2024\nPCoffee\nM\nT-3.50\nLDining\nC*\n^\n"_s},
        FieldCase{"reconciledX", with([](Call& c) { c.cleared = u"X"_s; }),
                  u"D01/15/2024\nPCoffee\nM\nT-3.50\nLDining\nCX\n^\n"_s},
        FieldCase{
            "splitsReplaceTheCategory", with([](Call& c) { c.splits = twoSplits; }),
            u"D01/15/2024\nPCoffee\nM\nT-3.50\nSGroceries\nEFood\n$-2.00\nSHousehold\nE\n$-1.50\nC\n^\n"_s},
        FieldCase{"anEmptySplitListStillDropsTheCategory", with([](Call& c) { c.splits = QVariantList(); }),
                  u"D01/15/2024\nPCoffee\nM\nT-3.50\nC\n^\n"_s},
        FieldCase{"aSplitWithMissingEntriesWritesEmptyLines", with([](Call& c) {
                      // Just the amount is present. The S and E lines are still written, so a
                      // split keeps its three lines.
                      c.splits = QVariantList{QVariantMap{{split::amount, u"-3.50"_s}}};
                  }),
                  u"D01/15/2024\nPCoffee\nM\nT-3.50\nS\nE\n$-3.50\nC\n^\n"_s},
        FieldCase{"noDateWritesAnEmptyDLine", with([](Call& c) { c.date.reset(); }),
                  u"D\nPCoffee\nM\nT-3.50\nLDining\nC\n^\n"_s}),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

struct LongNumberCase {
    const char* name;
    bool removeLongNumber;
    QString number;
    QString numberLine; // empty: no N line expected at all
};

class LongNumberTest : public QIFOutputTest, public ::testing::WithParamInterface<LongNumberCase> {};

// The number line is the one part of the expected text that varies, so the option is also shown to
// leave the other fields alone.
TEST_P(LongNumberTest, longNumbersAreLeftOutOnlyWhenAsked)
{
    const LongNumberCase& c = GetParam();
    if (c.removeLongNumber)
        turnOn(options::removeLongNumber);
    Call call;
    call.number = c.number;
    const QString text = produce(call);
    EXPECT_EQ(text, u"D01/15/2024\nPCoffee\nM\nT-3.50\n"_s + c.numberLine + u"LDining\nC\n^\n"_s);
}

// With the option on, five characters are written and six are not. The count is taken after
// leading blanks are removed: "  12345" has seven characters but counts as five. Letters and
// dashes count too, as the reference shows. A number left out this way leaves a bare "N", while
// one that was empty from the start writes no line.
INSTANTIATE_TEST_SUITE_P(
    Numbers, LongNumberTest,
    ::testing::Values(LongNumberCase{"sixDigitsKeptWithoutTheOption", false, u"123456"_s, u"N123456\n"_s},
                      LongNumberCase{"sixDigitsLeaveAnEmptyLine", true, u"123456"_s, u"N\n"_s},
                      LongNumberCase{"fiveDigitsWritten", true, u"12345"_s, u"N12345\n"_s},
                      LongNumberCase{"blanksDoNotCount", true, u"  12345"_s, u"N12345\n"_s},
                      LongNumberCase{"longReferenceLeftOut", true, u"REF-2024-0001"_s, u"N\n"_s},
                      LongNumberCase{"emptyNumberWritesNoLine", true, u""_s, u""_s}),
    [](const ::testing::TestParamInfo<LongNumberCase>& info) { return std::string(info.param.name); });

TEST_F(QIFOutputTest, theTemplatesShapeTheDescriptionAndMemo)
{
    // Both templates are given both values, so the memo can appear in the P line. The lone "%"
    // expands to nothing, yet the M line remains.
    gPrefs->setObject(u"%d (%m)"_s, settings::descriptionOutput);
    gPrefs->setObject(u"%"_s, settings::memoOutput);
    Call call;
    call.description = u"Shop"_s;
    call.memo = u"Gift"_s;
    EXPECT_EQ(produce(call), u"D01/15/2024\nPShop (Gift)\nM\nT-3.50\nLDining\nC\n^\n"_s);
}

TEST_F(QIFOutputTest, theCategoryIsAddedToTheCategoryList)
{
    Categories categories;
    // A known starting list, already in order, so that the check at the end shows where the new
    // names are inserted.
    categories.setCategoriesArray({u"Auto"_s, u"Food"_s});
    produce({});
    produce({}); // once only
    Call split;
    // With splits given, no L line is written for this category, but it still has to reach the
    // list.
    split.category = u"Entertainment"_s;
    split.splits = twoSplits; // the transaction's category is added, not the splits' ones
    produce(split);
    Call none;
    // An absent category must not leave an empty entry in the list.
    none.category.reset();
    produce(none);
    EXPECT_EQ(categories.getCategoriesArray(),
              (QVariantList{u"Auto"_s, u"Dining"_s, u"Entertainment"_s, u"Food"_s}));
}

TEST_F(QIFOutputTest, aTransferToAnUnknownAccountIsRefusedButStillWritten)
{
    test::ScriptedPrompts user;
    // Alerts are recorded in user, where the test can look at them.
    formats.setPrompts(&user);
    Categories().setCategoriesArray({u"Food"_s});
    Call call;
    call.category = u"[Nowhere]"_s;
    // The refusal concerns the category list alone: the transaction keeps its L line, so nothing
    // is missing from the output.
    EXPECT_EQ(produce(call), u"D01/15/2024\nPCoffee\nM\nT-3.50\nL[Nowhere]\nC\n^\n"_s);
    // An assertion that ends the test, because first() on an empty list is not allowed.
    ASSERT_EQ(user.alerts.size(), 1);
    EXPECT_EQ(user.alerts.first().message, u"Bad Category \"[Nowhere]\""_s);
    EXPECT_EQ(Categories().getCategoriesArray(), QVariantList{u"Food"_s});
}

TEST_F(QIFOutputTest, aLineEndInsideAValueCannotStartALineOfItsOwn)
{
    // A memo that came with a line end in it (a quoted multi-line CSV field, an OFX memo) would
    // otherwise make its second line a category line: here "LFood" would be read as the category.
    Call call;
    // A pair "\r\n" becomes one blank, not two. The memo and the split below cover a lone "\n" and
    // a lone "\r".
    call.description = u"Corner\r\nShop"_s;
    call.memo = u"first\nLFood"_s;
    call.splits = QVariantList{test::splitEntry(u"Gifts"_s, u"for\rAnn"_s, u"-3.50"_s)};
    EXPECT_EQ(produce(call),
              u"D01/15/2024\nPCorner Shop\nMfirst LFood\nT-3.50\nSGifts\nEfor Ann\n$-3.50\nC\n^\n"_s);
}

TEST_F(QIFOutputTest, aFieldNamingTheQIFFormatInOtherLettersWritesQIF)
{
    // "qif" finds the built-in QIF record, which has no columns: a delimited line would be
    // empty and the transaction lost.
    formats.setOutputFormatText(u"qif"_s);
    // QIFOutput compares the field's text exactly and says no, while producesQIF recognizes the
    // format the text stands for. The output must follow the second, as the next check shows.
    EXPECT_FALSE(formats.QIFOutput());
    EXPECT_TRUE(formats.producesQIF());
    EXPECT_EQ(produce({}), u"D01/15/2024\nPCoffee\nM\nT-3.50\nLDining\nC\n^\n"_s);
}

TEST_F(QIFOutputTest, removeLongNumberKeepsTheFieldsOfAQIFNamedInOtherLetters)
{
    turnOn(options::removeLongNumber);
    formats.setOutputFormatText(u"Qif"_s);
    Call call;
    call.number = u"123456"_s;
    // Searches for the whole line, so "N123456" would not match. The option has to empty the
    // number here just as it does when the field reads "QIF".
    EXPECT_TRUE(produce(call).contains(u"\nN\n"_s));
}

// Writes one transaction given in the form continuation files keep it.
void produceRecord(OutputFormats& formats, QString& text, const QVariantMap& record)
{
    // A list of one record, so index 0 is the transaction to write.
    const TransactionList list = transactioncodec::fromDictionaries({record});
    formats.produceBankCCOutput(text, list, 0);
}

TEST_F(QIFOutputTest, aRecordWritesWhatItHas)
{
    QString text;
    produceRecord(formats, text,
                  QVariantMap{{txn::date, u"3/4/2024"_s},
                              {txn::description, u"Fuel"_s},
                              {txn::amount, u"-40.00"_s},
                              {txn::number, u"77"_s},
                              {txn::category, u"Auto:Fuel"_s},
                              {txn::amountAlreadyConverted, true}});
    // The record has no memo and no cleared entry: the first still gives a bare "M", the second no
    // C line.
    EXPECT_EQ(text, u"D3/4/2024\nPFuel\nM\nT-40.00\nN77\nLAuto:Fuel\n^\n"_s);

    // Needed because output is appended; otherwise the first record would still be in front.
    text.clear();
    produceRecord(formats, text,
                  QVariantMap{{txn::date, u"3/5/2024"_s},
                              {txn::memo, u"m"_s},
                              {txn::cleared, u""_s},
                              {txn::splits, QVariantList()}});
    // Missing amount and category write no line, a missing description writes a bare "P", and an
    // empty cleared mark writes "C". The empty split list adds no lines.
    EXPECT_EQ(text, u"D3/5/2024\nP\nMm\nC\n^\n"_s);
}

// Transactions of a real statement (two payments with German payees and time stamps in the
// memo) as the reader leaves them, written back.
TEST_F(QIFOutputTest, writesTheTransactionsOfARealStatement)
{
    const QString source =
        fromMacRoman(test::readFile(test::corpusPath(u"qif/quiffen-test_circular_reference.qif"_s)));
    // Stops at once if the file gave no text, so the checks below don't report each value as
    // missing.
    ASSERT_FALSE(source.isEmpty());
    const QVariantList records{QVariantMap{{txn::date, u"8/27/2021"_s},
                                           {txn::amount, u"-9.00"_s},
                                           {txn::description, u"ANDREAS APOTHEKE"_s},
                                           {txn::memo, u"Andreas Apotheke 26.08.2021 um 13:26:43 Uhr"_s},
                                           {txn::category, u"Eigene Kategorien:Einkauf"_s}},
                               QVariantMap{{txn::date, u"8/27/2021"_s},
                                           {txn::amount, u"-5.59"_s},
                                           {txn::description, u"BROTHAUS GMBH"_s},
                                           {txn::memo, u"BROTHAUS GMBH 26.08.2021 um 13:23:55 Uhr"_s},
                                           {txn::category, u"Eigene Kategorien:Einkauf"_s}}};
    // The values are those of the file; only the order of the lines and the date differ.
    for (const QVariant& record : records) {
        // Ties the records typed in above to the file, so the expected text rests on its real
        // values. Date and amount are not searched for.
        for (const QString& key : {txn::description, txn::memo, txn::category})
            EXPECT_TRUE(source.contains(text(record.toMap(), key)))
                << text(record.toMap(), key).toStdString();
    }
    // qifTextFromRecords puts the heading in front of the transactions. Neither record has a
    // number or a cleared mark, so there are no N or C lines.
    EXPECT_EQ(test::qifTextFromRecords(records),
              u"!Type:Bank\n"
              u"D8/27/2021\nPANDREAS APOTHEKE\nMAndreas Apotheke 26.08.2021 um 13:26:43 Uhr\nT-9.00\n"
              u"LEigene Kategorien:Einkauf\n^\n"
              u"D8/27/2021\nPBROTHAUS GMBH\nMBROTHAUS GMBH 26.08.2021 um 13:23:55 Uhr\nT-5.59\n"
              u"LEigene Kategorien:Einkauf\n^\n"_s);
}

TEST_F(QIFOutputTest, theRoundTripFixtureIsWhatTheRecordsWrite)
{
    test::ScriptedPrompts user;
    // Makes "Checking" a known account before anything is written, since a transfer to an unknown
    // one raises an alert. The list is stored first, and updateAccounts is called once it is
    // there.
    gPrefs->setObject(QVariantList{AccountRecord{{acct::name, u"Checking"_s}, {acct::type, acct::bankType}}},
                      listKey::accounts);
    Categories().updateAccounts();

    const QString written = test::qifTextFromRecords(test::roundTripRecords());
    // Compared as text first, which makes a difference readable; the next comparison turns the
    // text back into MacRoman and requires the same bytes.
    EXPECT_EQ(written, fromMacRoman(test::readFile(test::dataPath(test::roundTripFixture))));
    // Set by toMacRoman when a character can't be written in that encoding, so the test also shows
    // that the fixture's text loses nothing.
    bool lossy = false;
    EXPECT_EQ(toMacRoman(written, &lossy), test::readFile(test::dataPath(test::roundTripFixture)));
    EXPECT_FALSE(lossy);
    EXPECT_TRUE(user.alerts.isEmpty());
    // Lines end in "\n" alone; a carriage return would mean that a value or a line end got through
    // unconverted.
    EXPECT_FALSE(written.contains(u'\r'));
}

} // namespace
