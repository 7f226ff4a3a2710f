#include "core/rules/Instructions.h"

#include "core/prefs/Preferences.h"
#include "core/rules/StoredList.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace tallyfox {

namespace {

// The records are read in place: the list shares its elements with the store.
const QVariantMap& recordAt(const QVariantList& list, qsizetype index)
{
    static const QVariantMap none;
    const QVariant& value = list.at(index);
    if (value.typeId() != QMetaType::QVariantMap)
        return none;
    return *static_cast<const QVariantMap*>(value.constData());
}

// The text as QString::toCaseFolded folds it. Text of ASCII characters only, as nearly every
// bank description is, folds to its lower case, made here without the library's general pass.
QString caseFolded(const QString& text)
{
    QString folded(text.size(), Qt::Uninitialized);
    QChar* out = folded.data();
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            return text.toCaseFolded();
        *out++ = QChar(u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u);
    }
    return folded;
}

// Matching without regard to case against a text folded once per match, instead of folding the
// text again for every instruction as a comparison without regard to case would.
class FoldedText {
public:
    explicit FoldedText(const QString& text) : m_text(text), m_folded(caseFolded(text)) {}

    bool startsWith(const QString& needle) const
    {
        if (needle.size() > m_folded.size())
            return false;
        if (hasSurrogates(needle))
            return m_text.startsWith(needle, Qt::CaseInsensitive);
        // Most instructions differ in their first character: fold only as far as needed.
        for (qsizetype j = 0; j < needle.size(); ++j) {
            if (m_folded.at(j).unicode() != QChar::toCaseFolded(needle.at(j).unicode()))
                return false;
        }
        return true;
    }

    bool contains(const QString& needle) const
    {
        if (hasSurrogates(needle))
            return m_text.contains(needle, Qt::CaseInsensitive);
        const qsizetype n = needle.size();
        if (n == 0)
            return true;
        const char16_t first = QChar::toCaseFolded(needle.at(0).unicode());
        for (qsizetype i = 0, last = m_folded.size() - n; i <= last; ++i) {
            if (m_folded.at(i).unicode() != first)
                continue;
            qsizetype j = 1;
            while (j < n && m_folded.at(i + j).unicode() == QChar::toCaseFolded(needle.at(j).unicode()))
                ++j;
            if (j == n)
                return true;
        }
        return false;
    }

    const QString& folded() const { return m_folded; }

private:
    // Cased letters beyond the basic plane fold as pairs: those are left to the library.
    static bool hasSurrogates(const QString& s)
    {
        return std::any_of(s.cbegin(), s.cend(), [](QChar ch) { return ch.isSurrogate(); });
    }

    const QString& m_text;
    QString m_folded;
};

// The match strings of one stored list for matching by prefix, so that a match looks up the
// beginnings of the text instead of walking the list: each match string folded as FoldedText
// compares it, with the first position in the list that has it. An index is built for the
// list's data as the store shares it; a changed list is a new one, and gets a new index. The
// index keeps the list it was built from, so that its data cannot be freed and its address
// taken by another list while the index is in use.
class PrefixIndex {
    // Looked up by the beginnings of the text without making a string of each.
    struct ViewHash {
        using is_transparent = void;
        size_t operator()(QStringView view) const { return qHash(view); }
    };

public:
    static constexpr qsizetype NotFound = -1;

    bool isFor(const QVariantList& list) const
    {
        return m_built && m_list.constData() == list.constData() && m_list.size() == list.size();
    }

    void build(const QVariantList& list, const QString& with)
    {
        m_list = list;
        m_first.clear();
        m_byLibrary.clear();
        m_lengths.clear();
        m_first.reserve(list.size());
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QVariantMap& record = recordAt(list, i);
            const auto found = record.constFind(with);
            if (found == record.constEnd())
                continue;
            const QString match = found->toString();
            if (std::any_of(match.cbegin(), match.cend(), [](QChar ch) { return ch.isSurrogate(); })) {
                m_byLibrary.push_back(i);
                continue;
            }
            QString key(match.size(), Qt::Uninitialized);
            for (qsizetype j = 0; j < match.size(); ++j)
                key[j] = QChar(QChar::toCaseFolded(match.at(j).unicode()));
            m_first.try_emplace(key, i);
            m_lengths.push_back(key.size());
        }
        std::sort(m_lengths.begin(), m_lengths.end());
        m_lengths.erase(std::unique(m_lengths.begin(), m_lengths.end()), m_lengths.end());
        m_built = true;
    }

    // The first instruction in list order whose match string begins `text`, or with `longest`
    // the one with the longest such match string (the first of equally long ones; an empty
    // match string is never the longest). `folded` is the text as FoldedText folds it.
    qsizetype find(const QString& text, const QString& folded, bool longest, const QString& with) const
    {
        qsizetype best = NotFound;
        qsizetype bestLength = 0;
        const auto consider = [&](qsizetype index, qsizetype length) {
            if (longest) {
                if (length > bestLength || (length == bestLength && length > 0 && index < best)) {
                    best = index;
                    bestLength = length;
                }
            } else if (best == NotFound || index < best) {
                best = index;
            }
        };
        // Only the beginnings as long as some match string can be one.
        for (const qsizetype length : m_lengths) {
            if (length > folded.size())
                break;
            if (longest && length == 0)
                continue;
            const auto found = m_first.find(QStringView(folded).left(length));
            if (found != m_first.end())
                consider(found->second, length);
        }
        for (const qsizetype i : m_byLibrary) {
            const QString match = recordAt(m_list, i).value(with).toString();
            if (text.startsWith(match, Qt::CaseInsensitive))
                consider(i, match.size());
        }
        return best;
    }

    const QVariantList& list() const { return m_list; }

private:
    QVariantList m_list;
    std::unordered_map<QString, qsizetype, ViewHash, std::equal_to<>> m_first;
    std::vector<qsizetype> m_byLibrary; // match strings with surrogates: compared one by one
    std::vector<qsizetype> m_lengths;   // the lengths of the folded match strings, ascending, each once
    bool m_built = false;
};

// Below this many instructions a walk through the list is as quick as an index.
constexpr qsizetype indexedListSize = 64;

PrefixIndex& prefixIndexFor(const QString& with)
{
    static PrefixIndex description;
    static PrefixIndex category;
    return with == instr::descriptionMatch ? description : category;
}

} // namespace

QString Instructions::matchString(const InstructionRecord& record)
{
    const auto description = record.constFind(instr::descriptionMatch);
    if (description != record.constEnd())
        return description->toString();
    return record.value(instr::categoryMatch).toString();
}

std::optional<InstructionRecord> Instructions::instructionMatching(const QString& text,
                                                                   const QString& with) const
{
    const QVariantList list = storedlist::read(listKey::instructions);
    if (list.isEmpty())
        return std::nullopt;
    const bool longest = Preferences::isOn(options::longestInstructionMatch);
    const bool contains =
        with == instr::descriptionMatch && Preferences::isOn(options::matchDescriptionWithContains);

    const FoldedText folded(text);

    if (!contains && !text.isEmpty() && list.size() >= indexedListSize &&
        (with == instr::descriptionMatch || with == instr::categoryMatch)) {
        PrefixIndex& index = prefixIndexFor(with);
        if (!index.isFor(list))
            index.build(list, with);
        const qsizetype found = index.find(text, folded.folded(), longest, with);
        if (found == NotFound)
            return std::nullopt;
        return recordAt(list, found);
    }

    qsizetype best = NotFound;
    qsizetype bestLength = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QVariantMap& record = recordAt(list, i);
        const auto found = record.constFind(with);
        if (found == record.constEnd())
            continue;
        const QString match = found->toString();
        if (text.isEmpty()) {
            if (match.isEmpty())
                return record;
            continue;
        }
        const bool matches = contains ? !match.isEmpty() && folded.contains(match) : folded.startsWith(match);
        if (!matches)
            continue;
        if (!longest)
            return record;
        if (match.size() > bestLength) {
            best = i;
            bestLength = match.size();
        }
    }
    if (best == NotFound)
        return std::nullopt;
    return recordAt(list, best);
}

std::optional<InstructionRecord> Instructions::instructionFor(const QString& match) const
{
    const QVariantList list = storedlist::read(listKey::instructions);
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QVariantMap& record = recordAt(list, i);
        if (QString::compare(matchString(record), match, Qt::CaseInsensitive) == 0)
            return record;
    }
    return std::nullopt;
}

qint64 Instructions::setInstruction(const InstructionRecord& record)
{
    QVariantList list = storedlist::read(listKey::instructions);
    const QString match = matchString(record);
    qsizetype at = list.size();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const int order = QString::compare(matchString(recordAt(list, i)), match, Qt::CaseInsensitive);
        if (order == 0) {
            list[i] = record;
            storedlist::write(listKey::instructions, list);
            return i;
        }
        if (order > 0) {
            at = i;
            break;
        }
    }
    list.insert(at, record);
    storedlist::write(listKey::instructions, list);
    return at;
}

void Instructions::removeInstruction(const InstructionRecord& record)
{
    QVariantList list = storedlist::read(listKey::instructions);
    const QString match = matchString(record);
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (QString::compare(matchString(recordAt(list, i)), match, Qt::CaseInsensitive) == 0) {
            list.removeAt(i);
            storedlist::write(listKey::instructions, list);
            return;
        }
    }
}

void Instructions::removeInstructionAtIndex(qsizetype index)
{
    QVariantList list = storedlist::read(listKey::instructions);
    if (index < 0 || index >= list.size())
        return;
    list.removeAt(index);
    storedlist::write(listKey::instructions, list);
}

InstructionRecord Instructions::instructionAtIndex(qsizetype index) const
{
    const QVariantList list = storedlist::read(listKey::instructions);
    if (index < 0 || index >= list.size())
        return {};
    return recordAt(list, index);
}

qsizetype Instructions::numberOfInstructions() const
{
    return storedlist::read(listKey::instructions).size();
}

QVariantList Instructions::getInstructionsArray() const
{
    return storedlist::read(listKey::instructions);
}

void Instructions::setInstructionsArray(const QVariantList& list)
{
    storedlist::write(listKey::instructions, list);
}

qsizetype Instructions::numberOfItems() const
{
    return numberOfInstructions();
}

QString Instructions::objectValueForItemAtIndex(qsizetype index) const
{
    const QVariantList list = storedlist::read(listKey::instructions);
    if (index < 0 || index >= list.size())
        return QString();
    return matchString(recordAt(list, index));
}

qsizetype Instructions::indexOfItemWithStringValue(const QString& value) const
{
    const QVariantList list = storedlist::read(listKey::instructions);
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (matchString(recordAt(list, i)) == value)
            return i;
    }
    return NotFound;
}

std::optional<QString> Instructions::completedString(const QString& typed) const
{
    const QVariantList list = storedlist::read(listKey::instructions);
    const std::optional<qsizetype> found = shortestCompletion(
        list.size(), [&list](qsizetype i) { return matchString(recordAt(list, i)); }, typed);
    if (!found)
        return std::nullopt;
    return matchString(recordAt(list, *found));
}

PartialStringCheck Instructions::isPartialStringValid(const QString& proposed, TextRange proposedSelection,
                                                      const QString& original,
                                                      TextRange originalSelection) const
{
    return restrictiveCompletionFilter(completedString(proposed), proposed, proposedSelection, original,
                                       originalSelection);
}

} // namespace tallyfox
