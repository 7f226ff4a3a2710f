#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <vector>

namespace tallyfox {

// The lines of a byte text as views into it, without their line ends: the text is kept (shared,
// not copied) and each line costs the offset where it begins. Line ends are those of findLines:
// "\r\n", a lone "\r" and a lone "\n" each end one line; empty lines are kept, so a text that
// ends in a line end has an empty last line. Lines can be taken off the front (headers) without
// touching the rest.
class TextLines {
public:
    TextLines() = default;
    // The lines of `text`, which the lines keep a share of.
    explicit TextLines(const QByteArray& text);
    // The lines of a piece of `text` (from `begin`, `size` bytes).
    TextLines(const QByteArray& text, qsizetype begin, qsizetype size);
    // Lines given one by one, none of which holds a line end (tests, and lines made as text):
    // they are kept in Mac OS Roman, one byte per character.
    static TextLines fromList(const QStringList& lines);

    qsizetype size() const { return qsizetype(count()) - m_first; }
    bool isEmpty() const { return size() == 0; }
    QByteArrayView at(qsizetype index) const;
    // The first line from `from` on that begins with `lead`; size() when none does. For passes
    // that look only at lines of one kind (a QIF file's "D" or "!" lines).
    qsizetype nextLineStartingWith(char lead, qsizetype from) const;
    // A line as text (Mac OS Roman).
    QString textAt(qsizetype index) const;
    // Every line as text, for the few callers that want a list.
    QStringList toStringList() const;

    // Lets go of the first `count` lines.
    void removeFront(qsizetype count);
    void clear();

private:
    std::size_t count() const { return m_wide.empty() ? m_starts.size() : m_wide.size(); }
    qsizetype startOf(std::size_t line) const
    {
        return m_wide.empty() ? qsizetype(m_starts[line]) : qsizetype(m_wide[line]);
    }
    void index(qsizetype begin, qsizetype size);

    QByteArray m_text;
    qsizetype m_end = 0;           // where the last line ends
    qsizetype m_first = 0;         // lines taken off the front
    std::vector<quint32> m_starts; // where each line begins (texts under 4 GB)
    std::vector<qint64> m_wide;    // the same for larger texts
};

// Asked for every line by the readers: kept where the compiler can take it in.
inline QByteArrayView TextLines::at(qsizetype index) const
{
    const std::size_t line = std::size_t(m_first + index);
    const qsizetype start = startOf(line);
    qsizetype end = m_end;
    if (line + 1 < count()) {
        // A line holds no line end, so the byte before the next line's start ends this one, and
        // a "\r" before that "\n" belongs to the same line end.
        end = startOf(line + 1) - 1;
        const char* const bytes = m_text.constData();
        if (bytes[end] == '\n' && end > start && bytes[end - 1] == '\r')
            --end;
    }
    return QByteArrayView(m_text.constData() + start, end - start);
}

} // namespace tallyfox
