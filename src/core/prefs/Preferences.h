#pragma once

#include "core/prefs/Options.h"

#include <QString>

namespace tallyfox {

// The options object: the one place through which the program asks whether an option is on
// and turns one on. Reads and changes the option list of `gPrefs`.
class Preferences {
public:
    static constexpr qsizetype NotFound = -1;

    // Index of the option in the option list; NotFound when absent or when there is no list.
    static qsizetype find(const QString& option);
    static bool isOn(const QString& option) { return find(option) != NotFound; }

    // Appends the option when the store has an option list that lacks it, and puts the list
    // back (written by the store's next synchronize). Without an option list: nothing.
    static void add(const QString& option);
    // Takes the option out of the option list and puts the list back; nothing when it is off.
    static void remove(const QString& option);
};

} // namespace tallyfox
