#include "core/rules/Descriptions.h"

#include "core/rules/RuleKeys.h"
#include "core/rules/StoredList.h"

#include <QSet>

#include <algorithm>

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

void Descriptions::addDescriptions(const QStringList& descriptions)
{
    QVariantList entries = list();
    QSet<QString> present;
    present.reserve(entries.size() + descriptions.size());
    for (const QVariant& entry : std::as_const(entries))
        present.insert(entry.toString());
    QStringList added;
    for (const QString& description : descriptions) {
        if (!description.isEmpty() && !present.contains(description)) {
            present.insert(description);
            added.append(description);
        }
    }
    if (added.isEmpty())
        return;
    // Each goes after the entries that sort with it, earlier ones first: a stable sort of the
    // new ones, merged after the list's own on ties.
    const auto before = [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    };
    std::stable_sort(added.begin(), added.end(), before);
    QVariantList merged;
    merged.reserve(entries.size() + added.size());
    qsizetype next = 0;
    for (const QVariant& entry : std::as_const(entries)) {
        const QString text = entry.toString();
        while (next < added.size() && before(added.at(next), text))
            merged.append(added.at(next++));
        merged.append(entry);
    }
    while (next < added.size())
        merged.append(added.at(next++));
    store(merged);
}

} // namespace tallyfox
