/*
 * Decides whether reading goes on past a transaction, prompting only while neither this object nor
 * the format silences the question.
 */
#include "core/informat/ErrorWarning.h"

#include "core/informat/Formats.h"

namespace tallyfox {

bool ErrorWarning::format(const std::optional<QVariantMap>& format, const QString& message,
                          const QString& text, const QString& buttonTitle)
{
    if (m_dontWarn)
        return true;
    // The key's presence is enough; its value is not read.
    if (format && format->contains(dontWarnKey))
        return true;
    TransactionWarningState state;
    state.message = message;
    state.text = text;
    state.defaultButtonTitle = buttonTitle;
    state.showDontWarnSwitch = format.has_value();
    const TransactionWarningAnswer answer = m_prompts.transactionWarning(state);
    if (answer.dontWarnAgain) {
        if (format) {
            QVariantMap silenced = *format;
            silenced.insert(dontWarnKey, true);
            Formats().addFormat(silenced);
        }
        // The caller's map stays without the new entry, so this flag silences later calls that
        // pass it. It is set even when the answer is to cancel.
        m_dontWarn = true;
    }
    return answer.skip;
}

} // namespace tallyfox
