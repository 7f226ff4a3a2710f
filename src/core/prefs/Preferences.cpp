#include "core/prefs/Preferences.h"

#include "core/prefs/ZuPrefs.h"

#include <QVariantList>

namespace tallyfox {

namespace {

// Whether the stored item is the option's name. Items are read in place: an option is asked
// about for every transaction a walk writes, and copies of the list and of each name would cost
// more than the comparison.
bool isOption(const QVariant& item, const QString& option)
{
    if (item.typeId() == QMetaType::QString)
        return *static_cast<const QString*>(item.constData()) == option;
    return item.toString() == option;
}

} // namespace

qsizetype Preferences::find(const QString& option)
{
    if (!gPrefs)
        return NotFound;
    const QVariantMap& store = gPrefs->prefs();
    const auto stored = store.constFind(options::listKey);
    if (stored == store.constEnd())
        return NotFound;
    if (stored->typeId() == QMetaType::QVariantList) {
        const auto& items = *static_cast<const QVariantList*>(stored->constData());
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (isOption(items.at(i), option))
                return i;
        }
        return NotFound;
    }
    if (stored->typeId() == QMetaType::QStringList)
        return static_cast<const QStringList*>(stored->constData())->indexOf(option);
    return NotFound;
}

void Preferences::add(const QString& option)
{
    if (!gPrefs)
        return;
    const QVariant list = gPrefs->objectForKey(options::listKey);
    if (list.typeId() != QMetaType::QVariantList && list.typeId() != QMetaType::QStringList)
        return;
    if (find(option) != NotFound)
        return;
    QVariantList items = list.toList();
    items.append(option);
    gPrefs->setObject(items, options::listKey);
}

void Preferences::remove(const QString& option)
{
    const qsizetype index = find(option);
    if (index == NotFound)
        return;
    QVariantList items = gPrefs->objectForKey(options::listKey).toList();
    items.removeAt(index);
    gPrefs->setObject(items, options::listKey);
}

} // namespace tallyfox
