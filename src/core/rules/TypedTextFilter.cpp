/*
 * Completes a field from a list while tracking what the user really typed. Each call first updates
 * m_typed from the change between the original and proposed text, then looks for an entry to fill
 * in. An empty m_typed means nothing typed yet, whereas no value means unknown, and then the
 * proposed text is accepted when no entry fits.
 */
#include "core/rules/TypedTextFilter.h"

#include <algorithm>

namespace tallyfox {

PartialStringCheck TypedTextFilter::fallBack() const
{
    if (m_typed)
        return PartialStringCheck::replaced(*m_typed, {m_typed->size(), 0});
    return PartialStringCheck::accepted();
}

PartialStringCheck TypedTextFilter::isPartialStringValid(const QVariantList& entries, const QString& proposed,
                                                         TextRange proposedSelection, const QString& original,
                                                         TextRange originalSelection)
{
    const qsizetype s = originalSelection.start;
    const qsizetype l = originalSelection.length;

    // Everything was selected (or the field was empty): what follows is all typed afresh.
    if (s == 0 && l == original.size())
        m_typed = QString();

    // With "Food" shown and "od" selected, the unselected part ends at 2. Typing "o" puts the
    // cursor at 3, an addition; Backspace leaves it at 2, a deletion. No completion is offered
    // here, or deleted text would come straight back.
    if (proposedSelection.start <= original.size() - l) {
        // Nothing was added at the end: a deletion, or typing in the middle.
        if (s + l == original.size() && m_typed && m_typed->size() > proposed.size())
            m_typed->chop(1);
        else
            m_typed.reset();
        return PartialStringCheck::accepted();
    }

    // Characters were added at the end.
    if (m_typed) {
        if (proposed.size() > m_typed->size()) {
            // Takes just the new characters: from "Foo" with s = 2 and the cursor at 3 this is
            // "o", so a typed "Fo" becomes "Foo".
            const QStringView added =
                QStringView(proposed).mid(s, std::max<qsizetype>(0, proposedSelection.start - s));
            // Forgetting the text, rather than cutting it, keeps fallBack from putting a shortened
            // text into the field.
            if (m_typed->size() + added.size() > maximumTypedLength)
                m_typed.reset();
            else
                m_typed->append(added);
        } else {
            m_typed.reset();
        }
    }

    const bool subcategory = m_subcategories && proposed.endsWith(u':');
    const QStringView stem = subcategory ? QStringView(proposed).chopped(1) : QStringView(proposed);
    const std::optional<qsizetype> candidate = shortestCompletion(
        entries.size(), [&entries](qsizetype i) { return entries.at(i).toString(); }, stem);
    if (!candidate)
        return fallBack();

    if (!subcategory) {
        // The part after the cursor is selected so that the next key overwrites it: "Food" with
        // the cursor at 3 selects {3, 1}.
        const QString entry = entries.at(*candidate).toString();
        return PartialStringCheck::replaced(
            entry, {proposedSelection.start, entry.size() - proposedSelection.start});
    }

    // The first subcategory of the stem, from the shortest candidate on.
    for (qsizetype i = *candidate; i < entries.size(); ++i) {
        const QString entry = entries.at(i).toString();
        if (entry.size() < stem.size())
            break;
        if (!QStringView(entry).startsWith(stem, Qt::CaseInsensitive))
            continue;
        // Searching from the stem's end passes over colons inside the stem. For "Auto:", the entry
        // "Auto:Fuel" has its colon at 4, so "Fuel" is selected as {5, 4}.
        const qsizetype colon = entry.indexOf(u':', stem.size());
        if (colon >= 0)
            return PartialStringCheck::replaced(entry, {colon + 1, entry.size() - colon - 1});
    }
    return fallBack();
}

} // namespace tallyfox
