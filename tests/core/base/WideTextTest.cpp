/*
 * Checks that wideTextOf tells UTF-16 and UTF-32 text, in both byte orders, from 8-bit text. A
 * table pairs byte strings, some of them made by encoded() from one shared statement, with the
 * encoding and mark size expected. One loop hands each string to wideTextOf and compares the
 * result; no value is the answer for 8-bit text.
 */
#include "core/base/WideText.h"

#include <gtest/gtest.h>

#include <QStringEncoder>

#include <optional>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

QByteArray encoded(QStringEncoder::Encoding encoding, const QString& text)
{
    QStringEncoder encoder(encoding);
    return encoder.encode(text);
}

const QString statement = u"3/1/2024,CAF\u00c9 DU PARC,-4.50\n3/2/2024,PAYROLL \u20ac,1500.00\n"_s;

} // namespace

// The marks decide; without one, the NUL bytes that the high halves of a statement's characters
// leave; 8-bit text with a stray NUL, or made of nothing but NULs, stays 8-bit text.
TEST(WideText, isToldByItsMarkOrItsNulBytes)
{
    // FF FE opens both the UTF-16LE mark and the four-byte UTF-32LE mark FF FE 00 00, so
    // utf32LEMark, with markSize 4, fails if the shorter mark is accepted first. Literals that
    // hold NUL bytes pass their length, since a plain C string would end at the first one.
    const struct {
        const char* name;
        QByteArray bytes;
        std::optional<WideEncoding> encoding;
        qsizetype markSize;
    } cases[] = {
        {"utf16LEMark", QByteArray("\xFF\xFE", 2) + "no pattern needed", WideEncoding::utf16LE, 2},
        {"utf16BEMark", QByteArray("\xFE\xFF", 2), WideEncoding::utf16BE, 2},
        {"utf32LEMark", QByteArray("\xFF\xFE\0\0A\0\0\0", 8), WideEncoding::utf32LE, 4},
        {"utf32BEMark", QByteArray("\0\0\xFE\xFF", 4), WideEncoding::utf32BE, 4},
        {"utf16LE", encoded(QStringEncoder::Utf16LE, statement), WideEncoding::utf16LE, 0},
        {"utf16BE", encoded(QStringEncoder::Utf16BE, statement), WideEncoding::utf16BE, 0},
        {"utf32LE", encoded(QStringEncoder::Utf32LE, statement), WideEncoding::utf32LE, 0},
        {"utf32BE", encoded(QStringEncoder::Utf32BE, statement), WideEncoding::utf32BE, 0},
        {"twoCharacters",
         QByteArray("D\0"
                    "3\0",
                    4),
         WideEncoding::utf16LE, 0},
        {"utf8", statement.toUtf8(), std::nullopt, 0},
        {"strayNuls", QByteArray("3/1/2024\0coffee\0-4.50", 22), std::nullopt, 0},
        {"onlyNuls", QByteArray(64, '\0'), std::nullopt, 0},
        {"oneCharacter", QByteArray("D\0", 2), std::nullopt, 0},
        {"empty", QByteArray(), std::nullopt, 0},
    };
    for (const auto& c : cases) {
        const std::optional<WideText> found = wideTextOf(c.bytes);
        // Leaves the test on a mismatch; past this line a found value means that c.encoding holds
        // one too, so it can be dereferenced below.
        ASSERT_EQ(found.has_value(), c.encoding.has_value()) << c.name;
        if (!found)
            continue;
        EXPECT_EQ(found->encoding, *c.encoding) << c.name;
        EXPECT_EQ(found->byteOrderMarkSize, c.markSize) << c.name;
    }
}
