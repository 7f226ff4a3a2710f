/*
 * Fills "%@" placeholders in message formats in one pass from left to right, so a "%@" or "%%"
 * inside an argument is copied as it stands and not filled again.
 */
#include "core/base/MessageText.h"

using namespace Qt::StringLiterals;

namespace tallyfox {

QString formatWithArgument(const QString& format, const std::optional<QString>& formatArgument)
{
    if (!formatArgument)
        return format;
    QString text;
    text.reserve(format.size() + formatArgument->size());
    bool filled = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'%' && i + 1 < format.size()) {
            const QChar next = format.at(i + 1);
            if (next == u'@' && !filled) {
                text += *formatArgument;
                filled = true;
                ++i;
                continue;
            }
            // The pair is taken whole, so "%%@" gives a literal "%@" and does not use up the
            // argument.
            if (next == u'%') {
                text += u'%';
                ++i;
                continue;
            }
        }
        text += c;
    }
    return text;
}

QString withArguments(const QString& format, std::initializer_list<QString> arguments)
{
    QString text;
    auto next = arguments.begin();
    for (qsizetype i = 0; i < format.size(); ++i) {
        // "%%" is no escape here: "%%@" gives "%" followed by the next argument.
        if (format.at(i) == u'%' && i + 1 < format.size() && format.at(i + 1) == u'@' &&
            next != arguments.end()) {
            text += *next++;
            ++i;
            continue;
        }
        text += format.at(i);
    }
    return text;
}

} // namespace tallyfox
