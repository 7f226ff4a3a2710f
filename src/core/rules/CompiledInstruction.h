#pragma once

#include "core/base/Records.h"
#include "core/rules/RuleKeys.h"

#include <QString>
#include <QVariantList>

#include <optional>
#include <vector>

namespace tallyfox {

// One amount instruction as the walk reads it: its keys looked up once. A text is present
// exactly when the variant has its key, with the text the key holds.
struct CompiledAmount {
    AmountInstruction record;
    std::optional<QString> amountText; // "amount"; amount matching compares a missing one as empty
    std::optional<QString> description;
    std::optional<QString> memo;
    std::optional<QString> category;
    std::optional<QVariantList> splits;
    bool confirm = false;
};

// An instruction as the walk reads it for every transaction it matches: its record (what the
// dialogues read) and its keys looked up once, the amount variants ready for matching. Made
// from a record of the stored list, and read only; a changed list is compiled anew.
struct CompiledInstruction {
    explicit CompiledInstruction(const InstructionRecord& from);

    InstructionRecord record;
    std::optional<QString> newDescription;
    std::optional<QString> newMemo;
    std::optional<QString> category;
    std::optional<QVariantList> splits;
    bool number = false;
    bool categoryConfirm = false;
    std::vector<CompiledAmount> amounts; // in the order of "amounts"
};

} // namespace tallyfox
