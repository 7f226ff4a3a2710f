#pragma once

#include "core/ports/Prompts.h"

namespace tallyfox::test {

// Prompts that hand every question to the prompts they point at, so that a test can let its
// session ask real windows for a while and its script again afterwards.
class ForwardingPrompts final : public Prompts {
public:
    explicit ForwardingPrompts(Prompts& target) : m_target(&target) {}
    void setTarget(Prompts& target) { m_target = &target; }

    int alert(const QString& message, const QString& informativeText, const QStringList& buttons) override
    {
        return m_target->alert(message, informativeText, buttons);
    }
    TransactionWarningAnswer transactionWarning(const TransactionWarningState& state) override
    {
        return m_target->transactionWarning(state);
    }
    CancelSheetAnswer cancelSheet() override { return m_target->cancelSheet(); }
    void informationalSheet(const QString& title, const QString& text) override
    {
        m_target->informationalSheet(title, text);
    }

private:
    Prompts* m_target;
};

} // namespace tallyfox::test
