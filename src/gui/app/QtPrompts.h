#pragma once

#include "core/ports/Prompts.h"

#include <QPointer>
#include <QString>
#include <QWidget>

namespace tallyfox {

// The prompts of the desktop application: modal message boxes for the alerts, the transaction
// warning window, the cancel sheet on the window the user works in, and a window-modal message
// box for the informational sheet. main() makes one instance and hands it to what asks.
class QtPrompts final : public Prompts {
public:
    // The application's main window, which the transaction warning takes off the screen.
    void setMainWindow(QWidget* window) { m_mainWindow = window; }

    int alert(const QString& message, const QString& informativeText,
              const QStringList& buttons = {}) override;
    TransactionWarningAnswer transactionWarning(const TransactionWarningState& state) override;
    CancelSheetAnswer cancelSheet() override;
    void informationalSheet(const QString& title, const QString& text) override;

private:
    QPointer<QWidget> m_mainWindow;
};

// The program's messages separate paragraphs with carriage returns; windows show line feeds.
QString displayText(const QString& text);

} // namespace tallyfox
