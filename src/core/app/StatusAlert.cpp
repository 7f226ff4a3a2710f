/*
 * Shows a formatted message, either as an alert that first ends the session or as a sheet that
 * leaves it alone.
 */
#include "core/app/StatusAlert.h"

namespace tallyfox {

void SessionStatusAlert::title(const QString& title, const QString& format,
                               const std::optional<QString>& formatArgument)
{
    // Calling an empty std::function would throw.
    if (m_doneWithFile)
        m_doneWithFile();
    m_prompts.alert(title, formatWithArgument(format, formatArgument));
}

void ZuBeginOkAlertSheet(Prompts& prompts, const QString& title, const QString& format,
                         const std::optional<QString>& formatArgument)
{
    prompts.informationalSheet(title, formatWithArgument(format, formatArgument));
}

} // namespace tallyfox
