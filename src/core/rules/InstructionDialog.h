#pragma once

#include "core/ports/DialogControls.h"
#include "core/ports/Prompts.h"
#include "core/prefs/ZuPrefs.h"
#include "core/rules/Amounts.h"
#include "core/rules/RuleKeys.h"
#include "core/rules/SplitList.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tallyfox {

// Texts of the instruction window.
namespace instructiontext {
inline const QString containsLabel = QStringLiteral("When a description contains:");
inline const QString startsWithLabel = QStringLiteral("When a description starts with:");
inline const QString categoryLabel = QStringLiteral("  When input QIF has category:");
inline const QString mustMatchHelp =
    QStringLiteral("(You can edit this string as long as it matches the description.)");
inline const QString mustMatchWarning = QStringLiteral(
    "WARNING: the string above no longer matches the description.  The instruction cannot be saved.");
inline const QString anyMatchHelp =
    QStringLiteral("(You can edit the string above, but be careful to make sure it "
                   "continues to match the QIF transactions you intend it to match.)");
inline const QString anyMatchWarning =
    QStringLiteral("WARNING: The string above does not match the original string; it may not match QIF "
                   "transactions as intended.");
// An instruction is not renamed onto another one: that one would be lost.
inline const QString matchTakenWarning = QStringLiteral(
    "WARNING: An instruction with the above match already exists.  The instruction cannot be saved with it.");
inline const QString addSplits = QStringLiteral("Add Splits");
inline const QString removeSplits = QStringLiteral("Remove Splits");
// The shortcut of the amount confirm switch.
inline const QString amountConfirmKey = QStringLiteral("Ctrl+2");
// The display keys the instruction list gives every record, and the words of its type column.
inline const QString typeKey = QStringLiteral("Type");
inline const QString matchKey = QStringLiteral("Match");
inline const QString descriptionType = QStringLiteral("Description");
inline const QString categoryType = QStringLiteral("Category");
} // namespace instructiontext

// The tabs of the instruction window.
enum InstructionWindowTab : int { RegularTab = 0, AmountTab = 1 };

// The fields of the instruction window that the user types into.
enum class InstructionField {
    MatchText,
    CategoryText,
    NewDescriptionText,
    NewMemoText,
    AmountDescriptionText,
    AmountCategoryText,
    AmountMemoText,
};

// What the user has typed and switched in the instruction window when an action is taken. The
// split lists are the dialogue's own, changed through its split actions.
struct InstructionInput {
    QString matchText;
    QString categoryText;
    bool useDescriptionSwitch = false;
    QString newDescriptionText;
    bool useMemoSwitch = false;
    QString newMemoText;
    bool categoryConfirmSwitch = false;
    bool extractNumberSwitch = false;
    int selectedTab = RegularTab;
    QString amountText;
    QString amountDescriptionText;
    QString amountCategoryText;
    bool amountConfirmSwitch = false;
    bool amountUseMemoSwitch = false;
    QString amountMemoText;

    bool operator==(const InstructionInput&) const = default;
};

// A split table of the instruction window: its rows, whether it is shown, its delete button,
// and a one-time request to start editing a row's category cell.
struct SplitTableState {
    SplitTableControl table;
    ButtonControl deleteButton;
    std::optional<qsizetype> editCategoryOfRow;

    bool operator==(const SplitTableState&) const = default;
};

// Everything the instruction window shows, computed by InstructionDialog. Each member is named
// after its outlet (the widget's objectName); labels whose text is the layout's carry only their
// visibility.
struct InstructionDialogState {
    QString windowTitle;

    // The match text, above both tabs.
    TextControl matchLabel;
    TextControl matchText; // enabled only for a description instruction
    TextControl matchDescriptionHelp;
    TextControl notContainedLabel; // the warning line
    // While on, the match field may only be shortened: a non-empty beginning of `matchMustBegin`.
    bool matchShortenOnly = false;
    QString matchMustBegin;

    // The regular tab.
    SwitchControl useDescriptionSwitch;
    ComboBoxControl newDescriptionText; // over the description list
    SwitchControl useMemoSwitch;
    TextControl newMemoText;
    ViewControl nonSplitsView; // the category field with its label
    ComboBoxControl categoryText;
    TextControl categoryNewLabel;
    ViewControl splitsView;
    SplitTableState splitsTable;
    SwitchControl categoryConfirmSwitch;
    SwitchControl extractNumberSwitch;

    // The amount tab, present while the instruction has amount instructions.
    bool amountTabPresent = false;
    TabViewControl instructionTabView;
    ComboBoxControl amountText; // over the instruction's amounts (amounts())
    ComboBoxControl amountDescriptionText;
    ViewControl amountNonSplitsView;
    ComboBoxControl amountCategoryText;
    TextControl amountCategoryNewLabel;
    ViewControl amountSplitsView;
    SplitTableState amountSplitsTable;
    SwitchControl amountUseMemoSwitch;
    TextControl amountMemoText;
    SwitchControl amountConfirmSwitch;

    ButtonControl addRemoveSplitsButton; // for the tab shown
    ButtonControl saveChangesButton;

    FocusControl focus;

    // The fields and switches as shown, as if the user left them unchanged.
    InstructionInput input() const;

    bool operator==(const InstructionDialogState&) const = default;
};

// The logic of the instruction window, in which the user edits one instruction record with its
// amount instructions and splits: opened from the instruction list (double-click), and from the
// bank confirmation dialogue for the instruction in effect, with the description it must go on
// matching. The window renders `state()`, hands each edit to the actions below with what it
// shows (InstructionInput), and ends with save, cancel or deleteInstruction, which call the
// completion with whether nothing was saved and the index where the saved instruction now
// stands (0 when not applicable).
//
// The dialogue works in a draft of the store (ZuPrefs::Draft) from begin to its end: Save and
// Delete keep what they changed (the instruction, the categories and descriptions Save adds)
// with one write of the store (none inside the instruction list's own draft, which writes when
// it ends), Cancel gives it all up. Categories refused by the category list are told through
// `prompts`, which must outlive the dialogue. Main thread only; one window at a time.
class InstructionDialog {
public:
    using DidEnd = std::function<void(bool cancelled, qint64 index)>;

    explicit InstructionDialog(Prompts& prompts) : m_prompts(prompts) {}

    // Opens the window on `instruction`; `mustMatch` is the description it must go on matching.
    const InstructionDialogState& begin(const InstructionRecord& instruction,
                                        const std::optional<QString>& mustMatch, DidEnd didEnd);
    const InstructionDialogState& state() const { return m_state; }
    bool isOpen() const { return m_open; }

    // ---- Typing and switches ----

    const InstructionDialogState& textDidChange(const InstructionInput& typed, InstructionField field);
    // Another amount chosen (or completed) in the amount field.
    const InstructionDialogState& amountChosen(const InstructionInput& typed);
    const InstructionDialogState& useDescription(const InstructionInput& typed);
    const InstructionDialogState& useMemo(const InstructionInput& typed);
    const InstructionDialogState& amountUseMemo(const InstructionInput& typed);
    // The confirm switches and the number switch.
    const InstructionDialogState& switchChanged(const InstructionInput& typed);
    const InstructionDialogState& selectTab(const InstructionInput& typed);
    // Removes the amount instruction shown.
    const InstructionDialogState& deleteAmount(const InstructionInput& typed);

    // ---- Splits ----

    // Turns splits on or off for the tab shown.
    const InstructionDialogState& addRemoveSplits(const InstructionInput& typed);
    const InstructionDialogState& addSplit(const InstructionInput& typed, InstructionWindowTab tab);
    const InstructionDialogState& deleteSelectedSplits(const InstructionInput& typed,
                                                       InstructionWindowTab tab,
                                                       const QList<qsizetype>& rows);
    // A value typed into a split's cell ("category", "memo" or "amount"). An amount of the amount
    // tab's splits keeps them adding up to the amount, adding a split when there is one.
    const InstructionDialogState& splitCellEdited(const InstructionInput& typed, InstructionWindowTab tab,
                                                  qsizetype row, const QString& key, const QString& value);
    const InstructionDialogState& splitSelectionChanged(InstructionWindowTab tab,
                                                        const QList<qsizetype>& rows);

    // ---- Ending ----

    // Save: folds the window into the instruction, adds its categories (a refused one stops the
    // save: nothing is stored and the window stays; answers false), stores the instruction in
    // place of the one opened, adds its descriptions, and ends. A match text that is another
    // instruction's is refused the same way (Save is disabled while it is typed).
    bool save(const InstructionInput& typed);
    void cancel();
    void deleteInstruction();

    // The instruction's amounts, for the amount field's list and completion.
    const Amounts& amounts() const { return m_amounts; }

    // The view's hand: takes the window off the screen (ending its modal session). Called when
    // the dialogue ends, before anything is stored and before the completion.
    std::function<void()> closeWindow;

private:
    bool isCategoryInstruction() const;
    void applyInput(const InstructionInput& typed);
    void showAmountPart();
    void displayNewAmount(const QString& amount);
    void showSplits(SplitTableState& table, ViewControl& splitsView, ViewControl& nonSplitsView,
                    const std::optional<SplitList>& splits);
    void updateSplitButton();
    void updateWarningLine();
    // Whether the match text typed is another instruction's (letter case aside).
    bool matchTakenByAnother() const;
    void edited();
    void updateSaveButton();
    void buildChangedInstructionDictionary();
    // The window goes off the screen; nothing more is typed.
    void close();
    // The draft is kept (written) or given up, then the completion is called.
    void complete(bool cancelled, qint64 index);
    int amountDecimals() const;

    Prompts& m_prompts;
    std::optional<ZuPrefs::Draft> m_draft;
    DidEnd m_didEnd;
    bool m_open = false;

    InstructionRecord m_originalInstruction;
    InstructionRecord m_changedInstruction;
    bool m_categoryInstruction = false;
    QString m_originalMatch;
    bool m_mustMatch = false;
    QString m_notMatchWarning;
    bool m_instructionEdited = false; // since the window opened or the last amount instruction was folded in
    bool m_changedSinceOpen = false;  // Save is offered only after a change
    std::optional<SplitList> m_splits;
    bool m_amountDisplayed = false;
    QString m_amountBeingEdited;
    std::optional<SplitList> m_amountSplits;
    QList<qsizetype> m_selectedSplits;
    QList<qsizetype> m_selectedAmountSplits;
    Amounts m_amounts;
    InstructionInput m_input;
    InstructionDialogState m_state;
};

} // namespace tallyfox
