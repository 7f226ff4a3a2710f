#include "core/app/Startup.h"

#include "core/app/StatusAlert.h"
#include "core/informat/Formats.h"
#include "core/outformat/OutputFormats.h"
#include "core/prefs/OutputDates.h"
#include "core/prefs/Options.h"
#include "core/prefs/Preferences.h"
#include "core/prefs/Settings.h"
#include "core/prefs/ZuPrefs.h"
#include "core/rules/Categories.h"
#include "core/rules/Descriptions.h"
#include "core/rules/Instructions.h"
#include "core/rules/RuleKeys.h"

namespace tallyfox {

namespace {

// A store without a description list gets one made of the texts its instructions match and
// write, so the description fields complete them from the first run on.
void seedDescriptions()
{
    Descriptions descriptions;
    if (descriptions.exists())
        return;
    descriptions.createEmpty();
    QStringList seeds;
    const QVariantList instructions = Instructions().getInstructionsArray();
    seeds.reserve(2 * instructions.size());
    for (const QVariant& item : instructions) {
        // The store holds its records as maps: each is read in place, in one pass over its few
        // entries instead of a lookup of each key. Anything else has no texts to give.
        if (item.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap& instruction = *static_cast<const QVariantMap*>(item.constData());
        QString match;
        QString newDescription;
        const QVariant* amounts = nullptr;
        for (auto it = instruction.cbegin(); it != instruction.cend(); ++it) {
            if (it.key() == instr::descriptionMatch)
                match = it->toString();
            else if (it.key() == instr::newDescription)
                newDescription = it->toString();
            else if (it.key() == instr::amounts)
                amounts = &*it;
        }
        seeds.append(match);
        seeds.append(newDescription);
        if (!amounts || amounts->typeId() != QMetaType::QVariantList)
            continue;
        for (const QVariant& variant : *static_cast<const QVariantList*>(amounts->constData())) {
            if (variant.typeId() == QMetaType::QVariantMap)
                seeds.append(
                    text(*static_cast<const QVariantMap*>(variant.constData()), amt::amountDescription));
        }
    }
    descriptions.addDescriptions(seeds);
}

void tellOfMove(Prompts& prompts, const ZuPrefs::StoreMove& move)
{
    switch (move.outcome) {
    case ZuPrefs::StoreMove::NothingToMove:
        return;
    case ZuPrefs::StoreMove::Moved:
        prompts.alert(storeMovedMessage, storeMovedText.arg(move.from, move.to));
        return;
    case ZuPrefs::StoreMove::MovedOldFileKept:
        prompts.alert(
            storeMovedMessage,
            QString(storeMovedText + storeMovedOldFileKeptText).arg(move.from, move.to, move.reason));
        return;
    case ZuPrefs::StoreMove::Failed:
        prompts.alert(storeNotMovedMessage, storeNotMovedText.arg(move.from, move.to, move.reason));
        return;
    }
}

} // namespace

std::unique_ptr<ZuPrefs> startUp(Prompts& prompts, const QString& applicationID,
                                 const QString& legacyApplicationID)
{
    // Before anything looks for the store file: a moved store is no first run.
    tellOfMove(prompts, ZuPrefs::moveFromFormerPlace(applicationID));
    // No session is open yet: the notice has nothing to end.
    SessionStatusAlert notice(prompts);
    settings::firstRunNotice(notice, applicationID, legacyApplicationID);

    auto store = std::make_unique<ZuPrefs>(applicationID);
    gPrefs = store.get();
    if (!store->keptAsidePath().isEmpty()) {
        prompts.alert(unreadableStoreMessage,
                      formatWithArgument(unreadableStoreText, store->keptAsidePath()));
    }

    {
        // Every store change below asks for a write; start-up writes the store once, at its end.
        ZuPrefs::WriteBatch batch(store.get());
        settleStore(prompts);
    }
    store->synchronize(); // due even when nothing changed: the first start creates the file
    return store;
}

void settleStore(Prompts& prompts)
{
    settings::optionListUpkeep(prompts);
    settings::accountsInCategoriesUpkeep([] { Categories().updateAccounts(); });

    // The defaults below read old text dates with the long formatter: it has to exist first.
    setDateFormatters(Preferences::isOn(options::outputEuropeanDates) ? dayFirstOrder : monthFirstOrder);

    settings::defaultsAndConversions(prompts);
    OutputFormats().awakeFromNib();

    storeEveryInputFormatAgain();
    seedDescriptions();
}

} // namespace tallyfox
