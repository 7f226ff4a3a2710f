#include "core/base/TextEncoding.h"

#include "core/base/MacRoman.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <cstring>

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

// Windows-1252's characters of 0x80 to 0x9F; the five bytes it leaves unassigned stand for the
// C1 control of their own value, so every byte reads as some character and back as itself.
constexpr std::array<char16_t, 32> k1252Window = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t windows1252ToUnicode(unsigned char byte)
{
    return byte >= 0x80 && byte < 0xA0 ? k1252Window[byte - 0x80] : char16_t(byte);
}

int unicodeToWindows1252(char16_t ch)
{
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
        return ch;
    for (int i = 0; i < 32; ++i) {
        if (k1252Window[std::size_t(i)] == ch)
            return 0x80 + i;
    }
    return -1;
}

constexpr bool isAsciiLetter(unsigned char c)
{
    return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

constexpr bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// The length of the valid UTF-8 sequence that begins at `in[i]` (a byte above 127), or 0.
// Overlong forms, surrogates and code points above U+10FFFF are not valid.
int utf8SequenceAt(const unsigned char* in, qsizetype i, qsizetype size)
{
    const unsigned char lead = in[i];
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (i + length > size)
        return 0;
    if (in[i + 1] < low || in[i + 1] > high)
        return 0;
    for (int k = 2; k < length; ++k) {
        if (in[i + k] < 0x80 || in[i + k] > 0xBF)
            return 0;
    }
    return length;
}

struct Utf8Census {
    qsizetype sequences = 0; // valid multi-byte sequences
    qsizetype invalid = 0;   // bytes above 127 that are part of none
};

// The index of the first byte above 127 at or after `i`, or `size`. Nearly all of an input is
// ASCII: it is passed over 32 bytes at a time, then 8.
qsizetype nextHighByte(const unsigned char* in, qsizetype i, qsizetype size)
{
    constexpr quint64 highBits = 0x8080808080808080ULL;
    while (i + 32 <= size) {
        quint64 words[4];
        std::memcpy(words, in + i, 32);
        if (((words[0] | words[1] | words[2] | words[3]) & highBits) != 0)
            break;
        i += 32;
    }
    while (i + 8 <= size) {
        quint64 word = 0;
        std::memcpy(&word, in + i, 8);
        if ((word & highBits) != 0)
            break;
        i += 8;
    }
    while (i < size && in[i] < 0x80)
        ++i;
    return i;
}

Utf8Census utf8Census(QByteArrayView bytes)
{
    Utf8Census census;
    const auto* const in = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    for (qsizetype i = nextHighByte(in, 0, size); i < size; i = nextHighByte(in, i, size)) {
        const int length = utf8SequenceAt(in, i, size);
        if (length == 0) {
            ++census.invalid;
            ++i;
        } else {
            ++census.sequences;
            i += length;
        }
    }
    return census;
}

// How well an 8-bit encoding reads the bytes above 127: a letter next to an ASCII letter (in a
// word) counts most when it is small, as letters inside words mostly are; the euro sign next to
// a digit or blank counts for Windows-1252, whose 0x80 it is (Mac OS Roman's 0x80 is "Ä").
struct Scores {
    qsizetype macRoman = 0;
    qsizetype windows1252 = 0;
};

qsizetype letterScore(char16_t ch, bool inWord)
{
    const QChar c(ch);
    if (!c.isLetter())
        return 0;
    if (!inWord)
        return 1;
    return c.isLower() ? 3 : 2;
}

// The letter scores of the bytes 0x80 to 0xFF in each encoding, within a word and alone; made
// once, so that a large input is not looked up in Unicode's tables byte by byte.
struct HighByteScores {
    std::array<quint8, 128> macRoman[2];
    std::array<quint8, 128> windows1252[2];
};

const HighByteScores& highByteScores()
{
    static const HighByteScores made = [] {
        HighByteScores table;
        for (int inWord = 0; inWord < 2; ++inWord) {
            for (int i = 0; i < 128; ++i) {
                const auto b = static_cast<unsigned char>(0x80 + i);
                table.macRoman[inWord][std::size_t(i)] =
                    quint8(letterScore(macRomanToUnicode(b), inWord != 0));
                table.windows1252[inWord][std::size_t(i)] =
                    quint8(letterScore(windows1252ToUnicode(b), inWord != 0));
            }
        }
        return table;
    }();
    return made;
}

// Once one side leads by this much, and by more than twice the other's score, the rest of a
// large input would not change the answer.
constexpr qsizetype decisiveLead = 4096;

Scores scoreHighBytes(QByteArrayView bytes)
{
    Scores scores;
    const HighByteScores& table = highByteScores();
    const auto* const in = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    for (qsizetype i = nextHighByte(in, 0, size); i < size; i = nextHighByte(in, i + 1, size)) {
        const unsigned char b = in[i];
        const unsigned char before = i > 0 ? in[i - 1] : ' ';
        const unsigned char after = i + 1 < size ? in[i + 1] : ' ';
        const bool inWord = isAsciiLetter(before) || isAsciiLetter(after) || before >= 0x80 || after >= 0x80;
        if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D) {
            scores.macRoman += 3; // unassigned in Windows-1252
        } else if (b == 0x80 && !isAsciiLetter(before) && !isAsciiLetter(after) &&
                   (isDigit(before) || isDigit(after) || before == ' ' || after == ' ')) {
            scores.windows1252 += 3;
        } else {
            scores.macRoman += table.macRoman[inWord][b - 0x80];
            scores.windows1252 += table.windows1252[inWord][b - 0x80];
        }
        const qsizetype high = std::max(scores.macRoman, scores.windows1252);
        const qsizetype low = std::min(scores.macRoman, scores.windows1252);
        if (high - low >= decisiveLead && high > 2 * low)
            break;
    }
    return scores;
}

// The value after `key` in an OFX header ("CHARSET:1252"), or after `key` and a quote in an XML
// declaration (encoding="UTF-8"), folded to lower case; empty when absent.
QByteArray declared(QByteArrayView head, QByteArrayView key)
{
    const qsizetype at = head.indexOf(key);
    if (at < 0)
        return {};
    qsizetype i = at + key.size();
    while (i < head.size() && (head.at(i) == ' ' || head.at(i) == '"' || head.at(i) == '\''))
        ++i;
    const qsizetype start = i;
    while (i < head.size() && head.at(i) != '\r' && head.at(i) != '\n' && head.at(i) != '"' &&
           head.at(i) != '\'' && head.at(i) != ' ' && head.at(i) != '?')
        ++i;
    return head.sliced(start, i - start).toByteArray().toLower();
}

// The encoding an OFX header declares, when it declares one of ours.
std::optional<TextEncoding> ofxDeclaration(QByteArrayView bytes)
{
    const QByteArrayView head = bytes.first(std::min<qsizetype>(bytes.size(), 1024));
    if (!head.contains("OFXHEADER"))
        return std::nullopt;
    const QByteArray charset = declared(head, "CHARSET:");
    const QByteArray encoding = declared(head, "ENCODING:");
    const QByteArray xml = declared(head, "encoding=");
    if (encoding == "utf-8" || encoding == "utf8" || xml == "utf-8")
        return TextEncoding::utf8;
    for (const QByteArray& name : {charset, xml}) {
        if (name.isEmpty())
            continue;
        if (const std::optional<TextEncoding> named = encodingNamed(QString::fromLatin1(name)))
            return named;
    }
    return std::nullopt;
}

} // namespace

QString decodeText(QByteArrayView bytes, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::macRoman:
        return fromMacRoman(bytes);
    case TextEncoding::utf8:
        return QString::fromUtf8(bytes);
    case TextEncoding::windows1252:
        if (isAscii(bytes))
            return QString::fromLatin1(bytes);
        break;
    }
    const qsizetype size = bytes.size();
    QString text(size, Qt::Uninitialized);
    char16_t* const out = reinterpret_cast<char16_t*>(text.data());
    const auto* const in = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0; i < size; ++i)
        out[i] = windows1252ToUnicode(in[i]);
    return text;
}

qsizetype utf8CharacterBoundary(const char* bytes, qsizetype size)
{
    // Back over at most three continuation bytes to the lead byte of the last character.
    qsizetype lead = size;
    while (lead > 0 && size - lead < 4 && (static_cast<unsigned char>(bytes[lead - 1]) & 0xC0) == 0x80)
        --lead;
    if (lead == 0)
        return size;
    const auto first = static_cast<unsigned char>(bytes[lead - 1]);
    const qsizetype length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
    return size - (lead - 1) < length ? lead - 1 : size;
}

bool canEncode(char32_t character, TextEncoding encoding)
{
    if (character < 0x80)
        return true;
    switch (encoding) {
    case TextEncoding::macRoman:
        return character <= 0xFFFF && unicodeToMacRoman(char16_t(character)) >= 0;
    case TextEncoding::windows1252:
        return character <= 0xFFFF && unicodeToWindows1252(char16_t(character)) >= 0;
    case TextEncoding::utf8:
        return character <= 0x10FFFF && (character < 0xD800 || character > 0xDFFF);
    }
    return false;
}

std::optional<qsizetype> appendEncoded(QByteArray& out, QStringView text, TextEncoding encoding)
{
    std::optional<qsizetype> first;
    if (encoding == TextEncoding::macRoman) {
        const qsizetype start = out.size();
        out.resize(start + text.size());
        if (writeMacRoman(text, out.data() + start)) {
            for (qsizetype i = 0; i < text.size(); ++i) {
                if (unicodeToMacRoman(text.at(i).unicode()) < 0)
                    return i;
            }
        }
        return std::nullopt;
    }
    if (encoding == TextEncoding::windows1252) {
        const qsizetype start = out.size();
        out.resize(start + text.size());
        char* const bytes = out.data() + start;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const int b = unicodeToWindows1252(text.at(i).unicode());
            if (b < 0 && !first)
                first = i;
            bytes[i] = b < 0 ? '?' : static_cast<char>(b);
        }
        return first;
    }
    // UTF-8: only a surrogate without its other half has no form.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text.at(i).unicode();
        if (QChar::isHighSurrogate(ch) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        if (QChar::isSurrogate(ch)) {
            first = i;
            break;
        }
    }
    out.append(text.toUtf8());
    return first;
}

QByteArray encodeText(QStringView text, TextEncoding encoding)
{
    QByteArray bytes;
    appendEncoded(bytes, text, encoding);
    return bytes;
}

QString encodingTitle(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::macRoman:
        return u"Mac OS Roman"_s;
    case TextEncoding::windows1252:
        return u"Windows-1252"_s;
    case TextEncoding::utf8:
        return u"UTF-8"_s;
    }
    return {};
}

QString encodingKey(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::macRoman:
        return u"macroman"_s;
    case TextEncoding::windows1252:
        return u"windows-1252"_s;
    case TextEncoding::utf8:
        return u"utf-8"_s;
    }
    return {};
}

std::optional<TextEncoding> encodingNamed(QStringView name)
{
    const QString folded = name.trimmed().toString().toLower();
    static const std::array<std::pair<QStringView, TextEncoding>, 15> names = {{
        {u"macroman", TextEncoding::macRoman},
        {u"mac-roman", TextEncoding::macRoman},
        {u"mac os roman", TextEncoding::macRoman},
        {u"x-mac-roman", TextEncoding::macRoman},
        {u"macintosh", TextEncoding::macRoman},
        {u"mac", TextEncoding::macRoman},
        {u"windows-1252", TextEncoding::windows1252},
        {u"cp1252", TextEncoding::windows1252},
        {u"1252", TextEncoding::windows1252},
        {u"iso-8859-1", TextEncoding::windows1252},
        {u"8859-1", TextEncoding::windows1252},
        {u"latin1", TextEncoding::windows1252},
        {u"latin-1", TextEncoding::windows1252},
        {u"utf-8", TextEncoding::utf8},
        {u"utf8", TextEncoding::utf8},
    }};
    for (const auto& [known, encoding] : names) {
        if (folded == known)
            return encoding;
    }
    return std::nullopt;
}

QString characterDescription(QStringView text, qsizetype position)
{
    char32_t code = text.at(position).unicode();
    qsizetype length = 1;
    if (QChar::isHighSurrogate(text.at(position).unicode()) && position + 1 < text.size() &&
        QChar::isLowSurrogate(text.at(position + 1).unicode())) {
        code = QChar::surrogateToUcs4(text.at(position), text.at(position + 1));
        length = 2;
    }
    return u"\u201C"_s + text.sliced(position, length).toString() + u"\u201D (U+"_s +
           QString::number(quint32(code), 16).toUpper().rightJustified(4, u'0') + u')';
}

DetectedEncoding detectEncoding(QByteArrayView bytes)
{
    DetectedEncoding detected;
    const Utf8Census census = utf8Census(bytes);
    if (census.sequences == 0 && census.invalid == 0)
        return detected; // ASCII: read and written as always
    if (census.invalid == 0) {
        detected.encoding = TextEncoding::utf8;
        return detected;
    }
    detected.mixed = census.sequences > 0;
    // A declared 8-bit character set decides between the two that read every byte.
    if (const std::optional<TextEncoding> declaredEncoding = ofxDeclaration(bytes);
        declaredEncoding && *declaredEncoding != TextEncoding::utf8) {
        detected.encoding = *declaredEncoding;
        return detected;
    }
    const Scores scores = scoreHighBytes(bytes);
    detected.encoding =
        scores.windows1252 > scores.macRoman ? TextEncoding::windows1252 : TextEncoding::macRoman;
    return detected;
}

} // namespace tallyfox
