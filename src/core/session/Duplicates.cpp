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
    const int year = date.year();
    if (!date.isValid() || year < 1 || year > 9999)
        return date.toString(Qt::ISODate);
    const auto digit = [](int value) { return QChar(u'0' + value % 10); };
    const int month = date.month();
    const int day = date.day();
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

// An entry as the store keeps it. The dictionary is made in its keys' order, each put after the
// one before without a search.
QVariant storedEntry(const QString& fitid, QDate date, const QString& amount, const QString& description,
                     const QString& file)
{
    std::map<QString, QVariant> entry;
    entry.emplace_hint(entry.end(), amountKey, amount);
    entry.emplace_hint(entry.end(), dateKey, isoDate(date));
    entry.emplace_hint(entry.end(), descriptionKey, description);
    if (!fitid.isEmpty())
        entry.emplace_hint(entry.end(), fitidKey, fitid);
    entry.emplace_hint(entry.end(), fileKey, file);
    return QVariant(QVariantMap(std::move(entry)));
}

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
    store(account, written.size(), [&](qsizetype i) {
        const Entry& entry = written.at(i);
        return storedEntry(entry.fitid, entry.date, entry.amount, entry.description, file);
    });
}

void record(const QString& account, const TransactionList& list, const std::vector<Written>& written,
            const QString& file)
{
    if (!gPrefs || written.empty())
        return;
    store(account, qsizetype(written.size()), [&](qsizetype i) {
        const Written& entry = written[std::size_t(i)];
        const Transaction& t = list.at(entry.index);
        return storedEntry(t.fitid.present() ? list.text(t.fitid).trimmed() : QString(), t.parsedDate,
                           t.value.toString(), list.text(entry.description), file);
    });
}

} // namespace tallyfox::duplicates
