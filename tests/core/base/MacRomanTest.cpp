#include "core/base/MacRoman.h"

#include <gtest/gtest.h>

using namespace tallyfox;

TEST(MacRoman, everyByteRoundTripsExactly)
{
    QByteArray all(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    const QString text = fromMacRoman(all);
    ASSERT_EQ(text.size(), 256);
    bool lossy = true;
    EXPECT_EQ(toMacRoman(text, &lossy), all);
    EXPECT_FALSE(lossy);
}

TEST(MacRoman, bytesMapToTheirCharacters)
{
    struct Case {
        unsigned char byte;
        char16_t ch;
    };
    const Case cases[] = {
        {0x41, u'A'},    {0x80, u'\u00C4'}, {0xA3, u'\u00A3'}, {0xCA, u'\u00A0'},
        {0xDB, u'\u20AC'}, {0xD5, u'\u2019'}, {0xF0, u'\uF8FF'}, {0xFF, u'\u02C7'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(macRomanToUnicode(c.byte), c.ch) << int(c.byte);
        EXPECT_EQ(unicodeToMacRoman(c.ch), int(c.byte)) << int(c.byte);
    }
}

TEST(MacRoman, characterOutsideTheSetBecomesQuestionMark)
{
    bool lossy = false;
    EXPECT_EQ(toMacRoman(u"a\u0142b", &lossy), QByteArray("a?b"));
    EXPECT_TRUE(lossy);
}
