/*
 * Checks each edit of a match field against a remembered text while shorten-only is on, and
 * accepts everything while it is off. Switching off leaves the old text in place, where it is not
 * consulted.
 */
#include "core/rules/ZuDescriptionMatchFormatter.h"

namespace tallyfox {

void ZuDescriptionMatchFormatter::shortenOnly(const std::optional<QString>& text)
{
    m_shortenOnly = text.has_value();
    if (text)
        m_matchText = *text;
}

PartialStringCheck ZuDescriptionMatchFormatter::isPartialStringValid(const QString& proposed, TextRange,
                                                                     const QString& original,
                                                                     TextRange originalSelection) const
{
    if (!m_shortenOnly)
        return PartialStringCheck::accepted();
    // For "COFFEE SHOP", "coffee" passes, while "" and "shop" are refused and the original text
    // and selection return.
    if (!proposed.isEmpty() && proposed.size() <= m_matchText.size() &&
        m_matchText.startsWith(proposed, Qt::CaseInsensitive))
        return PartialStringCheck::accepted();
    return PartialStringCheck::refused(original, originalSelection);
}

} // namespace tallyfox
