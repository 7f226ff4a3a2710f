#pragma once

#include "core/prefs/Options.h"
#include "core/prefs/Preferences.h"
#include "core/rules/Instructions.h"

namespace tallyfox {

// The options the walk reads for every record, taken when it sets out and held until it
// waits for a person (see holdWhatTheWalkReads): nothing the walk does between two dialogues
// changes the option list.
struct WalkOptions {
    bool treatMemoAsDescription = Preferences::isOn(options::treatMemoAsDescription);
    bool leaveBlankDescriptionsBlank = Preferences::isOn(options::leaveBlankDescriptionsBlank);
    bool initialCaps = Preferences::isOn(options::initialCaps);
    bool useCategoriesIfPresent = Preferences::isOn(options::useCategoriesIfPresent);
    bool dontAddCategories = Preferences::isOn(options::dontAddCategories);
    bool baseCategoriesOnCategories = Preferences::isOn(options::baseCategoriesOnCategories);
    bool updateCategoryWhenDescriptionChanged =
        Preferences::isOn(options::updateCategoryWhenDescriptionChanged);
    bool matchDescriptionThenMemo = Preferences::isOn(options::matchDescriptionThenMemo);
    bool matchMemoThenDescription = Preferences::isOn(options::matchMemoThenDescription);
    bool outputEuropeanAmounts = Preferences::isOn(options::outputEuropeanAmounts);
    Instructions::MatchOptions matching = Instructions::MatchOptions::fromStore();
};

} // namespace tallyfox
