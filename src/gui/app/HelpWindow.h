#pragma once

#include <QDialog>

class QTextBrowser;

namespace tallyfox {

// The program's help: one page of short sections, one per part of the main window and per kind
// of input, each under its anchor ("QIF", "QFX", "Text", "Account", "Transactions", "Output",
// "Continuation"). A window of its own beside the main window; showing an anchor brings it to
// the front at that section.
class HelpWindow : public QDialog {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent = nullptr);

    // Shows the help at `anchor`; an empty or unknown anchor shows its start.
    void showAnchor(const QString& anchor);

    // The anchors the help has sections for.
    static QStringList anchors();

private:
    QTextBrowser* m_text = nullptr;
};

} // namespace tallyfox
