#pragma once

#include <QByteArrayView>

#include <array>
#include <climits>
#include <cstdint>
#include <optional>
#include <vector>

namespace tallyfox::scan {

// Byte classes of the C library's default ("C") locale, computed directly so that the locale
// the process runs in never changes what the scanners see. Bytes 128 to 255 are in no class.
inline bool isSpace(unsigned char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}
inline bool isDigit(unsigned char c)
{
    return static_cast<unsigned>(c - '0') < 10u;
}
inline bool isGraph(unsigned char c)
{
    return c > ' ' && c < 127;
}

enum class NumberRead {
    number,   // a number was read
    noNumber, // the bytes there are not a number (a matching failure)
    end,      // the text ended before the number began (an input failure)
};

// Reads one "%ld" conversion at `s` exactly as the C library's formatted input does: white
// space is passed over, then an optional sign and decimal digits, taking at most `width` bytes
// after the white space (width < 0: no limit). A number too large for a long becomes LONG_MAX or
// LONG_MIN. On success `*value` holds it and `*end` points after its last digit.
inline NumberRead readLong(const char* s, int width, long* value, const char** end)
{
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    while (isSpace(*p))
        ++p;
    if (*p == 0)
        return NumberRead::end;
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
        if (width > 0)
            --width;
    }
    const unsigned long limit = negative ? static_cast<unsigned long>(LONG_MAX) + 1 : LONG_MAX;
    unsigned long magnitude = 0;
    bool overflow = false;
    const unsigned char* digits = p;
    while (width != 0 && isDigit(*p)) {
        const unsigned digit = *p - '0';
        if (!overflow) {
            if (magnitude > (limit - digit) / 10)
                overflow = true;
            else
                magnitude = magnitude * 10 + digit;
        }
        ++p;
        if (width > 0)
            --width;
    }
    if (p == digits)
        return NumberRead::noNumber;
    if (overflow)
        *value = negative ? LONG_MIN : LONG_MAX;
    else
        *value = negative ? static_cast<long>(0UL - magnitude) : static_cast<long>(magnitude);
    *end = reinterpret_cast<const char*>(p);
    return NumberRead::number;
}

// One step of a pattern.
struct Directive {
    enum Op : std::uint8_t {
        space,   // white space in the pattern: passes over any white space, also none
        literal, // an ordinary byte that must come next
        number,  // "%ld" or "%<width>ld"
        count,   // "%ln": the number of bytes consumed so far
    };
    Op op = literal;
    unsigned char byte = 0;
    int width = -1;
    bool operator==(const Directive&) const = default;
};

// A formatted-input pattern such as "%ld/%ld/%ld%ln", compiled once and applied to byte
// strings with the behaviour of sscanf for the directives it knows: white space, ordinary
// bytes, "%%", "%ld" with an optional width and "%ln". The date lists and the fixed patterns of
// the scanners are all of this form; a pattern with any other conversion does not compile.
class ScanPattern {
public:
    static constexpr int maxNumbers = 4;

    static std::optional<ScanPattern> compile(QByteArrayView pattern);

    // As sscanf answers: the numbers assigned (each stored in `values` as it is read), or -1
    // when the text ended before the first number was read and before any mismatch. `*consumed`
    // receives the byte count at a "%ln" only when the pattern gets that far.
    int match(const char* s, long* values, long* consumed) const;

    int numberCount() const { return m_numbers; }
    const std::vector<Directive>& directives() const { return m_directives; }

    // A pattern of one of the date lists: exactly `numbers` numbers and one "%ln", its last
    // step. With `countFollowsNumber` the "%ln" comes straight after the last number, so reading
    // all the numbers means reaching the end of the pattern.
    bool isListPattern(int numbers, bool countFollowsNumber) const;

    // The bytes at which a text can begin so that the whole pattern matches.
    std::array<bool, 256> startBytes() const;

private:
    std::vector<Directive> m_directives;
    int m_numbers = 0;
};

// A list of patterns merged into a prefix tree, so that one walk tries a position against all
// of them: the patterns share their leading steps (a leading number is read once for all
// day-first long dates), and each step finds the children that the next byte can continue
// with in a table. Answers the first pattern in list order that matches to its end.
class PatternTrie {
public:
    struct Match {
        int index = -1;
        int count = 0;
        long values[ScanPattern::maxNumbers] = {};
        long consumed = 0;
    };

    // Add every pattern, then finish before the first search.
    void add(const ScanPattern& pattern, int index);
    void finish();

    bool empty() const { return m_nodes.size() <= 1; }
    const std::array<bool, 256>& startBytes() const { return m_start; }

    // Whether every pattern that can begin at a digit begins with a number of no width: then
    // a search that failed at the first byte of a number fails at each of its later digits,
    // which read on to the same end.
    bool digitsStartOnlyNumbers() const { return m_digitsStartOnlyNumbers; }

    // What the first two bytes at a position say: no pattern can match there (0), one may (1),
    // or only a leading number may, to be judged by the byte after it (2, see mayMatchAt).
    std::uint8_t pairAt(unsigned char first, unsigned char second) const
    {
        return m_pairs[first << 8 | second];
    }

    // A quick look at the first step: false when no pattern can match at `s`.
    bool mayMatchAt(const char* s) const
    {
        const RootEntry& entry = m_root[static_cast<unsigned char>(s[0])];
        if (entry.literalAfter && (*entry.literalAfter)[static_cast<unsigned char>(s[1])])
            return true;
        if (entry.otherSteps)
            return true;
        if (!entry.numberAfter)
            return false;
        const auto* p = reinterpret_cast<const unsigned char*>(s);
        while (isSpace(*p))
            ++p;
        if (*p == '-' || *p == '+')
            ++p;
        if (!isDigit(*p))
            return false;
        while (isDigit(*p))
            ++p;
        return (*entry.numberAfter)[*p];
    }

    // The first pattern in list order that matches completely at `s`.
    bool firstFullMatch(const char* s, Match* match) const;

private:
    // The tree as it is built.
    struct Node {
        Directive directive;
        int terminal = INT_MAX; // the lowest index of a pattern that ends here
        int minIndex = INT_MAX; // the lowest index of a pattern through this node
        std::vector<int> children;
    };
    // The tree as it is searched, compact: the children that are not literals, and the
    // literal children by their byte (a table when there are many).
    struct Step {
        Directive directive;
        int terminal = INT_MAX;
        int minIndex = INT_MAX;
        int literalTable = -1;
        int literalsBegin = 0;
        int stepsBegin = 0;
        std::uint16_t literalCount = 0;
        std::uint16_t stepCount = 0;
        int after = -1; // children of the root: the bytes that may come right after the step
    };
    struct Walk {
        const char* start;
        long values[ScanPattern::maxNumbers];
        Match* best;
    };
    void walk(int node, const char* p, int count, long consumed, Walk& state) const;
    void enter(int child, const char* p, int count, long consumed, Walk& state) const;
    bool advance(int child, const char*& p, int& count, long& consumed, Walk& state) const;
    int literalChild(const Step& step, unsigned char c) const
    {
        if (step.literalTable >= 0)
            return m_tables[step.literalTable][c];
        for (int i = step.literalsBegin, end = step.literalsBegin + step.literalCount; i < end; ++i) {
            if (m_literalEdges[i].first == c)
                return m_literalEdges[i].second;
        }
        return -1;
    }
    std::array<bool, 256> continuation(int node) const;
    std::array<bool, 256> startsThrough(int rootChild) const;

    std::vector<Node> m_nodes{Node{}};
    std::vector<Step> m_steps;
    std::vector<int> m_stepEdges;
    std::vector<std::pair<unsigned char, int>> m_literalEdges;
    std::vector<std::array<int, 256>> m_tables;
    std::vector<std::array<bool, 256>> m_afterSets;
    std::array<bool, 256> m_start{};
    // For each byte, the non-literal children of the root through which a pattern can begin
    // with that byte.
    std::array<std::vector<int>, 256> m_rootSteps;
    std::vector<std::pair<int, std::array<bool, 256>>> m_rootStarts;
    // By first byte: what may follow a literal first step, what may follow a number of no
    // width, and whether another kind of first step can begin there.
    struct RootEntry {
        const std::array<bool, 256>* literalAfter = nullptr;
        const std::array<bool, 256>* numberAfter = nullptr;
        bool otherSteps = false;
    };
    std::array<RootEntry, 256> m_root{};
    std::vector<std::uint8_t> m_pairs = std::vector<std::uint8_t>(65536, 0);
    bool m_digitsStartOnlyNumbers = false;
};

} // namespace tallyfox::scan
