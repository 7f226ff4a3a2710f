/*
 * Finds, replaces and removes the amount variants inside an instruction record, and backs a combo
 * box with a separate copy of them. Lookup, replacement and removal share one linear search by
 * amount text, so they agree on which variant an amount means. The combo box methods read only the
 * copy taken by initializeComboBoxForInstruction, which therefore comes first.
 */
#include "core/rules/Amounts.h"

namespace tallyfox {

namespace {

// An entry that is no map, or has no amount, reads as the empty text, so searching for an empty
// amount finds the first such entry.
qsizetype indexOfAmount(const QVariantList& variants, const QString& amount)
{
    for (qsizetype i = 0; i < variants.size(); ++i) {
        if (variants.at(i).toMap().value(amt::amount).toString() == amount)
            return i;
    }
    return Amounts::NotFound;
}

} // namespace

std::optional<AmountInstruction> Amounts::amountMatching(const QString& amount,
                                                         const InstructionRecord& forInstruction)
{
    const QVariantList variants = array(forInstruction, instr::amounts);
    const qsizetype index = indexOfAmount(variants, amount);
    if (index == NotFound)
        return std::nullopt;
    return variants.at(index).toMap();
}

// The pointer refers into forInstruction.amounts and is good only while that vector lives
// unchanged.
const CompiledAmount* Amounts::amountMatching(const QString& amount,
                                              const CompiledInstruction& forInstruction)
{
    for (const CompiledAmount& variant : forInstruction.amounts) {
        // A missing amount text matches only an empty amount, so this picks the same variant as
        // the search through the record.
        if (variant.amountText ? *variant.amountText == amount : amount.isEmpty())
            return &variant;
    }
    return nullptr;
}

void Amounts::setAmount(const AmountInstruction& amount, InstructionRecord& forInstruction)
{
    QVariantList variants = array(forInstruction, instr::amounts);
    const qsizetype index = indexOfAmount(variants, text(amount, amt::amount));
    if (index == NotFound)
        variants.append(amount);
    else
        variants[index] = amount;
    // The edits above were made to a local list, so the record changes only once it is put back.
    forInstruction.insert(instr::amounts, variants);
}

void Amounts::deleteAmount(const QString& amount, InstructionRecord& forInstruction)
{
    QVariantList variants = array(forInstruction, instr::amounts);
    const qsizetype index = indexOfAmount(variants, amount);
    if (index == NotFound)
        return;
    variants.removeAt(index);
    // The key goes with the last variant, so a record without variants holds no empty list.
    if (variants.isEmpty())
        forInstruction.remove(instr::amounts);
    else
        forInstruction.insert(instr::amounts, variants);
}

// Later changes to the record do not reach this copy until the method is called again.
void Amounts::initializeComboBoxForInstruction(const InstructionRecord& instruction)
{
    m_amounts = array(instruction, instr::amounts);
}

// The index must lie within the working list; at() does no recovery, so callers check the bounds
// first.
QString Amounts::amountAt(qsizetype index) const
{
    return m_amounts.at(index).toMap().value(amt::amount).toString();
}

QString Amounts::objectValueForItemAtIndex(qsizetype index) const
{
    if (index < 0 || index >= m_amounts.size())
        return QString();
    return amountAt(index);
}

qsizetype Amounts::indexOfItemWithStringValue(const QString& value) const
{
    return indexOfAmount(m_amounts, value);
}

std::optional<QString> Amounts::completedString(const QString& typed) const
{
    // With 12.50 and 12.5 listed, typing 12 completes to 12.5, whichever was added first.
    const std::optional<qsizetype> found = shortestCompletion(
        m_amounts.size(), [this](qsizetype i) { return amountAt(i); }, typed);
    if (!found)
        return std::nullopt;
    return amountAt(*found);
}

PartialStringCheck Amounts::isPartialStringValid(const QString& proposed, TextRange proposedSelection,
                                                 const QString& original, TextRange originalSelection) const
{
    return restrictiveCompletionFilter(completedString(proposed), proposed, proposedSelection, original,
                                       originalSelection);
}

} // namespace tallyfox
