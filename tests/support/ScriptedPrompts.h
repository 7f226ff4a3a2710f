#pragma once

#include "core/ports/Prompts.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>

namespace tallyfox::test {

// Prompts answered from a script: each question takes the next queued answer of its kind (the
// default when none is queued) and is recorded, so a test can check what the user was shown.
class ScriptedPrompts final : public Prompts {
public:
    struct Alert {
        QString message;
        QString informativeText;
        QStringList buttons;
    };

    // Queue answers.
    void answerAlert(int buttonIndex) { m_alertAnswers.push_back(buttonIndex); }
    // Answers the next alert whose buttons include `title` with that button.
    void answerAlert(const QString& buttonTitle) { m_alertTitleAnswers.push_back(buttonTitle); }
    void answerWarning(TransactionWarningAnswer answer) { m_warningAnswers.push_back(answer); }
    void answerCancel(CancelSheetAnswer answer) { m_cancelAnswers.push_back(answer); }

    // What was shown.
    QList<Alert> alerts;
    QList<TransactionWarningState> warnings;
    int cancelSheets = 0;
    QList<Alert> sheets; // informational sheets: message = title, informativeText = text

    int alert(const QString& message, const QString& informativeText, const QStringList& buttons) override;
    TransactionWarningAnswer transactionWarning(const TransactionWarningState& state) override;
    CancelSheetAnswer cancelSheet() override;
    void informationalSheet(const QString& title, const QString& text) override;

private:
    std::deque<int> m_alertAnswers;
    std::deque<QString> m_alertTitleAnswers;
    std::deque<TransactionWarningAnswer> m_warningAnswers;
    std::deque<CancelSheetAnswer> m_cancelAnswers;
};

} // namespace tallyfox::test
