#pragma once

#include "core/rules/CompiledInstruction.h"
#include "core/rules/CompletionFilter.h"
#include "core/rules/RuleKeys.h"

#include <QString>
#include <QVariantList>

#include <optional>

namespace tallyfox {

// Amount instructions: the variants of an instruction for exact amounts, kept in the
// instruction's "amounts" list in the order they were first added. Amounts compare as
// normalised text, character for character: 12.50 and 12.5 are different amounts. The
// operations change the record they are given; storing the instruction is the caller's
// business (`Instructions::setInstruction`). The object also holds a working copy of one
// instruction's variants for the instruction editor's amount combo box.
class Amounts {
public:
    static constexpr qsizetype NotFound = -1;

    // The first variant of the instruction whose "amount" equals `amount`.
    static std::optional<AmountInstruction> amountMatching(const QString& amount,
                                                           const InstructionRecord& forInstruction);
    // The same variant of an instruction as the walk compiled it; null when none has the amount.
    static const CompiledAmount* amountMatching(const QString& amount,
                                                const CompiledInstruction& forInstruction);
    // Replaces the variant with the same "amount" in place, or appends the new one.
    static void setAmount(const AmountInstruction& amount, InstructionRecord& forInstruction);
    // Removes the first variant with that "amount"; removes "amounts" with its last variant.
    static void deleteAmount(const QString& amount, InstructionRecord& forInstruction);

    // The working list becomes a copy of the instruction's variants (empty without any).
    void initializeComboBoxForInstruction(const InstructionRecord& instruction);
    const QVariantList& amounts() const { return m_amounts; }

    // Combo-box data source over the working list's amounts.
    qsizetype numberOfItems() const { return m_amounts.size(); }
    QString objectValueForItemAtIndex(qsizetype index) const;         // "" outside the list
    qsizetype indexOfItemWithStringValue(const QString& value) const; // exact; NotFound otherwise
    // The shortest listed amount that begins with `typed` without regard to case.
    std::optional<QString> completedString(const QString& typed) const;
    // Lets the field hold only amounts of the instruction.
    PartialStringCheck isPartialStringValid(const QString& proposed, TextRange proposedSelection,
                                            const QString& original, TextRange originalSelection) const;

private:
    QString amountAt(qsizetype index) const;

    QVariantList m_amounts;
};

} // namespace tallyfox
