// The compiled form of an instruction the walk reads instead of the stored record: every key it
// reads must say what a lookup in the record says, and the compiled instructions held for a
// stored list must be made again when the list changes.
#include "core/rules/CompiledInstruction.h"

#include "core/prefs/ZuPrefs.h"
#include "core/rules/Amounts.h"
#include "core/rules/Instructions.h"
#include "support/TestEnvironment.h"

#include <QRandomGenerator>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// Keeps an absent key apart from a key holding an empty text: QVariantMap::value() turns both into
// an empty string, so contains() is asked first. An absent key gives nullopt, and a stored ""
// gives an optional that holds "".
std::optional<QString> lookedUp(const QVariantMap& record, const QString& key)
{
    if (!record.contains(key))
        return std::nullopt;
    return record.value(key).toString();
}

// The same distinction for lists: a present key whose value is an empty list gives an empty list,
// not nullopt.
std::optional<QVariantList> listLookedUp(const QVariantMap& record, const QString& key)
{
    if (!record.contains(key))
        return std::nullopt;
    return record.value(key).toList();
}

const QVariantList someSplits{QVariantMap{{u"category"_s, u"Food"_s}, {u"amount"_s, u"-2.00"_s}}};

} // namespace

// One record to compile and the amounts to try on it. The name becomes part of the test's name, so
// it must be unique and made of letters and digits. With no amounts the variants are not looked
// at.
struct CompileCase {
    const char* name;
    InstructionRecord record;
    QStringList amounts; // amounts to look up among the variants
};

class CompiledInstructionTest : public ::testing::TestWithParam<CompileCase> {};

// The expected side is read from the record again for each key, so a new key of the compiled form
// needs its own line here to be covered.
TEST_P(CompiledInstructionTest, readsEveryKeyAsTheRecordHoldsIt)
{
    const CompileCase& c = GetParam();
    const CompiledInstruction compiled(c.record);
    EXPECT_EQ(compiled.record, c.record);
    EXPECT_EQ(compiled.newDescription, lookedUp(c.record, instr::newDescription));
    EXPECT_EQ(compiled.newMemo, lookedUp(c.record, instr::newMemo));
    EXPECT_EQ(compiled.category, lookedUp(c.record, instr::category));
    EXPECT_EQ(compiled.splits, listLookedUp(c.record, instr::splits));
    // For the two flags the key's presence is what counts. Its value is not read, so any value
    // stored under it sets the flag.
    EXPECT_EQ(compiled.number, c.record.contains(instr::number));
    EXPECT_EQ(compiled.categoryConfirm, c.record.contains(instr::categoryConfirm));

    for (const QString& amount : c.amounts) {
        // The expected variant comes from the overload that reads the record. The test therefore
        // asks that the two lookups agree and does not itself decide which variant an amount
        // should find.
        const std::optional<AmountInstruction> expected = Amounts::amountMatching(amount, c.record);
        const CompiledAmount* found = Amounts::amountMatching(amount, compiled);
        // This has to be an ASSERT: the lines below dereference both results, so a disagreement
        // must end the test here.
        ASSERT_EQ(found != nullptr, expected.has_value()) << amount.toStdString();
        if (!found)
            continue;
        // Comparing the whole record shows that the same variant was chosen and not just one for
        // the same amount: of the two for "-4.00", the one described "Coffee" and not "Second".
        EXPECT_EQ(found->record, *expected) << amount.toStdString();
        EXPECT_EQ(found->amountText, lookedUp(*expected, amt::amount));
        EXPECT_EQ(found->description, lookedUp(*expected, amt::amountDescription));
        EXPECT_EQ(found->memo, lookedUp(*expected, amt::amountMemo));
        EXPECT_EQ(found->category, lookedUp(*expected, amt::amountCategory));
        EXPECT_EQ(found->splits, listLookedUp(*expected, amt::splits));
        EXPECT_EQ(found->confirm, expected->contains(amt::amountConfirm));
    }
}

// "-4.00", "-4.0" and "-4" are one number written three ways, and "4.00" has the opposite sign.
// Looking up all four makes the two lookups agree on whether the writing or the value counts. The
// first case has no variants at all and still looks up an amount and an empty text.
INSTANTIATE_TEST_SUITE_P(
    Records, CompiledInstructionTest,
    ::testing::Values(CompileCase{"onlyAMatch", {{instr::descriptionMatch, u"CAFE"_s}}, {u"1.00"_s, u""_s}},
                      // Empty texts are texts: present, not absent.
                      CompileCase{"emptyTextsAndFlags",
                                  {{instr::descriptionMatch, u"CAFE"_s},
                                   {instr::newDescription, u""_s},
                                   {instr::newMemo, u""_s},
                                   {instr::category, u""_s},
                                   {instr::number, u"Y"_s},
                                   {instr::categoryConfirm, u"Y"_s},
                                   {instr::splits, someSplits}},
                                  {}},
                      CompileCase{
                          "everyKindOfVariant",
                          {{instr::categoryMatch, u"Food"_s},
                           {instr::category, u"Dining"_s},
                           {instr::amounts,
                            QVariantList{
                                QVariantMap{{amt::amount, u"-4.00"_s},
                                            {amt::amountDescription, u"Coffee"_s},
                                            {amt::amountMemo, u""_s},
                                            {amt::amountConfirm, u"Y"_s},
                                            {amt::splits, someSplits}},
                                // Of two variants for one amount the first counts.
                                QVariantMap{{amt::amount, u"-4.00"_s}, {amt::amountDescription, u"Second"_s}},
                                QVariantMap{{amt::amount, u"-4.0"_s}, {amt::amountCategory, u"Dining:Tea"_s}},
                                // A variant without an amount, and an entry that is no record, are
                                // found for an empty amount as the record's lookups find them.
                                QVariantMap{{amt::amountDescription, u"No amount"_s}}, u"not a record"_s}}},
                          {u"-4.00"_s, u"-4.0"_s, u"-4"_s, u""_s, u"4.00"_s}}),
    [](const ::testing::TestParamInfo<CompileCase>& info) { return std::string(info.param.name); });

// Starts each test with 100 instructions in the store. Each Instructions() is a temporary, so what
// one call stores or compiles must be found by the next through something that outlives the
// object.
class CompiledMatchingTest : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        freshPrefs();
        // A list long enough to be matched through the index.
        QVariantList list;
        // The numbers run from 1000 to 1099, all of four digits, so no match is the beginning of
        // another and a text such as "PAYEE 1042 X" can find one payee only.
        for (int i = 0; i < 100; ++i)
            list.append(
                InstructionRecord{{instr::descriptionMatch, QString(u"PAYEE "_s + QString::number(1000 + i))},
                                  {instr::category, u"Payees"_s}});
        Instructions().setInstructionsArray(list);
    }

    // Looks one text up as UTF-16, as Latin-1 bytes and through the record lookup, and expects one
    // answer. The text must fit in Latin-1, or the bytes would no longer spell it. Every
    // instruction in these tests has a category, so nullopt means that nothing matched.
    static std::optional<QString> categoryFor(const QString& text)
    {
        const std::shared_ptr<const CompiledInstruction> found =
            Instructions().compiledMatching(QStringView(text), instr::descriptionMatch, {});
        // The view passed below does not own its characters, so the bytes need a name that lives
        // through the call.
        const QByteArray bytes = text.toLatin1();
        const std::shared_ptr<const CompiledInstruction> fromBytes =
            Instructions().compiledMatching(QLatin1StringView(bytes), instr::descriptionMatch, {});
        // Comparing shared pointers compares addresses: both calls must return the very same
        // compiled object, so an equal one compiled a second time would fail.
        EXPECT_EQ(found, fromBytes) << text.toStdString();
        const std::optional<InstructionRecord> record =
            Instructions().instructionMatching(text, instr::descriptionMatch, {});
        EXPECT_EQ(found != nullptr, record.has_value()) << text.toStdString();
        if (!found)
            return std::nullopt;
        EXPECT_EQ(found->record, *record);
        return found->category;
    }
};

// The lookups between the changes matter as much as the changes: each lets the current list be
// compiled, so that something outdated could be found after the next change.
TEST_F(CompiledMatchingTest, aChangedListIsCompiledAnew)
{
    Instructions().setInstruction({{instr::descriptionMatch, u"CAFE"_s}, {instr::category, u"Old"_s}});
    EXPECT_EQ(categoryFor(u"CAFE 1"_s), u"Old"_s);
    EXPECT_EQ(categoryFor(u"PAYEE 1042 X"_s), u"Payees"_s);

    // Replaced in place: the list keeps its size and the instruction its position.
    Instructions().setInstruction({{instr::descriptionMatch, u"cafe"_s}, {instr::category, u"New"_s}});
    EXPECT_EQ(categoryFor(u"CAFE 2"_s), u"New"_s);

    // An instruction before it moves it one place on.
    Instructions().setInstruction({{instr::descriptionMatch, u"ACME"_s}, {instr::category, u"Tools"_s}});
    EXPECT_EQ(categoryFor(u"CAFE 3"_s), u"New"_s);
    EXPECT_EQ(categoryFor(u"ACME 3"_s), u"Tools"_s);

    // The stored match is by now "cafe", so removing by "CAFE" also shows that an instruction is
    // identified without regard to case.
    Instructions().removeInstruction({{instr::descriptionMatch, u"CAFE"_s}});
    EXPECT_EQ(categoryFor(u"CAFE 4"_s), std::nullopt);

    // Another store in its place, with its own list of the same size and order.
    QVariantList other = Instructions().getInstructionsArray();
    // Only the category of the first entry differs. Neither the size of the list nor its matches
    // tell it from the old one, so a compiled list kept on those grounds would still answer
    // "Tools".
    other[0] = InstructionRecord{{instr::descriptionMatch, u"ACME"_s}, {instr::category, u"Other store"_s}};
    freshPrefs();
    Instructions().setInstructionsArray(other);
    EXPECT_EQ(categoryFor(u"ACME 5"_s), u"Other store"_s);
}

TEST_F(CompiledMatchingTest, latinBytesMatchAsTheirCharacters)
{
    // Bytes beyond ASCII are the Latin-1 characters they stand for, matched without regard to
    // case like any text.
    Instructions().setInstruction({{instr::descriptionMatch, u"CAFÉ"_s}, {instr::category, u"Dining"_s}});
    EXPECT_EQ(categoryFor(u"café bar"_s), u"Dining"_s);
    // Case is folded but accents are not: E and É stay different letters.
    EXPECT_EQ(categoryFor(u"CAFE bar"_s), std::nullopt);
    EXPECT_EQ(categoryFor(u"Payee 1099"_s), u"Payees"_s);
    // An empty text finds only an instruction whose match is empty, and this list has none.
    EXPECT_EQ(categoryFor(u""_s), std::nullopt);
}

TEST_F(CompiledMatchingTest, bytesFindWhatTheirTextFindsInEveryMode)
{
    // The walk matches an ASCII description by its bytes: by prefix or contained text, first or
    // longest, in a long list or a short one, the instruction must be the one its text finds.
    const QStringList pieces{u"a"_s, u"A"_s, u"b"_s, u"B"_s, u"#1"_s, u" "_s, u"ab "_s, u"BA#"_s};
    // A fixed seed gives the same lists and texts in each run, so a failure can be repeated.
    QRandomGenerator random(53);
    // The upper bound of bounded() is exclusive, hence the + 1. Zero pieces give an empty text,
    // which is wanted both as a match and as a description.
    const auto randomText = [&](int minPieces, int maxPieces) {
        QString s;
        for (int n = int(random.bounded(minPieces, maxPieces + 1)); n > 0; --n)
            s += pieces.at(random.bounded(int(pieces.size())));
        return s;
    };
    // The fixture's 100 entries are enough for the index, so 120 are too, while 10 gives a short
    // list. Each size is tried in four modes with 200 texts.
    for (const int size : {10, 40, 120}) {
        QVariantList list;
        // Random matches repeat, so the running number in the category makes each record unique
        // and tells which of two equal matches was found.
        for (int i = 0; i < size; ++i)
            list.append(InstructionRecord{{instr::descriptionMatch, randomText(0, 5)},
                                          {instr::category, QString::number(i)}});
        Instructions().setInstructionsArray(list);
        for (const bool longest : {false, true}) {
            for (const bool contains : {false, true}) {
                const Instructions::MatchOptions options{longest, contains};
                for (int t = 0; t < 200; ++t) {
                    const QString text = randomText(0, 8);
                    const QByteArray bytes = text.toLatin1();
                    // The rule, written out plainly.
                    std::optional<InstructionRecord> expected;
                    qsizetype expectedLength = 0;
                    for (const QVariant& entry : list) {
                        const QString match = entry.toMap().value(instr::descriptionMatch).toString();
                        // An empty text takes the first empty match in every mode, before prefix,
                        // contained text or length are considered.
                        if (text.isEmpty()) {
                            if (!match.isEmpty())
                                continue;
                            expected = entry.toMap();
                            break;
                        }
                        // Every text starts with an empty match, so by prefix an empty match
                        // counts, while by contained text it is excluded.
                        const bool matches =
                            contains ? !match.isEmpty() && text.contains(match, Qt::CaseInsensitive)
                                     : text.startsWith(match, Qt::CaseInsensitive);
                        if (!matches)
                            continue;
                        if (!longest) {
                            expected = entry.toMap();
                            break;
                        }
                        // Strictly longer, so the first of equally long matches stays: for "abba"
                        // with the matches "a", "ab" and "AB" the result is "ab". Starting from 0,
                        // it also means that an empty match is never the longest.
                        if (match.size() > expectedLength) {
                            expected = entry.toMap();
                            expectedLength = match.size();
                        }
                    }
                    const std::shared_ptr<const CompiledInstruction> found = Instructions().compiledMatching(
                        QLatin1StringView(bytes), instr::descriptionMatch, options);
                    ASSERT_EQ(found != nullptr, expected.has_value())
                        << '"' << bytes.toStdString() << "\" size " << size << " longest " << longest
                        << " contains " << contains;
                    if (found)
                        ASSERT_EQ(found->record, *expected) << '"' << bytes.toStdString() << '"';
                }
            }
        }
    }
}
