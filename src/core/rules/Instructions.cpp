#include "core/rules/Instructions.h"

#include "core/prefs/Preferences.h"
#include "core/rules/StoredList.h"

#include <QLatin1StringView>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <type_traits>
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

// ASCII folds to its lower case.
constexpr char16_t foldedAscii(char16_t u)
{
    return u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u;
}

// Writes the folded ASCII text to `out`; false at the first character beyond ASCII.
bool foldAscii(QStringView text, char16_t* out)
{
    const char16_t* in = text.utf16();
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        if (in[i] >= 0x80)
            return false;
        out[i] = foldedAscii(in[i]);
    }
    return true;
}

bool foldAscii(QLatin1StringView text, char16_t* out)
{
    const char* in = text.data();
    for (qsizetype i = 0, n = text.size(); i < n; ++i) {
        const auto u = static_cast<unsigned char>(in[i]);
        if (u >= 0x80)
            return false;
        out[i] = foldedAscii(u);
    }
    return true;
}

// The text as QString::toCaseFolded folds it. Text of ASCII characters only, as nearly every
// bank description is, folds to its lower case, made here without the library's general pass.
QString caseFolded(QStringView text)
{
    QString folded(text.size(), Qt::Uninitialized);
    if (!foldAscii(text, reinterpret_cast<char16_t*>(folded.data())))
        return text.toString().toCaseFolded();
    return folded;
}

// A text to match, folded once: in a buffer of its own when it is ASCII and short, as a bank
// description nearly always is, so that no text is made for it.
class FoldedInput {
public:
    template <class View> explicit FoldedInput(View text)
    {
        if (text.size() <= bufferSize && foldAscii(text, m_buffer)) {
            m_folded = QStringView(m_buffer, text.size());
            return;
        }
        m_heap = caseFolded(text.toString());
        m_folded = m_heap;
    }
    FoldedInput(const FoldedInput&) = delete;
    FoldedInput& operator=(const FoldedInput&) = delete;

    QStringView folded() const { return m_folded; }

private:
    static constexpr qsizetype bufferSize = 256;
    char16_t m_buffer[bufferSize];
    QString m_heap;
    QStringView m_folded;
};

// Matching without regard to case against a text folded once per match, instead of folding the
// text again for every instruction as a comparison without regard to case would.
class FoldedText {
public:
    explicit FoldedText(QStringView text) : m_text(text), m_folded(caseFolded(text)) {}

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

private:
    // Cased letters beyond the basic plane fold as pairs: those are left to the library.
    static bool hasSurrogates(const QString& s)
    {
        return std::any_of(s.cbegin(), s.cend(), [](QChar ch) { return ch.isSurrogate(); });
    }

    QStringView m_text;
    QString m_folded;
};

// The match strings of one stored list in one automaton, so that a match passes over the
// folded text once instead of comparing it with every instruction: a tree of the match strings
// folded as FoldedText compares them (each node the first position in the list whose match
// string ends there), with the links of the Aho-Corasick automaton for "contains" matching. By
// prefix the text is followed down the tree from its first character; by "contains" the
// automaton meets every match string wherever it ends in the text. An index is built for the
// list's data as the store shares it; a changed list is a new one, and gets a new index. The
// index keeps the list it was built from, so that its data cannot be freed and its address
// taken by another list while the index is in use.
class MatchIndex {
public:
    static constexpr qsizetype NotFound = -1;

    bool isFor(const QVariantList& list) const
    {
        return m_built && storedlist::sameList(m_list, list);
    }

    void build(const QVariantList& list, const QString& with)
    {
        m_list = list;
        m_nodes.clear();
        m_edges.clear();
        m_byLibrary.clear();
        // The folded match strings side by side in one buffer, then put in order (equal ones by
        // their place in the list): the tree is laid down in one pass, each string following the
        // path of the one before as far as they agree, with no search among a node's children
        // and no container per node.
        struct Entry {
            std::size_t begin;
            std::size_t length;
            qsizetype index;
        };
        std::u16string folded;
        std::vector<Entry> entries;
        entries.reserve(std::size_t(list.size()));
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
            const std::size_t begin = folded.size();
            for (const QChar c : match) {
                const char16_t u = c.unicode();
                // ASCII folds to its lower case; the rest as FoldedText folds it.
                folded.push_back(u < 0x80 ? (u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u)
                                          : char16_t(QChar::toCaseFolded(u)));
            }
            entries.push_back({begin, std::size_t(match.size()), i});
        }
        const std::u16string_view all(folded);
        const auto textOf = [all](const Entry& e) { return all.substr(e.begin, e.length); };
        const auto before = [&textOf](const Entry& a, const Entry& b) {
            const int order = textOf(a).compare(textOf(b));
            return order < 0 || (order == 0 && a.index < b.index);
        };
        // The stored list is kept in this order nearly always: then it is only checked.
        if (!std::is_sorted(entries.begin(), entries.end(), before))
            std::sort(entries.begin(), entries.end(), before);

        // In that order a node's children are made in the order of their characters, and every
        // string that passes a node comes in one run.
        m_nodes.reserve(folded.size() + 1);
        m_nodes.emplace_back();
        std::vector<qint32> parents{-1};
        std::vector<char16_t> characters{0};
        std::vector<qint32> path{0}; // the nodes along the string before, by depth
        std::u16string_view previous;
        for (const Entry& entry : entries) {
            const std::u16string_view text = textOf(entry);
            std::size_t common = 0;
            while (common < text.size() && common < previous.size() && text[common] == previous[common])
                ++common;
            path.resize(common + 1);
            for (std::size_t depth = common; depth < text.size(); ++depth) {
                const qint32 child = qint32(m_nodes.size());
                Node added;
                added.depth = qint32(depth + 1);
                m_nodes.push_back(added);
                parents.push_back(path[depth]);
                characters.push_back(text[depth]);
                path.push_back(child);
            }
            Node& end = m_nodes[std::size_t(path[text.size()])];
            if (end.first == NotFound)
                end.first = entry.index; // of equal match strings the first in the list
            previous = text;
        }
        // The edges of each node in one array, in order of their characters for halving.
        for (std::size_t n = 1; n < m_nodes.size(); ++n)
            ++m_nodes[std::size_t(parents[n])].edgeCount;
        qint32 start = 0;
        for (Node& node : m_nodes) {
            node.edgeStart = start;
            start += node.edgeCount;
        }
        m_edges.resize(std::size_t(start));
        std::vector<qint32> filled(m_nodes.size(), 0);
        for (std::size_t n = 1; n < m_nodes.size(); ++n) {
            const std::size_t parent = std::size_t(parents[n]);
            m_edges[std::size_t(m_nodes[parent].edgeStart + filled[parent]++)] = {characters[n], qint32(n)};
        }
        // Every text passes the root: its ASCII children by a table.
        m_rootAscii.fill(-1);
        for (qint32 e = 0; e < m_nodes[0].edgeCount; ++e) {
            const auto [c, child] = m_edges[std::size_t(e)];
            if (c < m_rootAscii.size())
                m_rootAscii[c] = child;
        }
        // The runs of nodes without a choice: a node whose one child is the node after it, and
        // on through children that end no match string and have one child again. A node's only
        // child is always the next node, made for the same string, unless the node ends a match
        // string (a later string went on from it): the check below does not rely on that.
        m_characters = std::move(characters);
        m_run.assign(m_nodes.size(), 0);
        for (std::size_t n = m_nodes.size(); n-- > 1;) {
            const Node& node = m_nodes[n - 1];
            if (node.edgeCount != 1 || m_edges[std::size_t(node.edgeStart)].second != qint32(n))
                continue;
            m_run[n - 1] = 1 + (m_nodes[n].first == NotFound ? m_run[n] : 0);
        }
        m_linked = false;
        m_built = true;
    }

    // The failure and output links, which only "contains" matching follows: made at the first
    // such match, so that matching by prefix never pays for them. Breadth first: each node's
    // failure is the longest proper suffix of its string that is in the tree; its output the
    // nearest match string on the chain of failures.
    void link()
    {
        if (m_linked)
            return;
        std::vector<qint32> queue{0};
        queue.reserve(m_nodes.size());
        for (std::size_t at = 0; at < queue.size(); ++at) {
            const qint32 node = queue[at];
            const Node& parent = m_nodes[std::size_t(node)];
            for (qint32 e = parent.edgeStart; e < parent.edgeStart + parent.edgeCount; ++e) {
                const auto [c, child] = m_edges[std::size_t(e)];
                qint32 fail = 0;
                if (node != 0) {
                    qint32 f = parent.fail;
                    for (;;) {
                        const qint32 next = step(f, c);
                        if (next >= 0) {
                            fail = next;
                            break;
                        }
                        if (f == 0)
                            break;
                        f = m_nodes[std::size_t(f)].fail;
                    }
                }
                Node& target = m_nodes[std::size_t(child)];
                target.fail = fail;
                const Node& failNode = m_nodes[std::size_t(fail)];
                target.output = failNode.first != NotFound && fail != 0 ? fail : failNode.output;
                queue.push_back(child);
            }
        }
        m_linked = true;
    }

    // The first instruction in list order whose match string begins `text` (or, with
    // `contains`, occurs in it, an empty match string never), or with `longest` the one with the
    // longest such match string (the first of equally long ones; an empty match string is never
    // the longest). `folded` is the text as FoldedText folds it.
    qsizetype find(QStringView folded, bool longest, bool contains) const
    {
        qsizetype best = NotFound;
        qsizetype bestLength = 0;
        const auto consider = [&](qsizetype index, qsizetype length) {
            considerFor(longest, index, length, best, bestLength);
        };
        if (contains) {
            qint32 node = 0;
            for (const QChar character : folded) {
                const char16_t c = character.unicode();
                for (;;) {
                    const qint32 next = step(node, c);
                    if (next >= 0) {
                        node = next;
                        break;
                    }
                    if (node == 0)
                        break;
                    node = m_nodes[std::size_t(node)].fail;
                }
                const Node& at = m_nodes[std::size_t(node)];
                for (qint32 out = at.first != NotFound && node != 0 ? node : at.output; out > 0;
                     out = m_nodes[std::size_t(out)].output)
                    consider(m_nodes[std::size_t(out)].first, m_nodes[std::size_t(out)].depth);
            }
        } else {
            if (m_nodes[0].first != NotFound && !longest)
                consider(m_nodes[0].first, 0);
            qint32 node = 0;
            for (const QChar c : folded) {
                node = step(node, c.unicode());
                if (node < 0)
                    break;
                const Node& at = m_nodes[std::size_t(node)];
                if (at.first != NotFound)
                    consider(at.first, at.depth);
            }
        }
        return best;
    }

    // As find by prefix, with the text folded as the walk goes: most texts leave the tree after
    // a few characters, and the rest of them is never folded. False, with nothing found, at a
    // character beyond ASCII before the walk ends: such a text is folded whole for find.
    template <class View> bool findByPrefix(View text, bool longest, qsizetype& found) const
    {
        qsizetype best = NotFound;
        qsizetype bestLength = 0;
        if (m_nodes[0].first != NotFound && !longest)
            best = m_nodes[0].first;
        qint32 node = 0;
        const qsizetype size = text.size();
        for (qsizetype i = 0; i < size;) {
            if (const qint32 run = m_run[std::size_t(node)]; run > 0) {
                // Along a run the text must have the run's characters: no search, and no match
                // string ends before its last node.
                const qsizetype limit = std::min<qsizetype>(run, size - i);
                const char16_t* expected = m_characters.data() + node + 1;
                qsizetype k = 0;
                for (; k < limit; ++k) {
                    const char16_t u = unitAt(text, i + k);
                    if (u >= 0x80)
                        return false;
                    if (foldedAscii(u) != expected[k])
                        break;
                }
                if (k < run)
                    break; // the text left the tree, or ended, inside the run
                node += run;
                i += run;
            } else {
                const char16_t u = unitAt(text, i);
                if (u >= 0x80)
                    return false;
                node = step(node, foldedAscii(u));
                if (node < 0)
                    break;
                ++i;
            }
            const Node& at = m_nodes[std::size_t(node)];
            if (at.first != NotFound)
                considerFor(longest, at.first, at.depth, best, bestLength);
        }
        found = best;
        return true;
    }

    // The match strings the tree leaves out (see build), compared with `text` one by one; the
    // answer of find stands unless one of them is better.
    bool hasLibraryEntries() const { return !m_byLibrary.empty(); }
    qsizetype findByLibrary(QStringView text, qsizetype best, bool longest, bool contains,
                            const QString& with) const
    {
        qsizetype bestLength = best == NotFound ? 0 : matchLength(best, with);
        for (const qsizetype i : m_byLibrary) {
            const QString match = recordAt(m_list, i).value(with).toString();
            const bool matches = contains ? !match.isEmpty() && text.contains(match, Qt::CaseInsensitive)
                                          : text.startsWith(match, Qt::CaseInsensitive);
            if (!matches)
                continue;
            considerFor(longest, i, match.size(), best, bestLength);
        }
        return best;
    }

private:
    struct Node {
        qsizetype first = NotFound; // the first instruction whose match string ends here
        qint32 depth = 0;           // the length of the string that leads here
        qint32 fail = 0;
        qint32 output = 0; // the nearest node on the failure chain where a match string ends; 0: none
        qint32 edgeStart = 0;
        qint32 edgeCount = 0;
    };

    // Takes the instruction at `index`, whose match string of `length` matches, when it is
    // better than the best so far: earlier in the list, or with `longest` longer (of equally
    // long ones the earlier; an empty match string never).
    static void considerFor(bool longest, qsizetype index, qsizetype length, qsizetype& best,
                            qsizetype& bestLength)
    {
        if (longest) {
            if (length > bestLength || (length == bestLength && length > 0 && index < best)) {
                best = index;
                bestLength = length;
            }
        } else if (best == NotFound || index < best) {
            best = index;
        }
    }

    static char16_t unitAt(QStringView text, qsizetype i) { return text.utf16()[i]; }
    static char16_t unitAt(QLatin1StringView text, qsizetype i)
    {
        return static_cast<unsigned char>(text.data()[i]);
    }

    // The length of the match string the tree holds for an instruction it found.
    qsizetype matchLength(qsizetype index, const QString& with) const
    {
        return recordAt(m_list, index).value(with).toString().size();
    }

    // The child of `node` by `c`; -1 when there is none.
    qint32 step(qint32 node, char16_t c) const
    {
        if (node == 0 && c < m_rootAscii.size())
            return m_rootAscii[c];
        const Node& n = m_nodes[std::size_t(node)];
        const auto begin = m_edges.begin() + n.edgeStart;
        const auto end = begin + n.edgeCount;
        // Below the first characters most nodes have one child or a few.
        if (n.edgeCount <= 4) {
            for (auto e = begin; e != end; ++e) {
                if (e->first == c)
                    return e->second;
            }
            return -1;
        }
        const auto found = std::lower_bound(
            begin, end, c, [](const std::pair<char16_t, qint32>& e, char16_t v) { return e.first < v; });
        return found != end && found->first == c ? found->second : -1;
    }

    QVariantList m_list;
    std::vector<Node> m_nodes;
    std::vector<std::pair<char16_t, qint32>> m_edges;
    std::vector<qsizetype> m_byLibrary;    // match strings with surrogates: compared one by one
    std::array<qint32, 128> m_rootAscii{}; // the root's child by an ASCII character; -1: none
    std::vector<char16_t> m_characters;    // the character that leads to each node
    std::vector<qint32> m_run;             // the nodes that follow each without a choice
    bool m_built = false;
    bool m_linked = false;
};

// Below this many instructions a walk through the list is as quick as an index.
constexpr qsizetype indexedListSize = 64;

MatchIndex& matchIndexFor(const QString& with)
{
    static MatchIndex description;
    static MatchIndex category;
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

Instructions::MatchOptions Instructions::MatchOptions::fromStore()
{
    return {Preferences::isOn(options::longestInstructionMatch),
            Preferences::isOn(options::matchDescriptionWithContains)};
}

std::optional<InstructionRecord> Instructions::instructionMatching(const QString& text,
                                                                   const QString& with) const
{
    return instructionMatching(text, with, MatchOptions::fromStore());
}

namespace {

storedlist::KeptList& keptInstructions()
{
    // Asked for every transaction, more than once: the list is read again only after a change.
    static storedlist::KeptList stored(listKey::instructions);
    return stored;
}

// The place in `list` of the instruction for `text` (characters, or Latin-1 bytes); NotFound when
// there is none.
template <class View>
qsizetype indexMatching(const QVariantList& list, View text, const QString& with,
                        const Instructions::MatchOptions& options)
{
    if (list.isEmpty())
        return Instructions::NotFound;
    const bool longest = options.longest;
    const bool contains = with == instr::descriptionMatch && options.contains;
    const bool indexed = !text.isEmpty() && list.size() >= indexedListSize &&
                         (with == instr::descriptionMatch || with == instr::categoryMatch);
    if constexpr (std::is_same_v<View, QLatin1StringView>) {
        // Bytes are folded as they are where the index serves; elsewhere they become characters.
        if (!indexed) {
            const QString characters = text.toString();
            return indexMatching(list, QStringView(characters), with, options);
        }
    }

    if (indexed) {
        MatchIndex& index = matchIndexFor(with);
        if (!index.isFor(list))
            index.build(list, with);
        if (contains)
            index.link();
        qsizetype found = MatchIndex::NotFound;
        if (contains || !index.findByPrefix(text, longest, found)) {
            const FoldedInput folded(text);
            found = index.find(folded.folded(), longest, contains);
        }
        if (!index.hasLibraryEntries())
            return found;
        if constexpr (std::is_same_v<View, QLatin1StringView>) {
            const QString characters = text.toString();
            return index.findByLibrary(characters, found, longest, contains, with);
        } else {
            return index.findByLibrary(text, found, longest, contains, with);
        }
    }

    if constexpr (std::is_same_v<View, QStringView>) {
        const FoldedText folded(text);
        qsizetype best = Instructions::NotFound;
        qsizetype bestLength = 0;
        for (qsizetype i = 0; i < list.size(); ++i) {
            const QVariantMap& record = recordAt(list, i);
            const auto found = record.constFind(with);
            if (found == record.constEnd())
                continue;
            const QString match = found->toString();
            if (text.isEmpty()) {
                if (match.isEmpty())
                    return i;
                continue;
            }
            const bool matches =
                contains ? !match.isEmpty() && folded.contains(match) : folded.startsWith(match);
            if (!matches)
                continue;
            if (!longest)
                return i;
            if (match.size() > bestLength) {
                best = i;
                bestLength = match.size();
            }
        }
        return best;
    }
    return Instructions::NotFound;
}

// The compiled instructions of one stored list, each made the first time it is asked for. The
// list is kept, as the index keeps it: its data cannot be freed and its address taken by a
// changed list while its instructions are held here.
class CompiledInstructions {
public:
    std::shared_ptr<const CompiledInstruction> at(const QVariantList& list, qsizetype index)
    {
        if (!storedlist::sameList(m_list, list)) {
            m_list = list;
            m_compiled.assign(std::size_t(list.size()), nullptr);
        }
        std::shared_ptr<const CompiledInstruction>& compiled = m_compiled[std::size_t(index)];
        if (!compiled)
            compiled = std::make_shared<const CompiledInstruction>(recordAt(list, index));
        return compiled;
    }

private:
    QVariantList m_list;
    std::vector<std::shared_ptr<const CompiledInstruction>> m_compiled;
};

// One for the stored list, whichever way its texts come.
CompiledInstructions& compiledInstructions()
{
    static CompiledInstructions compiled;
    return compiled;
}

template <class View>
std::shared_ptr<const CompiledInstruction> compiledMatchingIn(View text, const QString& with,
                                                              const Instructions::MatchOptions& options)
{
    const QVariantList& list = keptInstructions().current();
    const qsizetype found = indexMatching(list, text, with, options);
    if (found == Instructions::NotFound)
        return nullptr;
    return compiledInstructions().at(list, found);
}

} // namespace

std::optional<InstructionRecord> Instructions::instructionMatching(const QString& text, const QString& with,
                                                                   const MatchOptions& options) const
{
    const QVariantList& list = keptInstructions().current();
    const qsizetype found = indexMatching(list, QStringView(text), with, options);
    if (found == NotFound)
        return std::nullopt;
    return recordAt(list, found);
}

std::shared_ptr<const CompiledInstruction>
Instructions::compiledMatching(QStringView text, const QString& with, const MatchOptions& options) const
{
    return compiledMatchingIn(text, with, options);
}

std::shared_ptr<const CompiledInstruction>
Instructions::compiledMatching(QLatin1StringView text, const QString& with, const MatchOptions& options) const
{
    return compiledMatchingIn(text, with, options);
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
