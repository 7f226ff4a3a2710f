#include "core/rules/Descriptions.h"

#include "core/rules/RuleKeys.h"
#include "core/rules/StoredList.h"

#include <QSet>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace tallyfox {

namespace {

// A number up to 0x10FFFF as UTF-8 writes it (surrogates too): the bytes keep the order of the
// numbers, and no number's bytes begin another's.
char* putUtf8(char32_t value, char* out)
{
    if (value < 0x80) {
        *out++ = char(value);
        return out;
    }
    if (value < 0x800) {
        *out++ = char(0xC0 | value >> 6);
    } else if (value < 0x10000) {
        *out++ = char(0xE0 | value >> 12);
        *out++ = char(0x80 | (value >> 6 & 0x3F));
    } else {
        *out++ = char(0xF0 | value >> 18);
        *out++ = char(0x80 | (value >> 12 & 0x3F));
        *out++ = char(0x80 | (value >> 6 & 0x3F));
    }
    *out++ = char(0x80 | (value & 0x3F));
    return out;
}

// The key of a text as QString::compare without regard to case sees it: every UTF-16 unit
// case-folded, a low surrogate after a high one standing for the folded character of the pair.
// Comparing two keys byte by byte, the shorter first when one runs out, orders the texts as
// that compare does.
void appendKey(QStringView text, std::string& key)
{
    const size_t begin = key.size();
    key.resize(begin + 4 * size_t(text.size())); // the most a unit can take
    char* out = key.data() + begin;
    char32_t last = 0;
    for (const QChar c : text) {
        const char32_t unit = c.unicode();
        if (unit < 0x80) {
            *out++ = char(unit >= u'A' && unit <= u'Z' ? unit + 0x20 : unit);
        } else {
            const char32_t point = QChar::isLowSurrogate(unit) && QChar::isHighSurrogate(last)
                                       ? QChar::surrogateToUcs4(char16_t(last), char16_t(unit))
                                       : unit;
            out = putUtf8(QChar::toCaseFolded(point), out);
        }
        last = unit;
    }
    key.resize(size_t(out - key.data()));
}

} // namespace

Descriptions::Descriptions() : StringListStore(listKey::descriptions) {}

void Descriptions::addDescription(const QString& description)
{
    if (description.isEmpty())
        return;
    // Every written transaction adds its description, and most are in the list already: the
    // texts found there are kept for the list as stored, so a repeated one costs a lookup, not
    // a search. The kept copy holds the list's data, so the same data pointer means the same
    // list; any change to the stored list gives it new data and the texts are found afresh.
    struct Found {
        QVariantList list;
        QSet<QString> texts;
    };
    static Found found;
    static storedlist::KeptList stored(listKey::descriptions);
    QVariantList entries = stored.current();
    if (!storedlist::sameList(found.list, entries)) {
        found.list = entries;
        found.texts.clear();
    } else if (found.texts.contains(description)) {
        return;
    }
    // The list is sorted without regard to case: the description goes after every entry that
    // sorts with it or before it, unless one of those that sort with it is the very text.
    const qsizetype at = storedlist::sortedInsertionIndex(entries, description, entries.size());
    for (qsizetype i = at - 1; i >= 0; --i) {
        const QString entry = entries.at(i).toString();
        if (entry == description) {
            found.texts.insert(description);
            return;
        }
        if (QString::compare(entry, description, Qt::CaseInsensitive) != 0)
            break;
    }
    entries.insert(at, description);
    store(entries);
}

void Descriptions::addDescriptions(const QStringList& descriptions)
{
    const QVariantList entries = list();
    QSet<QString> present; // empty when the list is being seeded
    for (const QVariant& entry : entries)
        present.insert(entry.toString());

    // The new ones with their keys, in a stable order of the keys: the order that adding them
    // one by one gives, with one fold per text instead of one per comparison.
    struct Candidate {
        // The first 16 bytes of the key as two numbers (zeros after its end): most keys differ
        // there, and are ordered without a look at the rest.
        quint64 head[2];
        std::string_view key;
        qsizetype index; // in `descriptions`

        bool operator<(const Candidate& other) const
        {
            if (head[0] != other.head[0])
                return head[0] < other.head[0];
            if (head[1] != other.head[1])
                return head[1] < other.head[1];
            const int order = key.compare(other.key);
            return order < 0 || (order == 0 && index < other.index);
        }
    };
    const auto headOf = [](std::string_view key, size_t from) {
        quint64 value = 0;
        for (size_t i = from; i < from + 8; ++i)
            value = value << 8 | (i < key.size() ? quint8(key[i]) : 0);
        return value;
    };
    std::string keys;
    std::vector<std::pair<size_t, qsizetype>> spans; // where each key ends, and its text
    spans.reserve(size_t(descriptions.size()));
    qsizetype length = 0;
    for (const QString& description : descriptions)
        length += description.size();
    keys.reserve(4 * size_t(length));
    for (qsizetype i = 0; i < descriptions.size(); ++i) {
        if (!descriptions.at(i).isEmpty()) {
            appendKey(descriptions.at(i), keys);
            spans.push_back({keys.size(), i});
        }
    }
    std::vector<Candidate> sorted;
    sorted.reserve(spans.size());
    size_t begin = 0;
    for (const auto& [end, index] : spans) {
        const std::string_view key = std::string_view(keys).substr(begin, end - begin);
        sorted.push_back({{headOf(key, 0), headOf(key, 8)}, key, index});
        begin = end;
    }
    std::sort(sorted.begin(), sorted.end());

    // An exact duplicate has the same key, so it stands in the same run of equal keys, after
    // the first of its kind; it is left out, as is a text the list holds already.
    std::vector<Candidate> added;
    added.reserve(sorted.size());
    for (size_t k = 0; k < sorted.size();) {
        const size_t runBegin = added.size();
        const std::string_view runKey = sorted[k].key;
        for (; k < sorted.size() && sorted[k].key == runKey; ++k) {
            const QString& text = descriptions.at(sorted[k].index);
            if (!present.isEmpty() && present.contains(text))
                continue;
            const bool repeated =
                std::any_of(added.begin() + qsizetype(runBegin), added.end(),
                            [&](const Candidate& kept) { return descriptions.at(kept.index) == text; });
            if (!repeated)
                added.push_back(sorted[k]);
        }
    }
    if (added.empty())
        return;

    // Merged after the list's own entries on ties.
    QVariantList merged;
    merged.reserve(entries.size() + qsizetype(added.size()));
    size_t next = 0;
    std::string entryKey;
    for (const QVariant& entry : entries) {
        entryKey.clear();
        appendKey(entry.toString(), entryKey);
        while (next < added.size() && added[next].key < std::string_view(entryKey))
            merged.append(descriptions.at(added[next++].index));
        merged.append(entry);
    }
    while (next < added.size())
        merged.append(descriptions.at(added[next++].index));
    store(merged);
}

} // namespace tallyfox
