/*
 * Compiles a small subset of scanf patterns into directives and matches them against
 * zero-terminated bytes, either one pattern at a time or many at once through a prefix tree.
 * PatternTrie::add merges patterns that begin with the same directives, and finish then flattens
 * the tree into the tables that firstFullMatch walks, so finish must run after the last add and
 * before a search. The index given to add is the pattern's rank: of all patterns that match in
 * full at a position, the lowest index wins, however long the others are. Every node carries the
 * lowest index found below it, which lets a search drop branches that can no longer win.
 */
#include "core/scan/ScanPattern.h"

#include <algorithm>

namespace tallyfox::scan {

// Accepts literals, white space, "%%", "%ld" with an optional width, and "%ln" without one; any
// other conversion gives nullopt. An empty pattern compiles to no directives at all.
std::optional<ScanPattern> ScanPattern::compile(QByteArrayView pattern)
{
    ScanPattern compiled;
    auto& steps = compiled.m_directives;
    // A run of white space becomes one directive, so "a  b" and "a b" compile alike and share
    // their nodes in the tree.
    auto addSpace = [&steps] {
        if (steps.empty() || steps.back().op != Directive::space)
            steps.push_back({Directive::space, 0, -1});
    };
    const qsizetype size = pattern.size();
    for (qsizetype i = 0; i < size; ++i) {
        const auto c = static_cast<unsigned char>(pattern[i]);
        // A zero byte ends the pattern, as it would end a C string.
        if (c == 0)
            break;
        if (isSpace(c)) {
            addSpace();
            continue;
        }
        if (c != '%') {
            steps.push_back({Directive::literal, c, -1});
            continue;
        }
        ++i;
        if (i < size && pattern[i] == '%') {
            // A "%%" passes over white space before its '%', as every conversion but %c, %[
            // and %n does.
            addSpace();
            steps.push_back({Directive::literal, '%', -1});
            continue;
        }
        long width = 0;
        bool hasWidth = false;
        while (i < size && isDigit(static_cast<unsigned char>(pattern[i]))) {
            width = width * 10 + (pattern[i] - '0');
            // The largest width that passes is INT_MAX / 10, so the conversion to int below cannot
            // overflow.
            if (width > INT_MAX / 10)
                return std::nullopt;
            hasWidth = true;
            ++i;
        }
        // Two more characters are needed, the "l" and the conversion, so a lone "%" at the end and
        // a plain "%d" are both refused.
        if (i + 1 >= size || pattern[i] != 'l')
            return std::nullopt;
        ++i;
        if (pattern[i] == 'd') {
            // Matching stores one value per number without checking for room, so the limit has to
            // be kept here.
            if (compiled.m_numbers == maxNumbers)
                return std::nullopt;
            // A width of 0 means no width, as in the C library.
            steps.push_back({Directive::number, 0, hasWidth && width > 0 ? int(width) : -1});
            ++compiled.m_numbers;
        } else if (pattern[i] == 'n' && !hasWidth) {
            steps.push_back({Directive::count, 0, -1});
        } else {
            return std::nullopt;
        }
    }
    return compiled;
}

// Returns how many numbers were read, or -1 when the text ends before the first one. The count
// alone does not prove a full match: "%ld/%ld.%ln" on "3/4" returns 2 but leaves *consumed as it
// was. The caller's values array needs room for every number in the pattern.
int ScanPattern::match(const char* s, long* values, long* consumed) const
{
    int count = 0;
    const char* p = s;
    for (const Directive& step : m_directives) {
        switch (step.op) {
        case Directive::space:
            while (isSpace(static_cast<unsigned char>(*p)))
                ++p;
            break;
        case Directive::literal:
            // The end is tested before the byte, because with no number read yet it gives -1 where
            // a differing byte gives 0.
            if (*p == 0)
                return count > 0 ? count : -1;
            if (static_cast<unsigned char>(*p) != step.byte)
                return count;
            ++p;
            break;
        case Directive::number: {
            long value = 0;
            const char* end = nullptr;
            switch (readLong(p, step.width, &value, &end)) {
            case NumberRead::end:
                return count > 0 ? count : -1;
            case NumberRead::noNumber:
                return count;
            case NumberRead::number:
                values[count++] = value;
                p = end;
                break;
            }
            break;
        }
        // Counted from the start of the text, so leading white space that was passed over is
        // included.
        case Directive::count:
            *consumed = static_cast<long>(p - s);
            break;
        }
    }
    return count;
}

// Requires exactly one count, as the last directive. With countFollowsNumber the directive before
// it must be a number: "%ld, %ld%ln" passes and "%ld %ln" does not. For such a pattern, match
// returning the full number of values also proves that *consumed was set.
bool ScanPattern::isListPattern(int numbers, bool countFollowsNumber) const
{
    if (m_numbers != numbers || m_directives.empty() || m_directives.back().op != Directive::count)
        return false;
    for (std::size_t i = 0; i + 1 < m_directives.size(); ++i) {
        if (m_directives[i].op == Directive::count)
            return false;
    }
    if (countFollowsNumber)
        return m_directives.size() >= 2 && m_directives[m_directives.size() - 2].op == Directive::number;
    return true;
}

// Collects the bytes a match can begin with, moving past directives that may take up no text until
// one must take a byte. For a space followed by "/" that is all white space and "/".
std::array<bool, 256> ScanPattern::startBytes() const
{
    std::array<bool, 256> bytes{};
    for (const Directive& step : m_directives) {
        switch (step.op) {
        case Directive::space:
            for (int c = 0; c < 256; ++c)
                bytes[c] = bytes[c] || isSpace(static_cast<unsigned char>(c));
            continue; // white space may also be absent: what follows can begin the text
        case Directive::literal:
            bytes[step.byte] = true;
            return bytes;
        case Directive::number:
            for (int c = 0; c < 256; ++c) {
                const auto b = static_cast<unsigned char>(c);
                bytes[c] = bytes[c] || isSpace(b) || isDigit(b) || b == '-' || b == '+';
            }
            return bytes;
        case Directive::count:
            continue;
        }
    }
    bytes.fill(true); // the rest of the pattern matches anything
    return bytes;
}

// Follows the directives the tree already has and adds nodes from the first difference on. If
// "January" has index 0 and "June" index 1, both go through one "J" node with minIndex 0, while
// the "u" below it has minIndex 1.
void PatternTrie::add(const ScanPattern& pattern, int index)
{
    int node = 0;
    m_nodes[0].minIndex = std::min(m_nodes[0].minIndex, index);
    for (const Directive& step : pattern.directives()) {
        int next = -1;
        for (int child : m_nodes[node].children) {
            if (m_nodes[child].directive == step) {
                next = child;
                break;
            }
        }
        // Nodes refer to each other by position, because push_back may move the vector's contents.
        if (next < 0) {
            next = static_cast<int>(m_nodes.size());
            Node fresh;
            fresh.directive = step;
            m_nodes.push_back(fresh);
            m_nodes[node].children.push_back(next);
        }
        node = next;
        m_nodes[node].minIndex = std::min(m_nodes[node].minIndex, index);
    }
    // Of two identical patterns the one with the lower index is kept, since the other could never
    // win.
    m_nodes[node].terminal = std::min(m_nodes[node].terminal, index);
}

// Rebuilds all derived tables from m_nodes, clearing the old ones first, so it can run again after
// more patterns are added.
void PatternTrie::finish()
{
    constexpr std::size_t tableFrom = 4;
    m_steps.assign(m_nodes.size(), Step{});
    m_stepEdges.clear();
    m_literalEdges.clear();
    m_tables.clear();
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        const Node& node = m_nodes[i];
        Step& step = m_steps[i];
        step.directive = node.directive;
        step.terminal = node.terminal;
        step.minIndex = node.minIndex;
        step.stepsBegin = static_cast<int>(m_stepEdges.size());
        step.literalsBegin = static_cast<int>(m_literalEdges.size());
        for (int child : node.children) {
            const Directive& directive = m_nodes[child].directive;
            // Equal directives share a node, so a node has at most one literal child for a byte.
            // Literals can therefore be looked up by byte, while the other steps have to be tried
            // one by one.
            if (directive.op == Directive::literal)
                m_literalEdges.push_back({directive.byte, child});
            else
                m_stepEdges.push_back(child);
        }
        step.stepCount = static_cast<std::uint16_t>(m_stepEdges.size() - step.stepsBegin);
        step.literalCount = static_cast<std::uint16_t>(m_literalEdges.size() - step.literalsBegin);
        // From four literal children on, a node gets a table from byte to child, with -1 for none.
        if (step.literalCount >= tableFrom) {
            std::array<int, 256> table;
            table.fill(-1);
            for (int e = step.literalsBegin; e < step.literalsBegin + step.literalCount; ++e)
                table[m_literalEdges[e].first] = m_literalEdges[e].second;
            step.literalTable = static_cast<int>(m_tables.size());
            m_tables.push_back(table);
        }
    }
    m_afterSets.clear();
    // Only the root's children get a set of possible next bytes; the search uses it to reject a
    // position before walking the tree.
    for (int child : m_nodes[0].children) {
        m_steps[child].after = static_cast<int>(m_afterSets.size());
        m_afterSets.push_back(continuation(child));
    }
    // Where a text can begin so that a pattern matches: the union of what each first step can
    // begin with (a pattern's own startBytes), kept apart for the first steps that are no
    // literal, in the order they were added.
    m_rootStarts.clear();
    m_start.fill(m_nodes[0].terminal != INT_MAX); // an empty pattern matches anywhere
    for (int child : m_nodes[0].children) {
        const std::array<bool, 256> starts = startsThrough(child);
        for (int c = 0; c < 256; ++c)
            m_start[c] = m_start[c] || starts[c];
        if (m_nodes[child].directive.op != Directive::literal)
            m_rootStarts.push_back({child, starts});
    }
    // For each byte, the non-literal first steps that can begin with it, so a search does not try
    // the others.
    for (int c = 0; c < 256; ++c) {
        m_rootSteps[c].clear();
        for (const auto& [child, starts] : m_rootStarts) {
            if (starts[c])
                m_rootSteps[c].push_back(child);
        }
    }
    // m_root keeps pointers into m_afterSets, which is complete by now and must not grow while
    // they are in use.
    for (int c = 0; c < 256; ++c) {
        RootEntry& entry = m_root[c];
        entry = RootEntry{};
        const int literal = c ? literalChild(m_steps[0], static_cast<unsigned char>(c)) : -1;
        if (literal >= 0)
            entry.literalAfter = &m_afterSets[m_steps[literal].after];
        for (int child : m_rootSteps[c]) {
            const Step& step = m_steps[child];
            // A number without a width takes all its digits, so the byte after them can be tested
            // against its set. One with a width may stop between two digits and counts as another
            // step. Equal directives are merged, so numberAfter is set at most once per byte.
            if (step.directive.op == Directive::number && step.directive.width < 0)
                entry.numberAfter = &m_afterSets[step.after];
            else
                entry.otherSteps = true;
        }
        if (m_nodes[0].terminal != INT_MAX)
            entry.otherSteps = true; // an empty pattern matches everywhere
    }
    // m_pairs judges a position by its first two bytes: 0 means no pattern can match there, 1 that
    // one may, and 2 that the end of a number must be found first. With "%ld/%ld" as the only
    // pattern, "1/" gives 1, "12" gives 2, and "1x" and "-x" give 0. The row for a first byte of
    // zero stays 0.
    std::fill(m_pairs.begin(), m_pairs.end(), std::uint8_t(0));
    for (int first = 1; first < 256; ++first) {
        const RootEntry& entry = m_root[first];
        if (!entry.otherSteps && !entry.literalAfter && !entry.numberAfter)
            continue; // no pattern begins with this byte: its row stays 0
        const auto c = static_cast<unsigned char>(first);
        for (int second = 0; second < 256; ++second) {
            std::uint8_t verdict = 0;
            if (entry.otherSteps || (entry.literalAfter && (*entry.literalAfter)[second])) {
                verdict = 1;
            } else if (entry.numberAfter) {
                const auto next = static_cast<unsigned char>(second);
                if (isSpace(c) || isDigit(next))
                    verdict = 2; // the number goes on: where it ends decides
                else if (isDigit(c) && (*entry.numberAfter)[next])
                    verdict = 1;
            }
            m_pairs[first << 8 | second] = verdict;
        }
    }
    // Stays true while the only first step that can begin at a digit is a number without a width.
    // A literal digit, a number with a width, or optional white space before a number makes it
    // false.
    m_digitsStartOnlyNumbers = true;
    for (int c = '0'; c <= '9'; ++c) {
        if (literalChild(m_steps[0], static_cast<unsigned char>(c)) >= 0)
            m_digitsStartOnlyNumbers = false;
        for (int child : m_rootSteps[c]) {
            const Directive& step = m_steps[child].directive;
            if (step.op != Directive::number || step.width >= 0)
                m_digitsStartOnlyNumbers = false;
        }
    }
}

// The bytes a text can begin with when its match goes through this child, the child's own step
// included; continuation gives what can come after a node's step. The two err only towards too
// many bytes: a byte in the set promises no match, but one outside it rules a match out.
std::array<bool, 256> PatternTrie::startsThrough(int child) const
{
    const Directive& step = m_nodes[child].directive;
    std::array<bool, 256> bytes{};
    switch (step.op) {
    case Directive::literal:
        bytes[step.byte] = true;
        return bytes;
    case Directive::number:
        for (int c = 0; c < 256; ++c) {
            const auto b = static_cast<unsigned char>(c);
            bytes[c] = isSpace(b) || isDigit(b) || b == '-' || b == '+';
        }
        return bytes;
    case Directive::space:
        // White space may also be absent: what follows can begin the text.
        bytes = continuation(child);
        for (int c = 0; c < 256; ++c)
            bytes[c] = bytes[c] || isSpace(static_cast<unsigned char>(c));
        return bytes;
    case Directive::count:
        return continuation(child);
    }
    return bytes;
}

std::array<bool, 256> PatternTrie::continuation(int nodeIndex) const
{
    std::array<bool, 256> bytes{};
    const Node& node = m_nodes[nodeIndex];
    if (node.terminal != INT_MAX) {
        bytes.fill(true); // a pattern ends here: anything may follow
        return bytes;
    }
    // White space may be absent and a count takes up no text, so for both the bytes that can
    // follow them belong to the set as well.
    for (int child : node.children) {
        const Directive& step = m_nodes[child].directive;
        switch (step.op) {
        case Directive::space: {
            const auto rest = continuation(child);
            for (int c = 0; c < 256; ++c)
                bytes[c] = bytes[c] || rest[c] || isSpace(static_cast<unsigned char>(c));
            break;
        }
        case Directive::literal:
            bytes[step.byte] = true;
            break;
        case Directive::number:
            for (int c = 0; c < 256; ++c) {
                const auto b = static_cast<unsigned char>(c);
                bytes[c] = bytes[c] || isSpace(b) || isDigit(b) || b == '-' || b == '+';
            }
            break;
        case Directive::count: {
            const auto rest = continuation(child);
            for (int c = 0; c < 256; ++c)
                bytes[c] = bytes[c] || rest[c];
            break;
        }
        }
    }
    return bytes;
}

// Finds the lowest-index pattern that matches in full at s and leaves *match untouched when there
// is none. s must be zero-terminated; s[1] is read only when s[0] is not the end.
bool PatternTrie::firstFullMatch(const char* s, Match* match) const
{
    Match best;
    Walk state{s, {}, &best};
    const Step& root = m_steps[0];
    // An empty pattern is a match from the outset, and only patterns with a lower index are still
    // worth looking for.
    if (root.terminal != INT_MAX) {
        best.index = root.terminal;
        best.count = 0;
    }
    const auto c = static_cast<unsigned char>(*s);
    // The root's children, each tried only when the byte after its step can continue it.
    const int literal = c ? literalChild(root, c) : -1;
    if (literal >= 0 && m_afterSets[m_steps[literal].after][static_cast<unsigned char>(s[1])])
        walk(literal, s + 1, 0, 0, state);
    for (int child : m_rootSteps[c]) {
        const Step& step = m_steps[child];
        // Nothing below this child has a lower index than the match already found.
        if (best.index >= 0 && step.minIndex >= best.index)
            continue;
        // The number is read here rather than through enter, so that the byte after it can be
        // checked before the walk starts. The walk then begins with one value already stored.
        if (step.directive.op == Directive::number) {
            long value = 0;
            const char* end = nullptr;
            if (readLong(s, step.directive.width, &value, &end) != NumberRead::number ||
                !m_afterSets[step.after][static_cast<unsigned char>(*end)])
                continue;
            state.values[0] = value;
            walk(child, end, 1, 0, state);
        } else {
            enter(child, s, 0, 0, state);
        }
    }
    if (best.index < 0)
        return false;
    *match = best;
    return true;
}

// Expects the step at index to be matched already and p to stand just after it. Each full match
// replaces the best one only if its index is lower, so the order in which branches are tried does
// not change the result.
void PatternTrie::walk(int index, const char* p, int count, long consumed, Walk& state) const
{
    // Along a chain with one way on, step by step; at a fork, each way in turn.
    for (;;) {
        const Step& node = m_steps[index];
        Match& best = *state.best;
        if (node.terminal != INT_MAX && (best.index < 0 || node.terminal < best.index)) {
            best.index = node.terminal;
            best.count = count;
            std::copy(state.values, state.values + count, best.values);
            best.consumed = consumed;
        }
        // The end of the text matches no literal, so the walk cannot run past it.
        const auto c = static_cast<unsigned char>(*p);
        const int literal = c != 0 && node.literalCount > 0 ? literalChild(node, c) : -1;
        // The literal is the only way on, so the loop moves to it without a call, making the same
        // check against the best match that advance makes.
        if (literal >= 0 && node.stepCount == 0) {
            if (best.index >= 0 && m_steps[literal].minIndex >= best.index)
                return;
            index = literal;
            ++p;
            continue;
        }
        // No literal fits and one other step remains, so p, count and consumed can be changed in
        // place: no other branch needs their old values.
        if (literal < 0 && node.stepCount == 1) {
            const int child = m_stepEdges[node.stepsBegin];
            if (!advance(child, p, count, consumed, state))
                return;
            index = child;
            continue;
        }
        // At a real fork, enter gets copies of p, count and consumed, so a branch that fails
        // leaves them unchanged for the next. With no way on, nothing is entered and the walk
        // ends.
        if (literal >= 0)
            enter(literal, p, count, consumed, state);
        for (int e = node.stepsBegin; e < node.stepsBegin + node.stepCount; ++e)
            enter(m_stepEdges[e], p, count, consumed, state);
        return;
    }
}

// advance changes this call's own copies, and the walk continues from them.
void PatternTrie::enter(int childIndex, const char* p, int count, long consumed, Walk& state) const
{
    if (advance(childIndex, p, count, consumed, state))
        walk(childIndex, p, count, consumed, state);
}

// Applies the child's step at p: false when it does not match there, or when no pattern
// through it could come before the best match found so far.
bool PatternTrie::advance(int childIndex, const char*& p, int& count, long& consumed, Walk& state) const
{
    const Step& child = m_steps[childIndex];
    const Match& best = *state.best;
    // With a best match of index 5, a child whose minIndex is 7 is dropped before any text is
    // read.
    if (best.index >= 0 && child.minIndex >= best.index)
        return false;
    const Directive& step = child.directive;
    switch (step.op) {
    case Directive::space:
        while (isSpace(static_cast<unsigned char>(*p)))
            ++p;
        return true;
    case Directive::literal:
        // Chosen by its byte.
        ++p;
        return true;
    case Directive::number: {
        long value = 0;
        const char* end = nullptr;
        if (readLong(p, step.width, &value, &end) != NumberRead::number)
            return false;
        // The values array is shared by all branches. A slot left over from an abandoned branch is
        // overwritten here before it counts, because only the first count values are copied into a
        // match.
        state.values[count++] = value;
        p = end;
        return true;
    }
    case Directive::count:
        consumed = static_cast<long>(p - state.start);
        return true;
    }
    return false;
}

} // namespace tallyfox::scan
