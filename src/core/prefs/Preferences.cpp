#include "core/prefs/Preferences.h"

#include "core/prefs/ZuPrefs.h"

#include <QVariantList>

namespace tallyfox {

qsizetype Preferences::find(const QString& option)
{
    if (!gPrefs)
        return NotFound;
    const QVariant list = gPrefs->objectForKey(options::listKey);
    if (list.typeId() != QMetaType::QVariantList && list.typeId() != QMetaType::QStringList)
        return NotFound;
    const QVariantList items = list.toList();
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items.at(i).toString() == option)
            return i;
    }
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

} // namespace tallyfox
