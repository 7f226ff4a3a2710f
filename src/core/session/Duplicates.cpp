#include "core/session/Duplicates.h"

#include "core/base/Decimal.h"
#include "core/base/Records.h"
#include "core/prefs/ZuPrefs.h"

#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <map>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace tallyfox::duplicates {

namespace {

QString comparable(const QString& description)
{
    return description.simplified().toCaseFolded();
}

bool sameAmount(const QString& a, const QString& b)
{
    const std::optional<Decimal> first = Decimal::parse(a);
    const std::optional<Decimal> second = Decimal::parse(b);
    return first && second && *first == *second;
}

// The date as Qt::ISODate writes it ("2024-03-01"), without its general formatting for the
// years of four digits.
QString isoDate(QDate date)
{
    int year = 0;
    int month = 0;
    int day = 0;
    date.getDate(&year, &month, &day);
    if (!date.isValid() || year < 1 || year > 9999)
        return date.toString(Qt::ISODate);
    const auto digit = [](int value) { return QChar(u'0' + value % 10); };
    const QChar text[] = {digit(year / 1000),
                          digit(year / 100),
                          digit(year / 10),
                          digit(year),
                          u'-',
                          digit(month / 10),
                          digit(month),
                          u'-',
                          digit(day / 10),
                          digit(day)};
    return QString(text, std::size(text));
}

} // namespace

std::optional<Entry> entryOf(const TransactionList& list, qsizetype index)
{
    const Transaction& t = list.at(index);
    if (t.isError() || !t.hasValue || !t.parsedDate.isValid())
        return std::nullopt;
    Entry entry;
    if (t.fitid.present())
        entry.fitid = list.text(t.fitid).trimmed();
    entry.date = t.parsedDate;
    entry.amount = t.value.toString();
    entry.description = list.text(t.description);
    return entry;
}

std::vector<qsizetype> find(const std::vector<std::optional<Entry>>& entries, const QList<Entry>& history,
                            qint64 window)
{
    std::vector<bool> taken(std::size_t(history.size()), false);
    std::vector<bool> found(entries.size(), false);

    // First the ids: a transaction whose id the history holds is that one.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!entries[i] || entries[i]->fitid.isEmpty())
            continue;
        for (qsizetype h = 0; h < history.size(); ++h) {
            if (!taken[std::size_t(h)] && history[h].fitid == entries[i]->fitid) {
                taken[std::size_t(h)] = true;
                found[i] = true;
                break;
            }
        }
    }
    // Then date, amount and description, for what no id found (a bank that changes its ids
    // between downloads, or input without ids): each earlier transaction goes to the nearest
    // date within the window, nearest pairs first. Ids that differ do not keep two transactions
    // apart: banks change them.
    struct Pair {
        qint64 distance;
        std::size_t input;
        qsizetype earlier;
    };
    std::vector<Pair> pairs;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (found[i] || !entries[i])
            continue;
        const Entry& entry = *entries[i];
        const QString description = comparable(entry.description);
        for (qsizetype h = 0; h < history.size(); ++h) {
            const Entry& earlier = history[h];
            if (taken[std::size_t(h)] || !earlier.date.isValid())
                continue;
            const qint64 distance = std::llabs(earlier.date.daysTo(entry.date));
            if (distance > window || !sameAmount(earlier.amount, entry.amount) ||
                comparable(earlier.description) != description)
                continue;
            pairs.push_back({distance, i, h});
        }
    }
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const Pair& a, const Pair& b) { return a.distance < b.distance; });
    for (const Pair& pair : pairs) {
        if (found[pair.input] || taken[std::size_t(pair.earlier)])
            continue;
        found[pair.input] = true;
        taken[std::size_t(pair.earlier)] = true;
    }
    std::vector<qsizetype> indices;
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (found[i])
            indices.push_back(qsizetype(i));
    }
    return indices;
}

QList<Entry> history(const QString& account)
{
    QList<Entry> entries;
    if (!gPrefs)
        return entries;
    const QVariantList list = gPrefs->objectForKey(historyKey).toMap().value(account).toList();
    entries.reserve(list.size());
    for (const QVariant& item : list) {
        const QVariantMap map = item.toMap();
        entries.append(Entry{text(map, fitidKey), QDate::fromString(text(map, dateKey), Qt::ISODate),
                             text(map, amountKey), text(map, descriptionKey), text(map, fileKey)});
    }
    return entries;
}

qint64 dateWindow()
{
    if (!gPrefs || !gPrefs->objectForKey(dateWindowKey).isValid())
        return defaultDateWindow;
    return std::max<qint64>(0, gPrefs->objectForKey(dateWindowKey).toLongLong());
}

namespace {

// The entries as the store keeps them: dictionaries of the same keys, each made as a copy of an
// entry of those keys (laid out once, without a search or a rebalance for each key) whose values
// are then set in place, in the keys' order. The file is the same for every entry of a run.
class StoredEntries {
public:
    explicit StoredEntries(const QString& file)
    {
        for (Layout* layout : {&m_withId, &m_withoutId}) {
            layout->keys.emplace(amountKey, QVariant());
            layout->keys.emplace(dateKey, QVariant());
            layout->keys.emplace(descriptionKey, QVariant());
            layout->keys.emplace(fileKey, file);
        }
        m_withId.keys.emplace(fitidKey, QVariant());
        for (Layout* layout : {&m_withId, &m_withoutId}) {
            for (const auto& [key, value] : layout->keys)
                layout->order.push_back(key == amountKey        ? Field::Amount
                                        : key == dateKey        ? Field::Date
                                        : key == descriptionKey ? Field::Description
                                        : key == fitidKey       ? Field::Fitid
                                                                : Field::File);
        }
    }

    QVariant entry(QString fitid, QDate date, QString amount, QString description) const
    {
        const Layout& layout = fitid.isEmpty() ? m_withoutId : m_withId;
        std::map<QString, QVariant> entry(layout.keys);
        auto value = entry.begin();
        for (const Field field : layout.order) {
            switch (field) {
            case Field::Amount:
                value->second = QVariant(std::move(amount));
                break;
            case Field::Date:
                value->second = QVariant(isoDate(date));
                break;
            case Field::Description:
                value->second = QVariant(std::move(description));
                break;
            case Field::Fitid:
                value->second = QVariant(std::move(fitid));
                break;
            case Field::File:
                break;
            }
            ++value;
        }
        return QVariant(QVariantMap(std::move(entry)));
    }

private:
    enum class Field : quint8 { Amount, Date, Description, Fitid, File };
    struct Layout {
        std::map<QString, QVariant> keys;
        std::vector<Field> order; // the field of each key, in the keys' order
    };
    Layout m_withId;
    Layout m_withoutId;
};

// Puts the last `historyLimit` of the account's history and `count` new entries (of which only
// the newest are made, `entryAt(i)` for i below `count`) under the account.
template <typename EntryAt> void store(const QString& account, qsizetype count, const EntryAt& entryAt)
{
    QVariantMap all = gPrefs->objectForKey(historyKey).toMap();
    const qsizetype fresh = std::min(count, historyLimit);
    QVariantList list;
    // Of a run that wrote as many as the limit, the earlier history is dropped without being read.
    if (fresh < historyLimit) {
        const QVariantList before = all.value(account).toList();
        const qsizetype kept = std::min(before.size(), historyLimit - fresh);
        list.reserve(kept + fresh);
        for (qsizetype i = before.size() - kept; i < before.size(); ++i)
            list.append(before.at(i));
    } else {
        list.reserve(fresh);
    }
    for (qsizetype i = count - fresh; i < count; ++i)
        list.append(entryAt(i));
    all.insert(account, list);
    gPrefs->setObject(all, historyKey);
}

} // namespace

void record(const QString& account, const QList<Entry>& written, const QString& file)
{
    if (!gPrefs || written.isEmpty())
        return;
    const StoredEntries entries(file);
    store(account, written.size(), [&](qsizetype i) {
        const Entry& entry = written.at(i);
        return entries.entry(entry.fitid, entry.date, entry.amount, entry.description);
    });
}

void record(const QString& account, const TransactionList& list, const std::vector<Written>& written,
            const QString& file)
{
    if (!gPrefs || written.empty())
        return;
    const StoredEntries entries(file);
    store(account, qsizetype(written.size()), [&](qsizetype i) {
        const Written& entry = written[std::size_t(i)];
        const Transaction& t = list.at(entry.index);
        return entries.entry(t.fitid.present() ? list.text(t.fitid).trimmed() : QString(), t.parsedDate,
                             t.value.toString(), list.text(entry.description));
    });
}

} // namespace tallyfox::duplicates
