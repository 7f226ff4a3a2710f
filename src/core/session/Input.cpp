#include "core/session/Input.h"

#include <cstring>

namespace tallyfox {

void Input::setBytes(QByteArray bytes, TextEncoding bytesEncoding)
{
    release();
    encoding = bytesEncoding;
    mixedEncodings = false;
    m_size = bytes.size();
    // The newline goes in front of the bytes as read (a QByteArray ends in a zero byte of its
    // own): the one copy of the input a session holds.
    m_block = std::move(bytes);
    m_block.prepend('\n');
    m_begin = 1;
}

void Input::setText(QStringView text)
{
    release();
    mixedEncodings = false;
    m_block = QByteArray(1, '\n');
    m_block.reserve(text.size() + 1);
    encoding = TextEncoding::macRoman;
    if (appendEncoded(m_block, text, encoding)) {
        m_block.truncate(1);
        encoding = TextEncoding::utf8;
        appendEncoded(m_block, text, encoding);
    }
    m_size = m_block.size() - 1;
    m_begin = 1;
}

QByteArrayView Input::view() const
{
    return QByteArrayView(m_block.constData() + m_begin, m_size);
}

QString Input::text() const
{
    return decodeText(view(), encoding);
}

const char* Input::bytes() const
{
    return m_block.isNull() ? nullptr : m_block.constData() + m_begin;
}

const char* Input::bytesAfterNewline() const
{
    if (m_block.isNull())
        return nullptr;
    return m_block.constData() + m_begin - 1;
}

void Input::blankNuls()
{
    if (m_size == 0)
        return;
    // Text read from a file holds no NUL but at its end (a file with others is refused as not
    // text), so the bytes are searched first and written only from the first NUL on.
    const char* const text = m_block.constData() + m_begin;
    const void* const found = std::memchr(text, '\0', std::size_t(m_size));
    if (!found)
        return;
    const qsizetype first = static_cast<const char*>(found) - text;
    char* const bytes = m_block.data() + m_begin;
    for (qsizetype i = first; i < m_size; ++i)
        bytes[i] = bytes[i] == '\0' ? ' ' : bytes[i];
}

qsizetype Input::removeLeadingBlanks()
{
    // The characters the text's own test for white space knows in this character set: tab to
    // carriage return, the blank, and the no-break space (0xCA in Mac OS Roman, 0xA0 in
    // Windows-1252; in UTF-8 a sequence, not passed over).
    const unsigned char noBreakSpace = encoding == TextEncoding::macRoman      ? 0xCA
                                       : encoding == TextEncoding::windows1252 ? 0xA0
                                                                               : ' ';
    const char* const bytes = m_block.constData() + m_begin;
    qsizetype blank = 0;
    qsizetype lineEnds = 0;
    while (blank < m_size) {
        const unsigned char c = static_cast<unsigned char>(bytes[blank]);
        if (!(c == ' ' || (c >= '\t' && c <= '\r') || c == noBreakSpace))
            break;
        // A line ends at LF, CR or CR LF.
        if (c == '\n' || (c == '\r' && (blank + 1 >= m_size || bytes[blank + 1] != '\n')))
            ++lineEnds;
        ++blank;
    }
    if (blank == 0)
        return 0;
    m_begin += blank;
    m_size -= blank;
    // The newline stands just before the input's first byte.
    m_block.data()[m_begin - 1] = '\n';
    return lineEnds;
}

void Input::splitLines()
{
    lines = TextLines(m_block, m_begin, m_size);
}

bool Input::holdsOFXHeader() const
{
    if (!m_holdsOFXHeader)
        m_holdsOFXHeader = view().contains(QByteArrayView("OFXHEADER"));
    return *m_holdsOFXHeader;
}

void Input::release()
{
    m_holdsOFXHeader.reset();
    lines.clear();
    m_block = QByteArray();
    m_begin = 1;
    m_size = 0;
}

} // namespace tallyfox
