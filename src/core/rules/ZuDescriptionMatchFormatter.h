#pragma once

#include "core/rules/CompletionFilter.h"

#include <QString>

#include <optional>

namespace tallyfox {

// The formatter of the match field of the new-instruction dialogue and the instruction editor.
// In shorten-only mode the field may hold only a non-empty beginning of the text to match (the
// transaction's description), so the user can shorten a prefix match but not change it.
class ZuDescriptionMatchFormatter {
public:
    // With a text: that text is to be matched and shorten-only is on. With none: off.
    void shortenOnly(const std::optional<QString>& text);
    bool isShortenOnly() const { return m_shortenOnly; }

    // Every text while shorten-only is off; otherwise only a non-empty text, no longer than the
    // text to match, that begins it without regard to case.
    PartialStringCheck isPartialStringValid(const QString& proposed, TextRange proposedSelection,
                                            const QString& original, TextRange originalSelection) const;

private:
    QString m_matchText;
    bool m_shortenOnly = false;
};

} // namespace tallyfox
