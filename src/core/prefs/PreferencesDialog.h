#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <span>

namespace tallyfox {

// One control of the preferences window as the window shows it: its value (a check box's tick,
// a pop-up menu's selected item, a radio group's tag or row, a text field's text) and whether
// the user may change it.
template <typename T> struct PreferenceControl {
    T value{};
    bool enabled = true;
};

using CheckBoxControl = PreferenceControl<bool>;
using MenuControl = PreferenceControl<int>;
using TextFieldControl = PreferenceControl<QString>;

// The two looks of the help text under `showAllAccountNames`: black while the box can be used,
// grey while it cannot.
enum class HelpTextColour { Black, Grey };

// Everything the preferences window shows. Each member is named after the control (and the
// control's objectName in the window) that shows it.
struct PreferencesState {
    // Items of the four cleared-status menus.
    enum ClearedStatusItem : int { NoMarking = 0, MarkCleared = 1, MarkNotCleared = 2 };
    // Items of `descriptionMemoMatchPopup`.
    enum MatchItem : int { DescriptionOnly = 0, DescriptionThenMemo = 1, MemoThenDescription = 2 };
    // Tags of the category radio group.
    enum CategoryTag : int {
        AddCategoriesFromInstructions = 0,
        BaseOnCategories = 1,
        UseCategoriesIfPresent = 2,
        DontAddCategories = 3,
    };
    // Rows of the cancel radio group.
    enum CancelRow : int { JustStop = 0, JustFinishLater = 1, AskWhenCancelling = 2 };
    // The precision menus list the precisions 2 to 6; an item's index is its precision minus 2.
    static constexpr int minimumPrecision = 2;
    static constexpr int maximumPrecision = 6;

    CheckBoxControl append;
    CheckBoxControl showAllAccountNames;
    HelpTextColour showAllAccountNamesHelp = HelpTextColour::Grey;
    MenuControl clearedStatusBankTransactions;
    MenuControl clearedStatusCreditCardTransactions;
    MenuControl clearedStatusInvestmentTransactions;
    MenuControl clearedStatusUnknownTransactions;
    CheckBoxControl runAutomatically;
    CheckBoxControl qifConfirmAllTransactions;
    CheckBoxControl textConfirmAllTransactions;
    CheckBoxControl treatMemoAsDescription;
    CheckBoxControl leaveBlankDescriptionsBlank;
    MenuControl descriptionMemoMatchPopup;
    CheckBoxControl longestMatch;
    MenuControl categoryRadioButtons; // the selected tag
    CheckBoxControl updateCategoryWhenDescriptionChanged;
    CheckBoxControl matchDescriptionWithContains;
    CheckBoxControl quicken2003;
    CheckBoxControl formatFirstMatch;
    CheckBoxControl useOFXTRNTYPE;
    CheckBoxControl initialCaps;
    CheckBoxControl outputDashDates;
    CheckBoxControl removeLongNumber;
    CheckBoxControl outputEuropeanAmounts;
    CheckBoxControl outputEuropeanDates;
    // Two boxes in two places of the window for the one option "europeanDates".
    CheckBoxControl europeanDates;
    CheckBoxControl secondQIFEuropeanDates;
    MenuControl cancelRadioButtons{AskWhenCancelling}; // the selected row
    // Item indices: the precision minus 2.
    MenuControl bccAmountsPrecision;
    MenuControl amountsPrecision;
    MenuControl sharesPrecision;
    MenuControl pricesPrecision;
    TextFieldControl descriptionOutput;
    TextFieldControl memoOutput;
    // The stored setting of automatic update checks, and whether its box is shown at all: only
    // where updates are checked (settings::updateChecksAvailable).
    CheckBoxControl checkForUpdates;
    bool checkForUpdatesShown = false;
    // The item of "Output text encoding" (outputTextEncodingItems): 0 the input's own, then the
    // encodings in the order of TextEncoding.
    MenuControl outputTextEncoding;
};

// A check box that shows one option: ticked when the option is in the option list.
struct OptionCheckBox {
    QString outlet; // the control's name (its objectName in the window)
    QString option;
    CheckBoxControl PreferencesState::*control;
};

// A cleared-status menu: item 1 for the cleared option, item 2 for the not-cleared one.
struct ClearedStatusMenu {
    QString outlet;
    QString clearedOption;
    QString notClearedOption;
    MenuControl PreferencesState::*control;
};

// A precision menu and the single setting it shows.
struct PrecisionMenu {
    QString outlet;
    QString key;
    int defaultPrecision; // shown when the setting is missing
    MenuControl PreferencesState::*control;
};

// The logic of the preferences dialogue, in which the user edits the options and settings of
// the store `gPrefs`. The window (PreferencesWindow in the gui) asks `display` for what to show,
// hands the user's clicks on the linked controls to `append`, `europeanDates`,
// `secondQIFEuropeanDates` and `categoriesRadioChanged`, and ends with `ok` (with what the
// controls then show) or `cancel`. The dialogue itself keeps nothing between these calls.
//
// The session installs the callbacks before the dialogue is first opened; a callback left empty
// is skipped.
class PreferencesDialog {
public:
    // Called when the dialogue opens: disables the main window's menus while it is open.
    std::function<void()> disableMenuItems;
    // Called when the dialogue closes, by OK or by Cancel: enables the menus again.
    std::function<void()> enableMenuItems;
    // Called on OK with "," when "outputEuropeanAmounts" is on, else ".": the investment converter
    // takes it as the decimal separator of the amounts, shares and prices it shows and reads.
    std::function<void(const QString& separator)> setDecimalSeparator;
    // Called on OK after the output date formatters were made for the new day-and-month order
    // ("d/M" or "M/d", see setDateFormatters in OutputDates.h), so that the main window can show
    // its date fields in that order.
    std::function<void(const QString& order)> dateFormattersChanged;

    // Opens the dialogue: disables the menus and answers the state of every control as the store
    // has it (no option list: every option off).
    PreferencesState display();

    // The `append` box was switched. On: "outputFilePath" is removed from the remembered run
    // settings in the store at once (so that the next run asks for its output file again; the
    // removal stays when the dialogue is cancelled), and `showAllAccountNames` becomes usable with
    // a black help text. Off: `showAllAccountNames` is switched off, disabled and its help greyed.
    void append(PreferencesState& state, bool on) const;

    // The two "europeanDates" boxes always show the same state: the one clicked sets the other.
    static void europeanDates(PreferencesState& state, bool on);
    static void secondQIFEuropeanDates(PreferencesState& state, bool on);

    // The category radio group selected `tag`: `updateCategoryWhenDescriptionChanged` is usable
    // only with tag 0 and is switched off with any other.
    static void categoriesRadioChanged(PreferencesState& state, int tag);

    // Confirms the dialogue with what the controls show: writes the update setting (where updates
    // are checked; elsewhere a stored one stays as it is), the
    // precisions, a new option list built from the controls alone (with "converted2.2"; options
    // that no control shows are dropped), the two output templates and the output date order,
    // tells the investment converter its decimal separator, writes the store file and enables the
    // menus.
    void ok(const PreferencesState& state);

    // Closes the dialogue without storing anything: enables the menus.
    void cancel();

    // The tables of the controls that show one option or setting each, in the order of the
    // window. secondQIFEuropeanDates (a copy of europeanDates) and checkForUpdates (a setting)
    // are not among the check boxes.
    static std::span<const OptionCheckBox> optionCheckBoxes();
    static std::span<const ClearedStatusMenu> clearedStatusMenus();
    static std::span<const PrecisionMenu> precisionMenus();
    // The items of the "Output text encoding" menu.
    static QStringList outputTextEncodingItems();
};

} // namespace tallyfox
