#include "core/rules/Proposal.h"

#include "core/base/Records.h"
#include "core/rules/Instructions.h"
#include "core/rules/RuleKeys.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tallyfox::proposal {

namespace {

bool appendedByBank(QStringView word, bool afterHash)
{
    return afterHash || std::any_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
}

} // namespace

QString matchText(const QString& description)
{
    const QString text = description.trimmed();
    qsizetype end = 0; // where the kept words end
    qsizetype at = 0;
    bool first = true;
    while (at < text.size()) {
        while (at < text.size() && text[at].isSpace())
            ++at;
        const qsizetype start = at;
        while (at < text.size() && !text[at].isSpace())
            ++at;
        if (start == at)
            break;
        const QStringView word = QStringView(text).sliced(start, at - start);
        const bool hash = word.startsWith(u'#');
        if (!first && appendedByBank(word, hash))
            break;
        end = at;
        first = false;
        if (hash)
            break;
    }
    return text.left(end);
}

QStringList wordsOf(const QString& text)
{
    QStringList words;
    QString word;
    auto flush = [&] {
        if (word.size() >= 2)
            words.append(word);
        word.clear();
    };
    for (const QChar c : text) {
        if (c.isLetter())
            word += c.toCaseFolded();
        else
            flush();
    }
    flush();
    // A handful of words: a linear look is cheaper than a set.
    QStringList unique;
    unique.reserve(words.size());
    for (const QString& w : std::as_const(words)) {
        if (!unique.contains(w))
            unique.append(w);
    }
    return unique;
}

Proposer::Proposer(const QVariantList& instructions)
{
    QHash<QString, qsizetype> categoryIndex;
    m_taught.reserve(std::size_t(instructions.size()));
    m_postings.reserve(instructions.size() * 2);
    for (const QVariant& item : instructions) {
        const InstructionRecord instruction = item.toMap();
        const QString category = text(instruction, instr::category);
        if (category.isEmpty())
            continue;
        QStringList words = wordsOf(Instructions::matchString(instruction));
        for (const QString& word : wordsOf(text(instruction, instr::newDescription))) {
            if (!words.contains(word))
                words.append(word);
        }
        if (words.isEmpty())
            continue;
        auto found = categoryIndex.constFind(category);
        if (found == categoryIndex.constEnd()) {
            found = categoryIndex.insert(category, m_categories.size());
            m_categories.append(category);
        }
        const qint32 index = qint32(m_taught.size());
        m_taught.push_back({*found, words.size()});
        for (const QString& word : std::as_const(words))
            m_postings[word].push_back(index);
    }
}

Proposal Proposer::propose(const QString& description) const
{
    Proposal proposal;
    proposal.match = matchText(description);
    // Words of the whole description count, the appended ones too: a city or a card scheme is
    // like the payee's own words in what it says of the category.
    const QStringList words = wordsOf(description);
    if (words.isEmpty() || m_taught.empty())
        return proposal;
    QHash<qint32, qint32> shared;
    for (const QString& word : words) {
        const auto found = m_postings.constFind(word);
        if (found == m_postings.constEnd())
            continue;
        for (const qint32 index : *found)
            ++shared[index];
    }
    std::vector<double> votes(std::size_t(m_categories.size()), 0.0);
    for (auto it = shared.cbegin(); it != shared.cend(); ++it) {
        const Taught& taught = m_taught[std::size_t(it.key())];
        const double similarity = double(it.value()) / double(words.size() + taught.wordCount - it.value());
        votes[std::size_t(taught.categoryIndex)] += similarity;
    }
    const auto best = std::max_element(votes.begin(), votes.end());
    if (best != votes.end() && *best > 0)
        proposal.category = m_categories.at(best - votes.begin());
    return proposal;
}

} // namespace tallyfox::proposal
