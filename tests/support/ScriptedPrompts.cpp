/*
 * Each prompt is recorded first and then answered from the front of its own queue, so even an
 * unscripted prompt leaves a trace for the test to check.
 */
#include "support/ScriptedPrompts.h"

namespace tallyfox::test {

int ScriptedPrompts::alert(const QString& message, const QString& informativeText, const QStringList& buttons)
{
    alerts.append({message, informativeText, buttons});
    // Titles go before indexes. With "Skip" queued and the buttons "OK" and "Cancel", indexOf
    // gives -1: "Skip" stays at the front for a later alert, and this one takes the next queued
    // index, or 0.
    if (!m_alertTitleAnswers.empty()) {
        const qsizetype index = buttons.indexOf(m_alertTitleAnswers.front());
        if (index >= 0) {
            m_alertTitleAnswers.pop_front();
            return int(index);
        }
    }
    if (!m_alertAnswers.empty()) {
        const int answer = m_alertAnswers.front();
        m_alertAnswers.pop_front();
        return answer;
    }
    return 0;
}

TransactionWarningAnswer ScriptedPrompts::transactionWarning(const TransactionWarningState& state)
{
    warnings.append(state);
    if (m_warningAnswers.empty())
        return {};
    const TransactionWarningAnswer answer = m_warningAnswers.front();
    m_warningAnswers.pop_front();
    return answer;
}

CancelSheetAnswer ScriptedPrompts::cancelSheet()
{
    ++cancelSheets;
    if (m_cancelAnswers.empty())
        return {};
    const CancelSheetAnswer answer = m_cancelAnswers.front();
    m_cancelAnswers.pop_front();
    return answer;
}

void ScriptedPrompts::informationalSheet(const QString& title, const QString& text)
{
    sheets.append({title, text, {}});
}

} // namespace tallyfox::test
