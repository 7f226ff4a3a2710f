/*
 * Gives callers the installed prompts or, when none are set, ones that answer by default, so a
 * question can be asked without a user interface.
 */
#include "core/app/Prompts.h"

namespace tallyfox {

namespace {

// Answers every question with its default, shows nothing.
class DefaultAnswers final : public Prompts {
public:
    int alert(const QString&, const QString&, const QStringList&) override { return 0; }
    TransactionWarningAnswer transactionWarning(const TransactionWarningState&) override { return {}; }
    CancelSheetAnswer cancelSheet() override { return {}; }
    void informationalSheet(const QString&, const QString&) override {}
};

DefaultAnswers& defaultAnswers()
{
    static DefaultAnswers answers;
    return answers;
}

Prompts* current = nullptr;

} // namespace

Prompts& prompts()
{
    return current ? *current : defaultAnswers();
}

// Keeps only the pointer: the object has to stay alive until another, or null, is set.
void setPrompts(Prompts* p)
{
    current = p;
}

} // namespace tallyfox
