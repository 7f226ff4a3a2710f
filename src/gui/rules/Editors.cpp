#include "gui/rules/Editors.h"

#include "core/app/Controller.h"
#include "core/rules/ListEditor.h"
#include "gui/rules/ListEditorWindow.h"

using namespace Qt::StringLiterals;

namespace tallyfox::editors {

namespace {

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

} // namespace tallyfox::editors
