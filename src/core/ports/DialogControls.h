#pragma once

#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

namespace tallyfox {

// The state of one control of a converter dialogue, as the view renders it. The dialogues'
// state structs hold one of these per outlet, named after the outlet (which is also the
// widget's objectName in the window).

// A text: a label's or field's text, its tooltip, and whether it is shown and usable.
struct TextControl {
    QString text;
    bool visible = true;
    bool enabled = true;
    QString toolTip;

    bool operator==(const TextControl&) const = default;
};

// A combo box over one of the stored lists (descriptions, categories): its text, and how many
// list items it shows at a time.
struct ComboBoxControl {
    QString text;
    bool visible = true;
    bool enabled = true;
    int numberOfVisibleItems = 10;

    bool operator==(const ComboBoxControl&) const = default;
};

// A check box ("switch"). `keyEquivalent` is the shortcut it answers ("" for none), written
// as the platform writes it ("Ctrl+2").
struct SwitchControl {
    bool on = false;
    bool visible = true;
    bool enabled = true;
    QString keyEquivalent;

    bool operator==(const SwitchControl&) const = default;
};

// A push button: its title (empty: the view's own), tooltip and state.
struct ButtonControl {
    QString title;
    bool visible = true;
    bool enabled = true;
    QString toolTip;

    bool operator==(const ButtonControl&) const = default;
};

// A label, box or view whose text belongs to the window's layout: only whether it is shown.
struct ViewControl {
    bool visible = true;

    bool operator==(const ViewControl&) const = default;
};

// A stepper; it rests at 0 between clicks.
struct StepperControl {
    bool visible = true;
    int value = 0;

    bool operator==(const StepperControl&) const = default;
};

// A table of split entries (category, memo, amount per row).
struct SplitTableControl {
    QVariantList rows;
    bool visible = false;
    // A one-time request: select this row and start editing its category cell.
    std::optional<qsizetype> editCategoryOfRow;

    bool operator==(const SplitTableControl&) const = default;
};

// An item of a pop-up menu.
struct PopUpItem {
    QString title;
    bool enabled = true;

    bool operator==(const PopUpItem&) const = default;
};

// A pop-up menu: its items, the selected one, and whether it is shown.
struct PopUpControl {
    QList<PopUpItem> items;
    qsizetype selectedIndex = 0;
    bool visible = true;

    bool operator==(const PopUpControl&) const = default;
};

// A tab view: the index of the tab shown.
struct TabViewControl {
    int selectedIndex = 0;

    bool operator==(const TabViewControl&) const = default;
};

// Where the keyboard focus goes when the window is shown: the outlet name of the field, and
// whether its whole text is selected (otherwise the cursor goes to the end of its text).
struct FocusControl {
    QString outlet;
    bool selectWholeText = false;

    bool operator==(const FocusControl&) const = default;
};

} // namespace tallyfox
