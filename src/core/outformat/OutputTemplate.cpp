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
            result.append(c);
            result.append(next);
        }
    }
    return result;
}

QString convertOutputForFieldType(const QString& optionKey, const std::optional<QString>& description,
                                  const std::optional<QString>& memo)
{
    const QString pattern = gPrefs ? gPrefs->objectForKey(optionKey).toString() : QString();
    return expandOutputTemplate(pattern, description, memo);
}

} // namespace tallyfox
