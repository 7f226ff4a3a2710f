#pragma once

#include "core/ports/Progress.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <QWidget>

#include <memory>

namespace tallyfox {

// The desktop's progress: once a piece of work has taken half a second, a progress dialog on the
// main window (window-modal, so the window's fields and menus wait) with a bar, what is being
// done, and Cancel. Each report lets the application handle its events, so Cancel is seen at
// the next report; the work then stops and writes nothing. The main window makes one and gives it
// to its Controller.
class QtProgress final : public Progress {
public:
    static constexpr int showAfterMilliseconds = 500;

    explicit QtProgress(QWidget* window) : m_window(window) {}
    ~QtProgress() override;

    bool report(Stage stage, qint64 done, qint64 total) override;
    void finished() override;

    // The dialog while it is shown (tests).
    QProgressDialog* dialog() const { return m_dialog.get(); }
    // How long work runs before the dialog shows (tests, whose work ends sooner on a fast machine).
    void setShowAfter(int milliseconds) { m_showAfter = milliseconds; }

    // "Converting transactions… 1,024 of 30,000".
    static QString labelText(Stage stage, qint64 done, qint64 total);

private:
    QPointer<QWidget> m_window;
    std::unique_ptr<QProgressDialog> m_dialog;
    QElapsedTimer m_started; // since the work's first report
    bool m_cancelled = false;
    int m_showAfter = showAfterMilliseconds;
};

} // namespace tallyfox
