/*
 * Settles how a cancelled run ends: a stored option answers at once, stop being looked at before
 * finish later; otherwise the sheet is shown and each switch checked on it is stored for next
 * time.
 */
#include "core/prefs/CancelConfirm.h"

#include "core/prefs/Options.h"
#include "core/prefs/Preferences.h"

namespace tallyfox {

CancelAnswer CancelConfirm::cancelConfirm(Prompts& prompts)
{
    if (Preferences::isOn(options::justStop))
        return CancelAnswer::Stop;
    if (Preferences::isOn(options::justFinishLater))
        return CancelAnswer::FinishLater;

    const CancelSheetAnswer sheet = prompts.cancelSheet();
    // The options reach the file with the store's next synchronize.
    if (sheet.justStop)
        Preferences::add(options::justStop);
    if (sheet.justFinishLater)
        Preferences::add(options::justFinishLater);
    return sheet.answer;
}

} // namespace tallyfox
