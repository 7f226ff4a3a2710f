#pragma once

#include "core/rules/CompletionFilter.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace tallyfox {

inline void PrintTo(const TextRange& range, std::ostream* os)
{
    *os << "(" << range.start << "," << range.length << ")";
}

inline void PrintTo(const PartialStringCheck& check, std::ostream* os)
{
    switch (check.verdict) {
    case PartialStringCheck::Verdict::Accepted:
        *os << "Accepted";
        return;
    case PartialStringCheck::Verdict::Refused:
        *os << "Refused";
        break;
    case PartialStringCheck::Verdict::Replaced:
        *os << "Replaced";
        break;
    }
    *os << " \"" << check.text.toStdString() << "\" ";
    PrintTo(check.selection, os);
}

namespace test {

// A text field as its formatter sees it: each keystroke proposes a text and a selection, the
// formatter answers, and the field shows what the answer says.
class EditedField {
public:
    using Filter = std::function<PartialStringCheck(const QString& proposed, TextRange proposedSelection,
                                                    const QString& original, TextRange originalSelection)>;

    explicit EditedField(Filter filter) : m_filter(std::move(filter)) {}

    // Types the characters one keystroke each, replacing the selection.
    EditedField& type(const QString& characters)
    {
        for (const QChar ch : characters) {
            const QString proposed = m_text.left(m_selection.start) + ch + m_text.mid(m_selection.end());
            apply(proposed, {m_selection.start + 1, 0});
        }
        return *this;
    }

    // The Delete key: removes the selection, or the character before the insertion point.
    EditedField& backspace()
    {
        if (m_selection.length > 0)
            apply(m_text.left(m_selection.start) + m_text.mid(m_selection.end()), {m_selection.start, 0});
        else if (m_selection.start > 0)
            apply(m_text.left(m_selection.start - 1) + m_text.mid(m_selection.start),
                  {m_selection.start - 1, 0});
        return *this;
    }

    EditedField& select(qsizetype start, qsizetype length)
    {
        m_selection = {start, length};
        return *this;
    }

    EditedField& setText(const QString& text)
    {
        m_text = text;
        m_selection = {text.size(), 0};
        return *this;
    }

    const QString& text() const { return m_text; }
    TextRange selection() const { return m_selection; }
    // The selected part of the text.
    QString selectedText() const { return m_text.mid(m_selection.start, m_selection.length); }
    const PartialStringCheck& lastCheck() const { return m_last; }

private:
    void apply(const QString& proposed, TextRange proposedSelection)
    {
        m_last = m_filter(proposed, proposedSelection, m_text, m_selection);
        switch (m_last.verdict) {
        case PartialStringCheck::Verdict::Accepted:
            m_text = proposed;
            m_selection = proposedSelection;
            break;
        case PartialStringCheck::Verdict::Refused:
            break;
        case PartialStringCheck::Verdict::Replaced:
            m_text = m_last.text;
            m_selection = m_last.selection;
            break;
        }
    }

    Filter m_filter;
    QString m_text;
    TextRange m_selection;
    PartialStringCheck m_last;
};

inline QVariantList stringList(const QStringList& strings)
{
    QVariantList list;
    for (const QString& s : strings)
        list.append(s);
    return list;
}

// The first column of one of the corpus's expected list exports ("name","name" per line).
inline QStringList corpusListColumn(const QByteArray& csv)
{
    QStringList names;
    for (const QByteArray& line : csv.split('\n')) {
        const qsizetype close = line.indexOf("\",");
        if (line.startsWith('"') && close > 1)
            names.append(QString::fromUtf8(line.mid(1, close - 1)));
    }
    return names;
}

} // namespace test
} // namespace tallyfox
