#include "core/rules/Descriptions.h"

#include "core/rules/RuleKeys.h"
#include "core/rules/StoredList.h"

namespace tallyfox {

Descriptions::Descriptions() : StringListStore(listKey::descriptions) {}

void Descriptions::addDescription(const QString& description)
{
    if (description.isEmpty())
        return;
    QVariantList entries = list();
    // The list is sorted without regard to case: the description goes after every entry that
    // sorts with it or before it, unless one of those that sort with it is the very text.
    const qsizetype at = storedlist::sortedInsertionIndex(entries, description, entries.size());
    for (qsizetype i = at - 1; i >= 0; --i) {
        const QString entry = entries.at(i).toString();
        if (entry == description)
            return;
        if (QString::compare(entry, description, Qt::CaseInsensitive) != 0)
            break;
    }
    entries.insert(at, description);
    store(entries);
}

} // namespace tallyfox
