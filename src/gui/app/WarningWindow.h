#pragma once

#include "core/ports/Prompts.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tallyfox {

// The modal window about a transaction that cannot be read. Its default button skips the
// transaction (accept), the other cancels the reading (reject); the switch asks not to be warned
// again about the input format being read.
class WarningWindow : public QDialog {
    Q_OBJECT
public:
    explicit WarningWindow(const TransactionWarningState& state, QWidget* parent = nullptr);

    bool dontWarnAgain() const;

private:
    QLabel* m_errorMessage = nullptr;
    QPlainTextEdit* m_errorText = nullptr;
    QPushButton* m_defaultButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QCheckBox* m_dontWarnSwitch = nullptr;
};

} // namespace tallyfox
