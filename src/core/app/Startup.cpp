#include "core/app/Startup.h"

#include "core/app/Prompts.h"
#include "core/app/StatusAlert.h"
#include "core/prefs/OutputDates.h"
#include "core/prefs/Options.h"
#include "core/prefs/Preferences.h"
#include "core/prefs/Settings.h"
#include "core/prefs/ZuPrefs.h"

namespace tallyfox {

std::unique_ptr<ZuPrefs> startUp(const QString& applicationID, const QString& legacyApplicationID)
{
    settings::firstRunNotice(statusAlert(), applicationID, legacyApplicationID);

    auto store = std::make_unique<ZuPrefs>(applicationID);
    gPrefs = store.get();
    if (!store->keptAsidePath().isEmpty()) {
        prompts().alert(unreadableStoreMessage,
                        formatWithArgument(unreadableStoreText, store->keptAsidePath()));
    }

    settings::optionListUpkeep();

    // The defaults below read old text dates with the long formatter: it has to exist first.
    setDateFormatters(Preferences::isOn(options::outputEuropeanDates) ? dayFirstOrder : monthFirstOrder);

    settings::defaultsAndConversions();

    store->synchronize();
    return store;
}

} // namespace tallyfox
