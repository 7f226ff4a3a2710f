#include "core/base/ByteScan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tallyfox {
namespace {

// Every byte value, and its neighbours by one bit, at every place of the sixteen-byte steps and of the tail
// after them, the answers compared with a byte-by-byte reading.
TEST(ByteScan, answersAsAReadingByteByByte)
{
    for (int length = 0; length <= 40; ++length) {
        for (int value = 0; value < 256; ++value) {
            // The byte itself at some places, bytes one bit away from it at the others.
            std::string text(std::size_t(length), '\0');
            for (int i = 0; i < length; ++i)
                text[std::size_t(i)] = (i * 7 + value) % 3 == 0 ? char(value) : char(value ^ (1 << (i % 8)));
            const char* const begin = text.data();
            const char* const end = begin + text.size();
            const char wanted = char(value);

            std::size_t count = 0;
            std::size_t stray = 0;
            std::vector<std::size_t> places;
            for (std::size_t i = 0; i < text.size(); ++i) {
                const auto c = static_cast<unsigned char>(text[i]);
                if (text[i] == wanted) {
                    ++count;
                    places.push_back(i);
                }
                stray += (c < 0x20 && c != '\t' && c != '\n' && c != '\f' && c != '\r') || c == 0x7f;
            }
            EXPECT_EQ(bytescan::count(begin, end, wanted), count) << length << " " << value;
            std::vector<std::size_t> seen;
            bytescan::forEach(begin, end, wanted,
                              [&](const char* p) { seen.push_back(std::size_t(p - begin)); });
            EXPECT_EQ(seen, places) << length << " " << value;
            EXPECT_EQ(bytescan::countStrayControls(begin, end), stray) << length << " " << value;
        }
    }
}

// Long texts, where the counts run past what one round of byte-wide counters can hold.
TEST(ByteScan, countsPastTheCountersOfOneRound)
{
    for (const std::size_t size : {std::size_t(16 * 255), std::size_t(16 * 255 + 1), std::size_t(100003)}) {
        const std::string lineFeeds(size, '\n');
        EXPECT_EQ(bytescan::count(lineFeeds.data(), lineFeeds.data() + size, '\n'), size);
        EXPECT_EQ(bytescan::countStrayControls(lineFeeds.data(), lineFeeds.data() + size), 0u);
        const std::string strays(size, '\x01');
        EXPECT_EQ(bytescan::countStrayControls(strays.data(), strays.data() + size), size);
    }
}

} // namespace
} // namespace tallyfox
