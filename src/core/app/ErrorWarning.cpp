/*
 * Asks the user whether to skip after a format problem, unless warnings were silenced for the
 * format or for this object.
 */
#include "core/app/ErrorWarning.h"

#include "core/app/Prompts.h"

namespace tallyfox {

bool ErrorWarning::format(const std::optional<QVariantMap>& format, const QString& message,
                          const QString& text, const QString& buttonTitle)
{
    if (m_dontWarn)
        return true;
    // The key's presence alone silences the warning, whatever its value.
    if (format && format->contains(dontWarnKey))
        return true;

    TransactionWarningState state;
    state.message = message;
    state.text = text;
    state.defaultButtonTitle = buttonTitle;
    state.showDontWarnSwitch = format.has_value();
    const TransactionWarningAnswer answer = prompts().transactionWarning(state);

    if (answer.dontWarnAgain) {
        if (format && m_addFormat) {
            QVariantMap silenced = *format;
            silenced.insert(dontWarnKey, true);
            m_addFormat(silenced);
        }
        // Set even when there is no format to mark, so later calls on this object answer "skip"
        // without asking.
        m_dontWarn = true;
    }
    return answer.skip;
}

ErrorWarning& errorWarning()
{
    static ErrorWarning warning;
    return warning;
}

} // namespace tallyfox
