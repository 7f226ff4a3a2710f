#pragma once

#include "core/rules/CompletionFilter.h"

#include <QString>
#include <QVariantList>

#include <optional>

namespace tallyfox {

// The completion filter of the category and description fields. It completes from a list of
// strings while the user types, and remembers what the user actually typed, so that when
// nothing in the list matches the field falls back to exactly that text and new entries can be
// typed. Typing a ":" after a category asks for its first subcategory. One filter serves one
// store's fields; `comboBoxEntered` starts a new typing sequence.
class TypedTextFilter {
public:
    // The remembered typed text holds at most this many characters; beyond, it is forgotten.
    static constexpr qsizetype maximumTypedLength = 255;

    // Without `subcategories` a final ":" is typed like any other character (fields of names,
    // such as the output format field, where a colon means nothing).
    explicit TypedTextFilter(bool subcategories = true) : m_subcategories(subcategories) {}

    // A new typing sequence starts: the typed text is unknown.
    void comboBoxEntered() { m_typed.reset(); }

    PartialStringCheck isPartialStringValid(const QVariantList& entries, const QString& proposed,
                                            TextRange proposedSelection, const QString& original,
                                            TextRange originalSelection);

    // The remembered typed text; nothing while it is unknown.
    const std::optional<QString>& typedText() const { return m_typed; }

private:
    PartialStringCheck fallBack() const;

    std::optional<QString> m_typed;
    bool m_subcategories = true;
};

} // namespace tallyfox
