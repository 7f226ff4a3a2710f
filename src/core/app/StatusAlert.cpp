#include "core/app/StatusAlert.h"

#include "core/app/Prompts.h"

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

void StatusAlert::title(const QString& title, const QString& format,
                        const std::optional<QString>& formatArgument)
{
    if (m_doneWithFile)
        m_doneWithFile();
    prompts().alert(title, formatWithArgument(format, formatArgument));
}

StatusAlert& statusAlert()
{
    static StatusAlert alert;
    return alert;
}

void ZuBeginOkAlertSheet(const QString& title, const QString& format,
                         const std::optional<QString>& formatArgument)
{
    prompts().informationalSheet(title, formatWithArgument(format, formatArgument));
}

} // namespace tallyfox
