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
    qsizetype at = entries.size();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString entry = entries.at(i).toString();
        if (entry == description)
            return;
        if (QString::compare(entry, description, Qt::CaseInsensitive) > 0) {
            at = i;
            break;
        }
    }
    entries.insert(at, description);
    store(entries);
}

} // namespace tallyfox
