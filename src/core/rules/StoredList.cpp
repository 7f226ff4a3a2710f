/*
 * Reads and writes whole lists through the global preferences object and searches them by text.
 * Without that object, reads give an empty list and writes are dropped. A kept list goes through
 * read again only when the store's change count is 0 or differs from the one noted at the last
 * reading.
 */
#include "core/rules/StoredList.h"

#include "core/prefs/ZuPrefs.h"

#include <algorithm>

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

// The reference is to the member, so a later call may replace its contents; copy the list to keep
// the old ones.
const QVariantList& KeptList::current()
{
    const quint64 now = gPrefs ? gPrefs->changeCount() : 0;
    if (now == 0 || now != m_changeCount) {
        m_list = read(m_key);
        m_changeCount = now;
    }
    return m_list;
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
        // Lists read from the store hold strings: compared in place, without a copy each.
        const QVariant& entry = list.at(i);
        if (entry.typeId() == QMetaType::QString) {
            if (*static_cast<const QString*>(entry.constData()) == text)
                return i;
        } else if (entry.toString() == text) {
            return i;
        }
    }
    return -1;
}

qsizetype sortedInsertionIndex(const QVariantList& list, const QString& text, qsizetype end)
{
    // The first entry of the sorted part that sorts after the text, found by halving.
    qsizetype low = 0;
    qsizetype high = std::min(end, list.size());
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        // Equal text moves low past it, so a new entry lands after its equals: "b" into a, B, c
        // gives 2.
        if (QString::compare(list.at(middle).toString(), text, Qt::CaseInsensitive) > 0)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

} // namespace tallyfox::storedlist
