#pragma once

#include "core/rules/CompletionFilter.h"
#include "core/rules/TypedTextFilter.h"

#include <QString>
#include <QVariantList>

namespace tallyfox {

// What the category and description lists have in common: a list of strings under one store
// key, read from `gPrefs` at every call, serving combo boxes (and combo-box cells) as their
// data source and typed-text completion filter.
class StringListStore {
public:
    static constexpr qsizetype NotFound = -1;

    // Whether the list exists in the store; `createEmpty` stores an empty one.
    bool exists() const;
    void createEmpty();

    // Data source over the stored list. A combo-box cell that has no string of its own passes
    // its text to `indexOfItemWithStringValue`.
    qsizetype numberOfItems() const;
    QString objectValueForItemAtIndex(qsizetype index) const;         // "" outside the list
    qsizetype indexOfItemWithStringValue(const QString& value) const; // exact; NotFound otherwise

    // A new typing sequence begins in one of the list's fields.
    void comboBoxEntered() { m_filter.comboBoxEntered(); }
    // Completes from the list while the user types; falls back to the typed text.
    PartialStringCheck isPartialStringValid(const QString& proposed, TextRange proposedSelection,
                                            const QString& original, TextRange originalSelection);

protected:
    explicit StringListStore(QString key) : m_key(std::move(key)) {}
    ~StringListStore() = default;

    QVariantList list() const;
    void store(const QVariantList& list);

private:
    QString m_key;
    TypedTextFilter m_filter;
};

} // namespace tallyfox
