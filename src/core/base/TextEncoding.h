#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace tallyfox {

// The 8-bit-compatible encodings the byte readers read and the output is written in. Every
// one keeps ASCII as it is, so the scanners see the same bytes for dates, amounts and tags
// whichever it is; only the characters above 127 differ.
enum class TextEncoding : quint8 { macRoman, windows1252, utf8 };

// Bytes to text; never fails. Windows-1252's five unassigned bytes become the C1 control
// characters of the same value, and a byte that is no part of a valid UTF-8 sequence becomes
// U+FFFD, so that nothing is dropped.
QString decodeText(QByteArrayView bytes, TextEncoding encoding);

// The length of the longest start of UTF-8 bytes that cuts no character in two: `size`, or less
// when the last character's sequence is not complete within it.
qsizetype utf8CharacterBoundary(const char* bytes, qsizetype size);

// Whether the encoding holds the character (a high and low surrogate pair counts as one).
bool canEncode(char32_t character, TextEncoding encoding);

// Text to bytes, appended at the end of `out`. A character the encoding cannot hold becomes
// '?'; the answer is the index in `text` of the first such character, or nothing.
std::optional<qsizetype> appendEncoded(QByteArray& out, QStringView text, TextEncoding encoding);
QByteArray encodeText(QStringView text, TextEncoding encoding);

// The encoding's name as messages and the preferences show it ("Mac OS Roman",
// "Windows-1252", "UTF-8"), and the name the batch converter and the store use
// ("macroman", "windows-1252", "utf-8").
QString encodingTitle(TextEncoding encoding);
QString encodingKey(TextEncoding encoding);
// The encoding of a name as users write it: the keys above and the usual aliases ("mac",
// "macintosh", "x-mac-roman", "cp1252", "1252", "utf8", ...), without regard to case. ISO-8859-1
// is read as Windows-1252, which agrees with it for every printable character.
std::optional<TextEncoding> encodingNamed(QStringView name);

// One character of a text as messages name it: the character in quotes and its code point
// ("“ő” (U+0151)"); `position` is a UTF-16 index into `text`.
QString characterDescription(QStringView text, qsizetype position);

// What the bytes of an input hold, found by looking at them.
struct DetectedEncoding {
    TextEncoding encoding = TextEncoding::macRoman;
    // Valid UTF-8 sequences stand beside bytes that are no UTF-8: the file joins text of two
    // encodings. It is read in the 8-bit encoding that fits its other bytes best.
    bool mixed = false;
};

// The encoding of 8-bit text (UTF-16 and UTF-32 are told apart before, by WideText.h): an OFX
// header's declaration (CHARSET 1252 or ISO-8859-1, ENCODING UTF-8, an XML declaration's
// encoding) when the bytes agree with it; else UTF-8 when multi-byte sequences are present and
// every one is valid; else Windows-1252 or Mac OS Roman by which of them reads the bytes above
// 127 as letters within words. Text of ASCII only is Mac OS Roman.
DetectedEncoding detectEncoding(QByteArrayView bytes);

} // namespace tallyfox
