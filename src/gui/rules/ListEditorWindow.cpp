/*
 * Runs a modal window over an editor's working list. The editor's beginEditing comes before the
 * table is filled, and endEditing gets the code that exec returned. In between, both ways of
 * closing end the table first and pass its answer to done, so the table and not the dialog settles
 * the code.
 */
#include "gui/rules/ListEditorWindow.h"

#include "core/rules/ListEditor.h"
#include "gui/widgets/ZuCellEditing.h"
#include "gui/widgets/ZuCellTableViewArray.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace tallyfox {

int ListEditorWindow::run(QWidget* parent, ListEditor& editor, const QString& windowName,
                          const QString& tableName)
{
    editor.beginEditing();
    ListEditorWindow window(editor, windowName, tableName, parent);
    // The table is given the list that beginEditing has just prepared, hence the order.
    window.m_table->initWithArray(editor.list(), editor.columns(), editor.keys(), editor.delegate());
    window.m_table->view()->setFocus();
    const int code = window.exec();
    window.hide();
    editor.endEditing(code);
    return code;
}

ListEditorWindow::ListEditorWindow(ListEditor& editor, const QString& windowName, const QString& tableName,
                                   QWidget* parent)
    : QDialog(parent), m_editor(editor)
{
    setObjectName(windowName);
    setWindowTitle(editor.title());
    setModal(true);
    setSizeGripEnabled(true);

    m_table = new ZuCellTableViewArray(tableName, this);
    QDialogButtonBox* buttons = listTableButtons(this);
    m_okButton = buttons->button(QDialogButtonBox::Ok);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);
    layout->addWidget(m_table, 1);
    layout->addWidget(buttons);
    // An editor with one column gets a width of 380 pixels, one with two or more gets 480.
    resize(editor.columns().size() > 1 ? 480 : 380, 460);
}

void ListEditorWindow::accept()
{
    done(m_table->ok());
}

void ListEditorWindow::reject()
{
    done(m_table->cancel());
}

} // namespace tallyfox
