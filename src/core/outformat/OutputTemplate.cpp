/*
 * Expands output templates, in which "%d" stands for the description and "%m" for the memo.
 * expandOutputTemplate reads the pattern on every call, while OutputTemplate parses it once into
 * literal and field pieces that can be expanded repeatedly or copied out directly. Both must treat
 * unknown codes and a final "%" alike, or the two ways of producing a record would differ.
 */
#include "core/outformat/OutputTemplate.h"

#include "core/prefs/ZuPrefs.h"

namespace tallyfox {

QString expandOutputTemplate(const QString& pattern, const std::optional<QString>& description,
                             const std::optional<QString>& memo)
{
    // The templates as nearly every store holds them: the field itself, shared instead of copied.
    if (pattern.size() == 2 && pattern.at(0) == u'%') {
        if (pattern.at(1) == u'd')
            return description.value_or(QString());
        if (pattern.at(1) == u'm')
            return memo.value_or(QString());
    }
    // Values are appended, not scanned again, so a "%m" inside a description stays as text.
    QString result;
    result.reserve(pattern.size() + (description ? description->size() : 0) + (memo ? memo->size() : 0));
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = pattern.at(i);
        if (c != u'%') {
            result.append(c);
            continue;
        }
        if (i + 1 == n)
            break; // a lone "%" at the end is dropped
        const QChar next = pattern.at(++i);
        if (next == u'd') {
            if (description)
                result.append(*description);
        } else if (next == u'm') {
            if (memo)
                result.append(*memo);
        } else {
            // An unknown code keeps both characters. The second "%" of "%%d" is consumed here, so
            // the result is "%%d" and no description is inserted.
            result.append(c);
            result.append(next);
        }
    }
    return result;
}

// Looks the pattern up on each call; without preferences it is empty, and so is the result.
QString convertOutputForFieldType(const QString& optionKey, const std::optional<QString>& description,
                                  const std::optional<QString>& memo)
{
    const QString pattern = gPrefs ? gPrefs->objectForKey(optionKey).toString() : QString();
    return expandOutputTemplate(pattern, description, memo);
}

OutputTemplate::OutputTemplate(const QString& pattern)
{
    QString literal;
    // Closes the literal gathered so far, before each field and at the end. Adjacent fields such
    // as "%d%m" get no empty piece between them. One character that is not plain clears
    // m_plainLiterals for the whole template.
    const auto endLiteral = [&] {
        if (literal.isEmpty())
            return;
        for (const QChar c : std::as_const(literal)) {
            if (c.unicode() >= 0x80 || c == u'\n' || c == u'\r')
                m_plainLiterals = false;
        }
        m_literalSize += literal.size();
        m_pieces.push_back({Field::None, literal});
        literal.clear();
    };
    const qsizetype n = pattern.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = pattern.at(i);
        if (c != u'%') {
            literal.append(c);
            continue;
        }
        if (i + 1 == n)
            break; // a lone "%" at the end is dropped
        const QChar next = pattern.at(++i);
        if (next == u'd' || next == u'm') {
            endLiteral();
            const Field field = next == u'd' ? Field::Description : Field::Memo;
            ++(field == Field::Description ? m_descriptionCount : m_memoCount);
            m_pieces.push_back({field, QString()});
        } else {
            literal.append(c);
            literal.append(next);
        }
    }
    endLiteral();
    // Set for "%d" or "%m" alone, so that expand can return the value without assembling a string.
    if (m_pieces.size() == 1 && m_pieces.front().field != Field::None)
        m_soleField = m_pieces.front().field;
}

QString OutputTemplate::expand(const std::optional<QString>& description,
                               const std::optional<QString>& memo) const
{
    if (m_soleField == Field::Description)
        return description.value_or(QString());
    if (m_soleField == Field::Memo)
        return memo.value_or(QString());
    QString result;
    // The exact length of the result, with absent values counted as zero, as they are skipped
    // below.
    result.reserve(m_literalSize + m_descriptionCount * (description ? description->size() : 0) +
                   m_memoCount * (memo ? memo->size() : 0));
    for (const Piece& piece : m_pieces) {
        if (piece.field == Field::None)
            result.append(piece.literal);
        else if (const std::optional<QString>& value = piece.field == Field::Description ? description : memo)
            result.append(*value);
    }
    return result;
}

} // namespace tallyfox
