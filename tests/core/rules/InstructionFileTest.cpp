// The instructions as a CSV file: what a spreadsheet makes of it comes back as the same
// instructions, and a file with one bad row imports nothing and names that row.
#include "core/rules/InstructionFile.h"

#include "core/prefs/ZuPrefs.h"
#include "core/rules/Instructions.h"
#include "core/rules/RuleKeys.h"
#include "core/rules/Transaction.h"
#include "support/TestEnvironment.h"

#include <QFile>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// Instructions with every key there is: amount variants with and without memo, splits of an
// instruction and of a variant, flags, an empty memo (kept as a memo that blanks), texts that
// need quoting, a category instruction.
QVariantList everyKind()
{
    // The second split has no memo key at all, while the variant's split below has one that is
    // empty. A round trip has to keep the two apart.
    const QVariantList rentSplits{
        QVariantMap{
            {split::category, u"Rent"_s}, {split::memo, u"flat, 2nd floor"_s}, {split::amount, u"-900.00"_s}},
        QVariantMap{{split::category, u"Utilities"_s}, {split::amount, u"-100.00"_s}},
    };
    const QVariantList variantSplits{
        QVariantMap{{split::category, u"Fees"_s}, {split::memo, QString()}, {split::amount, u"-2.00"_s}},
    };
    // Listed in the order of their matches, as the store keeps them. The tests below count on the
    // places: LANDLORD is entry 3, and its -1000.00 variant is the first of its amounts.
    return {
        QVariantMap{{instr::descriptionMatch, u"AMAZON"_s},
                    {instr::newDescription, u"Amazon \"Marketplace\""_s},
                    {instr::category, u"Shopping"_s},
                    {instr::categoryConfirm, ruleFlagOn}},
        QVariantMap{{instr::categoryMatch, u"Auto:Fuel"_s}, {instr::category, u"Car"_s}},
        QVariantMap{
            {instr::descriptionMatch, u"CHECK"_s}, {instr::number, ruleFlagOn}, {instr::category, QString()}},
        QVariantMap{{instr::descriptionMatch, u"LANDLORD"_s},
                    {instr::newMemo, QString()},
                    {instr::category, u"Housing"_s},
                    {instr::splits, rentSplits},
                    {instr::amounts,
                     QVariantList{
                         QVariantMap{{amt::amount, u"-1000.00"_s},
                                     {amt::amountDescription, u"Rent\nJanuary"_s},
                                     {amt::amountCategory, u"Rent"_s},
                                     {amt::amountConfirm, ruleFlagOn}},
                         QVariantMap{{amt::amount, u"-12.00"_s},
                                     {amt::amountDescription, QString()},
                                     {amt::amountCategory, u"Fees"_s},
                                     {amt::amountMemo, u"late fee"_s},
                                     {amt::splits, variantSplits}},
                     }}},
    };
}

class InstructionFileTest : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        freshPrefs();
    }
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = homeFile(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
};

TEST_F(InstructionFileTest, anExportReadsBackAsTheSameInstructions)
{
    // Goes through the store, and the result is compared with what the store gives back rather
    // than with the list above.
    Instructions().setInstructionsArray(everyKind());
    const QString path = homeFile(u"instructions.csv"_s);
    // The export returns something that tests true only when it failed.
    ASSERT_FALSE(instructionfile::exportTo(path));
    const instructionfile::Read read = instructionfile::readFile(path);
    ASSERT_TRUE(read.ok()) << read.line << " " << read.reason.toStdString();
    EXPECT_EQ(read.instructions, Instructions().getInstructionsArray());
    // Merging into an empty list has to give back the same instructions in the same order, so an
    // import into an empty store equals the export.
    EXPECT_EQ(instructionfile::merged({}, read.instructions), Instructions().getInstructionsArray());
}

TEST_F(InstructionFileTest, theFileIsOneRowPerInstructionVariantAndSplitAsASpreadsheetWritesIt)
{
    const QByteArray bytes = instructionfile::write(everyKind());
    // Splitting at line feeds gives one row per entry only as far as no cell holds a line break.
    // The rows checked here all come before the "Rent\nJanuary" cell. Rows end in CR LF, which
    // leaves the carriage return at the end of each.
    const QList<QByteArray> lines = bytes.split('\n');
    EXPECT_EQ(lines.first(), "kind,match,amount,description,memo,category,confirm,number,empty\r");
    EXPECT_EQ(lines.at(1), "description,AMAZON,,\"Amazon \"\"Marketplace\"\"\",,Shopping,Y,,\r");
    // The last column names the keys that are present but empty. An empty cell alone would read as
    // a missing key, so the empty category of CHECK is listed there.
    EXPECT_EQ(lines.at(3), "description,CHECK,,,,,,Y,category\r");
    EXPECT_EQ(lines.at(4), "description,LANDLORD,,,,Housing,,,memo\r");
    // A split row repeats the match of its instruction, and its memo is quoted because of the
    // comma inside it.
    EXPECT_EQ(lines.at(5), "split,LANDLORD,-900.00,,\"flat, 2nd floor\",Rent,,,\r");

    // Edited in a spreadsheet: LF line ends, a byte order mark, a new instruction added by
    // hand, cells of a variant changed; what the file says is what is read.
    QByteArray edited = "\xEF\xBB\xBF" + bytes;
    // The line break inside the description cell is a lone line feed already and stays as it is;
    // only the row ends change.
    edited.replace("\r\n", "\n");
    // The search text runs on into the description, so it finds the variant's row and no other
    // amount.
    edited.replace("-1000.00,\"Rent", "-1050.00,\"Rent");
    edited += "description,NETFLIX,,Netflix,,Entertainment,,,\n";
    const instructionfile::Read read = instructionfile::read(edited);
    ASSERT_TRUE(read.ok()) << read.line << " " << read.reason.toStdString();
    QVariantList expected = everyKind();
    // The nested values come out as copies, so each changed level has to be put back into the one
    // above it: variant, list of variants, instruction, whole list.
    QVariantMap landlord = expected[3].toMap();
    QVariantList amounts = landlord.value(instr::amounts).toList();
    QVariantMap first = amounts[0].toMap();
    first.insert(amt::amount, u"-1050.00"_s);
    amounts[0] = first;
    landlord.insert(instr::amounts, amounts);
    expected[3] = landlord;
    expected.append(QVariantMap{{instr::descriptionMatch, u"NETFLIX"_s},
                                {instr::newDescription, u"Netflix"_s},
                                {instr::category, u"Entertainment"_s}});
    EXPECT_EQ(read.instructions, expected);
}

// Each refused file begins with a good AMAZON row, so an empty result shows that one bad row holds
// back the good ones too.
TEST_F(InstructionFileTest, aBadRowImportsNothingAndIsNamedWithItsLine)
{
    const QByteArray head = "kind,match,amount,description,memo,category,confirm,number,empty\n"
                            "description,AMAZON,,,,Shopping,,,\n";
    struct Case {
        QByteArray rest;
        qint64 line;
        QString reason;
    } cases[] = {
        {"descripton,EBAY,,,,,,,\n", 3,
         u"the kind \"descripton\" is none of description, category, amount and split"_s},
        {"description,EBAY,,,,\n", 3, u"the row has 6 cells, the header 9"_s},
        {"description,\"EBAY\n,,,,,,,\n", 3, u"a quoted cell is not closed before the end of the file"_s},
        {"description,\"multi\nline\",,,,,,,\ndescription,amazon,,,,,,,\n", 5,
         u"a second instruction for \"amazon\""_s},
        {"description,EBAY,,,,,yes,,\n", 3, u"the \"confirm\" cell holds \"yes\"; it takes Y or nothing"_s},
        {"amount,EBAY,-5.00,,,,,,\n", 3,
         u"the row's match \"EBAY\" is not that of the instruction above it, \"AMAZON\""_s},
        {"amount,AMAZON,,,,,,,\n", 3, u"an amount row needs its amount"_s},
        {"amount,AMAZON,-5,,,,,,\namount,AMAZON,-5,,,,,,\n", 4, u"a second amount variant for -5"_s},
        {"split,AMAZON,-5,Gift,,,,,\n", 3, u"a split row has a category, a memo and an amount only"_s},
        {"description,EBAY,,,,,,,memos\n", 3,
         u"the \"empty\" cell names \"memos\"; it takes description, memo, category and amount"_s},
        {"description,EBAY,-5,,,,,,\n", 3,
         u"an instruction row has no amount; give its amount variant a row of kind \"amount\" below it"_s},
    };
    for (const Case& c : cases) {
        const instructionfile::Read read = instructionfile::read(QByteArray(head + c.rest));
        EXPECT_EQ(read.line, c.line) << c.rest.toStdString();
        EXPECT_EQ(read.reason, c.reason) << c.rest.toStdString();
        // Nothing read before the bad row may come out, or a caller could import half a file.
        EXPECT_TRUE(read.instructions.isEmpty());
    }
    const instructionfile::Read noHeader = instructionfile::read("description,AMAZON,,,,,,,\n");
    EXPECT_EQ(noHeader.line, 1);
    // The message names the file without its folder and ends by saying that nothing was imported.
    EXPECT_EQ(
        instructionfile::refusalText(u"/tmp/mine.csv"_s, noHeader),
        u"The instruction file \"mine.csv\" cannot be imported: line 1: the header row must be "
        u"\"kind,match,amount,description,memo,category,confirm,number,empty\". No instruction was imported."_s);
    // The byte 0xFF does not occur in UTF-8 and the header is too short as well; the test asks
    // only that the file is refused.
    EXPECT_FALSE(instructionfile::read(QByteArray("kind,match\n\xff\n")).ok());
}

TEST_F(InstructionFileTest, anImportReplacesInstructionsOfTheSameMatchAndKeepsTheOthersInOrder)
{
    const QVariantList stored{
        QVariantMap{{instr::descriptionMatch, u"BANK FEE"_s}, {instr::category, u"Fees"_s}},
        QVariantMap{{instr::descriptionMatch, u"ZOO"_s}, {instr::category, u"Fun"_s}}};
    const QVariantList imported{
        QVariantMap{{instr::descriptionMatch, u"zoo"_s}, {instr::category, u"Kids"_s}},
        QVariantMap{{instr::descriptionMatch, u"CAFE"_s}, {instr::category, u"Food"_s}}};
    // "zoo" takes the place of "ZOO", since case does not count, and brings its own spelling and
    // category. CAFE goes between the two by its match, although it comes last in the import, and
    // BANK FEE stays untouched.
    const QVariantList expected{stored[0], imported[1], imported[0]};
    EXPECT_EQ(instructionfile::merged(stored, imported), expected);
}

} // namespace
