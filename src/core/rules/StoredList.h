#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>

namespace tallyfox::storedlist {

// The one way the rule and list stores keep their lists: read the list from the store at every
// call, change a copy, put it back whole and save the store at once. Nothing is cached but by
// KeptList, which reads again after any change of the store.

// Whether the store holds a value under `key`.
bool exists(const QString& key);

// The list under `key`; empty when the store has none (or holds something else there).
QVariantList read(const QString& key);

// Puts `list` under `key` and saves the store.
void write(const QString& key, const QVariantList& list);

// The list under `key` for what asks for it with every transaction: read from the store once,
// and again only after the store changed (or another store took its place). The list kept
// holds the stored list's data, so while it is unchanged its data pointer stays the same.
class KeptList {
public:
    explicit KeptList(QString key) : m_key(std::move(key)) {}

    const QVariantList& current();

private:
    QString m_key;
    QVariantList m_list;
    quint64 m_changeCount = 0; // no store has this
};

// Whether `kept` is still `list`: a copy taken of a list KeptList holds shares its data until
// the stored list changes, so the same data and size mean the same list. For what a caller makes
// from a kept list once and keeps beside a copy of it.
inline bool sameList(const QVariantList& kept, const QVariantList& list)
{
    return kept.constData() == list.constData() && kept.size() == list.size();
}

// Index of the first entry whose text is exactly `text`; -1 when none is.
qsizetype indexOfString(const QVariantList& list, const QString& text);

// Index before which `text` goes to keep `list[0, end)` sorted without regard to case: the first
// entry there that sorts after it, or `end`. The part must be sorted (it is found by halving).
qsizetype sortedInsertionIndex(const QVariantList& list, const QString& text, qsizetype end);

} // namespace tallyfox::storedlist
