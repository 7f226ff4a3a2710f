#include "core/outformat/OutputTemplate.h"

#include "core/prefs/ZuPrefs.h"

namespace tallyfox {

QString expandOutputTemplate(const QString& pattern, const std::optional<QString>& description,
                             const std::optional<QString>& memo)
{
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
