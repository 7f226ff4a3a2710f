#include "core/session/Duplicates.h"

#include "core/base/Decimal.h"
#include "core/base/Records.h"
#include "core/prefs/ZuPrefs.h"

#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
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

void record(const QString& account, const QList<Entry>& written, const QString& file)
{
    if (!gPrefs || written.isEmpty())
        return;
    QVariantMap all = gPrefs->objectForKey(historyKey).toMap();
    // Only the newest `historyLimit` entries stay: of a run that wrote more, only its last ones
    // are made, and the earlier history is dropped without being read.
    const qsizetype fresh = std::min(written.size(), historyLimit);
    QVariantList list;
    if (fresh < historyLimit) {
        list = all.value(account).toList();
        const qsizetype kept = historyLimit - fresh;
        if (list.size() > kept)
            list.erase(list.begin(), list.begin() + (list.size() - kept));
    }
    list.reserve(list.size() + fresh);
    for (qsizetype i = written.size() - fresh; i < written.size(); ++i) {
        const Entry& entry = written.at(i);
        QVariantMap map{{dateKey, isoDate(entry.date)},
                        {amountKey, entry.amount},
                        {descriptionKey, entry.description},
                        {fileKey, file}};
        if (!entry.fitid.isEmpty())
            map.insert(fitidKey, entry.fitid);
        list.append(map);
    }
    all.insert(account, list);
    gPrefs->setObject(all, historyKey);
}

} // namespace tallyfox::duplicates
