/*
 * Checks the list of instructions that maps a description or category text to a stored record: how
 * a match is chosen, how the list is edited and saved, and how the combo box completes what is
 * typed. Each test starts from fresh preferences and drives one Instructions object, which reads
 * both the list and the matching options through gPrefs. Tests therefore set options, or even the
 * whole list, directly in gPrefs and expect the next call to follow. Fixed cases pin down single
 * rules; three seeded random tests compare many answers with the stored order or with plain
 * QString searches.
 */
#include "core/rules/Instructions.h"

#include "EditedField.h"
#include "core/prefs/Options.h"
#include "core/prefs/ZuPrefs.h"
#include "support/TestEnvironment.h"

#include <QRandomGenerator>

#include <optional>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// A null newDescription leaves the key out of the record, while an empty but non-null string such
// as u""_s still stores it. The category key is present either way, with a null string as its
// value.
InstructionRecord descriptionRule(const QString& match, const QString& newDescription = QString())
{
    InstructionRecord record{{instr::descriptionMatch, match}, {instr::category, QString()}};
    if (!newDescription.isNull())
        record.insert(instr::newDescription, newDescription);
    return record;
}

// Only the match text varies; the category is a fixed filler that no test here reads back.
InstructionRecord categoryRule(const QString& match)
{
    return {{instr::categoryMatch, match}, {instr::category, QStringLiteral("Transport")}};
}

// Reads the store itself rather than asking Instructions, so the order returned is the stored one.
// A missing list and an empty list both give an empty result, because toList() of an invalid
// QVariant is empty; tests that must tell them apart check isValid().
QStringList storedMatchStrings()
{
    QStringList matches;
    for (const QVariant& entry : gPrefs->objectForKey(listKey::instructions).toList())
        matches.append(Instructions::matchString(entry.toMap()));
    return matches;
}

} // namespace

// Common ground for all tests below: preferences are renewed before each one, so no list or option
// is carried over from another test.
class InstructionsTest : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        freshPrefs();
    }

    void setOptions(const QStringList& names)
    {
        // Replaces the whole option list. Calling this with {contains} after {longest} therefore
        // switches longest matching off again.
        gPrefs->setObject(test::stringList(names), options::listKey);
    }

    // One object serves a whole test, even across freshPrefs() and direct writes to gPrefs, so its
    // answers have to follow the current store and not a list it saw earlier.
    Instructions instructions;
};

// --- Matching --------------------------------------------------------------------------------

struct MatchCase {
    // Becomes part of the test's name, so it must be unique in the table and made only of letters,
    // digits and underscores.
    const char* name;
    QStringList options;
    // Added through setInstruction() in this order but stored sorted, so the position in this list
    // does not decide which match comes first.
    QList<InstructionRecord> rules;
    QString text;
    // The kind of text being looked up, byDescription or byCategory; instructions of the other
    // kind must be passed over.
    QString key;
    // nullopt means that nothing may be found. An empty string is different: it expects the
    // instruction whose match string is empty.
    std::optional<QString> expected; // match string of the instruction found
};

class InstructionMatchingTest : public InstructionsTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(InstructionMatchingTest, findsTheInstructionTheRulesChoose)
{
    const MatchCase& c = GetParam();
    setOptions(c.options);
    // Options are set before the rules, yet they affect only the lookup; the rules end up in
    // case-insensitive order whatever the options are.
    for (const InstructionRecord& rule : c.rules)
        instructions.setInstruction(rule);
    const std::optional<InstructionRecord> found = instructions.instructionMatching(c.text, c.key);
    if (!c.expected) {
        // The message is evaluated only if the expectation fails, which is exactly when found
        // holds a value to dereference.
        EXPECT_FALSE(found.has_value()) << Instructions::matchString(*found).toStdString();
        return;
    }
    // Has to be an ASSERT: the next line dereferences found and must not run without a value.
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(Instructions::matchString(*found), *c.expected);
}

// The two options are independent: one widens a prefix test to contained text, the other picks the
// longest candidate instead of the first, and a case may set both.
const QString contains = options::matchDescriptionWithContains;
const QString longest = options::longestInstructionMatch;
const QString byDescription = instr::descriptionMatch;
const QString byCategory = instr::categoryMatch;

// First-match results follow from the sorted order: "AMAZON" is stored before "AMAZON MKTP" and so
// wins although it was added second. In longest mode a candidate must be strictly longer than the
// best so far. "AZON" and "MKTP" both have 4 characters, so the one sorted first, "AZON", stays.
// An empty match string is a prefix of every text and sorts first, so it wins in plain mode, but
// its length 0 cannot beat the starting length 0 in longest mode. Empty text is a separate case
// that only an empty match string answers.
INSTANTIATE_TEST_SUITE_P(
    Rules, InstructionMatchingTest,
    ::testing::Values(MatchCase{"prefixIgnoresCase",
                                {},
                                {descriptionRule(u"Safeway"_s)},
                                u"SAFEWAY STORE 123"_s,
                                byDescription,
                                u"Safeway"_s},
                      MatchCase{"prefixDoesNotFindContainedText",
                                {},
                                {descriptionRule(u"mart"_s)},
                                u"WALMART #123"_s,
                                byDescription,
                                std::nullopt},
                      MatchCase{"containsFindsContainedText",
                                {contains},
                                {descriptionRule(u"mart"_s)},
                                u"WALMART #123"_s,
                                byDescription,
                                u"mart"_s},
                      MatchCase{"matchLongerThanTextNeverMatches",
                                {},
                                {descriptionRule(u"AMAZON MKTP"_s)},
                                u"AMAZON"_s,
                                byDescription,
                                std::nullopt},
                      MatchCase{"firstMatchTakesTheShorterPrefix",
                                {},
                                {descriptionRule(u"AMAZON MKTP"_s), descriptionRule(u"AMAZON"_s)},
                                u"AMAZON MKTP SEATTLE"_s,
                                byDescription,
                                u"AMAZON"_s},
                      MatchCase{"longestMatchTakesTheLongerPrefix",
                                {longest},
                                {descriptionRule(u"AMAZON"_s), descriptionRule(u"AMAZON MKTP"_s)},
                                u"amazon mktp seattle"_s,
                                byDescription,
                                u"AMAZON MKTP"_s},
                      MatchCase{"longestWithEqualLengthsKeepsTheEarlierInOrder",
                                {longest, contains},
                                {descriptionRule(u"MKTP"_s), descriptionRule(u"AZON"_s)},
                                u"AMAZON MKTP"_s,
                                byDescription,
                                u"AZON"_s},
                      MatchCase{"categoryInstructionMatchesByPrefixEvenInContainsMode",
                                {contains},
                                {categoryRule(u"Auto"_s)},
                                u"Auto:Fuel"_s,
                                byCategory,
                                u"Auto"_s},
                      MatchCase{"categoryInstructionDoesNotMatchContainedCategory",
                                {contains},
                                {categoryRule(u"Fuel"_s)},
                                u"Auto:Fuel"_s,
                                byCategory,
                                std::nullopt},
                      MatchCase{"descriptionInstructionNeverMatchesACategory",
                                {},
                                {descriptionRule(u"Auto"_s)},
                                u"Auto:Fuel"_s,
                                byCategory,
                                std::nullopt},
                      MatchCase{"categoryInstructionNeverMatchesADescription",
                                {},
                                {categoryRule(u"Auto"_s)},
                                u"AUTO ZONE 77"_s,
                                byDescription,
                                std::nullopt},
                      MatchCase{"emptyTextFindsTheEmptyMatch",
                                {},
                                {descriptionRule(u"A"_s), descriptionRule(u""_s)},
                                u""_s,
                                byDescription,
                                u""_s},
                      MatchCase{"emptyTextFindsTheEmptyMatchInLongestMode",
                                {longest},
                                {descriptionRule(u"A"_s), descriptionRule(u""_s)},
                                QString(),
                                byDescription,
                                u""_s},
                      MatchCase{"emptyTextWithoutAnEmptyMatchFindsNothing",
                                {},
                                {descriptionRule(u"A"_s)},
                                u""_s,
                                byDescription,
                                std::nullopt},
                      MatchCase{"emptyMatchTakesEveryTextByFirstPrefix",
                                {},
                                {descriptionRule(u"AMAZON"_s), descriptionRule(u""_s)},
                                u"AMAZON MKTP"_s,
                                byDescription,
                                u""_s},
                      MatchCase{"emptyMatchIsNeverTheLongest",
                                {longest},
                                {descriptionRule(u""_s)},
                                u"AMAZON MKTP"_s,
                                byDescription,
                                std::nullopt},
                      MatchCase{"emptyMatchNeverMatchesInContainsMode",
                                {contains},
                                {descriptionRule(u""_s)},
                                u"AMAZON MKTP"_s,
                                byDescription,
                                std::nullopt},
                      MatchCase{
                          "noInstructionsFindNothing", {}, {}, u"AMAZON"_s, byDescription, std::nullopt}),
    [](const ::testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.name); });

TEST_F(InstructionsTest, matchingWorksOnTheCorpusPayeeList)
{
    // Real payee names, among them the prefix pair "Mariott Hotel" / "Mariott Hotels".
    const QStringList payees = test::corpusListColumn(
        test::readFile(test::corpusPath(u"lists/qifutil-sample.qif.expected-payees.csv"_s)));
    // Guards the test's premise: without the longer name of the pair, the first and longest modes
    // could not give different answers below.
    ASSERT_TRUE(payees.contains(u"Mariott Hotels"_s));
    // Payees that differ only in case would replace one another here, so the stored list may be
    // shorter than the corpus column.
    for (const QString& payee : payees)
        instructions.setInstruction(descriptionRule(payee));

    // Both names are prefixes of this text; the shorter one sorts first and ends the search.
    EXPECT_EQ(
        Instructions::matchString(*instructions.instructionMatching(u"MARIOTT HOTELS NYC"_s, byDescription)),
        u"Mariott Hotel"_s);
    // Now the 14 characters of "Mariott Hotels" beat the 13 of "Mariott Hotel".
    setOptions({longest});
    EXPECT_EQ(
        Instructions::matchString(*instructions.instructionMatching(u"MARIOTT HOTELS NYC"_s, byDescription)),
        u"Mariott Hotels"_s);
    // Back to first match, but by contained text. The expectation also relies on no payee sorted
    // before "Netflix" occurring in this text.
    setOptions({contains});
    EXPECT_EQ(Instructions::matchString(
                  *instructions.instructionMatching(u"POS 1234 netflix.com"_s, byDescription)),
              u"Netflix"_s);
}

TEST_F(InstructionsTest, aSavedInstructionIsFoundByTheVeryNextMatch)
{
    // This miss comes before the insertion on purpose: anything the matcher remembers from it,
    // such as an index of the list, must be dropped when the instruction is saved, or the second
    // lookup would miss too.
    EXPECT_FALSE(instructions.instructionMatching(u"SHELL OIL 5744"_s, byDescription));
    instructions.setInstruction(descriptionRule(u"SHELL OIL"_s, u"Shell"_s));
    const auto found = instructions.instructionMatching(u"SHELL OIL 5744"_s, byDescription);
    // ASSERT_TRUE takes the optional by its explicit bool conversion and stops before the
    // dereference.
    ASSERT_TRUE(found);
    EXPECT_EQ(text(*found, instr::newDescription), u"Shell"_s);
}

// --- Adding, replacing, removing -------------------------------------------------------------

TEST_F(InstructionsTest, theFirstInstructionStartsTheList)
{
    EXPECT_EQ(instructions.numberOfInstructions(), 0);
    EXPECT_EQ(instructions.setInstruction(descriptionRule(u"Apple"_s)), 0);
    EXPECT_EQ(storedMatchStrings(), QStringList{u"Apple"_s});
}

TEST_F(InstructionsTest, addingInsertsInOrderAndAnswersTheIndex)
{
    // Each answer is the index at the moment of insertion. "mid" gets 1 because case is ignored;
    // by character code it would come after "Zoo", since lower-case letters follow upper-case
    // ones. "AAA" then moves all the others up by one.
    EXPECT_EQ(instructions.setInstruction(descriptionRule(u"Apple"_s)), 0);
    EXPECT_EQ(instructions.setInstruction(descriptionRule(u"Zoo"_s)), 1);
    EXPECT_EQ(instructions.setInstruction(categoryRule(u"mid"_s)), 1);
    EXPECT_EQ(instructions.setInstruction(descriptionRule(u"AAA"_s)), 0);
    EXPECT_EQ(storedMatchStrings(), (QStringList{u"AAA"_s, u"Apple"_s, u"mid"_s, u"Zoo"_s}));
}

TEST_F(InstructionsTest, addingAnEqualMatchIgnoringCaseReplacesInPlace)
{
    instructions.setInstruction(descriptionRule(u"AMAZON"_s, u"old"_s));
    instructions.setInstruction(descriptionRule(u"Zoo"_s));
    // The answer is the index of the replaced entry, and the whole record is exchanged: the new
    // spelling of the match string is stored along with the new description.
    EXPECT_EQ(instructions.setInstruction(descriptionRule(u"amazon"_s, u"new"_s)), 0);
    EXPECT_EQ(storedMatchStrings(), (QStringList{u"amazon"_s, u"Zoo"_s}));
    EXPECT_EQ(text(instructions.instructionAtIndex(0), instr::newDescription), u"new"_s);
}

TEST_F(InstructionsTest, aCategoryInstructionReplacesTheDescriptionInstructionOfTheSameText)
{
    instructions.setInstruction(descriptionRule(u"Auto"_s));
    EXPECT_EQ(instructions.setInstruction(categoryRule(u"AUTO"_s)), 0);
    // A match text is unique across both kinds, so the count stays at 1. Indexing below needs that
    // one entry, hence the ASSERT.
    ASSERT_EQ(instructions.numberOfInstructions(), 1);
    const InstructionRecord stored = instructions.instructionAtIndex(0);
    // Shows that the old record is replaced and not merged; a merged one would carry both match
    // keys.
    EXPECT_FALSE(stored.contains(instr::descriptionMatch));
    EXPECT_EQ(text(stored, instr::categoryMatch), u"AUTO"_s);
}

TEST_F(InstructionsTest, manyAdditionsKeepTheListSortedWithoutEqualMatches)
{
    // The fixed seed gives the same sequence on every run, so a failure can be repeated.
    QRandomGenerator random(20240229);
    // The stems probe the ordering: "[" lies between the upper-case and lower-case letters, so its
    // place depends on how case is folded, and the empty stem can produce an empty match string.
    const QStringList stems{u"amazon"_s,      u"AMAZON MKTP"_s, u"Shell"_s, u"shell oil"_s, u"7-ELEVEN"_s,
                            u"Éclair Café"_s, u"[Transfer]"_s,  u"zoo"_s,   u""_s};
    // Nine stems with no suffix or one of 30 numbers give at most 279 texts that differ beyond
    // case, so 400 rounds are bound to include replacements as well as insertions.
    for (int i = 0; i < 400; ++i) {
        QString match = stems.at(random.bounded(int(stems.size())));
        if (random.bounded(2))
            match += QString::number(random.bounded(30));
        if (random.bounded(2))
            match = match.toUpper();
        // bounded(3) gives 0, 1 or 2, so about two thirds are description instructions and the
        // kinds replace each other along the way.
        const InstructionRecord rule = random.bounded(3) ? descriptionRule(match) : categoryRule(match);
        const qint64 index = instructions.setInstruction(rule);
        // Compared with case, so a replacement must have stored the new spelling, and the returned
        // index must point at it.
        ASSERT_EQ(Instructions::matchString(instructions.instructionAtIndex(index)), match);
    }
    const QStringList stored = storedMatchStrings();
    // Strictly less checks two rules at once: the order, and that no two neighbours are equal when
    // case is ignored. In a sorted list equal entries would be neighbours.
    for (qsizetype i = 1; i < stored.size(); ++i)
        ASSERT_LT(QString::compare(stored.at(i - 1), stored.at(i), Qt::CaseInsensitive), 0)
            << stored.at(i - 1).toStdString() << " / " << stored.at(i).toStdString();
}

TEST_F(InstructionsTest, everyChangeIsSavedToTheStoreFile)
{
    instructions.setInstruction(descriptionRule(u"Apple"_s));
    instructions.setInstruction(descriptionRule(u"Zoo"_s));
    // Renews the preferences from the store file, so what is read next must have been written by
    // the calls before it. The same step follows each kind of change below.
    freshPrefs();
    EXPECT_EQ(storedMatchStrings(), (QStringList{u"Apple"_s, u"Zoo"_s}));

    // Removal ignores case, so "apple" takes out "Apple".
    instructions.removeInstruction(descriptionRule(u"apple"_s));
    freshPrefs();
    EXPECT_EQ(storedMatchStrings(), QStringList{u"Zoo"_s});

    instructions.removeInstructionAtIndex(0);
    freshPrefs();
    EXPECT_EQ(instructions.numberOfInstructions(), 0);
    // Removing the last entry leaves an empty list in the store and not a missing key.
    EXPECT_TRUE(gPrefs->objectForKey(listKey::instructions).isValid());

    // Setting the whole array stores it as given: "B" stays before "A", unlike insertion through
    // setInstruction().
    instructions.setInstructionsArray({descriptionRule(u"B"_s), descriptionRule(u"A"_s)});
    freshPrefs();
    EXPECT_EQ(storedMatchStrings(), (QStringList{u"B"_s, u"A"_s}));
}

TEST_F(InstructionsTest, removingTakesTheEqualMatchOfEitherKind)
{
    instructions.setInstruction(descriptionRule(u"Apple"_s));
    instructions.setInstruction(categoryRule(u"Auto"_s));
    // Only the match text counts for removal: a description record takes out the category
    // instruction "Auto".
    instructions.removeInstruction(descriptionRule(u"AUTO"_s));
    EXPECT_EQ(storedMatchStrings(), QStringList{u"Apple"_s});
    // "Appl" is a mere prefix of "Apple"; removal needs the full text to be equal.
    instructions.removeInstruction(descriptionRule(u"Appl"_s));
    EXPECT_EQ(storedMatchStrings(), QStringList{u"Apple"_s});
}

TEST_F(InstructionsTest, withoutAListNothingIsFoundAndNothingIsRemoved)
{
    EXPECT_EQ(instructions.numberOfInstructions(), 0);
    EXPECT_FALSE(instructions.instructionFor(u"Apple"_s));
    EXPECT_FALSE(instructions.completedString(u"A"_s));
    EXPECT_TRUE(instructions.getInstructionsArray().isEmpty());
    // Removing from a missing list must leave the key unset, as the last line checks, and must not
    // write an empty list.
    instructions.removeInstruction(descriptionRule(u"Apple"_s));
    instructions.removeInstructionAtIndex(0);
    EXPECT_FALSE(gPrefs->objectForKey(listKey::instructions).isValid());
}

TEST_F(InstructionsTest, indexesOutsideTheListAreHarmless)
{
    instructions.setInstruction(descriptionRule(u"Apple"_s));
    // With one entry, 1 is the first index past the end. An index outside the list yields an empty
    // record, and removal with such an index leaves the list alone.
    EXPECT_TRUE(instructions.instructionAtIndex(1).isEmpty());
    EXPECT_TRUE(instructions.instructionAtIndex(-1).isEmpty());
    instructions.removeInstructionAtIndex(5);
    instructions.removeInstructionAtIndex(-1);
    EXPECT_EQ(instructions.numberOfInstructions(), 1);
}

TEST_F(InstructionsTest, lookupByMatchStringIgnoresCaseAndKind)
{
    instructions.setInstruction(categoryRule(u"Auto:Fuel"_s));
    const auto found = instructions.instructionFor(u"auto:fuel"_s);
    ASSERT_TRUE(found);
    EXPECT_EQ(text(*found, instr::categoryMatch), u"Auto:Fuel"_s);
    // This lookup compares whole strings, so "Auto" does not find "Auto:Fuel". The prefix rule
    // belongs to instructionMatching().
    EXPECT_FALSE(instructions.instructionFor(u"Auto"_s));
}

// --- Combo box -------------------------------------------------------------------------------

TEST_F(InstructionsTest, comboBoxListsTheMatchStrings)
{
    instructions.setInstruction(descriptionRule(u"AMAZON"_s));
    instructions.setInstruction(categoryRule(u"Auto"_s));
    EXPECT_EQ(instructions.numberOfItems(), 2);
    // Items follow the sorted list, so "Auto" is second. Indexes outside the list give an empty
    // string.
    EXPECT_EQ(instructions.objectValueForItemAtIndex(1), u"Auto"_s);
    EXPECT_EQ(instructions.objectValueForItemAtIndex(-1), u""_s);
    EXPECT_EQ(instructions.objectValueForItemAtIndex(2), u""_s);
    EXPECT_EQ(instructions.indexOfItemWithStringValue(u"Auto"_s), 1);
    // Unlike instructionFor(), this lookup respects case: "amazon" is not the item "AMAZON".
    EXPECT_EQ(instructions.indexOfItemWithStringValue(u"amazon"_s), Instructions::NotFound);
}

TEST_F(InstructionsTest, completionTakesTheShortestCandidate)
{
    instructions.setInstruction(descriptionRule(u"AMAZON MKTP"_s));
    instructions.setInstruction(descriptionRule(u"AMAZON"_s));
    instructions.setInstruction(descriptionRule(u"AMAZING"_s));
    // All three matches begin with "am"; their lengths are 11, 6 and 7, so "AMAZON" wins although
    // "AMAZING" is stored before it.
    EXPECT_EQ(instructions.completedString(u"am"_s), u"AMAZON"_s);
    // The trailing space counts as typed text and leaves "AMAZON MKTP" as the only candidate.
    EXPECT_EQ(instructions.completedString(u"amazon "_s), u"AMAZON MKTP"_s);
    // Every match string begins with the empty text, so the shortest of all is offered.
    EXPECT_EQ(instructions.completedString(u""_s), u"AMAZON"_s);
    EXPECT_FALSE(instructions.completedString(u"amazonas"_s));
}

TEST_F(InstructionsTest, completionNeverChoosesACandidateOfTheLengthBound)
{
    // The bound is exclusive: a match string of exactly this length is passed over even when it is
    // the only candidate.
    instructions.setInstruction(descriptionRule(QString(completionLengthBound, u'x')));
    EXPECT_FALSE(instructions.completedString(u"x"_s));
    instructions.setInstruction(descriptionRule(QString(completionLengthBound - 1, u'x')));
    // One character less is accepted. The longer entry is still in the list and still does not
    // count.
    EXPECT_EQ(instructions.completedString(u"x"_s)->size(), completionLengthBound - 1);
}

TEST_F(InstructionsTest, theMatchFieldHoldsOnlyCompletionsOfStoredMatches)
{
    instructions.setInstruction(descriptionRule(u"AMAZON"_s));
    instructions.setInstruction(descriptionRule(u"AMAZON MKTP"_s));
    // The simulated field passes each edit to isPartialStringValid(), so its text and selection
    // afterwards show what the check decided.
    test::EditedField field([this](const QString& p, TextRange ps, const QString& o, TextRange os) {
        return instructions.isPartialStringValid(p, ps, o, os);
    });

    field.type(u"am"_s);
    // The stored spelling replaces the typed "am", and the added tail is left selected, so the
    // next key would overwrite it.
    EXPECT_EQ(field.text(), u"AMAZON"_s);
    EXPECT_EQ(field.selectedText(), u"AZON"_s);

    field.type(u"x"_s); // leads to no stored match
    EXPECT_EQ(field.lastCheck().verdict, PartialStringCheck::Verdict::Refused);
    // A refused key leaves text and selection as they were, including the selected tail.
    EXPECT_EQ(field.text(), u"AMAZON"_s);
    EXPECT_EQ(field.selectedText(), u"AZON"_s);

    field.backspace(); // moves the completed tail's start back instead of deleting
    // Deleting only the tail would leave "AM", which completes to "AMAZON" again and would get the
    // user nowhere. Instead the selection grows one character to the left each time: "AZON",
    // "MAZON", "AMAZON".
    EXPECT_EQ(field.text(), u"AMAZON"_s);
    EXPECT_EQ(field.selectedText(), u"MAZON"_s);
    field.backspace();
    EXPECT_EQ(field.selectedText(), u"AMAZON"_s);
    field.backspace(); // the whole completion is selected: refused
    EXPECT_EQ(field.lastCheck().verdict, PartialStringCheck::Verdict::Refused);
    EXPECT_EQ(field.selectedText(), u"AMAZON"_s);
}

TEST_F(InstructionsTest, theMatchFieldRefusesEveryKeystrokeOverAnEmptyList)
{
    test::EditedField field([this](const QString& p, TextRange ps, const QString& o, TextRange os) {
        return instructions.isPartialStringValid(p, ps, o, os);
    });
    // With no match strings there is nothing to complete to, so even the first letter is refused
    // and the field stays empty.
    field.type(u"a"_s);
    EXPECT_EQ(field.lastCheck().verdict, PartialStringCheck::Verdict::Refused);
    EXPECT_EQ(field.text(), u""_s);
}

TEST_F(InstructionsTest, containedTextIgnoresCaseExactlyAsTextComparisonDoes)
{
    // Letters whose case is special: sharp s, dotted and dotless i, final sigma, a ligature,
    // Greek and Cyrillic, and a letter beyond the basic plane (Deseret).
    const QStringList pieces{u"a"_s, u"A"_s, u"ß"_s, u"ẞ"_s, u"SS"_s, u"İ"_s, u"ı"_s,
                             u"i"_s, u"I"_s, u"ς"_s, u"Σ"_s, u"σ"_s,  u"ﬁ"_s, u"FI"_s,
                             u"Ж"_s, u"ж"_s, u"𐐀"_s, u"𐐨"_s, u" "_s,  u"#"_s};
    setOptions({contains});
    QRandomGenerator random(31);
    const auto randomText = [&](int maxPieces) {
        QString s;
        // bounded() excludes its upper limit, so 0 to maxPieces pieces are joined and empty
        // strings occur for both match and description.
        for (int n = int(random.bounded(maxPieces + 1)); n > 0; --n)
            s += pieces.at(random.bounded(int(pieces.size())));
        return s;
    };
    for (int i = 0; i < 3000; ++i) {
        const QString match = randomText(3);
        const QString description = randomText(8);
        // Written straight to the store, so each round has exactly one instruction in the list.
        gPrefs->setObject(QVariantList{descriptionRule(match)}, listKey::instructions);
        // Empty strings need their own branches because QString::contains() answers true for an
        // empty argument, whereas an empty match must find only an empty description. For
        // everything else Qt's own comparison sets the standard.
        const bool expected = description.isEmpty()
                                  ? match.isEmpty()
                                  : !match.isEmpty() && description.contains(match, Qt::CaseInsensitive);
        ASSERT_EQ(instructions.instructionMatching(description, byDescription).has_value(), expected)
            << "match \"" << match.toStdString() << "\" in \"" << description.toStdString() << "\"";
    }
}

TEST_F(InstructionsTest, aLongListFindsByItsIndexWhatAWalkThroughTheListFinds)
{
    // From 64 instructions on, matching passes over the folded text once through an automaton
    // of the folded match strings; every answer must be the one a walk through the list in
    // order gives, by prefix and by contained text, first or longest, for plain ASCII text and
    // for letters whose case is special.
    const QStringList pieces{u"a"_s, u"A"_s, u"b"_s, u"B"_s, u"#1"_s, u" "_s, u"ß"_s, u"SS"_s,
                             u"İ"_s, u"i"_s, u"Σ"_s, u"ς"_s, u"Ж"_s,  u"ж"_s, u"𐐀"_s, u"𐐨"_s};
    // Takes the first six pieces, all plain ASCII; the order of pieces matters here.
    const QStringList asciiPieces = pieces.mid(0, 6);
    QRandomGenerator random(47);
    const auto randomText = [&](const QStringList& from, int minPieces, int maxPieces) {
        QString s;
        // The lower limit is 1 in every call, so neither texts nor matches are empty, and the
        // special rules for empty strings stay out of the comparison.
        for (int n = int(random.bounded(minPieces, maxPieces + 1)); n > 0; --n)
            s += from.at(random.bounded(int(from.size())));
        return s;
    };
    // Even rounds use ASCII only, odd rounds the full set with special letters.
    for (int round = 0; round < 40; ++round) {
        const QStringList& from = round % 2 == 0 ? asciiPieces : pieces;
        QVariantList list;
        QStringList matches;
        // 90 entries put the list above the 64 from which the automaton is used.
        for (int i = 0; i < 90; ++i) {
            const QString match = randomText(from, 1, 4);
            // Short random matches repeat, so the match string could not tell which entry was
            // found. The position, stored as the new description, can.
            list.append(descriptionRule(match, QString::number(i)));
            matches.append(match);
        }
        // Bypasses setInstruction(), which would sort the entries and merge equal ones. The list
        // therefore holds duplicates in random order, and "first" means first in that order.
        gPrefs->setObject(list, listKey::instructions);
        for (const int mode : {0, 1, 2, 3}) {
            // The two bits of mode cover all four combinations: 0 is first by prefix, 1 longest by
            // prefix, 2 first contained, 3 longest contained.
            const bool longestMode = mode & 1;
            const bool containsMode = mode & 2;
            QStringList modeOptions;
            if (longestMode)
                modeOptions.append(longest);
            if (containsMode)
                modeOptions.append(options::matchDescriptionWithContains);
            setOptions(modeOptions);
            for (int t = 0; t < 100; ++t) {
                const QString description = randomText(from, 1, containsMode ? 12 : 8);
                std::optional<qsizetype> expected;
                qsizetype expectedLength = 0;
                for (qsizetype i = 0; i < matches.size(); ++i) {
                    // The plain walk that the index must agree with, using the same Qt comparison
                    // as the test above.
                    const bool matches_ = containsMode
                                              ? description.contains(matches.at(i), Qt::CaseInsensitive)
                                              : description.startsWith(matches.at(i), Qt::CaseInsensitive);
                    if (!matches_)
                        continue;
                    if (!longestMode) {
                        expected = i;
                        break;
                    }
                    // Strictly longer, so of equally long matches the earlier stays: with "ab" at
                    // 4 and "AB" at 20, the answer is 4. Length is that of the match string in
                    // UTF-16 units, so a Deseret letter counts as 2.
                    if (matches.at(i).size() > expectedLength) {
                        expected = i;
                        expectedLength = matches.at(i).size();
                    }
                }
                const auto found = instructions.instructionMatching(description, byDescription);
                // Stops on a difference in presence, so that once found has a value, expected can
                // be dereferenced as well.
                ASSERT_EQ(found.has_value(), expected.has_value())
                    << "\"" << description.toStdString() << "\" longest " << longestMode;
                if (found) {
                    ASSERT_EQ(text(*found, instr::newDescription), QString::number(*expected))
                        << "\"" << description.toStdString() << "\" longest " << longestMode;
                }
            }
        }
    }
}
