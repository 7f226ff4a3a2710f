#include "core/session/Input.h"

#include "core/base/MacRoman.h"

namespace tallyfox {

void Input::makeByteCopy()
{
    freeByteCopy();
    // Characters outside the 8-bit set become '?', as they will in the output file: the rest of
    // the text stays readable. Written in place: the text is the largest thing a session holds.
    const qsizetype size = text.size();
    m_block = QByteArray(size + 2, Qt::Uninitialized);
    char* const block = m_block.data();
    block[0] = '\n';
    writeMacRoman(text, block + 1);
    block[size + 1] = '\0';
    m_haveBytes = true;
}

void Input::freeByteCopy()
{
    m_block = QByteArray();
    m_haveBytes = false;
}

const char* Input::bytes() const
{
    return m_haveBytes ? m_block.constData() + 1 : nullptr;
}

const char* Input::bytesAfterNewline() const
{
    return m_haveBytes ? m_block.constData() : nullptr;
}

void Input::release()
{
    text = QString();
    lines = QStringList();
    freeByteCopy();
}

} // namespace tallyfox
