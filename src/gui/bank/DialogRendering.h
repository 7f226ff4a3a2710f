#pragma once

#include "core/ports/DialogControls.h"

#include <QString>

class QAbstractButton;
class QCheckBox;
class QDialog;
class QFormLayout;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tallyfox {

class ZuNSComboBoxPlus;

// How the bank converter's dialogue windows show the controls of their state structs: each
// helper sets one widget from its control, touching a text only when it differs, so that a
// field being typed in keeps its cursor and selection.
namespace dialogrendering {

void apply(QLabel* label, const TextControl& control);
void apply(QLineEdit* field, const TextControl& control);
// A list field's text and state; applyListSize reads its list afresh and sets how many items it
// shows (windows do it when they are filled, not at every keystroke).
void apply(ZuNSComboBoxPlus* box, const ComboBoxControl& control);
void applyListSize(ZuNSComboBoxPlus* box, const ComboBoxControl& control);
void apply(QCheckBox* box, const SwitchControl& control);
// A button keeps its own title when the control has none.
void apply(QAbstractButton* button, const ButtonControl& control);
void apply(QWidget* widget, const ViewControl& control);

// Shows or hides a row of a form: hidden when neither its label nor its field is shown.
void showRow(QFormLayout* form, QWidget* label, QWidget* field);
// A row of a caption and a value, each set from its control, the row shown as `showRow` says.
void applyRow(QFormLayout* form, QWidget* label, const ViewControl& labelControl, QLabel* field,
              const TextControl& fieldControl);

// The form of a group box of the dialogue windows: captions at the left, fields growing.
QFormLayout* formIn(QGroupBox* box);
// A button that the dialogues' Return does not press unless it is made the default.
QPushButton* button(const QString& outlet, const QString& title, QWidget* parent);
// A switch (check box) named by its outlet.
QCheckBox* switchBox(const QString& outlet, const QString& title, QWidget* parent);
// The grid of an instruction tab's page: captions at the left, fields growing.
QGridLayout* tabGrid(QWidget* page);
// The row of a dialogue's buttons at its foot, and its layout.
QHBoxLayout* buttonRow(QWidget* window, QWidget*& row);
// Ctrl+. cancels the dialogue, as Escape does.
void cancelOnCommandPeriod(QDialog* window);

// A label that shows a value of the transaction: plain text, selectable, wrapped.
QLabel* valueLabel(const QString& outlet, QWidget* parent);
// A caption in front of a value or field.
QLabel* captionLabel(const QString& text, QWidget* parent, const QString& outlet = {});
// A warning next to a field (a new category, a match text the description lacks).
QLabel* warningLabel(const QString& outlet, QWidget* parent, const QString& text = {});
// A quieter line of explanation.
QLabel* hintLabel(const QString& outlet, QWidget* parent);

// Marks every layout and cached size hint under `window` out of date. A layout activates only
// while its widget is shown, so what is shown or hidden on a part not shown (a tab page not on
// top) leaves that part's layouts and the hints its parents keep of it as they were.
void refreshLayouts(QWidget* window);
// Sizes a shown window to what it shows now: as tall as its contents need, and at least as wide
// as they need (a window the user widened stays wide).
void fitToContents(QWidget* window);

// Gives `widget` the keyboard focus: its whole text selected, or the cursor at its end.
void focus(QWidget* widget, bool selectWholeText);

// The control of a window that carries an outlet name as objectName; nothing for no name.
QWidget* outlet(const QWidget* window, const QString& name);

// Shows a filled dialogue window sized to what it shows, in front, with the cursor where the
// state puts it.
void present(QDialog* window, const FocusControl& initialFocus);
// Shows a dialogue window again as it was left, in front.
void presentAgain(QDialog* window);

} // namespace dialogrendering

} // namespace tallyfox
