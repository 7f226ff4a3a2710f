#include "core/outformat/OutputText.h"

#include "core/base/MacRoman.h"

namespace tallyfox {

qsizetype OutputText::size() const
{
    if (m_bytes)
        return m_bytes->size();
    return m_text ? m_text->size() : 0;
}

void OutputText::truncate(qsizetype size)
{
    if (m_bytes)
        m_bytes->truncate(size);
    else if (m_text)
        m_text->truncate(size);
}

void OutputText::append(QByteArrayView bytes)
{
    if (m_bytes)
        m_bytes->append(bytes);
    else if (m_text)
        m_text->append(fromMacRoman(bytes));
}

QString OutputText::text() const
{
    if (m_bytes)
        return fromMacRoman(*m_bytes);
    return m_text ? *m_text : QString();
}

void OutputText::setText(const QString& text)
{
    if (m_bytes)
        *m_bytes = toMacRoman(text);
    else if (m_text)
        *m_text = text;
}

} // namespace tallyfox
