#include "core/session/Input.h"

#include "core/base/MacRoman.h"

#include <cstring>

namespace tallyfox {

void Input::setBytes(QByteArray bytes)
{
    release();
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
    m_size = text.size();
    m_block = QByteArray(m_size + 1, Qt::Uninitialized);
    char* const block = m_block.data();
    block[0] = '\n';
    writeMacRoman(text, block + 1);
    m_begin = 1;
}

QByteArrayView Input::view() const
{
    return QByteArrayView(m_block.constData() + m_begin, m_size);
}

QString Input::text() const
{
    return fromMacRoman(view());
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
    char* const bytes = m_block.data() + m_begin;
    for (qsizetype i = 0; i < m_size; ++i)
        bytes[i] = bytes[i] == '\0' ? ' ' : bytes[i];
}

qsizetype Input::removeLeadingBlanks()
{
    // The characters the text's own test for white space knows in this character set: tab to
    // carriage return, the blank, and the no-break space (0xCA).
    const char* const bytes = m_block.constData() + m_begin;
    qsizetype blank = 0;
    qsizetype lineEnds = 0;
    while (blank < m_size) {
        const unsigned char c = static_cast<unsigned char>(bytes[blank]);
        if (!(c == ' ' || (c >= '\t' && c <= '\r') || c == 0xCA))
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

void Input::release()
{
    lines.clear();
    m_block = QByteArray();
    m_begin = 1;
    m_size = 0;
}

} // namespace tallyfox
