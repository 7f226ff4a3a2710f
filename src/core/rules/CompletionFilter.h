#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace tallyfox {

// A selection in a text field: `length` characters from `start`; an insertion point has
// length 0.
struct TextRange {
    qsizetype start = 0;
    qsizetype length = 0;

    qsizetype end() const { return start + length; }
    bool operator==(const TextRange&) const = default;
};

// A field formatter's answer to one keystroke. The field hands over the text and selection
// the keystroke would leave (proposed) and those it had before (original); the answer says
// whether the proposed text stands as typed, and when not, what the field shows and selects.
struct PartialStringCheck {
    enum class Verdict {
        Accepted, // the proposed text stands as typed
        Refused,  // the keystroke is refused: the field keeps its original text and selection
        Replaced, // the field shows `text` with `selection` instead
    };

    Verdict verdict = Verdict::Accepted;
    QString text;        // Refused: the original text; Replaced: the text to show
    TextRange selection; // Refused: the original selection; Replaced: the selection to set

    bool valid() const { return verdict == Verdict::Accepted; }
    bool operator==(const PartialStringCheck&) const = default;

    static PartialStringCheck accepted() { return {}; }
    static PartialStringCheck refused(const QString& original, TextRange originalSelection);
    // The selection is kept inside the text.
    static PartialStringCheck replaced(const QString& text, TextRange selection);
};

// A completion candidate as long as this or longer is never chosen.
inline constexpr qsizetype completionLengthBound = 9999;

// Index of the shortest of `count` strings (`stringAt(i)`) that begins with `typed` without
// regard to case; the first in order among equally short ones. Nothing when none does.
template <typename StringAt>
std::optional<qsizetype> shortestCompletion(qsizetype count, StringAt&& stringAt, QStringView typed)
{
    std::optional<qsizetype> best;
    qsizetype bestLength = completionLengthBound;
    for (qsizetype i = 0; i < count; ++i) {
        const QString candidate = stringAt(i);
        if (candidate.size() >= typed.size() && candidate.size() < bestLength &&
            QStringView(candidate).startsWith(typed, Qt::CaseInsensitive)) {
            best = i;
            bestLength = candidate.size();
        }
    }
    return best;
}

// Whether a keystroke was the Delete key: the proposed text is the original with its selection
// removed (or, with an insertion point, the character before it), and the insertion point
// stays where the removal began.
bool isDeleteKeystroke(const QString& proposed, TextRange proposedSelection, const QString& original,
                       TextRange originalSelection);

// The filter of fields that may hold only completions of listed entries. `completion` is the
// list's completion of the proposed text. Without one the keystroke is refused. Delete, while
// the selection reaches the end of the text, moves the start of the completed tail one
// character back instead of deleting (and is refused when the tail starts at 0). Any other
// keystroke shows the completion with the part after the insertion point selected.
PartialStringCheck restrictiveCompletionFilter(const std::optional<QString>& completion,
                                               const QString& proposed, TextRange proposedSelection,
                                               const QString& original, TextRange originalSelection);

} // namespace tallyfox
