/*
 * Serves one stored list of strings to combo boxes by handing its key to the storedlist functions.
 * Counting, lookup, search and completion read the list again at each call, so a stored change
 * shows at the next one. What lives between calls is the key and the typed text in the filter.
 */
#include "core/rules/StringListStore.h"

#include "core/rules/StoredList.h"

namespace tallyfox {

bool StringListStore::exists() const
{
    return storedlist::exists(m_key);
}

void StringListStore::createEmpty()
{
    store({});
}

QVariantList StringListStore::list() const
{
    return storedlist::read(m_key);
}

void StringListStore::store(const QVariantList& list)
{
    storedlist::write(m_key, list);
}

qsizetype StringListStore::numberOfItems() const
{
    return list().size();
}

QString StringListStore::objectValueForItemAtIndex(qsizetype index) const
{
    // One read serves both the range check and the access, since the list may have changed after
    // the caller counted it.
    const QVariantList entries = list();
    if (index < 0 || index >= entries.size())
        return QString();
    return entries.at(index).toString();
}

qsizetype StringListStore::indexOfItemWithStringValue(const QString& value) const
{
    return storedlist::indexOfString(list(), value);
}

PartialStringCheck StringListStore::isPartialStringValid(const QString& proposed, TextRange proposedSelection,
                                                         const QString& original, TextRange originalSelection)
{
    return m_filter.isPartialStringValid(list(), proposed, proposedSelection, original, originalSelection);
}

} // namespace tallyfox
