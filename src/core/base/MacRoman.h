#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace tallyfox {

// The 8-bit Mac OS Roman character set: the encoding of the files the program reads and
// writes and the character set of the byte scanners. Exact for all 256 byte values.

// Bytes to text; never fails.
QString fromMacRoman(QByteArrayView bytes);

// Whether every byte is ASCII (below 128), which each 8-bit encoding read keeps as it is.
bool isAscii(QByteArrayView bytes);

// Text to bytes. A character outside the set becomes '?' and, when given, `lossy` is set.
QByteArray toMacRoman(QStringView text, bool* lossy = nullptr);

// The same bytes written at `out`, which has room for text.size() of them; answers whether a
// character outside the set became '?'.
bool writeMacRoman(QStringView text, char* out);

// The Unicode character of one byte, and the byte of one character (-1 when it has none).
char16_t macRomanToUnicode(unsigned char byte);
int unicodeToMacRoman(char16_t ch);

} // namespace tallyfox
