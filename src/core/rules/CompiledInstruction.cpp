/*
 * Flattens an instruction record and its amount variants into plain members, so that later reads
 * need no key lookups. The constructor does all the work in one pass and keeps the source record
 * beside the extracted values.
 */
#include "core/rules/CompiledInstruction.h"

namespace tallyfox {

namespace {

// A key holding an empty text gives an engaged optional with "", which stays distinct from nullopt
// for a missing key.
std::optional<QString> optionalTextOf(const QVariantMap& record, const QString& key)
{
    const auto found = record.constFind(key);
    if (found == record.constEnd())
        return std::nullopt;
    return found->toString();
}

std::optional<QVariantList> optionalListOf(const QVariantMap& record, const QString& key)
{
    const auto found = record.constFind(key);
    if (found == record.constEnd())
        return std::nullopt;
    return found->toList();
}

} // namespace

// The number and categoryConfirm flags, like each variant's confirm, record only that the key is
// present; a key stored with the value false still sets them.
CompiledInstruction::CompiledInstruction(const InstructionRecord& from)
    : record(from), newDescription(optionalTextOf(from, instr::newDescription)),
      newMemo(optionalTextOf(from, instr::newMemo)), category(optionalTextOf(from, instr::category)),
      splits(optionalListOf(from, instr::splits)), number(from.contains(instr::number)),
      categoryConfirm(from.contains(instr::categoryConfirm))
{
    const QVariantList variants = array(from, instr::amounts);
    amounts.reserve(std::size_t(variants.size()));
    for (const QVariant& variant : variants) {
        // An entry that is no record reads as an empty one, as Amounts reads it.
        CompiledAmount compiled;
        compiled.record = variant.toMap();
        // This refers to the record inside compiled, so every lookup must be done before compiled
        // is moved into the vector.
        const AmountInstruction& entry = compiled.record;
        compiled.amountText = optionalTextOf(entry, amt::amount);
        compiled.description = optionalTextOf(entry, amt::amountDescription);
        compiled.memo = optionalTextOf(entry, amt::amountMemo);
        compiled.category = optionalTextOf(entry, amt::amountCategory);
        compiled.splits = optionalListOf(entry, amt::splits);
        compiled.confirm = entry.contains(amt::amountConfirm);
        amounts.push_back(std::move(compiled));
    }
}

} // namespace tallyfox
