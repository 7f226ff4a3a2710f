#include "core/rules/Proposal.h"

#include "core/base/Records.h"
#include "core/rules/Instructions.h"
#include "core/rules/RuleKeys.h"

#include <QSet>

#include <algorithm>
#include <string>
#include <utility>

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

namespace {

// The string under a key without copying the record or the string where the store holds text;
// other values are converted into spare. Empty when absent.
const QString& textIn(const QVariantMap& record, const QString& key, QString& spare)
{
    const auto found = record.constFind(key);
    if (found == record.constEnd()) {
        spare.clear();
        return spare;
    }
    if (found->typeId() == QMetaType::QString)
        return *static_cast<const QString*>(found->constData());
    spare = found->toString();
    return spare;
}

// Appends the folded words of text (as wordsOf makes them) to out, each one not already among
// the entry's words (those from out[entryStart] on, listed in spans).
void appendWords(QStringView text, std::u16string& out, std::size_t entryStart,
                 std::vector<std::pair<qint32, qint32>>& spans)
{
    // The folded letters are written in place (there are at most as many as the text has), the
    // words too short or met before in the entry taken back.
    const std::size_t start = out.size();
    out.resize(start + std::size_t(text.size()));
    char16_t* const data = out.data();
    std::size_t end = start;
    auto flush = [&](std::size_t wordStart) {
        const std::size_t size = end - wordStart;
        if (size < 2) {
            end = wordStart;
            return;
        }
        for (std::size_t i = spans.size(); i-- > 0;) {
            const auto [at, length] = spans[i];
            if (std::size_t(at) < entryStart)
                break;
            if (std::size_t(length) == size &&
                std::char_traits<char16_t>::compare(data + at, data + wordStart, size) == 0) {
                end = wordStart;
                return;
            }
        }
        spans.emplace_back(qint32(wordStart), qint32(size));
    };
    std::size_t wordStart = end;
    bool inWord = false;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        char16_t folded;
        bool letter;
        if (u < 0x80) {
            letter = char16_t(u | 0x20) >= u'a' && char16_t(u | 0x20) <= u'z';
            folded = char16_t(u | 0x20);
        } else {
            letter = c.isLetter();
            folded = letter ? c.toCaseFolded().unicode() : u;
        }
        if (letter) {
            if (!inWord) {
                wordStart = end;
                inWord = true;
            }
            data[end++] = folded;
        } else if (inWord) {
            flush(wordStart);
            inWord = false;
        }
    }
    if (inWord)
        flush(wordStart);
    out.resize(end);
}

} // namespace

Proposer::Proposer(const QVariantList& instructions)
{
    // First the entries and their distinct words, folded into one text; then the words numbered
    // and each one's entries listed, once the text no longer moves.
    QHash<QString, qsizetype> categoryIndex;
    m_taught.reserve(std::size_t(instructions.size()));
    std::u16string text;
    text.reserve(std::size_t(instructions.size()) * 32);
    std::vector<std::pair<qint32, qint32>> spans; // (start, length) in text of each entry's words
    spans.reserve(std::size_t(instructions.size()) * 4);
    QVariantMap converted;
    QString spare;
    for (const QVariant& item : instructions) {
        const QVariantMap* instruction = nullptr;
        if (item.typeId() == QMetaType::QVariantMap) {
            instruction = static_cast<const QVariantMap*>(item.constData());
        } else {
            converted = item.toMap();
            instruction = &converted;
        }
        const QString& category = textIn(*instruction, instr::category, spare);
        if (category.isEmpty())
            continue;
        auto found = categoryIndex.constFind(category);
        const std::size_t entryStart = text.size();
        const std::size_t firstSpan = spans.size();
        {
            QString matchSpare;
            // The match string: the description's match, or the category's where there is none.
            const auto description = instruction->constFind(instr::descriptionMatch);
            if (description == instruction->constEnd()) {
                appendWords(textIn(*instruction, instr::categoryMatch, matchSpare), text, entryStart, spans);
            } else if (description->typeId() == QMetaType::QString) {
                appendWords(*static_cast<const QString*>(description->constData()), text, entryStart, spans);
            } else {
                matchSpare = description->toString();
                appendWords(matchSpare, text, entryStart, spans);
            }
            appendWords(textIn(*instruction, instr::newDescription, matchSpare), text, entryStart, spans);
        }
        const qsizetype wordCount = qsizetype(spans.size() - firstSpan);
        if (wordCount == 0)
            continue;
        if (found == categoryIndex.constEnd()) {
            found = categoryIndex.insert(category, m_categories.size());
            m_categories.append(category);
        }
        m_taught.push_back({*found, wordCount});
    }

    m_wordText = QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
    const QChar* base = m_wordText.constData();
    std::vector<qint32> wordOf(spans.size());
    std::vector<qint32> counts;
    counts.reserve(spans.size() / 2 + 1);
    m_wordIds.reserve(qsizetype(spans.size() / 2 + 1));
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const QStringView word(base + spans[i].first, spans[i].second);
        auto found = m_wordIds.constFind(word);
        if (found == m_wordIds.constEnd()) {
            found = m_wordIds.insert(word, qint32(counts.size()));
            counts.push_back(0);
        }
        wordOf[i] = *found;
        ++counts[std::size_t(*found)];
    }
    m_firsts.resize(counts.size() + 1);
    m_firsts[0] = 0;
    for (std::size_t w = 0; w < counts.size(); ++w)
        m_firsts[w + 1] = m_firsts[w] + counts[w];
    m_entries.resize(spans.size());
    std::vector<qint32> next(m_firsts.begin(), m_firsts.end() - 1);
    qint32 entry = 0;
    std::size_t span = 0;
    for (const Taught& taught : m_taught) {
        for (qsizetype k = 0; k < taught.wordCount; ++k, ++span)
            m_entries[std::size_t(next[std::size_t(wordOf[span])]++)] = entry;
        ++entry;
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
        const auto found = m_wordIds.constFind(QStringView(word));
        if (found == m_wordIds.constEnd())
            continue;
        const std::size_t w = std::size_t(*found);
        for (qint32 at = m_firsts[w]; at < m_firsts[w + 1]; ++at)
            ++shared[m_entries[std::size_t(at)]];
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
