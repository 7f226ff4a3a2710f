/*
 * Each operation goes to the byte buffer if there is one, otherwise to the text; with neither,
 * reads come back empty and writes are dropped.
 */
#include "core/outformat/OutputText.h"

namespace tallyfox {

qsizetype OutputText::size() const
{
    if (m_bytes)
        return m_bytes->size();
    return m_text ? m_text->size() : 0;
}

void OutputText::truncate(qsizetype size)
{
    // A size beyond the end changes nothing, since Qt's truncate only shortens.
    if (m_bytes)
        m_bytes->truncate(size);
    else if (m_text)
        m_text->truncate(size);
}

void OutputText::append(QByteArrayView bytes)
{
    // Bytes go in unconverted, so they must already be in m_encoding.
    if (m_bytes)
        m_bytes->append(bytes);
    else if (m_text)
        m_text->append(decodeText(bytes, m_encoding));
}

void OutputText::appendText(QStringView text)
{
    if (m_bytes)
        appendEncoded(*m_bytes, text, m_encoding);
    else if (m_text)
        m_text->append(text);
}

QString OutputText::text() const
{
    if (m_bytes)
        return decodeText(*m_bytes, m_encoding);
    return m_text ? *m_text : QString();
}

void OutputText::setText(const QString& text)
{
    // Assigns through the pointer, so the caller's own buffer changes and bytes() stays the same.
    if (m_bytes)
        *m_bytes = encodeText(text, m_encoding);
    else if (m_text)
        *m_text = text;
}

} // namespace tallyfox
