/*
 * Turns descriptions, typed text and records into strings for the dialogues, in single forward
 * scans over the characters. No state is kept between calls. A text without digits or a record
 * without the key gives nullopt, so callers can tell absence from an empty text.
 */
#include "core/bank/DialogFeedback.h"

namespace tallyfox {

std::optional<QString> firstDigitRun(const QString& text)
{
    const auto isDigit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    qsizetype start = 0;
    while (start < text.size() && !isDigit(text.at(start)))
        ++start;
    if (start == text.size())
        return std::nullopt;
    qsizetype end = start;
    while (end < text.size() && isDigit(text.at(end)))
        ++end;
    // In "Check 1042 of 7" start is 6 and end is 10, so the result is "1042" and the later 7 is
    // ignored.
    return text.mid(start, end - start);
}

QString initialCapitals(const QString& text)
{
    QString result;
    result.reserve(text.size());
    bool wordStart = true;
    for (const QChar c : text) {
        if (c.isSpace()) {
            wordStart = true;
            result.append(c);
            continue;
        }
        result.append(wordStart ? c.toUpper() : c.toLower());
        wordStart = false;
    }
    return result;
}

QString fillIn(const QString& format, const QStringList& values)
{
    QString result;
    result.reserve(format.size() + 32);
    qsizetype next = 0;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'%' && i + 1 < format.size()) {
            const QChar d = format.at(i + 1);
            if (d == u'@') {
                // A placeholder past the last value is dropped, so "%@ and %@" with the single
                // value "A" gives "A and ".
                if (next < values.size())
                    result.append(values.at(next));
                ++next;
                ++i;
                continue;
            }
            if (d == u'%') {
                result.append(u'%');
                ++i;
                continue;
            }
        }
        // A "%" before another character, or at the very end, is copied as it stands.
        result.append(c);
    }
    return result;
}

std::optional<QString> optionalText(const QVariantMap& record, const QString& key)
{
    const auto found = record.constFind(key);
    if (found == record.constEnd())
        return std::nullopt;
    return found->toString();
}

} // namespace tallyfox
