/*
 * Checks how a keystroke in a text field becomes completed text with a selection, using tables of
 * field states before and after the key. A range is a start and a length, so {2, 4} in "AMAZON"
 * selects "AZON" and {6, 0} is an insertion point at its end. The completion is handed to the
 * filter ready-made, which keeps its rules apart from the search for a candidate. Telling a delete
 * from other keys and choosing the shortest candidate are checked separately below.
 */
#include "core/rules/CompletionFilter.h"

#include "EditedField.h"

#include <optional>

using namespace tallyfox;
using namespace Qt::StringLiterals;

using Verdict = PartialStringCheck::Verdict;

// The proposed text and selection are what the field would hold after the key, and the original
// ones are what it held before. A completion of nullopt means that nothing completes the proposed
// text.
struct RestrictiveCase {
    const char* name;
    std::optional<QString> completion;
    QString proposed;
    TextRange proposedSelection;
    QString original;
    TextRange originalSelection;
    PartialStringCheck expected;
};

class RestrictiveFilterTest : public ::testing::TestWithParam<RestrictiveCase> {};

// One comparison covers the verdict, the text and the selection. A refusal must therefore also
// carry the original text and selection back to the field.
TEST_P(RestrictiveFilterTest, answersAsTheFieldMustShow)
{
    const RestrictiveCase& c = GetParam();
    EXPECT_EQ(restrictiveCompletionFilter(c.completion, c.proposed, c.proposedSelection, c.original,
                                          c.originalSelection),
              c.expected);
}

// After typing, the selection runs from the insertion point to the end of the completion: "a"
// becomes "AMAZON" with {1, 5}. After a delete at the end it starts one character before the old
// selection. Deleting "AZON" leaves "AM", which completes to "AMAZON" again, so a start at 2 would
// show no change at all; 2 - 1 gives {1, 5}. Repeated deletes thus walk back to the start. With
// the whole text selected there is no character to step back to, and the original stays.
INSTANTIATE_TEST_SUITE_P(
    Keystrokes, RestrictiveFilterTest,
    ::testing::Values(RestrictiveCase{"noCompletionRefuses",
                                      std::nullopt,
                                      u"AMx"_s,
                                      {3, 0},
                                      u"AMAZON"_s,
                                      {2, 4},
                                      {Verdict::Refused, u"AMAZON"_s, {2, 4}}},
                      RestrictiveCase{"typingShowsTheCompletedTailSelected",
                                      u"AMAZON"_s,
                                      u"a"_s,
                                      {1, 0},
                                      u""_s,
                                      {0, 0},
                                      {Verdict::Replaced, u"AMAZON"_s, {1, 5}}},
                      RestrictiveCase{"typingTheLastCharacterLeavesNothingSelected",
                                      u"AMAZON"_s,
                                      u"AMAZON"_s,
                                      {6, 0},
                                      u"AMAZON"_s,
                                      {5, 1},
                                      {Verdict::Replaced, u"AMAZON"_s, {6, 0}}},
                      RestrictiveCase{"deleteOfTheTailWidensTheSelection",
                                      u"AMAZON"_s,
                                      u"AM"_s,
                                      {2, 0},
                                      u"AMAZON"_s,
                                      {2, 4},
                                      {Verdict::Replaced, u"AMAZON"_s, {1, 5}}},
                      RestrictiveCase{"deleteAtTheEndWithoutSelectionSelectsTheLastCharacter",
                                      u"AMAZON"_s,
                                      u"AMAZO"_s,
                                      {5, 0},
                                      u"AMAZON"_s,
                                      {6, 0},
                                      {Verdict::Replaced, u"AMAZON"_s, {5, 1}}},
                      RestrictiveCase{"deleteOfTheWholeTextIsRefused",
                                      u"AMAZON"_s,
                                      u""_s,
                                      {0, 0},
                                      u"AMAZON"_s,
                                      {0, 6},
                                      {Verdict::Refused, u"AMAZON"_s, {0, 6}}},
                      // The completion of the shortened text can be shorter than the text was: the selection
                      // stays inside it.
                      RestrictiveCase{"deleteOntoAShorterCompletionKeepsTheSelectionInside",
                                      u"AMAZON"_s,
                                      u"AMAZON"_s,
                                      {6, 0},
                                      u"AMAZON MKTP"_s,
                                      {6, 5},
                                      {Verdict::Replaced, u"AMAZON"_s, {5, 1}}},
                      RestrictiveCase{"forwardDeleteCompletesAgain",
                                      u"AMAZON"_s,
                                      u"AMAZON"_s,
                                      {6, 0},
                                      u"AMAZONX"_s,
                                      {6, 0},
                                      {Verdict::Replaced, u"AMAZON"_s, {6, 0}}},
                      RestrictiveCase{"deleteNotReachingTheEndCompletesFromTheInsertionPoint",
                                      u"AZURE"_s,
                                      u"AZ"_s,
                                      {1, 0},
                                      u"AMZ"_s,
                                      {1, 1},
                                      {Verdict::Replaced, u"AZURE"_s, {1, 4}}}),
    [](const ::testing::TestParamInfo<RestrictiveCase>& info) { return std::string(info.param.name); });

// A field's state before and after a key, and whether the key counts as a delete. No key code is
// involved, so the answer must follow from the two texts and selections alone.
struct DeleteCase {
    const char* name;
    QString proposed;
    TextRange proposedSelection;
    QString original;
    TextRange originalSelection;
    bool isDelete;
};

class DeleteKeystrokeTest : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(DeleteKeystrokeTest, isToldFromTheTexts)
{
    const DeleteCase& c = GetParam();
    EXPECT_EQ(isDeleteKeystroke(c.proposed, c.proposedSelection, c.original, c.originalSelection),
              c.isDelete);
}

// The second and third cases propose the same text and insertion point and differ only in where
// the insertion point was: moving from 4 to 3 is a delete backwards, while staying at 3 is a
// forward delete and does not count. In the last case the selection would end at 2 + 9 = 11 in a
// text of 6 characters, and the answer is false.
INSTANTIATE_TEST_SUITE_P(
    Keystrokes, DeleteKeystrokeTest,
    ::testing::Values(
        DeleteCase{"selectionRemoved", u"AM"_s, {2, 0}, u"AMAZON"_s, {2, 4}, true},
        DeleteCase{"characterBeforeTheInsertionPoint", u"AMAON"_s, {3, 0}, u"AMAZON"_s, {4, 0}, true},
        DeleteCase{"forwardDeleteIsNot", u"AMAON"_s, {3, 0}, u"AMAZON"_s, {3, 0}, false},
        DeleteCase{"typingOverTheSelectionIsNot", u"AMx"_s, {3, 0}, u"AMAZON"_s, {2, 4}, false},
        DeleteCase{"deleteAtTheStartChangesNothing", u"AMAZON"_s, {0, 0}, u"AMAZON"_s, {0, 0}, false},
        DeleteCase{"aSelectionOutsideTheTextIsNot", u"AM"_s, {2, 0}, u"AMAZON"_s, {2, 9}, false}),
    [](const ::testing::TestParamInfo<DeleteCase>& info) { return std::string(info.param.name); });

// Case is ignored and the shortest candidate wins, with the earlier one kept on a tie. "gro"
// begins "Groceries" (9), "groom" (5) and "Groom" (5), giving index 1. "GR" also begins "Gr" (2),
// giving index 3, and an empty text begins every entry, so the shortest of all wins again.
// "Grooms" is longer than each entry it resembles and finds none.
TEST(ShortestCompletionTest, takesTheFirstOfTheShortestCandidates)
{
    const QStringList list{u"Groceries"_s, u"groom"_s, u"Groom"_s, u"Gr"_s, u"Auto"_s};
    // The candidates are reached by count and index, so a caller need not copy its list into
    // another form.
    const auto at = [&list](qsizetype i) { return list.at(i); };
    EXPECT_EQ(shortestCompletion(list.size(), at, u"gro"), 1);
    EXPECT_EQ(shortestCompletion(list.size(), at, u"GR"), 3);
    EXPECT_EQ(shortestCompletion(list.size(), at, u""), 3);
    EXPECT_FALSE(shortestCompletion(list.size(), at, u"Grooms"));
}
