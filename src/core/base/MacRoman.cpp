#include "core/base/MacRoman.h"

#include <array>
#include <cstring>

namespace tallyfox {

namespace {

// Unicode characters of the bytes 0x80 to 0xFF (Apple's current table: 0xDB is the euro sign).
constexpr std::array<char16_t, 128> kHighHalf = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3, 0x00E5,
    0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3, 0x00F2, 0x00F4,
    0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6,
    0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265,
    0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF,
    0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5,
    0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044,
    0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1,
    0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9,
    0x0131, 0x02C6, 0x02DC, 0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7,
};

// Reverse table over the whole BMP would be 64 KiB; the characters above 0x7F are few, so a
// sorted list of (character, byte) pairs searched by bisection is enough.
struct Pair {
    char16_t ch;
    unsigned char byte;
};

constexpr std::array<Pair, 128> makeReverse()
{
    std::array<Pair, 128> pairs{};
    for (int i = 0; i < 128; ++i)
        pairs[i] = {kHighHalf[i], static_cast<unsigned char>(0x80 + i)};
    // insertion sort: constexpr-friendly, runs once at compile time
    for (int i = 1; i < 128; ++i) {
        Pair p = pairs[i];
        int j = i - 1;
        while (j >= 0 && pairs[j].ch > p.ch) {
            pairs[j + 1] = pairs[j];
            --j;
        }
        pairs[j + 1] = p;
    }
    return pairs;
}

constexpr std::array<Pair, 128> kReverse = makeReverse();

} // namespace

char16_t macRomanToUnicode(unsigned char byte)
{
    return byte < 0x80 ? char16_t(byte) : kHighHalf[byte - 0x80];
}

int unicodeToMacRoman(char16_t ch)
{
    if (ch < 0x80)
        return ch;
    int lo = 0;
    int hi = int(kReverse.size()) - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        if (kReverse[mid].ch == ch)
            return kReverse[mid].byte;
        if (kReverse[mid].ch < ch)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

// Files and texts are nearly all ASCII, whose bytes and characters have the same values: they
// are converted a block at a time, a block of ASCII as it stands (loops the compiler turns into
// vector code), any other block one character at a time through the tables.
constexpr qsizetype asciiBlock = 32;

bool isAscii(QByteArrayView bytes)
{
    // Eight bytes at a time, then the rest.
    const char* const in = bytes.data();
    const qsizetype size = bytes.size();
    quint64 high = 0;
    qsizetype i = 0;
    for (; i + 8 <= size; i += 8) {
        quint64 word;
        std::memcpy(&word, in + i, sizeof word);
        high |= word;
    }
    for (; i < size; ++i)
        high |= uchar(in[i]);
    return (high & 0x8080808080808080ull) == 0;
}

QString fromMacRoman(QByteArrayView bytes)
{
    // Text of ASCII alone (nearly every field) goes through the library's Latin-1 conversion,
    // which is vector code of its own.
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);
    const qsizetype size = bytes.size();
    QString text(size, Qt::Uninitialized);
    char16_t* const out = reinterpret_cast<char16_t*>(text.data());
    const auto* const in = reinterpret_cast<const unsigned char*>(bytes.data());
    qsizetype i = 0;
    for (; i + asciiBlock <= size; i += asciiBlock) {
        unsigned char high = 0;
        for (qsizetype j = 0; j < asciiBlock; ++j)
            high |= in[i + j];
        if (high < 0x80) {
            for (qsizetype j = 0; j < asciiBlock; ++j)
                out[i + j] = in[i + j];
        } else {
            for (qsizetype j = 0; j < asciiBlock; ++j)
                out[i + j] = macRomanToUnicode(in[i + j]);
        }
    }
    // The rest, and the whole of a short text (most fields), with ASCII taken as it stands.
    for (; i < size; ++i)
        out[i] = in[i] < 0x80 ? char16_t(in[i]) : macRomanToUnicode(in[i]);
    return text;
}

namespace {

// One character to its byte, '?' (and `lost`) for a character outside the set.
char macRomanByte(char16_t ch, bool& lost)
{
    const int b = unicodeToMacRoman(ch);
    if (b >= 0)
        return static_cast<char>(b);
    lost = true;
    return '?';
}

} // namespace

bool writeMacRoman(QStringView text, char* out)
{
    const qsizetype size = text.size();
    const char16_t* const in = text.utf16();
    bool lost = false;
    qsizetype i = 0;
    for (; i + asciiBlock <= size; i += asciiBlock) {
        char16_t high = 0;
        for (qsizetype j = 0; j < asciiBlock; ++j)
            high |= in[i + j];
        if (high < 0x80) {
            for (qsizetype j = 0; j < asciiBlock; ++j)
                out[i + j] = static_cast<char>(in[i + j]);
        } else {
            for (qsizetype j = 0; j < asciiBlock; ++j)
                out[i + j] = macRomanByte(in[i + j], lost);
        }
    }
    for (; i < size; ++i)
        out[i] = in[i] < 0x80 ? static_cast<char>(in[i]) : macRomanByte(in[i], lost);
    return lost;
}

QByteArray toMacRoman(QStringView text, bool* lossy)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    const bool lost = writeMacRoman(text, bytes.data());
    if (lossy)
        *lossy = lost;
    return bytes;
}

} // namespace tallyfox
