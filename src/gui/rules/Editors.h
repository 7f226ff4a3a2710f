#pragma once

class QWidget;

namespace tallyfox {

class Controller;

// The editors of the Edit menu, each opened modally over the main window. While one is open the
// session's menus are disabled (the controller's disableMenuItems and enableMenuItems); the
// store is written once, when the editor ends with OK.
namespace editors {

void editDescriptions(QWidget* parent, Controller& controller);
void editCategories(QWidget* parent, Controller& controller);
void editAccounts(QWidget* parent, Controller& controller);

} // namespace editors

} // namespace tallyfox
