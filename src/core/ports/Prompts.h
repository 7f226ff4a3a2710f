#pragma once

#include <QString>
#include <QStringList>

namespace tallyfox {

// What the transaction warning window shows: a transaction that cannot be read.
struct TransactionWarningState {
    QString message;
    QString text;
    QString defaultButtonTitle;      // "Skip Transaction" from the readers
    bool showDontWarnSwitch = false; // only when an input format is being read
};

struct TransactionWarningAnswer {
    bool skip = true;           // default button: skip the transaction; other: cancel the reading
    bool dontWarnAgain = false; // the do-not-warn switch was checked
};

// The three buttons of the cancel sheet, as the walks read them.
enum class CancelAnswer : unsigned { Stop = 0, FinishLater = 1, FinishNow = 2 };

struct CancelSheetAnswer {
    CancelAnswer answer = CancelAnswer::FinishNow;
    bool justStop = false;        // "always just stop" switch checked
    bool justFinishLater = false; // "always finish later" switch checked
};

// The raw modal exchange with the user. The core decides what to ask and what an answer
// does; an implementation only shows the window and reports what was pressed. The desktop
// implements it with Qt windows, tests with scripted answers, the batch converter with a
// fixed policy. It is handed by reference (in Ports) to whatever has to ask.
class Prompts {
public:
    virtual ~Prompts() = default;

    // A modal alert with a message, an explanatory text and buttons in the given order (none:
    // one "OK" button). Answers the index of the pressed button; 0 is the first, the default.
    virtual int alert(const QString& message, const QString& informativeText,
                      const QStringList& buttons = {}) = 0;

    // The modal warning window about a transaction that cannot be read.
    virtual TransactionWarningAnswer transactionWarning(const TransactionWarningState& state) = 0;

    // The modal sheet asking how to stop a run; the ask switch starts checked, the other two
    // cleared.
    virtual CancelSheetAnswer cancelSheet() = 0;

    // An informational sheet with one OK button on the active window; returns at once.
    virtual void informationalSheet(const QString& title, const QString& text) = 0;
};

} // namespace tallyfox
