#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace tallyfox {

// Text in UTF-16 or UTF-32, which the 8-bit scanners cannot read: told by its byte order mark,
// or without one by the NUL bytes that the high halves of its (mostly ASCII) characters leave
// at every second or every fourth byte. The session's intake refuses such files by name.

enum class WideEncoding { utf16LE, utf16BE, utf32LE, utf32BE };

struct WideText {
    WideEncoding encoding = WideEncoding::utf16LE;
    qsizetype byteOrderMarkSize = 0; // 0 when told by the NUL bytes
};

// The wide encoding of text that begins with `bytes` (the first few kilobytes are enough), or
// nothing for 8-bit text (UTF-8, Mac OS Roman, Windows-1252...).
std::optional<WideText> wideTextOf(QByteArrayView bytes);

// "UTF-16LE", "UTF-32BE"...: the names that iconv and text editors know.
QString encodingName(WideEncoding encoding);
// "UTF-16" or "UTF-32".
QString encodingFamily(WideEncoding encoding);

} // namespace tallyfox
