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
        {0x41, u'A'},      {0x80, u'\u00C4'}, {0xA3, u'\u00A3'}, {0xCA, u'\u00A0'},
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

TEST(MacRoman, everyPositionOfALongTextIsConvertedAlike)
{
    // Long texts are converted a block at a time: a character outside ASCII (or outside the
    // set) must come out right wherever it stands, at the start, inside or at the end of a
    // block or in the short rest after the last one, and nothing else may change with it.
    for (const qsizetype size : {1, 31, 32, 33, 64, 95, 100}) {
        for (qsizetype at = 0; at < size; ++at) {
            QByteArray bytes(size, 'a');
            bytes[at] = char(0xDB); // the euro sign
            QString expected(size, u'a');
            expected[at] = QChar(u'\u20AC');
            EXPECT_EQ(fromMacRoman(bytes), expected) << size << " " << at;
            bool lossy = true;
            EXPECT_EQ(toMacRoman(expected, &lossy), bytes) << size << " " << at;
            EXPECT_FALSE(lossy) << size << " " << at;

            QString outside(size, u'a');
            outside[at] = QChar(u'\u0142');
            QByteArray marked(size, 'a');
            marked[at] = '?';
            EXPECT_EQ(toMacRoman(outside, &lossy), marked) << size << " " << at;
            EXPECT_TRUE(lossy) << size << " " << at;
        }
        bool lossy = true;
        EXPECT_EQ(toMacRoman(QString(size, u'z'), &lossy), QByteArray(size, 'z'));
        EXPECT_FALSE(lossy) << size;
    }
}
