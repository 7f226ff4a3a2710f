/*
 * Shared helpers for the dialogue windows, in three groups: apply and its relatives copy a state's
 * controls into widgets, the builders create widgets and layouts in a common style, and the rest
 * handle size and focus. The object name given by a builder is the key by which outlet() later
 * finds the widget, so names must be unique within a window. present() combines the last group: it
 * finds the target by name, shows and fits the window, and focuses the target.
 */
#include "gui/bank/DialogRendering.h"

#include "gui/widgets/ZuNSComboBoxPlus.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

#include <algorithm>

namespace tallyfox::dialogrendering {

void apply(QLabel* label, const TextControl& control)
{
    if (label->text() != control.text)
        label->setText(control.text);
    label->setToolTip(control.toolTip);
    label->setEnabled(control.enabled);
    label->setVisible(control.visible);
}

void apply(QLineEdit* field, const TextControl& control)
{
    // QLineEdit::setText moves the cursor to the end and clears the selection and the undo
    // history, so an unchanged text is left alone.
    if (field->text() != control.text)
        field->setText(control.text);
    field->setToolTip(control.toolTip);
    field->setEnabled(control.enabled);
    field->setVisible(control.visible);
}

void apply(ZuNSComboBoxPlus* box, const ComboBoxControl& control)
{
    box->setText(control.text);
    box->setEnabled(control.enabled);
    box->setVisible(control.visible);
}

void applyListSize(ZuNSComboBoxPlus* box, const ComboBoxControl& control)
{
    box->setNumberOfVisibleItems(control.numberOfVisibleItems, false);
}

void apply(QCheckBox* box, const SwitchControl& control)
{
    box->setChecked(control.on);
    // Replaces any shortcut the box took from an ampersand in its title.
    box->setShortcut(QKeySequence(control.keyEquivalent));
    box->setEnabled(control.enabled);
    box->setVisible(control.visible);
}

void apply(QAbstractButton* button, const ButtonControl& control)
{
    // An empty title in the state means that the button keeps the text it has.
    if (!control.title.isEmpty() && button->text() != control.title)
        button->setText(control.title);
    button->setToolTip(control.toolTip);
    button->setEnabled(control.enabled);
    button->setVisible(control.visible);
}

void apply(QWidget* widget, const ViewControl& control)
{
    widget->setVisible(control.visible);
}

void showRow(QFormLayout* form, QWidget* label, QWidget* field)
{
    // setRowVisible changes both widgets, so their own flags are read first and put back
    // afterwards. With the label shown and the field hidden, the row is switched on and the field
    // is then hidden again. isHidden is used because isVisible is false for everything until the
    // window itself is shown.
    const bool labelShown = !label->isHidden();
    const bool fieldShown = !field->isHidden();
    if (!labelShown && !fieldShown) {
        form->setRowVisible(field, false);
        return;
    }
    form->setRowVisible(field, true);
    label->setVisible(labelShown);
    field->setVisible(fieldShown);
}

void applyRow(QFormLayout* form, QWidget* label, const ViewControl& labelControl, QLabel* field,
              const TextControl& fieldControl)
{
    // The label is handled as a plain widget, so only its visibility is taken from the state; its
    // caption text stays.
    apply(label, labelControl);
    apply(field, fieldControl);
    showRow(form, label, field);
}

QFormLayout* formIn(QGroupBox* box)
{
    auto* form = new QFormLayout(box);
    form->setLabelAlignment(Qt::AlignLeft | Qt::AlignTop);
    form->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    form->setRowWrapPolicy(QFormLayout::DontWrapRows);
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(6);
    return form;
}

QPushButton* button(const QString& outlet, const QString& title, QWidget* parent)
{
    auto* pushButton = new QPushButton(title, parent);
    pushButton->setObjectName(outlet);
    // Push buttons in a dialogue are auto-default unless told otherwise, and Return would press
    // whichever has the focus. With that off, Return goes to the button explicitly made the
    // default.
    pushButton->setAutoDefault(false);
    return pushButton;
}

QCheckBox* switchBox(const QString& outlet, const QString& title, QWidget* parent)
{
    auto* box = new QCheckBox(title, parent);
    box->setObjectName(outlet);
    return box;
}

QGridLayout* tabGrid(QWidget* page)
{
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    grid->setColumnStretch(1, 1);
    return grid;
}

// Hands back two things: the layout to fill as the result, and through `row` the widget that holds
// it, which the caller must still add to the window's own layout.
QHBoxLayout* buttonRow(QWidget* window, QWidget*& row)
{
    row = new QWidget(window);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(8);
    return layout;
}

void cancelOnCommandPeriod(QDialog* window)
{
    auto* cancelKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Period), window);
    // reject is virtual, so a window that overrides it gets its own version called.
    QObject::connect(cancelKey, &QShortcut::activated, window, &QDialog::reject);
}

QLabel* valueLabel(const QString& outlet, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(outlet);
    // Text from a transaction is shown literally; QLabel's automatic detection could take
    // something like <b> for markup.
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    // The value takes the width of its column, so a long text wraps there and shows whole.
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return label;
}

QLabel* captionLabel(const QString& text, QWidget* parent, const QString& outlet)
{
    auto* label = new QLabel(text, parent);
    if (!outlet.isEmpty())
        label->setObjectName(outlet);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* warningLabel(const QString& outlet, QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(outlet);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0xb0, 0x1e, 0x1e));
    label->setPalette(palette);
    return label;
}

QLabel* hintLabel(const QString& outlet, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(outlet);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.9);
    label->setFont(font);
    QPalette palette = label->palette();
    // Borrows the disabled text colour for a muted look, while the label itself stays enabled.
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Disabled, QPalette::WindowText));
    label->setPalette(palette);
    return label;
}

namespace {

// Invalidates an item and, if it is a layout, everything nested in it. Widget items have no
// layout() of their own, which ends the recursion; refreshLayouts visits the layouts inside those
// widgets.
void invalidateTree(QLayoutItem* item)
{
    item->invalidate();
    if (QLayout* layout = item->layout()) {
        for (int i = 0; i < layout->count(); ++i)
            invalidateTree(layout->itemAt(i));
    }
}

} // namespace

void refreshLayouts(QWidget* window)
{
    // Nested layouts and the items' hints are what activation would have refreshed.
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        widget->updateGeometry();
        if (QLayout* layout = widget->layout())
            invalidateTree(layout);
    }
    // findChildren does not include the window itself, so its layout is handled separately.
    if (QLayout* layout = window->layout())
        invalidateTree(layout);
}

void fitToContents(QWidget* window)
{
    // Cached size hints must be dropped before the layout is activated, or sizeHint() could still
    // describe the former contents.
    refreshLayouts(window);
    if (QLayout* layout = window->layout())
        layout->activate();
    const QSize needed = window->sizeHint();
    // The width only grows, while the height follows the contents both ways. A window 700 wide
    // with a hint of 520 by 300 becomes 700 by 300.
    window->resize(std::max(window->width(), needed.width()), needed.height());
}

void focus(QWidget* widget, bool selectWholeText)
{
    // isHidden and not isVisible: present() calls this before the window is shown, when no child
    // is visible yet.
    if (!widget || widget->isHidden() || !widget->isEnabled())
        return;
    widget->setFocus(Qt::OtherFocusReason);
    QLineEdit* field = qobject_cast<QLineEdit*>(widget);
    // A combo box takes the focus itself, but the selection and the cursor belong to the line edit
    // inside it.
    if (auto* box = qobject_cast<ZuNSComboBoxPlus*>(widget))
        field = box->field();
    if (!field)
        return;
    if (selectWholeText)
        field->selectAll();
    else
        field->end(false);
}

QWidget* outlet(const QWidget* window, const QString& name)
{
    // Without this check findChild could return some unrelated widget for an empty name.
    if (name.isEmpty())
        return nullptr;
    return window->findChild<QWidget*>(name);
}

void present(QDialog* window, const FocusControl& initialFocus)
{
    // A dialogue that shows sends a focus-in of its own to the widget that had the cursor when it
    // was last shown, before the window is active; that field would blink beside the one that
    // then gets the cursor, and no focus-out would ever stop it. The cursor's field is made the
    // window's focus first.
    QWidget* target = outlet(window, initialFocus.outlet);
    if (QWidget* previous = window->focusWidget(); previous && previous != target)
        previous->clearFocus();
    focus(target, initialFocus.selectWholeText);
    window->show();
    fitToContents(window);
    window->raise();
    window->activateWindow();
    // Repeated after activation, so the cursor and selection end up in the target whatever showing
    // the window did to the focus. Without a target both calls do nothing.
    focus(target, initialFocus.selectWholeText);
}

// Unlike present(), leaves the size and the focus as the user had them.
void presentAgain(QDialog* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace tallyfox::dialogrendering
