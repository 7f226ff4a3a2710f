/*
 * Decides what a field that holds only listed values shows after each edit: the old text, or a
 * completion with its untyped tail selected. The caller finds the completion; the filter then
 * tells deleting from typing, because the two need different selections.
 */
#include "core/rules/CompletionFilter.h"

#include <algorithm>

namespace tallyfox {

PartialStringCheck PartialStringCheck::refused(const QString& original, TextRange originalSelection)
{
    return {Verdict::Refused, original, originalSelection};
}

PartialStringCheck PartialStringCheck::replaced(const QString& text, TextRange selection)
{
    // The start is clamped first because the room for the length depends on it: in a text of 4,
    // start 3 and length 5 become 3 and 1.
    const qsizetype start = std::clamp<qsizetype>(selection.start, 0, text.size());
    const qsizetype length = std::clamp<qsizetype>(selection.length, 0, text.size() - start);
    return {Verdict::Replaced, text, {start, length}};
}

bool isDeleteKeystroke(const QString& proposed, TextRange proposedSelection, const QString& original,
                       TextRange originalSelection)
{
    const qsizetype s = originalSelection.start;
    const qsizetype l = originalSelection.length;
    if (s < 0 || l < 0 || s + l > original.size() || proposedSelection.length != 0)
        return false;
    // With a selection the selection goes; with an insertion point, the character before it.
    const qsizetype from = l > 0 ? s : s - 1;
    const qsizetype to = l > 0 ? s + l : s;
    // An insertion point at 0 has no character before it, which makes from -1 and rules out a
    // delete.
    if (from < 0 || proposedSelection.start != from || proposed.size() != original.size() - (to - from))
        return false;
    return QStringView(proposed).left(from) == QStringView(original).left(from) &&
           QStringView(proposed).mid(from) == QStringView(original).mid(to);
}

PartialStringCheck restrictiveCompletionFilter(const std::optional<QString>& completion,
                                               const QString& proposed, TextRange proposedSelection,
                                               const QString& original, TextRange originalSelection)
{
    if (!completion)
        return PartialStringCheck::refused(original, originalSelection);
    // Plain completion would bring back what was just deleted. In Savings with {2, 5} selected,
    // Backspace proposes Sa; the text returns as Savings with {1, 6} selected, so each press gives
    // up one more character.
    if (originalSelection.end() == original.size() &&
        isDeleteKeystroke(proposed, proposedSelection, original, originalSelection)) {
        // The selection cannot grow further left than the start of the text.
        if (originalSelection.start == 0)
            return PartialStringCheck::refused(original, originalSelection);
        return PartialStringCheck::replaced(*completion,
                                            {originalSelection.start - 1, originalSelection.length + 1});
    }
    // Typing Sav with the caret at 3 gives Savings with {3, 4} selected, so the next key replaces
    // the suggested part.
    return PartialStringCheck::replaced(
        *completion, {proposedSelection.start, completion->size() - proposedSelection.start});
}

} // namespace tallyfox
