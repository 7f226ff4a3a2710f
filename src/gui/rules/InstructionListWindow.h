#pragma once

#include <QDialog>

namespace tallyfox {

class EditInstructions;
class Prompts;
class ZuCellTableViewArray;

// The instruction list ("editInstructionsWindow"): every instruction in the list table
// ("instructionsTable", columns Match and Type), with Delete, OK and Cancel; a double-click
// opens the instruction in the instruction window over it. Modal, over the logic of
// EditInstructions; it holds nothing but its controls. Its buttons are "okButton" and
// "cancelButton"; Escape is Cancel.
class InstructionListWindow : public QDialog {
    Q_OBJECT
public:
    // Runs the list over `parent` until OK or Cancel: the logic takes the instructions (and
    // disables the menus), the window edits them, the logic stores them on OK (and enables the
    // menus). `prompts` tells of a category the instruction window cannot add. Answers 1 for OK
    // and 0 for Cancel.
    static int run(QWidget* parent, EditInstructions& editor, Prompts& prompts);

    explicit InstructionListWindow(QWidget* parent = nullptr);

    ZuCellTableViewArray* table() const { return m_table; }

    void accept() override;
    void reject() override;

private:
    ZuCellTableViewArray* m_table = nullptr;
};

} // namespace tallyfox
