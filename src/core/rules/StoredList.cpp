#include "core/rules/StoredList.h"

#include "core/prefs/ZuPrefs.h"

namespace tallyfox::storedlist {

bool exists(const QString& key)
{
    return gPrefs && gPrefs->objectForKey(key).isValid();
}

QVariantList read(const QString& key)
{
    if (!gPrefs)
        return {};
    const QVariant value = gPrefs->objectForKey(key);
    if (value.typeId() != QMetaType::QVariantList && value.typeId() != QMetaType::QStringList)
        return {};
    return value.toList();
}

void write(const QString& key, const QVariantList& list)
{
    if (!gPrefs)
        return;
    gPrefs->setObject(list, key);
    gPrefs->synchronize();
}

qsizetype indexOfString(const QVariantList& list, const QString& text)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list.at(i).toString() == text)
            return i;
    }
    return -1;
}

qsizetype sortedInsertionIndex(const QVariantList& list, const QString& text, qsizetype end)
{
    for (qsizetype i = 0; i < end; ++i) {
        if (QString::compare(list.at(i).toString(), text, Qt::CaseInsensitive) > 0)
            return i;
    }
    return end;
}

} // namespace tallyfox::storedlist
