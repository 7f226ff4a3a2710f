#pragma once

#include "core/ports/Prompts.h"

#include <QDialog>

class QRadioButton;
class QPushButton;

namespace tallyfox {

// The sheet that asks how to stop a run: stop now, finish later, or finish now. Window-modal on
// the window the user works in. Three switches, of which one is on, say what to do the next
// time: ask again, always stop, or always finish later. Closing the sheet (Escape) carries on
// with the run, as finish now does, and leaves the next time to be asked.
class CancelConfirmSheet : public QDialog {
    Q_OBJECT
public:
    explicit CancelConfirmSheet(QWidget* parent = nullptr);

    CancelSheetAnswer answer() const;

    void reject() override;

private:
    void finish(CancelAnswer answer);

    QRadioButton* m_askSwitch = nullptr;
    QRadioButton* m_justStopSwitch = nullptr;
    QRadioButton* m_justFinishLaterSwitch = nullptr;
    CancelAnswer m_answer = CancelAnswer::FinishNow;
};

} // namespace tallyfox
