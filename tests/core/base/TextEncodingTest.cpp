#include "core/base/TextEncoding.h"

#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <optional>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

const char* nameOf(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::macRoman:
        return "macRoman";
    case TextEncoding::windows1252:
        return "windows1252";
    case TextEncoding::utf8:
        return "utf8";
    }
    return "?";
}

const QByteArray ofxHead = "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\n";

} // namespace

// Each rule of the detection on a small fixture: the bytes decide, an OFX header's 8-bit
// character set decides between the two 8-bit encodings, and ASCII stays Mac OS Roman.
TEST(TextEncoding, isDetectedByTheBytesOnlyOneEncodingReadsAsLetters)
{
    const struct {
        const char* name;
        QByteArray bytes;
        TextEncoding encoding;
        bool mixed;
        QString text; // what the bytes read as in the encoding found; empty: not checked
    } cases[] = {
        {"ascii", "3/1/2024,COFFEE,-4.50\n", TextEncoding::macRoman, false, {}},
        {"utf8", "3/1/2024,Caf\xC3\xA9 M\xC3\xBCller,-4.50\n", TextEncoding::utf8, false,
         u"3/1/2024,Caf\u00E9 M\u00FCller,-4.50\n"_s},
        {"utf8FourBytes", "Pizza \xF0\x9F\x8D\x95 12.00", TextEncoding::utf8, false,
         u"Pizza \U0001F355 12.00"_s},
        {"windows1252", "3/1/2024,Caf\xE9 M\xFCller,-4.50\n", TextEncoding::windows1252, false,
         u"3/1/2024,Caf\u00E9 M\u00FCller,-4.50\n"_s},
        {"windows1252Euro", "B\xFCrobedarf M\xFCnchen;12,50 \x80\n", TextEncoding::windows1252, false,
         u"B\u00FCrobedarf M\u00FCnchen;12,50 \u20AC\n"_s},
        {"macRoman", "3/1/2024,Caf\x8E M\x9Fller,-4.50\n", TextEncoding::macRoman, false,
         u"3/1/2024,Caf\u00E9 M\u00FCller,-4.50\n"_s},
        {"macRomanUnassignedIn1252", "Stra\x8Fe \x81", TextEncoding::macRoman, false, {}},
        // An overlong form and a lone continuation byte are no UTF-8.
        {"overlongIsNoUtf8",
         "a\xC0\xAF"
         "b",
         TextEncoding::macRoman,
         false,
         {}},
        {"loneContinuation", "Caf\xA9", TextEncoding::macRoman, false, {}},
        // 0x8A is "ä" in Mac OS Roman and would be taken for it; the header says 1252 ("Š").
        {"ofxCharset1252",
         ofxHead + "ENCODING:USASCII\r\nCHARSET:1252\r\n\r\n<OFX><NAME>Ma\x8A"
                   "e</NAME>",
         TextEncoding::windows1252,
         false,
         {}},
        {"ofxCharsetLatin1",
         ofxHead + "ENCODING:USASCII\r\nCHARSET:ISO-8859-1\r\n\r\n<NAME>D\x8A"
                   "e",
         TextEncoding::windows1252,
         false,
         {}},
        // A header that says 1252 over text that is valid UTF-8: the bytes win.
        {"ofxCharsetOverUtf8",
         ofxHead + "ENCODING:USASCII\r\nCHARSET:1252\r\n\r\n<NAME>pr\xC3\xA9pay\xC3\xA9"
                   "e",
         TextEncoding::utf8,
         false,
         {}},
        {"mixed", "Caf\xC3\xA9;M\xFCller", TextEncoding::windows1252, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DetectedEncoding detected = detectEncoding(c.bytes);
        EXPECT_STREQ(nameOf(detected.encoding), nameOf(c.encoding));
        EXPECT_EQ(detected.mixed, c.mixed);
        if (!c.text.isEmpty())
            EXPECT_EQ(decodeText(c.bytes, detected.encoding), c.text);
    }
}

// Real statements of known encodings from the corpus.
TEST(TextEncoding, isDetectedInCorpusStatements)
{
    const struct {
        const char* path;
        TextEncoding encoding;
        QString holds;
    } cases[] = {
        {"csv/csv2ofx-ingesp.csv", TextEncoding::utf8, u"Devoluci\u00F3n"_s},
        {"csv/csv2ofx-gls.csv", TextEncoding::windows1252, u"W\u00E4hrung"_s},
        {"csv/gnucashdocs-gnc_sample_csv.csv", TextEncoding::windows1252, u"Ums\u00E4tze"_s},
        {"csv/hledger-sample.fr.cp1252.csv", TextEncoding::windows1252, u"CAF\u00C9 \u2014 \u20AC20"_s},
        {"ofx/ledgerautosync-accented_characters_latin1.ofx", TextEncoding::windows1252, u"Interac \u00E0"_s},
        {"ofx/jgnash-File_with_Accents.ofx", TextEncoding::windows1252, u"\u00C0\u00E0\u00C9\u00E9"_s},
        // Says 8859-1, holds UTF-8.
        {"ofx/actual-8859-1.qfx", TextEncoding::utf8, u"Carte pr\u00E9pay\u00E9e"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const QByteArray bytes = test::readFile(test::corpusPath(QString::fromLatin1(c.path)));
        ASSERT_FALSE(bytes.isEmpty());
        const DetectedEncoding detected = detectEncoding(bytes);
        EXPECT_STREQ(nameOf(detected.encoding), nameOf(c.encoding));
        EXPECT_FALSE(detected.mixed);
        EXPECT_TRUE(decodeText(bytes, detected.encoding).contains(c.holds));
        // Read and written in its own encoding, every byte comes back as it was.
        EXPECT_EQ(encodeText(decodeText(bytes, detected.encoding), detected.encoding), bytes);
    }
}

// The 8-bit encodings are exact for every byte value: decoded and encoded again, the same byte.
TEST(TextEncoding, eightBitEncodingsGiveBackEveryByte)
{
    QByteArray all(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    for (TextEncoding encoding : {TextEncoding::macRoman, TextEncoding::windows1252}) {
        SCOPED_TRACE(nameOf(encoding));
        const QString text = decodeText(all, encoding);
        ASSERT_EQ(text.size(), 256);
        QByteArray back;
        EXPECT_EQ(appendEncoded(back, text, encoding), std::nullopt);
        EXPECT_EQ(back, all);
    }
}

// A character the encoding cannot hold becomes '?' and is reported by its index; the first one
// is the one named.
TEST(TextEncoding, aCharacterOutsideTheEncodingIsReported)
{
    const struct {
        const char* name;
        QString text;
        TextEncoding encoding;
        QByteArray bytes;
        std::optional<qsizetype> lost;
    } cases[] = {
        {"euroIn1252", u"12 \u20AC"_s, TextEncoding::windows1252, "12 \x80", std::nullopt},
        {"euroInMacRoman", u"12 \u20AC"_s, TextEncoding::macRoman, "12 \xDB", std::nullopt},
        {"eInEach1252", u"Caf\u00E9"_s, TextEncoding::windows1252, "Caf\xE9", std::nullopt},
        {"eInMacRoman", u"Caf\u00E9"_s, TextEncoding::macRoman, "Caf\x8E", std::nullopt},
        {"eInUtf8", u"Caf\u00E9"_s, TextEncoding::utf8, "Caf\xC3\xA9", std::nullopt},
        {"polishIn1252", u"\u0141\u00F3d\u017A"_s, TextEncoding::windows1252,
         "?\xF3"
         "d?",
         0},
        {"polishInMacRoman", u"x\u0141\u00F3d\u017A"_s, TextEncoding::macRoman,
         "x?\x97"
         "d?",
         1},
        {"loneSurrogateInUtf8", u"a"_s + QChar(0xD800) + u"b"_s, TextEncoding::utf8, "a?b", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes;
        EXPECT_EQ(appendEncoded(bytes, c.text, c.encoding), c.lost);
        EXPECT_EQ(bytes, c.bytes);
    }
    EXPECT_EQ(characterDescription(u"\u0141\u00F3d\u017A", 0), u"\u201C\u0141\u201D (U+0141)"_s);
    EXPECT_EQ(characterDescription(u"a\U0001F355", 1), u"\u201C\U0001F355\u201D (U+1F355)"_s);
}

TEST(TextEncoding, namesAsUsersWriteThem)
{
    const struct {
        const char* name;
        std::optional<TextEncoding> encoding;
    } cases[] = {
        {"UTF-8", TextEncoding::utf8},
        {"utf8", TextEncoding::utf8},
        {"Windows-1252", TextEncoding::windows1252},
        {"cp1252", TextEncoding::windows1252},
        {"ISO-8859-1", TextEncoding::windows1252},
        {"macroman", TextEncoding::macRoman},
        {"x-mac-roman", TextEncoding::macRoman},
        {"Macintosh", TextEncoding::macRoman},
        {"latin2", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encodingNamed(QString::fromLatin1(c.name)), c.encoding);
    }
    for (TextEncoding encoding : {TextEncoding::macRoman, TextEncoding::windows1252, TextEncoding::utf8})
        EXPECT_EQ(encodingNamed(encodingKey(encoding)), encoding);
}

// A cut of UTF-8 bytes ends before a character whose bytes are not all within it.
TEST(TextEncoding, utf8CutsEndAtACharacterBoundary)
{
    const QByteArray text = "ab\xC3\xA9\xE2\x82\xAC";
    const struct {
        qsizetype size;
        qsizetype boundary;
    } cases[] = {{2, 2}, {3, 2}, {4, 4}, {5, 4}, {6, 4}, {7, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(utf8CharacterBoundary(text.constData(), c.size), c.boundary);
    }
}
