/*
 * Copies one control state onto one Qt widget at a time, with the overload of render picked by the
 * widget's and the control's types. Data flows one way, from state to widget; no user input is
 * gathered here. The switch and pop-up overloads block signals, so that filling them does not look
 * like a user's choice to connected slots. Two small builders make a split table and a warning
 * label, each owned by the parent passed in.
 */
#pragma once

#include "core/bank/DialogControls.h"
#include "gui/widgets/ZuNSComboBoxPlus.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QWidget>

namespace tallyfox::dialogwidgets {

// Rendering of the converter dialogues' control states onto Qt widgets, shared by the
// confirmation and new-instruction windows. Texts are set only when they differ, so a field the
// user is typing in keeps its cursor.

inline void setShown(QWidget* widget, bool shown)
{
    // Asks isHidden(), the widget's own flag, and not isVisible(), which is also false while a
    // parent is hidden: a field on a tab that is not on top would otherwise seem to need showing
    // each time.
    if (widget->isHidden() == shown)
        widget->setHidden(!shown);
}

inline void render(QLabel* label, const TextControl& control)
{
    setShown(label, control.visible);
    label->setEnabled(control.enabled);
    if (label->text() != control.text)
        label->setText(control.text);
    label->setToolTip(control.toolTip);
}

inline void render(QLineEdit* field, const TextControl& control)
{
    setShown(field, control.visible);
    field->setEnabled(control.enabled);
    if (field->text() != control.text)
        field->setText(control.text);
    field->setToolTip(control.toolTip);
}

// A combo box over a stored list: `items` is the list as the store has it now.
inline void render(ZuNSComboBoxPlus* combo, const ComboBoxControl& control, const QStringList& items)
{
    setShown(combo, control.visible);
    combo->setEnabled(control.enabled);
    combo->setItems(items);
    combo->setNumberOfVisibleItems(control.numberOfVisibleItems, false);
    combo->setText(control.text);
}

inline void render(QWidget* widget, const ViewControl& control)
{
    setShown(widget, control.visible);
}

inline void render(QCheckBox* box, const SwitchControl& control)
{
    setShown(box, control.visible);
    box->setEnabled(control.enabled);
    if (box->isChecked() != control.on) {
        // setChecked would emit toggled; the block lasts to the end of this branch.
        const QSignalBlocker blocker(box);
        box->setChecked(control.on);
    }
    box->setShortcut(QKeySequence(control.keyEquivalent));
}

inline void render(QAbstractButton* button, const ButtonControl& control, const QString& ownTitle)
{
    setShown(button, control.visible);
    button->setEnabled(control.enabled);
    button->setText(control.title.isEmpty() ? ownTitle : control.title);
    // An empty tool tip leaves the button's own in place, whereas the label and field overloads
    // clear theirs.
    if (!control.toolTip.isEmpty())
        button->setToolTip(control.toolTip);
}

inline void render(QComboBox* popUp, const PopUpControl& control)
{
    // Emptying and refilling the list moves the current index, so signals stay blocked until the
    // final choice is set.
    const QSignalBlocker blocker(popUp);
    setShown(popUp, control.visible);
    popUp->clear();
    for (const PopUpItem& item : control.items) {
        popUp->addItem(item.title);
        // Qt::UserRole - 1 is where the combo box's standard item model keeps an item's flags; 0
        // clears them, so the entry is seen but cannot be chosen.
        if (!item.enabled) {
            // A disabled item of a pop-up menu.
            popUp->setItemData(popUp->count() - 1, 0, Qt::UserRole - 1);
        }
    }
    popUp->setCurrentIndex(int(control.selectedIndex));
}

// A split list: category, memo and amount per row, read-only.
inline void render(QTableWidget* table, const SplitTableControl& control)
{
    setShown(table, control.visible);
    table->setRowCount(int(control.rows.size()));
    for (int row = 0; row < control.rows.size(); ++row) {
        const QVariantMap entry = control.rows.at(row).toMap();
        const QStringList cells = {entry.value(QStringLiteral("category")).toString(),
                                   entry.value(QStringLiteral("memo")).toString(),
                                   entry.value(QStringLiteral("amount")).toString()};
        for (int column = 0; column < cells.size(); ++column) {
            auto* item = new QTableWidgetItem(cells.at(column));
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            // The table takes the item over and deletes the one that was in this cell, so repeated
            // renders do not pile up items.
            table->setItem(row, column, item);
        }
    }
}

inline QTableWidget* splitTable(const QString& objectName, QWidget* parent)
{
    auto* table = new QTableWidget(0, 3, parent);
    table->setObjectName(objectName);
    table->setHorizontalHeaderLabels({QObject::tr("Category"), QObject::tr("Memo"), QObject::tr("Amount")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setMaximumHeight(110);
    return table;
}

inline QLabel* warningLabel(const QString& objectName, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0xb0, 0x20, 0x20));
    label->setPalette(palette);
    return label;
}

} // namespace tallyfox::dialogwidgets
