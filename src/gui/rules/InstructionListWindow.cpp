/*
 * Shows the instructions in a table and runs the dialogue modally over an EditInstructions object.
 * The static run connects the two: the logic fills the table, a request to edit one instruction
 * opens a second window on top, and the result code goes back to the logic at the end.
 */
#include "gui/rules/InstructionListWindow.h"

#include "core/rules/EditInstructions.h"
#include "gui/rules/InstructionWindow.h"
#include "gui/widgets/ZuCellEditing.h"
#include "gui/widgets/ZuCellTableViewArray.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tallyfox {

int InstructionListWindow::run(QWidget* parent, EditInstructions& editor, Prompts& prompts)
{
    InstructionListWindow window(parent);
    // The hook holds the local window by reference, so it is cleared again before this function
    // returns.
    editor.editInstruction = [&window, &prompts](const InstructionRecord& instruction,
                                                 InstructionDialog::DidEnd didEnd) {
        InstructionWindow::run(&window, prompts, instruction, std::nullopt, std::move(didEnd));
    };
    // The logic gets the table before the reload, so that the reload has its rows to show.
    editor.beginEditing(window.m_table->table());
    window.m_table->reloadData();
    window.m_table->view()->setFocus();
    const int code = window.exec();
    window.hide();
    editor.endEditing(code);
    editor.editInstruction = nullptr;
    return code;
}

InstructionListWindow::InstructionListWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(u"editInstructionsWindow"_s);
    setWindowTitle(tr("Instructions"));
    setModal(true);
    setSizeGripEnabled(true);

    auto* hint = new QLabel(tr("Double-click an instruction to change it."), this);
    hint->setObjectName(u"instructionsHint"_s);
    m_table = new ZuCellTableViewArray(u"instructionsTable"_s, this);
    // Instructions are made from transactions, not here.
    m_table->setAddButtonShown(false);
    QDialogButtonBox* buttons = listTableButtons(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    layout->addWidget(hint);
    layout->addWidget(m_table, 1);
    layout->addWidget(buttons);
    resize(520, 520);
}

void InstructionListWindow::accept()
{
    // The table's answer becomes the dialogue's result code, which exec returns and run hands to
    // endEditing.
    done(m_table->ok());
}

void InstructionListWindow::reject()
{
    done(m_table->cancel());
}

} // namespace tallyfox
