#pragma once

#include <QDialog>

namespace tallyfox {

class Controller;
class SecuritiesEditor;
class ZuCellTableViewArray;

// The securities editor's window (Edit > Securities…): the finance program's securities by name
// and symbol in the list table ("securitiesTable"; see ZuCellTableViewArray for its parts), with
// "okButton" and "cancelButton". Named "editSecuritiesWindow". Modal; Escape and closing the
// window are Cancel.
class SecuritiesWindow : public QDialog {
    Q_OBJECT
public:
    // Runs the editor over `parent` until OK or Cancel, the session's menus disabled meanwhile;
    // answers 1 for OK and 0 for Cancel.
    static int run(QWidget* parent, Controller& controller);

    SecuritiesWindow(SecuritiesEditor& editor, QWidget* parent = nullptr);

    ZuCellTableViewArray* table() const { return m_table; }

    void accept() override;
    void reject() override;

private:
    ZuCellTableViewArray* m_table = nullptr;
};

} // namespace tallyfox
