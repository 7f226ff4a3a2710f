#pragma once

#include "core/rules/StringListStore.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

namespace tallyfox {

// The description list under "Descriptions": the descriptions the user has written before,
// sorted without regard to case, offered by the description fields with typed-text completion.
// Reads and writes `gPrefs` at every call; the only state it keeps is its fields' remembered
// typed text.
class Descriptions : public StringListStore {
public:
    Descriptions();

    // Adds a description in order unless it is empty or exactly an entry already.
    void addDescription(const QString& description);
    // Adds many at once, as addDescription would one after the other, with one store write.
    void addDescriptions(const QStringList& descriptions);

    QVariantList getDescriptionsArray() const { return list(); } // empty when there is no list
    void setDescriptionsArray(const QVariantList& list) { store(list); }
};

} // namespace tallyfox
