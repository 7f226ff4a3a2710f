#pragma once

#include "core/rules/CompiledInstruction.h"
#include "core/rules/CompletionFilter.h"
#include "core/rules/RuleKeys.h"

#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <QVariantList>

#include <memory>
#include <optional>

namespace tallyfox {

// The instruction store: the user's conversion rules, one list under "Instructions" kept in
// ascending order of each record's match string without regard to case (description and
// category instructions interleaved). Finds the instruction for a transaction, adds, replaces
// and removes instructions, and serves the match strings to a combo box with completion. The
// instruction loops, the new-instruction dialogue and the instruction editor use it. It keeps
// nothing of its own: every call reads the list from `gPrefs`, every change writes it back
// and saves the store, so a new instruction counts for the very next match. (What it keeps to
// match quickly, an index and the compiled instructions, is made again after a change.)
class Instructions {
public:
    static constexpr qsizetype NotFound = -1;

    // The match string of a record: its "descriptionMatch", else its "categoryMatch".
    static QString matchString(const InstructionRecord& record);

    // The instruction for `text` under `with` ("descriptionMatch" or "categoryMatch"):
    // description text matches by prefix, or by contained text when "matchDescriptionWithContains"
    // is on; category text always by prefix; both without regard to case. The first match in
    // list order wins, or the longest when "longestInstructionMatch" is on. An empty (or no)
    // text finds only an instruction whose match text is empty.
    std::optional<InstructionRecord> instructionMatching(const QString& text, const QString& with) const;
    // The two options that govern matching, read once by a caller that matches many texts.
    struct MatchOptions {
        bool longest = false;  // "longestInstructionMatch"
        bool contains = false; // "matchDescriptionWithContains"
        static MatchOptions fromStore();
    };
    std::optional<InstructionRecord> instructionMatching(const QString& text, const QString& with,
                                                         const MatchOptions& options) const;
    // The instruction instructionMatching finds, compiled (its keys read once): made the first
    // time the instruction is found and kept until the stored list changes; null without one.
    // Text given as Latin-1 bytes matches as the characters those bytes are: ASCII bytes read
    // as the same characters in every encoding the transactions are kept in.
    std::shared_ptr<const CompiledInstruction> compiledMatching(QStringView text, const QString& with,
                                                                const MatchOptions& options) const;
    std::shared_ptr<const CompiledInstruction> compiledMatching(QLatin1StringView text, const QString& with,
                                                                const MatchOptions& options) const;

    // The first record whose match string equals `match` without regard to case.
    std::optional<InstructionRecord> instructionFor(const QString& match) const;

    // Inserts the record in order, or replaces the record whose match string equals its own
    // without regard to case (whatever the two records' kinds). Answers its index.
    qint64 setInstruction(const InstructionRecord& record);

    // Removes the first record whose match string equals that of `record` without regard to
    // case; nothing when there is none.
    void removeInstruction(const InstructionRecord& record);

    // Index-based access for the instruction editor; an index outside the list removes nothing
    // and finds an empty record.
    void removeInstructionAtIndex(qsizetype index);
    InstructionRecord instructionAtIndex(qsizetype index) const;

    qsizetype numberOfInstructions() const;
    QVariantList getInstructionsArray() const;
    void setInstructionsArray(const QVariantList& list);

    // Combo-box data source over the match strings.
    qsizetype numberOfItems() const;
    QString objectValueForItemAtIndex(qsizetype index) const;         // "" outside the list
    qsizetype indexOfItemWithStringValue(const QString& value) const; // exact; NotFound otherwise
    // The shortest match string that begins with `typed` without regard to case.
    std::optional<QString> completedString(const QString& typed) const;
    // Lets the field hold only completions of existing match strings.
    PartialStringCheck isPartialStringValid(const QString& proposed, TextRange proposedSelection,
                                            const QString& original, TextRange originalSelection) const;
};

} // namespace tallyfox
