#pragma once

#include <QString>

class QToolButton;
class QWidget;

namespace tallyfox {

// The help buttons of the windows and the help requests they make through the help bridge
// (ZuHelp), which shows the book in the help viewer.

// Opens the help book at an anchor (empty: its first page); the book knows the anchor's page.
void openHelp(const QString& anchor);

// The name of the property that carries a help button's anchor.
inline constexpr char helpAnchorProperty[] = "helpAnchor";
// A round "?" help button for `anchor`; it does nothing by itself (the caller connects it) but
// carries its anchor, so that every button's place can be checked against the book.
QToolButton* makeHelpButton(const QString& objectName, const QString& anchor, QWidget* parent);
// The same, opening the help at `anchor` when pressed.
QToolButton* helpButtonFor(const QString& objectName, const QString& anchor, QWidget* parent);

} // namespace tallyfox
