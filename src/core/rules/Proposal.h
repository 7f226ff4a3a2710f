#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

namespace tallyfox::proposal {

// A proposal for a transaction no instruction matches, from what the user taught before.

// The description's stable leading words, as it begins: up to the first word that a bank appends
// to the payee (one with a digit: a store number, a date, a reference; or one after "#"), at least
// the first word. "STARBUCKS STORE 01234 SEATTLE" gives "STARBUCKS STORE".
QString matchText(const QString& description);

// The words a description is compared by: letters only, folded, of two characters or more.
QStringList wordsOf(const QString& text);

struct Proposal {
    QString match;    // the match text
    QString category; // empty: nothing taught is like it
};

// The instructions (and the descriptions the user gave them) indexed by their words, made once
// for many proposals. The category is the one given most often to similar descriptions: each
// instruction whose words share some with the transaction's votes for its category with its
// similarity (shared words over all the words of both).
class Proposer {
public:
    explicit Proposer(const QVariantList& instructions);
    Proposal propose(const QString& description) const;

private:
    struct Taught {
        qsizetype categoryIndex = -1;
        qsizetype wordCount = 0;
    };
    std::vector<Taught> m_taught;
    QStringList m_categories;
    // The folded words of all taught entries, one after the other; never changed once made, so
    // the views below (and those of a copy, which shares it) stay valid.
    QString m_wordText;
    QHash<QStringView, qint32> m_wordIds; // word (a view into m_wordText) -> its number
    // The taught entries holding word w, in order: m_entries[m_firsts[w]] up to m_firsts[w + 1].
    std::vector<qint32> m_firsts;
    std::vector<qint32> m_entries;
};

} // namespace tallyfox::proposal
