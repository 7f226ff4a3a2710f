#pragma once

#include "core/base/Decimal.h"
#include "core/rules/Transaction.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace tallyfox {

// The split entries of one split table being edited (category, memo and amount of each part,
// as typed), and the rule that keeps their amounts adding up to the whole. Amounts are read
// and summed as exact decimals, so no cent is lost however large the amount. The instruction
// editor keeps one for the instruction and one for the amount instruction shown; the bank
// dialogues' split tables follow the same rule.
class SplitList {
public:
    SplitList() = default;
    explicit SplitList(const QVariantList& entries) : m_entries(entries) {}

    // A split with "" under category, memo and amount.
    static QVariantMap emptySplit();

    const QVariantList& entries() const { return m_entries; }
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }

    void append(const QVariantMap& entry) { m_entries.append(entry); }
    void appendEmpty() { m_entries.append(emptySplit()); }
    // Removes the rows, from the last to the first; rows outside the list are passed over.
    void removeRows(QList<qsizetype> rows);
    // Puts `text` under `key` in the row's entry.
    void setValue(qsizetype row, const QString& key, const QString& text);

    // The amount a split's text stands for when splits are balanced: read as the readers read
    // amounts (a decimal comma, thousands separators, a currency sign), an empty or unreadable
    // text counting as 0.
    static Decimal amountOf(const QString& text);

    // Keeps the amounts adding up to `total`: when they do not, one split takes the difference,
    // written with `decimals` decimals (rounded half away from zero): the first split, or, with
    // `canCreate` and a single split, a new one appended for it. Answers the row that was given
    // an amount; nothing when the amounts added up already, the list is empty, or the sum would
    // not fit.
    std::optional<qsizetype> balance(const QString& total, bool canCreate, int decimals);
    // The same, the difference written by `written` (the bank dialogues write it as the run
    // writes computed amounts).
    std::optional<qsizetype> balance(const QString& total, bool canCreate,
                                     const std::function<QString(const Decimal&)>& written);
    // Puts `value` under `key` in the row's entry, whatever its kind.
    void setEntryValue(qsizetype row, const QString& key, const QVariant& value);

private:
    QVariantList m_entries;
};

} // namespace tallyfox
