#pragma once

class QWidget;

namespace tallyfox {

class BankingCreditCardQIF;
class Controller;
class Prompts;

// The editors of the Edit menu, each opened modally over the main window. While one is open the
// session's menus are disabled (the controller's disableMenuItems and enableMenuItems); the
// store is written once, when the editor ends with OK.
namespace editors {

void editDescriptions(QWidget* parent, Controller& controller);
void editCategories(QWidget* parent, Controller& controller);
void editAccounts(QWidget* parent, Controller& controller);
// The instruction list; a double-click opens an instruction in the instruction window.
void editInstructions(QWidget* parent, Controller& controller);

// Installs the instruction window as the converter's instruction editor (the confirmation
// dialogue's "Edit Instruction…"): it opens over `parent` (while it exists) on the instruction in
// effect, with the description it must go on matching, and the walk goes on as the window ends.
void installInstructionEditor(BankingCreditCardQIF& converter, QWidget* parent, Prompts& prompts);

} // namespace editors

} // namespace tallyfox
