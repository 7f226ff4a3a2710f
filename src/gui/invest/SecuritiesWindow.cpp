/*
 * Runs the securities list as a modal dialog over a SecuritiesEditor that lives only for the call.
 * The static run wires the editor, fills the table from it, waits in exec and hands the resulting
 * code to endEditing. The window itself lays out the hint, the table and the buttons.
 */
#include "gui/invest/SecuritiesWindow.h"

#include "core/app/Controller.h"
#include "core/invest/SecuritiesEditor.h"
#include "gui/widgets/ZuCellEditing.h"
#include "gui/widgets/ZuCellTableViewArray.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tallyfox {

int SecuritiesWindow::run(QWidget* parent, Controller& controller)
{
    SecuritiesEditor editor;
    editor.disableMenuItems = [&controller] { controller.disableMenuItems(); };
    editor.enableMenuItems = [&controller] { controller.enableMenuItems(); };
    editor.beginEditing();
    // Declared after the editor, so it is destroyed before it. The constructor leaves the table
    // empty; the next line fills it with the list as it stands after beginEditing.
    SecuritiesWindow window(editor, parent);
    window.m_table->initWithArray(editor.list(), SecuritiesEditor::columns(), SecuritiesEditor::keys());
    window.m_table->view()->setFocus();
    const int code = window.exec();
    window.hide();
    editor.endEditing(code);
    return code;
}

SecuritiesWindow::SecuritiesWindow(SecuritiesEditor&, QWidget* parent) : QDialog(parent)
{
    setObjectName(u"editSecuritiesWindow"_s);
    setWindowTitle(securitiestext::title);
    setModal(true);
    setSizeGripEnabled(true);

    auto* hint =
        new QLabel(tr("The securities as your finance program names them, with their ticker symbols. "
                      "A transaction whose symbol is listed here is given that security."),
                   this);
    hint->setWordWrap(true);
    m_table = new ZuCellTableViewArray(u"securitiesTable"_s, this);
    QDialogButtonBox* buttons = listTableButtons(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    layout->addWidget(hint);
    layout->addWidget(m_table, 1);
    layout->addWidget(buttons);
    resize(520, 460);
}

void SecuritiesWindow::accept()
{
    // The table's ok() supplies the dialog's code, which exec returns to run and run passes to
    // endEditing.
    done(m_table->ok());
}

void SecuritiesWindow::reject()
{
    done(m_table->cancel());
}

} // namespace tallyfox
