/*
 * Exercises the stored list of output formats and the combo box field that picks one of them.
 * Tests fill the list through storedlist::write or the OutputFormats object, act on that object,
 * and read names back from the store, or a second ZuPrefs, where it matters that a change was
 * saved. The field tests build on this: comboBoxIncludeOnly picks the formats offered for an
 * account type, and the data source calls and completion then work on that choice. The tests call
 * it again after changing the list, before they ask the field anything.
 */
#include "core/outformat/OutputFormats.h"

#include "../rules/EditedField.h"
#include "OutputTestSupport.h"
#include "core/base/AppIdentity.h"
#include "core/rules/StoredList.h"

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// Reads the list from the store instead of asking OutputFormats, so a change that stayed in memory
// would show up as a difference. The order is the stored order, which several tests depend on.
QStringList storedNames()
{
    QStringList names;
    for (const QVariant& entry : storedlist::read(outformat::listKey))
        names.append(text(entry.toMap(), outformat::name));
    return names;
}

// The counterpart of storedNames for lists handed out by OutputFormats, such as the offered
// formats or the editor's list.
QStringList namesOf(const QVariantList& records)
{
    QStringList names;
    for (const QVariant& entry : records)
        names.append(text(entry.toMap(), outformat::name));
    return names;
}

// Starts from newRecord so that every other entry has its default. The type is stored as given,
// which lets a test make a format whose type fits no account.
OutputFormatRecord typed(const QString& name, const QString& type)
{
    OutputFormatRecord record = outformat::newRecord(name);
    record[outformat::type] = type;
    return record;
}

class OutputFormatsTest : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        // The list is left unset here and awakeFromNib is not called, so a test can choose between
        // a first start and a list of its own.
        IsolatedTest::SetUp();
        freshPrefs();
    }

    // Constructed with the fixture, before SetUp has run freshPrefs, so the tests can't count on
    // anything its constructor might take from the store.
    OutputFormats formats;
};

TEST_F(OutputFormatsTest, aFirstStartLeavesOnlyTheQIFRecordSaved)
{
    formats.awakeFromNib();
    EXPECT_EQ(formats.numberOfFormats(), 1);
    EXPECT_EQ(formats.formatAtIndex(0), outformat::qifRecord());

    // Saved at once: a store read again from the file has it.
    ZuPrefs reread(applicationIdentifier());
    // Compares whole records, so an extra format or one differing entry fails as well as a missing
    // save.
    EXPECT_EQ(reread.objectForKey(outformat::listKey).toList(), QVariantList{outformat::qifRecord()});
}

TEST_F(OutputFormatsTest, startUpKeepsAnExistingList)
{
    // This list has no QIF record, and start-up doesn't put one in: the record is supplied when
    // there is no list at all, not when it is missing from one.
    storedlist::write(outformat::listKey, {outformat::newRecord(u"Mine"_s)});
    formats.awakeFromNib();
    EXPECT_EQ(storedNames(), QStringList{u"Mine"_s});

    // Even an empty list is the user's list.
    storedlist::write(outformat::listKey, {});
    // An empty list must be told apart from an absent one. Testing for emptiness alone would bring
    // the QIF record back here and give a count of 1.
    formats.awakeFromNib();
    EXPECT_EQ(formats.numberOfFormats(), 0);
}

TEST_F(OutputFormatsTest, aNewRecordHasEveryEntryWithItsDefault)
{
    const OutputFormatRecord record = outformat::newRecord(u"new"_s);
    EXPECT_EQ(text(record, outformat::separator), u"Comma"_s);
    EXPECT_EQ(text(record, outformat::type), u"Bank"_s);
    EXPECT_EQ(text(record, outformat::amount), u"Amount"_s);
    EXPECT_EQ(record.value(outformat::order).toStringList(),
              (QStringList{u"Date"_s, u"Number"_s, u"Description"_s, u"Category"_s, u"Amount"_s, u"Memo"_s,
                           u"blank1"_s, u"blank2"_s, u"blank3"_s}));
    // The flags run parallel to the order list by index: the six named columns, 0 to 5, are
    // written, and blank1 to blank3, 6 to 8, are not.
    EXPECT_EQ(array(record, outformat::present),
              (QVariantList{true, true, true, true, true, true, false, false, false}));
    // These entries are expected to be absent, not false or empty, so code reading a record has to
    // cope without them.
    EXPECT_FALSE(record.contains(outformat::splitsOutput));
    EXPECT_FALSE(record.contains(outformat::reformatDate));
    EXPECT_FALSE(record.contains(outformat::reformatDateFormat));
    // QVariant converts between numeric types when it compares, so a 1 could pass for true in the
    // list comparison above. The stored type is therefore checked by itself.
    for (const QVariant& written : array(record, outformat::present))
        EXPECT_EQ(written.typeId(), QMetaType::Bool);
}

TEST_F(OutputFormatsTest, addingKeepsTheListSortedAndReplacesByNameIgnoringCase)
{
    storedlist::write(outformat::listKey, {outformat::qifRecord(), outformat::newRecord(u"Savings"_s)});

    // The return value is the index at which the record ended up. "Checking" sorts before "QIF",
    // so it gets 0 and the others move down.
    EXPECT_EQ(formats.addFormat(outformat::newRecord(u"Checking"_s)), 0);
    EXPECT_EQ(storedNames(), (QStringList{u"Checking"_s, u"QIF"_s, u"Savings"_s}));

    // Differs from the stored "Savings" in letter case alone, so it takes that record's place. The
    // list stays at three entries, and both the new spelling and the new separator are kept.
    OutputFormatRecord replacement = outformat::newRecord(u"savings"_s);
    replacement[outformat::separator] = outformat::tab;
    EXPECT_EQ(formats.addFormat(replacement), 2);
    EXPECT_EQ(storedNames(), (QStringList{u"Checking"_s, u"QIF"_s, u"savings"_s}));
    EXPECT_EQ(text(*formats.formatAtIndex(2), outformat::separator), u"Tab"_s);

    // Shows that sorting ignores case too: by character code "Z" comes before "s", so the walk
    // would stop at "savings" and return 2 instead of 3.
    EXPECT_EQ(formats.addFormat(outformat::newRecord(u"Zebra"_s)), 3);
    EXPECT_EQ(formats.addFormat(outformat::newRecord(u"rent"_s)), 2);
    EXPECT_EQ(storedNames(), (QStringList{u"Checking"_s, u"QIF"_s, u"rent"_s, u"savings"_s, u"Zebra"_s}));
}

TEST_F(OutputFormatsTest, addingSavesAtOnce)
{
    formats.awakeFromNib();
    formats.addFormat(outformat::newRecord(u"Home"_s));
    // No save is asked for between adding and rereading. The two records are the QIF record from
    // start-up and "Home".
    ZuPrefs reread(applicationIdentifier());
    EXPECT_EQ(reread.objectForKey(outformat::listKey).toList().size(), 2);
}

TEST_F(OutputFormatsTest, addingWalksPastTheQIFRecordTheEditorPutLast)
{
    // The editor's list carries no QIF record, and setOutputFormatsArray appends it, which leaves
    // the stored list out of sorted order.
    formats.setOutputFormatsArray({outformat::newRecord(u"Alpha"_s), outformat::newRecord(u"Zulu"_s)});
    EXPECT_EQ(storedNames(), (QStringList{u"Alpha"_s, u"Zulu"_s, u"QIF"_s}));
    // The walk stops at the first name that sorts after the new one; the QIF record, though out
    // of its place, sorts before "Zz", which therefore goes last.
    EXPECT_EQ(formats.addFormat(outformat::newRecord(u"Mike"_s)), 1);
    EXPECT_EQ(formats.addFormat(outformat::newRecord(u"Zz"_s)), 4);
    EXPECT_EQ(storedNames(), (QStringList{u"Alpha"_s, u"Mike"_s, u"Zulu"_s, u"QIF"_s, u"Zz"_s}));
}

TEST_F(OutputFormatsTest, lookUpsByNameIgnoreCaseAndByIndexStopAtTheEnd)
{
    formats.awakeFromNib();
    formats.addFormat(outformat::newRecord(u"Home CSV"_s));
    EXPECT_EQ(formats.formatForName(u"qif"_s), outformat::qifRecord());
    EXPECT_EQ(text(*formats.formatForName(u"HOME csv"_s), outformat::name), u"Home CSV"_s);
    // "Home" is just the beginning of "Home CSV"; a look-up needs the whole name, unlike
    // completion in the field.
    EXPECT_FALSE(formats.formatForName(u"Home"_s));
    EXPECT_FALSE(formats.formatForName(u""_s));
    // With two records, 1 is the last valid index. Index 2, equal to the count, and -1 both give
    // an empty result, which callers must test before dereferencing.
    EXPECT_TRUE(formats.formatAtIndex(1));
    EXPECT_FALSE(formats.formatAtIndex(2));
    EXPECT_FALSE(formats.formatAtIndex(-1));
}

TEST_F(OutputFormatsTest, deletingOutsideTheListDoesNothing)
{
    formats.awakeFromNib();
    formats.addFormat(outformat::newRecord(u"Home"_s));
    // Index 2 equals the count, so it is the nearest index past the end; -1 checks the other side.
    formats.deleteFormatAtIndex(2);
    formats.deleteFormatAtIndex(-1);
    EXPECT_EQ(storedNames(), (QStringList{u"Home"_s, u"QIF"_s}));
    // A valid index after the two ignored ones: "Home" sorts before "QIF", so it is the record at
    // 0. The reread below shows that deleting saves at once, as adding does.
    formats.deleteFormatAtIndex(0);
    EXPECT_EQ(storedNames(), QStringList{u"QIF"_s});
    ZuPrefs reread(applicationIdentifier());
    EXPECT_EQ(reread.objectForKey(outformat::listKey).toList().size(), 1);
}

struct UniqueNameCase {
    // Becomes part of the test's name, so it must be unique within its table and made of letters,
    // digits or underscores, as GoogleTest demands. The same holds for the other case tables.
    const char* name;
    QStringList stored;
    QString asked;
    QString expected;
};

// The fixture is a plain test class, so the parameter comes in through WithParamInterface beside
// it.
class UniqueNameTest : public OutputFormatsTest, public ::testing::WithParamInterface<UniqueNameCase> {};

TEST_P(UniqueNameTest, findsTheFirstFreeName)
{
    const UniqueNameCase& c = GetParam();
    QVariantList list;
    for (const QString& name : c.stored)
        list.append(outformat::newRecord(name));
    // Replaces the whole list, so a case runs against exactly the names it gives; the QIF record
    // is there just when the case lists it.
    storedlist::write(outformat::listKey, list);
    EXPECT_EQ(formats.uniqueNameForName(c.asked), c.expected);
}

// A free name is returned unchanged. Otherwise a number starting at 2 is appended until the result
// is free, ignoring case: with "new" and "new3" stored, "new2" is the first free one. A digit
// already at the end is not counted up, so "v1" becomes "v12".
INSTANTIATE_TEST_SUITE_P(
    Names, UniqueNameTest,
    ::testing::Values(UniqueNameCase{"freeNameStays", {u"QIF"_s}, u"new"_s, u"new"_s},
                      UniqueNameCase{"takenNameGetsTwo", {u"new"_s}, u"new"_s, u"new2"_s},
                      UniqueNameCase{"newAndNew2GiveNew3", {u"new"_s, u"new2"_s}, u"new"_s, u"new3"_s},
                      UniqueNameCase{"caseDoesNotMakeANameFree", {u"NEW"_s, u"New2"_s}, u"new"_s, u"new3"_s},
                      UniqueNameCase{"aGapIsFilled", {u"new"_s, u"new3"_s}, u"new"_s, u"new2"_s},
                      UniqueNameCase{"nameEndingInADigit", {u"v1"_s}, u"v1"_s, u"v12"_s},
                      UniqueNameCase{"theQIFNameIsTakenInAnyCase", {u"QIF"_s}, u"qif"_s, u"qif2"_s}),
    [](const ::testing::TestParamInfo<UniqueNameCase>& info) { return std::string(info.param.name); });

TEST_F(OutputFormatsTest, theEditorsListLeavesOutTheQIFRecordAndPutsItBackLast)
{
    // The QIF record sits in the middle, so leaving it out must not disturb the order of the
    // formats around it.
    storedlist::write(outformat::listKey, {outformat::newRecord(u"Bank CSV"_s), outformat::qifRecord(),
                                           outformat::newRecord(u"Tabbed"_s)});
    const QVariantList editable = formats.getOutputFormatsArray();
    EXPECT_EQ(namesOf(editable), (QStringList{u"Bank CSV"_s, u"Tabbed"_s}));

    // The new list replaces the old one and keeps the order given, "Zeta" before "Alpha": sorting
    // happens in addFormat, not here. Two formats plus the QIF record make the three that are
    // saved.
    formats.setOutputFormatsArray({outformat::newRecord(u"Zeta"_s), outformat::newRecord(u"Alpha"_s)});
    EXPECT_EQ(storedNames(), (QStringList{u"Zeta"_s, u"Alpha"_s, u"QIF"_s}));
    ZuPrefs reread(applicationIdentifier());
    EXPECT_EQ(reread.objectForKey(outformat::listKey).toList().size(), 3);
}

// Unlike formatForName, this comparison minds letter case and blanks. No list is set up, since the
// answer is expected to follow from the field's text alone.
TEST_F(OutputFormatsTest, QIFOutputNeedsExactlyQIF)
{
    for (const auto& [fieldText, expected] : std::initializer_list<std::pair<QString, bool>>{
             {u"QIF"_s, true}, {u"qif"_s, false}, {u"QIF "_s, false}, {u""_s, false}, {u"Home"_s, false}}) {
        formats.setOutputFormatText(fieldText);
        EXPECT_EQ(formats.QIFOutput(), expected) << fieldText.toStdString();
    }
}

// ---- The output format field ----

class FieldTest : public OutputFormatsTest {
protected:
    void SetUp() override
    {
        OutputFormatsTest::SetUp();
        // Comes before the formats are added: start-up leaves an existing list as it is, so in the
        // other order the QIF record would be missing.
        formats.awakeFromNib();
        formats.addFormat(typed(u"Home Checking"_s, outformat::bankType));
        formats.addFormat(typed(u"Home"_s, outformat::bankType));
        formats.addFormat(typed(u"Visa Lines"_s, outformat::creditCardType));
        formats.addFormat(typed(u"Brokerage"_s, outformat::investmentType));
        // A type that matches no account kind. The offer cases below expect this format in none of
        // their lists.
        formats.addFormat(typed(u"Odd"_s, u"Something else"_s));
        // Store order: Brokerage, Home, Home Checking, Odd, QIF, Visa Lines.
    }
};

struct OfferCase {
    const char* name;
    qint64 type;
    QStringList offered;
};

class OfferTest : public FieldTest, public ::testing::WithParamInterface<OfferCase> {};

TEST_P(OfferTest, offersTheFormatsOfTheAccountType)
{
    const OfferCase& c = GetParam();
    // QIF is offered for each type in the table, so the field's text never has to be reset and
    // comboBoxIncludeOnly returns false.
    formats.setOutputFormatText(u"QIF"_s);
    EXPECT_FALSE(formats.comboBoxIncludeOnly(c.type));
    EXPECT_EQ(namesOf(formats.filteredOutputFormats()), c.offered);
    EXPECT_EQ(formats.numberOfItems(), c.offered.size());
}

// Types 0 to 2 each pick one kind of format and 3 joins bank and credit card. QIF comes with all
// of them, and is all that remains for 4 and for the out-of-range 7. The names keep the store
// order, so "QIF" stands between "Home Checking" and "Visa Lines" for type 3.
INSTANTIATE_TEST_SUITE_P(
    Types, OfferTest,
    ::testing::Values(OfferCase{"bank", 0, {u"Home"_s, u"Home Checking"_s, u"QIF"_s}},
                      OfferCase{"creditCard", 1, {u"QIF"_s, u"Visa Lines"_s}},
                      OfferCase{"investment", 2, {u"Brokerage"_s, u"QIF"_s}},
                      OfferCase{
                          "bankOrCreditCard", 3, {u"Home"_s, u"Home Checking"_s, u"QIF"_s, u"Visa Lines"_s}},
                      OfferCase{"unknown", 4, {u"QIF"_s}}, OfferCase{"outOfRange", 7, {u"QIF"_s}}),
    [](const ::testing::TestParamInfo<OfferCase>& info) { return std::string(info.param.name); });

TEST_F(FieldTest, aFieldNamingAFormatLeftOutReadsQIF)
{
    formats.setOutputFormatText(u"Home"_s);
    // The return value tells whether the field was reset. "Home" is a bank format and type 4
    // offers just QIF, so the text changes.
    EXPECT_TRUE(formats.comboBoxIncludeOnly(4));
    EXPECT_EQ(formats.outputFormatText(), u"QIF"_s);
    EXPECT_EQ(namesOf(formats.filteredOutputFormats()), QStringList{u"QIF"_s});

    formats.setOutputFormatText(u"Visa Lines"_s);
    EXPECT_FALSE(formats.comboBoxIncludeOnly(3));
    EXPECT_EQ(formats.outputFormatText(), u"Visa Lines"_s);
    // The same text survived type 3, which includes credit cards, and is dropped for type 0: the
    // decision depends on the type passed in this call.
    EXPECT_TRUE(formats.comboBoxIncludeOnly(0));
    EXPECT_EQ(formats.outputFormatText(), u"QIF"_s);

    // A name typed for a format yet to be defined stays.
    formats.setOutputFormatText(u"Not yet defined"_s);
    // A reset needs a stored format that is not offered. This name belongs to no stored format, so
    // it is left alone.
    EXPECT_FALSE(formats.comboBoxIncludeOnly(2));
    EXPECT_EQ(formats.outputFormatText(), u"Not yet defined"_s);
}

TEST_F(FieldTest, aFormatLeftOutIsResetWhateverTheLetterCaseOfTheField)
{
    // The field finds formats by name without regard to case, so "home" would otherwise still
    // select a bank format for an investment run.
    formats.setOutputFormatText(u"home"_s);
    EXPECT_TRUE(formats.comboBoxIncludeOnly(2));
    EXPECT_EQ(formats.outputFormatText(), u"QIF"_s);
}

TEST_F(FieldTest, theDataSourceServesTheOfferedNames)
{
    // Needed first, since it decides what the data source serves: here "Home", "Home Checking" and
    // "QIF" at 0 to 2. Indexes outside that range give an empty string.
    EXPECT_FALSE(formats.comboBoxIncludeOnly(0));
    EXPECT_EQ(formats.objectValueForItemAtIndex(0), u"Home"_s);
    EXPECT_EQ(formats.objectValueForItemAtIndex(2), u"QIF"_s);
    EXPECT_EQ(formats.objectValueForItemAtIndex(3), u""_s);
    EXPECT_EQ(formats.objectValueForItemAtIndex(-1), u""_s);
    EXPECT_EQ(formats.indexOfItemWithStringValue(u"Home Checking"_s), 1);
    // Here letter case counts, in contrast to formatForName and to completion.
    EXPECT_EQ(formats.indexOfItemWithStringValue(u"home checking"_s), OutputFormats::NotFound);
    // "Visa Lines" is in the store but not offered for type 0: the index is one into the offered
    // names.
    EXPECT_EQ(formats.indexOfItemWithStringValue(u"Visa Lines"_s), OutputFormats::NotFound);
}

struct CompletionCase {
    const char* name;
    qint64 type;
    QString typed;
    // Empty when no offered name begins with the typed text, which differs from completing to an
    // empty string.
    std::optional<QString> completed;
};

class CompletionTest : public FieldTest, public ::testing::WithParamInterface<CompletionCase> {};

TEST_P(CompletionTest, completesToTheShortestOfferedName)
{
    const CompletionCase& c = GetParam();
    EXPECT_FALSE(formats.comboBoxIncludeOnly(c.type));
    EXPECT_EQ(formats.completedString(c.typed), c.completed);
}

// Of the offered names that begin with the typed text, ignoring case, the shortest wins. "ho" fits
// "Home" and "Home Checking" and gives "Home"; "home c" fits just the longer one. Empty text fits
// every name, so the three letters of "QIF" beat the four of "Home".
INSTANTIATE_TEST_SUITE_P(
    Completion, CompletionTest,
    ::testing::Values(CompletionCase{"shorterNameWins", 0, u"ho"_s, u"Home"_s},
                      CompletionCase{"longerTypedTextNeedsTheLongerName", 0, u"home c"_s, u"Home Checking"_s},
                      CompletionCase{"exactName", 0, u"HOME"_s, u"Home"_s},
                      CompletionCase{"onlyOfferedNamesComplete", 0, u"Vi"_s, std::nullopt},
                      CompletionCase{"offeredForCreditCards", 1, u"vi"_s, u"Visa Lines"_s},
                      CompletionCase{"qifAlwaysOffered", 4, u"q"_s, u"QIF"_s},
                      CompletionCase{"nothingTypedGivesTheShortestName", 0, u""_s, u"QIF"_s},
                      CompletionCase{"textLongerThanEveryName", 0, u"Home Checking 2"_s, std::nullopt}),
    [](const ::testing::TestParamInfo<CompletionCase>& info) { return std::string(info.param.name); });

TEST_F(FieldTest, theShorterNameWinsWhateverTheOrder)
{
    // Written straight to the store because addFormat would sort "Home" first, and then taking the
    // first match would pass as well as taking the shortest.
    storedlist::write(outformat::listKey, {typed(u"Home Checking"_s, outformat::bankType),
                                           typed(u"Home"_s, outformat::bankType), outformat::qifRecord()});
    EXPECT_FALSE(formats.comboBoxIncludeOnly(0));
    EXPECT_EQ(formats.completedString(u"ho"_s), u"Home"_s);
    // Equally short names: the first in list order.
    storedlist::write(outformat::listKey,
                      {typed(u"Abcd"_s, outformat::bankType), typed(u"abce"_s, outformat::bankType)});
    // Asked again after the store was rewritten, so that completion works on the new names. Both
    // have four letters and begin with "ab", so length can't decide.
    EXPECT_FALSE(formats.comboBoxIncludeOnly(0));
    EXPECT_EQ(formats.completedString(u"ab"_s), u"Abcd"_s);
}

class FieldTypingTest : public FieldTest {
protected:
    void SetUp() override
    {
        FieldTest::SetUp();
        EXPECT_FALSE(formats.comboBoxIncludeOnly(0));
        // Follows comboBoxIncludeOnly, so the offered names are settled before the first
        // keystroke. A test that empties the field to start over calls it again.
        formats.comboBoxEntered();
    }

    // Stands in for the edited control: the edits it proposes go through isPartialStringValid,
    // which can accept or change them. The lambda reaches formats through this; formats belongs to
    // a base fixture and so outlives field.
    test::EditedField field{[this](const QString& proposed, TextRange proposedSelection,
                                   const QString& original, TextRange originalSelection) {
        return formats.isPartialStringValid(proposed, proposedSelection, original, originalSelection);
    }};
};

TEST_F(FieldTypingTest, typingCompletesAndSelectsTheCompletedTail)
{
    // One letter brings up "Home" with "ome" selected, so the next key replaces the tail. Typing
    // on reaches "Home c", which just "Home Checking" fits, and the selection shrinks to
    // "hecking". The capitals come from the stored name.
    field.type(u"h"_s);
    EXPECT_EQ(field.text(), u"Home"_s);
    EXPECT_EQ(field.selectedText(), u"ome"_s);
    field.type(u"ome c"_s);
    EXPECT_EQ(field.text(), u"Home Checking"_s);
    EXPECT_EQ(field.selectedText(), u"hecking"_s);
}

TEST_F(FieldTypingTest, aNewNameIsKeptAsTyped)
{
    // "ho" completes to "Home", but "hox" is no name: the field shows exactly what was typed,
    // in the user's letters, so a new format of that name can be defined.
    field.type(u"hox"_s);
    // After "ho" the field already showed "Home" with a capital, so the small "h" has to come from
    // what was typed and not from the field's current text.
    EXPECT_EQ(field.text(), u"hox"_s);
    EXPECT_EQ(field.selection(), (TextRange{3, 0}));
}

TEST_F(FieldTypingTest, aColonIsTypedLikeAnyOtherCharacter)
{
    // A colon asks for nothing here: "Ho:" does not complete to "Home:Z", which merely begins
    // with "Ho" and has a colon later, as a category field would.
    formats.addFormat(typed(u"Ho"_s, outformat::bankType));
    formats.addFormat(typed(u"Home:Z"_s, outformat::bankType));
    // Repeated because formats were added after the fixture made its choice; the same is done
    // after "Ho:me" below.
    EXPECT_FALSE(formats.comboBoxIncludeOnly(0));
    field.type(u"Ho:"_s);
    EXPECT_EQ(field.text(), u"Ho:"_s);

    formats.addFormat(typed(u"Ho:me"_s, outformat::bankType));
    EXPECT_FALSE(formats.comboBoxIncludeOnly(0));
    // Back to an empty field with the caret at the start; comboBoxEntered then begins a new round
    // of typing.
    field.setText(QString()).select(0, 0);
    formats.comboBoxEntered();
    field.type(u"ho:"_s);
    EXPECT_EQ(field.text(), u"Ho:me"_s);
    EXPECT_EQ(field.selectedText(), u"me"_s);
}

TEST_F(FieldTypingTest, deletingTheCompletedTailLeavesWhatWasTyped)
{
    field.type(u"ho"_s);
    EXPECT_EQ(field.text(), u"Home"_s);
    // Backspace removes the selected "me". The remaining "Ho" must not be completed again, or the
    // tail could not be deleted at all. The capital stays, since that is what the field showed.
    field.backspace();
    EXPECT_EQ(field.text(), u"Ho"_s);
    EXPECT_EQ(field.selection(), (TextRange{2, 0}));
}

} // namespace
