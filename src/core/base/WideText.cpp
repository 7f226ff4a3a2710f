#include "core/base/WideText.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

// Enough characters to tell, few enough to look at before anything else.
constexpr qsizetype sampleSize = 4096;

bool startsWith(QByteArrayView bytes, QByteArrayView mark)
{
    return bytes.size() >= mark.size() && bytes.first(mark.size()) == mark;
}

// UTF-32 in the byte order whose high byte of each unit is at `high`: no character is beyond
// U+10FFFF, so that byte is always NUL and the next one at most 0x10, and the low byte (the
// character of ASCII text) is seldom NUL.
bool looksLikeUTF32(const unsigned char* b, qsizetype units, bool littleEndian)
{
    qsizetype lowNul = 0;
    for (qsizetype i = 0; i < units; ++i) {
        const unsigned char* unit = b + 4 * i;
        const unsigned char high = littleEndian ? unit[3] : unit[0];
        const unsigned char plane = littleEndian ? unit[2] : unit[1];
        const unsigned char low = littleEndian ? unit[0] : unit[3];
        if (high != 0 || plane > 0x10)
            return false;
        lowNul += low == 0;
    }
    return lowNul * 8 <= units;
}

} // namespace

std::optional<WideText> wideTextOf(QByteArrayView bytes)
{
    // The four-byte marks first: FF FE 00 00 begins like the mark of UTF-16LE.
    if (startsWith(bytes, QByteArrayView("\xFF\xFE\0\0", 4)))
        return WideText{WideEncoding::utf32LE, 4};
    if (startsWith(bytes, QByteArrayView("\0\0\xFE\xFF", 4)))
        return WideText{WideEncoding::utf32BE, 4};
    if (startsWith(bytes, QByteArrayView("\xFF\xFE", 2)))
        return WideText{WideEncoding::utf16LE, 2};
    if (startsWith(bytes, QByteArrayView("\xFE\xFF", 2)))
        return WideText{WideEncoding::utf16BE, 2};

    const qsizetype sample = std::min(bytes.size(), sampleSize);
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    if (sample >= 8) {
        const qsizetype units = sample / 4;
        if (looksLikeUTF32(b, units, true))
            return WideText{WideEncoding::utf32LE, 0};
        if (looksLikeUTF32(b, units, false))
            return WideText{WideEncoding::utf32BE, 0};
    }
    if (sample >= 4) {
        // ASCII characters leave their high byte NUL; a text of other scripts would not, but
        // then nothing of a bank's statement could be read as 8-bit text either.
        const qsizetype units = sample / 2;
        qsizetype evenNul = 0;
        qsizetype oddNul = 0;
        for (qsizetype i = 0; i < units; ++i) {
            evenNul += b[2 * i] == 0;
            oddNul += b[2 * i + 1] == 0;
        }
        if (oddNul * 4 >= units * 3 && evenNul * 16 <= units)
            return WideText{WideEncoding::utf16LE, 0};
        if (evenNul * 4 >= units * 3 && oddNul * 16 <= units)
            return WideText{WideEncoding::utf16BE, 0};
    }
    return std::nullopt;
}

QString encodingName(WideEncoding encoding)
{
    switch (encoding) {
    case WideEncoding::utf16LE:
        return u"UTF-16LE"_s;
    case WideEncoding::utf16BE:
        return u"UTF-16BE"_s;
    case WideEncoding::utf32LE:
        return u"UTF-32LE"_s;
    case WideEncoding::utf32BE:
        return u"UTF-32BE"_s;
    }
    return QString();
}

QString encodingFamily(WideEncoding encoding)
{
    return encoding == WideEncoding::utf32LE || encoding == WideEncoding::utf32BE ? u"UTF-32"_s : u"UTF-16"_s;
}

} // namespace tallyfox
