// The scanners' own formatted-input reader against the C library's sscanf: same answers, same
// numbers, same byte counts, over generated patterns and texts.
#include "core/scan/DateLists.h"
#include "core/scan/ScanPattern.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

using namespace tallyfox;
using namespace tallyfox::scan;

namespace {

// sscanf under the C locale, with one long* per conversion in pattern order.
struct LibcResult {
    int result = 0;
    std::vector<long> numbers;
    long consumed = -1;
};

class CLocale {
public:
    CLocale() : m_saved(std::setlocale(LC_ALL, nullptr)) { std::setlocale(LC_ALL, "C"); }
    ~CLocale() { std::setlocale(LC_ALL, m_saved.c_str()); }

private:
    std::string m_saved;
};

constexpr long unset = -7777777;

LibcResult libcScan(const std::string& text, const std::string& pattern, int numbers)
{
    long slots[8];
    std::fill(std::begin(slots), std::end(slots), unset);
    long* pointers[8];
    // Conversions in pattern order: a %ln takes the next pointer as a %ld does.
    int next = 0;
    int countSlot = -1;
    std::vector<int> numberSlots;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%')
            continue;
        if (pattern[i + 1] == '%') {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (isdigit(static_cast<unsigned char>(pattern[j])))
            ++j;
        if (pattern[j + 1] == 'n')
            countSlot = next;
        else
            numberSlots.push_back(next);
        pointers[next] = &slots[next];
        ++next;
        i = j + 1;
    }
    for (int k = next; k < 8; ++k)
        pointers[k] = &slots[k];
    LibcResult r;
    r.result = std::sscanf(text.c_str(), pattern.c_str(), pointers[0], pointers[1], pointers[2], pointers[3],
                           pointers[4], pointers[5], pointers[6], pointers[7]);
    for (int k = 0; k < numbers; ++k)
        r.numbers.push_back(slots[numberSlots[k]]);
    r.consumed = countSlot >= 0 ? slots[countSlot] : unset;
    return r;
}

LibcResult ownScan(const std::string& text, const ScanPattern& pattern)
{
    long values[ScanPattern::maxNumbers];
    std::fill(std::begin(values), std::end(values), unset);
    LibcResult r;
    r.consumed = unset;
    r.result = pattern.match(text.c_str(), values, &r.consumed);
    for (int k = 0; k < pattern.numberCount(); ++k)
        r.numbers.push_back(values[k]);
    return r;
}

void expectSame(const std::string& text, const std::string& pattern)
{
    const auto compiled = ScanPattern::compile(QByteArrayView(pattern.data(), qsizetype(pattern.size())));
    ASSERT_TRUE(compiled) << pattern;
    const LibcResult expected = libcScan(text, pattern, compiled->numberCount());
    const LibcResult actual = ownScan(text, *compiled);
    ASSERT_EQ(actual.result, expected.result) << "pattern [" << pattern << "] text [" << text << "]";
    // Numbers beyond the answer were never assigned by either.
    const int assigned = std::max(expected.result, 0);
    for (int k = 0; k < assigned; ++k)
        ASSERT_EQ(actual.numbers[k], expected.numbers[k])
            << "pattern [" << pattern << "] text [" << text << "]";
    ASSERT_EQ(actual.consumed, expected.consumed) << "pattern [" << pattern << "] text [" << text << "]";
}

} // namespace

TEST(ScanPattern, readsTheFixedShapesAsTheCLibraryDoes)
{
    CLocale c;
    const char* patterns[] = {"%ld/%ld/%ld%ln", "%ld/%ld%ln", "%ld-%ld-%ld%ln", "%ld-%ld%ln",
                              "%ld.%ld.%ld%ln", "%ld.%ld%ln", "%2ld/%2ld%ln",   " %ld/%ld%ln"};
    const char* texts[] = {"12/25/2023",
                           " 1/ 5/24",
                           "+3/-4/+5",
                           "12/25",
                           "1/2/",
                           "",
                           "   ",
                           "\v\f12/1",
                           "123/456",
                           "9223372036854775807/1/1",
                           "9223372036854775808/1/1",
                           "-9223372036854775808/-9223372036854775809/1",
                           "99999999999999999999999999/2",
                           "- 3/4",
                           "+/3",
                           "3 /4",
                           "1/2/3/4",
                           "2024-01-15",
                           "15.01.2024",
                           "3/8 rest",
                           " 3/8",
                           "\xA0"
                           "3/8",
                           "7",
                           "-",
                           "12\n/3"};
    for (const char* pattern : patterns) {
        for (const char* text : texts)
            expectSame(text, pattern);
    }
}

TEST(ScanPattern, agreesWithSscanfOnGeneratedPatternsAndTexts)
{
    CLocale c;
    std::mt19937 random(20240115);
    const std::vector<std::string> patternPieces = {"%ld", "%ld", "%2ld", "%1ld", "%0ld", " ",  "  ", "/",
                                                    "-",   ".",   ",",    "'",    "J",    "an", "%%", "\t"};
    const std::vector<std::string> textPieces = {"0",
                                                 "7",
                                                 "12",
                                                 "2024",
                                                 "-",
                                                 "+",
                                                 " ",
                                                 "  ",
                                                 "\t",
                                                 "\n",
                                                 "\v",
                                                 "\f",
                                                 "\r",
                                                 "/",
                                                 ".",
                                                 ",",
                                                 "'",
                                                 "%",
                                                 "J",
                                                 "an",
                                                 "x",
                                                 "\xA0",
                                                 "\xCA",
                                                 "00",
                                                 "-0",
                                                 "+12",
                                                 "9223372036854775807",
                                                 "9223372036854775808",
                                                 "18446744073709551616",
                                                 "-9223372036854775809"};
    auto pick = [&random](const std::vector<std::string>& pieces) {
        return pieces[std::uniform_int_distribution<std::size_t>(0, pieces.size() - 1)(random)];
    };
    for (int round = 0; round < 20000; ++round) {
        std::string pattern;
        int numbers = 0;
        const int steps = std::uniform_int_distribution<int>(1, 7)(random);
        for (int s = 0; s < steps; ++s) {
            std::string piece = pick(patternPieces);
            if (piece.find("ld") != std::string::npos) {
                if (numbers == ScanPattern::maxNumbers)
                    continue;
                ++numbers;
            }
            pattern += piece;
        }
        // At most one count, anywhere in the pattern.
        if (random() % 4 != 0) {
            const std::size_t at = random() % 2 == 0 ? pattern.size() : random() % (pattern.size() + 1);
            // Never inside a conversion: move to the next boundary.
            std::size_t cut = 0;
            for (std::size_t i = 0; i < pattern.size();) {
                std::size_t next = i + 1;
                if (pattern[i] == '%') {
                    next = i + 1;
                    while (next < pattern.size() && pattern[next] != 'd' && pattern[next] != '%')
                        ++next;
                    ++next;
                }
                if (i >= at)
                    break;
                cut = next;
                i = next;
            }
            pattern.insert(cut, "%ln");
        }
        std::string text;
        const int pieces = std::uniform_int_distribution<int>(0, 8)(random);
        for (int s = 0; s < pieces; ++s)
            text += pick(textPieces);
        expectSame(text, pattern);
        if (HasFatalFailure())
            return;
    }
}

TEST(ScanPattern, refusesConversionsTheScannersDoNotUse)
{
    for (const char* pattern :
         {"%d", "%s", "%lf", "%*ld", "%lld", "%n", "%l", "%", "%5ln", "%ld%ld%ld%ld%ld"})
        EXPECT_FALSE(ScanPattern::compile(pattern)) << pattern;
    for (const char* pattern : {"%ld", "%2ld", "%%", "Jan %ld, %ld%ln", ""})
        EXPECT_TRUE(ScanPattern::compile(pattern)) << pattern;
}

TEST(ScanPattern, treeAnswersTheFirstPatternInListOrder)
{
    // Random lists of date-like patterns: the tree's answer equals trying them one by one.
    std::mt19937 random(7);
    const std::vector<std::string> names = {"Jan", "January", "Jun", "JAN", "Sep", "Sept", "Sept."};
    const std::vector<std::string> shapes = {"{N} %ld, %ld%ln", "{N} %ld %ld%ln", "%ld {N} %ld%ln",
                                             "%ld-{N}-%ld%ln",  "{N} %ld%ln",     "%ld {N}%ln",
                                             "%ld {N}-%ld%ln"};
    const std::vector<std::string> texts = {"Jan 15, 2024",
                                            "January 15 2024",
                                            "15 Jan 2024",
                                            "15-JAN-24",
                                            "Sept. 1, 2020",
                                            "Sept 1",
                                            "1 Sep",
                                            "15 January",
                                            "Jun-5",
                                            "5 Jun-2020",
                                            "Jan",
                                            "15 Ja",
                                            "",
                                            "Jan -15 -2024"};
    for (int round = 0; round < 300; ++round) {
        std::vector<ScanPattern> list;
        PatternTrie trie;
        const int size = std::uniform_int_distribution<int>(1, 25)(random);
        for (int i = 0; i < size; ++i) {
            std::string shape = shapes[random() % shapes.size()];
            shape.replace(shape.find("{N}"), 3, names[random() % names.size()]);
            list.push_back(*ScanPattern::compile(QByteArrayView(shape.data(), qsizetype(shape.size()))));
            trie.add(list.back(), i);
        }
        trie.finish();
        for (const std::string& text : texts) {
            int expected = -1;
            long expectedValues[ScanPattern::maxNumbers] = {};
            long expectedConsumed = 0;
            for (int i = 0; i < size && expected < 0; ++i) {
                long values[ScanPattern::maxNumbers] = {};
                long consumed = -1;
                const int count = list[i].match(text.c_str(), values, &consumed);
                if (count == list[i].numberCount() && consumed >= 0) {
                    expected = i;
                    std::copy(values, values + count, expectedValues);
                    expectedConsumed = consumed;
                }
            }
            PatternTrie::Match match;
            const bool found = trie.firstFullMatch(text.c_str(), &match);
            ASSERT_EQ(found ? match.index : -1, expected) << text;
            if (found) {
                EXPECT_EQ(match.consumed, expectedConsumed) << text;
                for (int k = 0; k < match.count; ++k)
                    EXPECT_EQ(match.values[k], expectedValues[k]) << text;
            }
        }
    }
}

TEST(ScanPattern, treeStartsWhereItsPatternsStart)
{
    // The bytes a search may start at: those at which some pattern of the tree can begin,
    // through white space, counts and the end of a pattern too.
    std::mt19937 random(11);
    const std::vector<std::string> shapes = {"Jan %ld, %ld%ln",
                                             "%ld Jan %ld%ln",
                                             " Jan %ld%ln",
                                             "%ln %ld-%ld%ln",
                                             "%3ld.%ld%ln",
                                             "%%%ld%ln",
                                             " ",
                                             "%ln",
                                             "",
                                             "-%ld%ln",
                                             " %ld %ld%ln",
                                             "Sept. %ld%ln"};
    for (int round = 0; round < 200; ++round) {
        PatternTrie trie;
        std::array<bool, 256> expected{};
        const int size = std::uniform_int_distribution<int>(1, 6)(random);
        for (int i = 0; i < size; ++i) {
            const std::string& shape = shapes[random() % shapes.size()];
            const auto pattern = ScanPattern::compile(QByteArrayView(shape.data(), qsizetype(shape.size())));
            ASSERT_TRUE(pattern) << shape;
            trie.add(*pattern, i);
            const std::array<bool, 256> starts = pattern->startBytes();
            for (int c = 0; c < 256; ++c)
                expected[c] = expected[c] || starts[c];
        }
        trie.finish();
        for (int c = 0; c < 256; ++c)
            ASSERT_EQ(trie.startBytes()[c], expected[c]) << "round " << round << ", byte " << c;
    }
}
