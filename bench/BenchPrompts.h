#pragma once

#include "core/ports/FilePanels.h"
#include "core/ports/Prompts.h"

namespace tallyfox::bench {

// A user who answers every question with its default button and every panel as cancelled: the
// benchmarks measure work that asks nothing.
class DefaultAnswers final : public Prompts, public FilePanels {
public:
    int alert(const QString&, const QString&, const QStringList&) override { return 0; }
    TransactionWarningAnswer transactionWarning(const TransactionWarningState&) override { return {}; }
    CancelSheetAnswer cancelSheet() override { return {}; }
    void informationalSheet(const QString&, const QString&) override {}
    std::optional<QString> openFile(const OpenPanelRequest&) override { return std::nullopt; }
    std::optional<QString> saveFile(const SavePanelRequest&) override { return std::nullopt; }
};

} // namespace tallyfox::bench
