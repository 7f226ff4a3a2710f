/*
 * Opens the rule editors for the menu commands and for the converter. Three of the commands make a
 * short-lived editor and go through the shared helper, which ties it to the session's menus; the
 * instruction list does the same by hand because it has a window of its own.
 */
#include "gui/rules/Editors.h"

#include "core/app/Controller.h"
#include "core/bank/BankingCreditCardQIF.h"
#include "core/rules/EditInstructions.h"
#include "core/rules/ListEditor.h"
#include "gui/rules/InstructionListWindow.h"
#include "gui/rules/InstructionWindow.h"
#include "gui/rules/ListEditorWindow.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace tallyfox::editors {

namespace {

// The editor is a local of the calling function, so the window's run must not return before
// editing has ended. The menu hooks are set first, so that they are in place when the window
// starts.
void run(QWidget* parent, Controller& controller, ListEditor& editor, const QString& windowName,
         const QString& tableName)
{
    editor.disableMenuItems = [&controller] { controller.disableMenuItems(); };
    editor.enableMenuItems = [&controller] { controller.enableMenuItems(); };
    ListEditorWindow::run(parent, editor, windowName, tableName);
}

} // namespace

void editDescriptions(QWidget* parent, Controller& controller)
{
    EditDescriptions editor;
    run(parent, controller, editor, u"editDescriptionsWindow"_s, u"descriptionsTable"_s);
}

void editCategories(QWidget* parent, Controller& controller)
{
    EditCategories editor;
    run(parent, controller, editor, u"editCategoriesWindow"_s, u"categoriesTable"_s);
}

void editAccounts(QWidget* parent, Controller& controller)
{
    EditAccounts editor;
    run(parent, controller, editor, u"editAccountsWindow"_s, u"accountsTable"_s);
}

void editInstructions(QWidget* parent, Controller& controller)
{
    EditInstructions editor;
    editor.disableMenuItems = [&controller] { controller.disableMenuItems(); };
    editor.enableMenuItems = [&controller] { controller.enableMenuItems(); };
    InstructionListWindow::run(parent, editor, controller.prompts());
}

void installInstructionEditor(BankingCreditCardQIF& converter, QWidget* parent, Prompts& prompts)
{
    // The callback outlives this call. The QPointer turns null when the parent widget is
    // destroyed, while `prompts` is held by plain reference and must live as long as the converter
    // can call it.
    converter.editInstruction = [owner = QPointer<QWidget>(parent), &prompts](
                                    const InstructionRecord& instruction, const QString& descriptionToMatch,
                                    BankingCreditCardQIF::InstructionEditorDidEnd didEnd) {
        InstructionWindow::run(owner, prompts, instruction, descriptionToMatch, std::move(didEnd));
    };
}

} // namespace tallyfox::editors
