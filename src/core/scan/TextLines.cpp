/*
 * Finds where each line of a byte text begins and answers questions about lines from those
 * offsets. Both public constructors and fromList end up in index, which fills one of two offset
 * vectors, 32-bit or 64-bit; the other stays empty, and that emptiness tells the later lookups
 * which to read. Offsets count from the start of the whole text, also for a piece of it.
 */
#include "core/scan/TextLines.h"

#include "core/base/ByteScan.h"
#include "core/base/MacRoman.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tallyfox {

TextLines::TextLines(const QByteArray& text) : TextLines(text, 0, text.size()) {}

TextLines::TextLines(const QByteArray& text, qsizetype begin, qsizetype size) : m_text(text)
{
    index(begin, size);
}

void TextLines::index(qsizetype begin, qsizetype size)
{
    const char* const bytes = m_text.constData();
    const qsizetype end = begin + size;
    m_end = end;
    // A line can begin at the very end of the text, so it is the end offset that has to fit in 32
    // bits.
    const bool wide = end > qsizetype(std::numeric_limits<quint32>::max());
    // Text whose lines end in "\n" alone (most files): the line ends counted first, so that
    // the index is made once at its final size.
    if (size > 0 && !std::memchr(bytes + begin, '\r', std::size_t(size))) {
        const std::size_t lines = 1 + bytescan::count(bytes + begin, bytes + end, '\n');
        if (wide) {
            m_wide.reserve(lines);
            m_wide.push_back(begin);
            bytescan::forEach(bytes + begin, bytes + end, '\n',
                              [&](const char* p) { m_wide.push_back(p - bytes + 1); });
        } else {
            m_starts.reserve(lines);
            m_starts.push_back(quint32(begin));
            bytescan::forEach(bytes + begin, bytes + end, '\n',
                              [&](const char* p) { m_starts.push_back(quint32(p - bytes + 1)); });
        }
        return;
    }
    // Counted first in a simple loop the compiler turns into vector code, so that the index is
    // made once at its final size.
    qsizetype ends = 0;
    qsizetype crlf = 0;
    for (qsizetype i = begin; i < end; ++i)
        ends += int(bytes[i] == '\n') + int(bytes[i] == '\r');
    // Starting at the second byte keeps the look back inside the piece. For "a\r\nb" there are two
    // end bytes and one pair, so 2 - 1 + 1 = 2 lines, beginning at 0 and 3.
    for (qsizetype i = begin + 1; i < end; ++i)
        crlf += int(bytes[i] == '\n') & int(bytes[i - 1] == '\r');
    const std::size_t lines = std::size_t(ends - crlf + 1);
    auto add = [&](qsizetype start) {
        if (wide)
            m_wide.push_back(start);
        else
            m_starts.push_back(quint32(start));
    };
    if (wide)
        m_wide.reserve(lines);
    else
        m_starts.reserve(lines);
    // Added even when the size is 0, so an empty text has one empty line.
    add(begin);
    for (qsizetype i = begin; i < end; ++i) {
        const char c = bytes[i];
        if (c != '\n' && c != '\r')
            continue;
        if (c == '\r' && i + 1 < end && bytes[i + 1] == '\n')
            ++i;
        add(i + 1);
    }
}

TextLines TextLines::fromList(const QStringList& lines)
{
    QByteArray text;
    qsizetype size = 0;
    for (const QString& line : lines)
        size += line.size() + 1;
    text.reserve(size);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text.append('\n');
        text.append(toMacRoman(lines.at(i)));
    }
    TextLines result;
    // Without an index there are no lines at all, whereas indexing the empty text would give one.
    if (lines.isEmpty()) {
        result.m_text = text;
        return result;
    }
    result.m_text = text;
    result.index(0, text.size());
    return result;
}

qsizetype TextLines::nextLineStartingWith(char lead, qsizetype from) const
{
    const char* const bytes = m_text.constData();
    const std::size_t lines = count();
    std::size_t line = std::size_t(m_first + std::max<qsizetype>(0, from));
    // A start at the end is an empty last line.
    const auto leads = [&](qsizetype start) { return start < m_end && bytes[start] == lead; };
    if (m_wide.empty()) {
        while (line < lines && !leads(qsizetype(m_starts[line])))
            ++line;
    } else {
        while (line < lines && !leads(qsizetype(m_wide[line])))
            ++line;
    }
    // The clamp makes a `from` past the end answer size(): with 5 lines, 2 of them removed, `from`
    // 10 gives 5 - 2 = 3.
    return qsizetype(std::min(line, lines)) - m_first;
}

QString TextLines::textAt(qsizetype index) const
{
    return fromMacRoman(at(index));
}

QStringList TextLines::toStringList() const
{
    QStringList list;
    list.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        list.append(textAt(i));
    return list;
}

void TextLines::removeFront(qsizetype lines)
{
    // A negative count removes nothing and a large one stops at the last line, so size() cannot
    // fall below 0.
    m_first = std::min(m_first + std::max<qsizetype>(0, lines), qsizetype(count()));
}

void TextLines::clear()
{
    *this = TextLines();
}

} // namespace tallyfox
