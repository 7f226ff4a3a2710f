/*
 * Balances split entries held as maps, moving the difference between their summed amounts and a
 * total into one entry. Amounts are parsed anew from the entries' text at each balancing, so data
 * runs from text to exact decimals and back to text, through a writer the caller supplies or one
 * built from a decimal count. Edits to a row outside the list are ignored.
 */
#include "core/rules/SplitList.h"

#include "core/scan/AmountText.h"

#include <QVariantMap>

#include <algorithm>

namespace tallyfox {

QVariantMap SplitList::emptySplit()
{
    return {{split::category, QString()}, {split::memo, QString()}, {split::amount, QString()}};
}

void SplitList::removeRows(QList<qsizetype> rows)
{
    // Duplicates must go: with rows 1 and 1, the second removal would take the entry that moved up
    // from row 2.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        if (*it >= 0 && *it < m_entries.size())
            m_entries.removeAt(*it);
    }
}

void SplitList::setValue(qsizetype row, const QString& key, const QString& text)
{
    setEntryValue(row, key, text);
}

void SplitList::setEntryValue(qsizetype row, const QString& key, const QVariant& value)
{
    if (row < 0 || row >= m_entries.size())
        return;
    QVariantMap entry = m_entries.at(row).toMap();
    entry.insert(key, value);
    m_entries[row] = entry;
}

Decimal SplitList::amountOf(const QString& text)
{
    const AmountText read = AmountText::read(text);
    return read.isAmount() ? read.value : Decimal();
}

std::optional<qsizetype> SplitList::balance(const QString& total, bool canCreate, int decimals)
{
    const int places = std::max(0, decimals);
    return balance(total, canCreate, [places](const Decimal& amount) { return amount.toString(places); });
}

std::optional<qsizetype> SplitList::balance(const QString& total, bool canCreate,
                                            const std::function<QString(const Decimal&)>& written)
{
    if (m_entries.isEmpty())
        return std::nullopt;
    const Decimal whole = amountOf(total);
    Decimal sum;
    for (const QVariant& entry : std::as_const(m_entries)) {
        const std::optional<Decimal> added =
            sum.plus(amountOf(entry.toMap().value(split::amount).toString()));
        if (!added)
            return std::nullopt;
        sum = *added;
    }
    if (sum == whole)
        return std::nullopt;
    // With total 100, splits of 60 and 30 become 70 and 30; a lone 60 with canCreate stays and
    // gains a second split of 40.
    qsizetype adjusted = 0;
    if (canCreate && m_entries.size() == 1) {
        appendEmpty();
        adjusted = 1;
    }
    // Its amount becomes the whole less what the other splits hold.
    const Decimal own = amountOf(m_entries.at(adjusted).toMap().value(split::amount).toString());
    const std::optional<Decimal> others = sum.plus(own.negated());
    const std::optional<Decimal> amount = others ? whole.plus(others->negated()) : std::nullopt;
    if (!amount) {
        // Takes back the row appended above, so a failed calculation leaves the list as it was.
        if (adjusted == 1)
            m_entries.removeLast();
        return std::nullopt;
    }
    setValue(adjusted, split::amount, written(*amount));
    return adjusted;
}

} // namespace tallyfox
