/*
 * Runs an instruction window as plain state, with no widgets of its own. Opening it with begin
 * fills m_state from a record and starts a draft of the store. The event methods then take what
 * the user typed, copy it in with applyInput, adapt the state and return it for the window to
 * show. Edits gather in m_changedInstruction, one amount variant at a time, while
 * m_originalInstruction stays as opened. Ending goes through close and then complete, which
 * commits or drops the draft before it calls the completion, so store changes have to be made
 * before complete.
 */
#include "core/rules/InstructionDialog.h"

#include "core/prefs/Options.h"
#include "core/prefs/Preferences.h"
#include "core/prefs/Settings.h"
#include "core/rules/Categories.h"
#include "core/rules/CategoryWarning.h"
#include "core/rules/Descriptions.h"
#include "core/rules/Instructions.h"

#include <algorithm>
#include <utility>

namespace tallyfox {

namespace {

// Names for the state's focus, telling the window which field gets it.
const QString matchTextOutlet = QStringLiteral("matchText");
const QString categoryTextOutlet = QStringLiteral("categoryText");
const QString newDescriptionOutlet = QStringLiteral("newDescriptionText");
const QString newMemoOutlet = QStringLiteral("newMemoText");
const QString amountMemoOutlet = QStringLiteral("amountMemoText");

// The split entries of a record's "splits"; none when it has none (or an empty list).
std::optional<SplitList> splitsOf(const QVariantMap& record)
{
    const QVariantList entries = array(record, instr::splits);
    if (entries.isEmpty())
        return std::nullopt;
    return SplitList(entries);
}

// Absence of a key is how a record says "off", so a switched-off option takes its key out instead
// of storing an empty value. The value is evaluated even when it is not put, so callers must pass
// one that can be built in both cases.
void putOrRemove(QVariantMap& record, const QString& key, bool put, const QVariant& value)
{
    if (put)
        record.insert(key, value);
    else
        record.remove(key);
}

} // namespace

// The reverse of applyInput: reads the typed part of the state back after the code itself has
// filled the fields. A new input field has to be added in both places, or its value is lost when
// m_input is taken from the state.
InstructionInput InstructionDialogState::input() const
{
    InstructionInput in;
    in.matchText = matchText.text;
    in.categoryText = categoryText.text;
    in.useDescriptionSwitch = useDescriptionSwitch.on;
    in.newDescriptionText = newDescriptionText.text;
    in.useMemoSwitch = useMemoSwitch.on;
    in.newMemoText = newMemoText.text;
    in.categoryConfirmSwitch = categoryConfirmSwitch.on;
    in.extractNumberSwitch = extractNumberSwitch.on;
    in.selectedTab = instructionTabView.selectedIndex;
    in.amountText = amountText.text;
    in.amountDescriptionText = amountDescriptionText.text;
    in.amountCategoryText = amountCategoryText.text;
    in.amountConfirmSwitch = amountConfirmSwitch.on;
    in.amountUseMemoSwitch = amountUseMemoSwitch.on;
    in.amountMemoText = amountMemoText.text;
    return in;
}

// ---- Opening ----

const InstructionDialogState& InstructionDialog::begin(const InstructionRecord& instruction,
                                                       const std::optional<QString>& mustMatch, DidEnd didEnd)
{
    // Everything the window changes in the store stays in the draft until it ends.
    m_draft.reset();
    // The draft is made before anything is read or stored, and the previous one has ended by then.
    m_draft.emplace(gPrefs);
    m_open = true;
    m_didEnd = std::move(didEnd);
    m_mustMatch = mustMatch.has_value();
    m_instructionEdited = false;
    m_changedSinceOpen = false;
    m_selectedSplits.clear();
    m_selectedAmountSplits.clear();

    // The state starts afresh, so nothing of the instruction shown before, such as its warnings,
    // focus or visible fields, carries over.
    InstructionDialogState& s = m_state;
    s = InstructionDialogState();
    s.categoryNewLabel.visible = false;
    s.amountCategoryNewLabel.visible = false;
    s.notContainedLabel.visible = false;
    s.amountTabPresent = false;

    // Two copies: the original is the one deleteInstruction removes, the other takes the edits and
    // is what save stores.
    m_originalInstruction = instruction;
    m_changedInstruction = instruction;
    // The kind is told by the presence of the description match key, the test
    // EditInstructions::withDisplayKeys makes too; a record without it counts as a category
    // instruction.
    m_categoryInstruction = !instruction.contains(instr::descriptionMatch);
    // Kept for the whole session: the warnings and the Save button compare the typed match text
    // with it, and save uses it to find the stored instruction that a changed match text replaces.
    m_originalMatch = Instructions::matchString(instruction);
    s.matchText.text = m_originalMatch;
    s.categoryText.text = text(instruction, instr::category);

    // The switch follows the presence of the key, not its text: a record that holds the key with
    // an empty text still opens with the switch on and an empty field showing.
    const auto showWithSwitch = [](SwitchControl& box, auto& field, const InstructionRecord& record,
                                   const QString& key) {
        box.on = record.contains(key);
        field.visible = box.on;
        field.text = box.on ? text(record, key) : QString();
    };
    showWithSwitch(s.useDescriptionSwitch, s.newDescriptionText, instruction, instr::newDescription);
    showWithSwitch(s.useMemoSwitch, s.newMemoText, instruction, instr::newMemo);
    s.categoryConfirmSwitch.on = flag(instruction, instr::categoryConfirm);
    s.extractNumberSwitch.on = flag(instruction, instr::number);

    if (!m_categoryInstruction) {
        const bool contains = Preferences::isOn(options::matchDescriptionWithContains);
        s.matchLabel.text = contains ? instructiontext::containsLabel : instructiontext::startsWithLabel;
        s.matchDescriptionHelp.text =
            m_mustMatch ? instructiontext::mustMatchHelp : instructiontext::anyMatchHelp;
        m_notMatchWarning =
            m_mustMatch ? instructiontext::mustMatchWarning : instructiontext::anyMatchWarning;
        // In prefix mode a description to keep matching may only be shortened from its end.
        s.matchShortenOnly = m_mustMatch && !contains;
        // The optional is read only when matchShortenOnly is true, which implies that mustMatch
        // has a value.
        s.matchMustBegin = s.matchShortenOnly ? *mustMatch : QString();
        s.matchText.enabled = true;
    } else {
        s.matchLabel.text = instructiontext::categoryLabel;
        s.matchDescriptionHelp.visible = false;
        m_notMatchWarning.clear();
        s.matchText.enabled = false;
    }
    s.notContainedLabel.text = m_notMatchWarning;
    s.windowTitle = m_originalMatch;

    m_splits = splitsOf(instruction);
    showSplits(s.splitsTable, s.splitsView, s.nonSplitsView, m_splits);

    s.saveChangesButton.enabled = false;
    showAmountPart();
    // showAmountPart selects the amount tab when there are variants, but the window opens on the
    // regular one. The split button's title depends on the selected tab, so it is worked out again
    // afterwards.
    s.instructionTabView.selectedIndex = RegularTab;
    updateSplitButton();
    // The match field, unless it cannot be typed in (a category instruction's).
    if (!m_categoryInstruction)
        s.focus = {matchTextOutlet, false};
    else if (!m_splits)
        s.focus = {categoryTextOutlet, false};
    // Taken last, when all fields are filled, so that m_input and the state agree before the first
    // event.
    m_input = s.input();
    return m_state;
}

bool InstructionDialog::isCategoryInstruction() const
{
    return m_categoryInstruction;
}

// Decimals for balancing the amount tab's splits. Without a store or a stored value the default
// applies; a stored one is limited to 0 to 20, so -3 gives 0 and 35 gives 20. The limit is applied
// before the narrowing to int, so a huge value cannot wrap around.
int InstructionDialog::amountDecimals() const
{
    if (!gPrefs || !gPrefs->objectForKey(settings::bccAmountsPrecision).isValid())
        return settings::defaultBccAmountsPrecision;
    return int(std::clamp<qint64>(gPrefs->integerForKey(settings::bccAmountsPrecision), 0, 20));
}

// Shows either the split table or the fields used without splits, never both. Since the rows are
// replaced, the remembered selection is dropped and the delete button goes off with it.
void InstructionDialog::showSplits(SplitTableState& table, ViewControl& splitsView,
                                   ViewControl& nonSplitsView, const std::optional<SplitList>& splits)
{
    splitsView.visible = splits.has_value();
    nonSplitsView.visible = !splits.has_value();
    table.table.visible = splits.has_value();
    table.table.rows = splits ? splits->entries() : QVariantList();
    table.deleteButton.enabled = false;
    // The address tells which tab's selection to clear, so the table passed in must be one of the
    // two in m_state, not a copy.
    if (&table == &m_state.splitsTable)
        m_selectedSplits.clear();
    else
        m_selectedAmountSplits.clear();
}

void InstructionDialog::updateSplitButton()
{
    // The title follows the tab in view: an instruction can have splits on one tab and none on the
    // other, so this has to run after a change of tab as well as after a change of either split
    // list.
    const bool amountTab = m_amountDisplayed && m_state.instructionTabView.selectedIndex == AmountTab;
    const bool hasSplits = amountTab ? m_amountSplits.has_value() : m_splits.has_value();
    m_state.addRemoveSplitsButton.title =
        hasSplits ? instructiontext::removeSplits : instructiontext::addSplits;
}

void InstructionDialog::showAmountPart()
{
    InstructionDialogState& s = m_state;
    const QVariantList variants = array(m_changedInstruction, instr::amounts);
    // No variants, either from the start or because deleteAmount took the last one: the tab goes
    // away, the selection falls back to the regular tab, and the amount's splits and key are
    // cleared so that later steps do not work on a variant that is gone.
    if (variants.isEmpty()) {
        m_amountDisplayed = false;
        s.amountTabPresent = false;
        m_amountSplits.reset();
        m_amountBeingEdited.clear();
        if (s.instructionTabView.selectedIndex == AmountTab)
            s.instructionTabView.selectedIndex = RegularTab;
        updateSplitButton();
        return;
    }
    m_amountDisplayed = true;
    s.amountTabPresent = true;
    s.instructionTabView.selectedIndex = AmountTab;
    m_amounts.initializeComboBoxForInstruction(m_changedInstruction);
    // The list shows one row per variant up to ten: 3 variants give 3 rows, 14 give 10. With a
    // single variant there is nothing to choose, so the field is disabled.
    s.amountText.numberOfVisibleItems = int(std::min<qsizetype>(10, variants.size()));
    s.amountText.enabled = variants.size() >= 2;
    s.amountConfirmSwitch.keyEquivalent = instructiontext::amountConfirmKey;
    displayNewAmount(variants.first().toMap().value(amt::amount).toString());
}

// Loads one variant into the amount fields and makes it the one being edited. It changes the state
// but not m_input, so begin, amountChosen and deleteAmount read m_input back from the state
// afterwards. An amount without a variant leaves the fields blank.
void InstructionDialog::displayNewAmount(const QString& amount)
{
    InstructionDialogState& s = m_state;
    // The variant as the window last left it: one the user edited and left is in the
    // instruction being changed.
    const AmountInstruction variant =
        Amounts::amountMatching(amount, m_changedInstruction).value_or(AmountInstruction());
    m_amountBeingEdited = amount;
    s.amountText.text = amount;
    s.amountDescriptionText.text = text(variant, amt::amountDescription);
    s.amountCategoryText.text = text(variant, amt::amountCategory);
    s.amountCategoryNewLabel.visible = false;
    s.amountConfirmSwitch.on = flag(variant, amt::amountConfirm);
    s.amountUseMemoSwitch.on = variant.contains(amt::amountMemo);
    s.amountMemoText.visible = s.amountUseMemoSwitch.on;
    s.amountMemoText.text = text(variant, amt::amountMemo);
    m_amountSplits = splitsOf(variant);
    showSplits(s.amountSplitsTable, s.amountSplitsView, s.amountNonSplitsView, m_amountSplits);
    updateSplitButton();
}

// ---- What was typed ----

void InstructionDialog::applyInput(const InstructionInput& typed)
{
    InstructionDialogState& s = m_state;
    // m_input keeps the input just as typed, and the checks and the record building read it from
    // there. A method that changes a field itself therefore has to change both the state and
    // m_input.
    m_input = typed;
    s.matchText.text = typed.matchText;
    s.categoryText.text = typed.categoryText;
    s.useDescriptionSwitch.on = typed.useDescriptionSwitch;
    s.newDescriptionText.text = typed.newDescriptionText;
    s.useMemoSwitch.on = typed.useMemoSwitch;
    s.newMemoText.text = typed.newMemoText;
    s.categoryConfirmSwitch.on = typed.categoryConfirmSwitch;
    s.extractNumberSwitch.on = typed.extractNumberSwitch;
    // The amount tab can be selected only while it is present; otherwise the regular tab is taken,
    // whatever the window reports.
    s.instructionTabView.selectedIndex =
        m_amountDisplayed && typed.selectedTab == AmountTab ? int(AmountTab) : int(RegularTab);
    s.amountText.text = typed.amountText;
    s.amountDescriptionText.text = typed.amountDescriptionText;
    s.amountCategoryText.text = typed.amountCategoryText;
    s.amountConfirmSwitch.on = typed.amountConfirmSwitch;
    s.amountUseMemoSwitch.on = typed.amountUseMemoSwitch;
    s.amountMemoText.text = typed.amountMemoText;
    // One-time requests are not repeated.
    s.splitsTable.editCategoryOfRow.reset();
    s.amountSplitsTable.editCategoryOfRow.reset();
}

void InstructionDialog::updateWarningLine()
{
    TextControl& line = m_state.notContainedLabel;
    if (m_categoryInstruction) {
        line.visible = false;
        return;
    }
    // A conflict with another instruction is told first. After that, a text found anywhere in the
    // original match text needs no warning: with "COFFEE SHOP" as the original, "coffee" hides the
    // line and "tea" shows it. An empty text hides it too, since it is contained in every text,
    // but updateSaveButton still keeps Save off.
    const QString& typed = m_input.matchText;
    if (matchTakenByAnother()) {
        line.text = instructiontext::matchTakenWarning;
        line.visible = true;
    } else if (m_originalMatch.contains(typed, Qt::CaseInsensitive)) {
        line.visible = false;
    } else {
        line.text = m_notMatchWarning;
        line.visible = true;
    }
}

bool InstructionDialog::matchTakenByAnother() const
{
    const QString& typed = m_input.matchText;
    // A change of case alone is still this instruction's own match text, so "Coffee" typed over
    // "COFFEE" is not looked up and is not a conflict.
    return !m_categoryInstruction && QString::compare(typed, m_originalMatch, Qt::CaseInsensitive) != 0 &&
           Instructions().instructionFor(typed).has_value();
}

// To be called after m_input and the split lists have their new values, because the Save button is
// worked out from them here. The two flags differ in life: amountChosen clears m_instructionEdited
// once a variant's edits are kept, while m_changedSinceOpen stays set until the next begin, so
// Save stays possible after a change of variant.
void InstructionDialog::edited()
{
    m_instructionEdited = true;
    m_changedSinceOpen = true;
    updateSaveButton();
}

void InstructionDialog::updateSaveButton()
{
    const InstructionInput& in = m_input;
    // Starts from whether anything was changed since opening; each condition below can only switch
    // the button off, so their order does not matter.
    bool enabled = m_changedSinceOpen;
    if (in.useDescriptionSwitch && in.newDescriptionText.isEmpty())
        enabled = false;
    // An amount instruction needs its amount, description and (unless its splits carry the
    // categories, and the field is not shown) its category.
    if (m_amountDisplayed && (in.amountText.isEmpty() || in.amountDescriptionText.isEmpty() ||
                              (in.amountCategoryText.isEmpty() && !m_amountSplits)))
        enabled = false;
    if (!m_categoryInstruction) {
        // A description to keep matching must stay matched, whatever else is typed afterwards;
        // an empty match text would match every description.
        if (in.matchText.isEmpty())
            enabled = false;
        if (m_mustMatch && !m_originalMatch.contains(in.matchText, Qt::CaseInsensitive))
            enabled = false;
        if (matchTakenByAnother())
            enabled = false;
    }
    m_state.saveChangesButton.enabled = enabled;
}

const InstructionDialogState& InstructionDialog::textDidChange(const InstructionInput& typed,
                                                               InstructionField field)
{
    applyInput(typed);
    switch (field) {
    case InstructionField::MatchText:
        edited();
        updateWarningLine();
        break;
    case InstructionField::CategoryText:
        edited();
        m_state.categoryNewLabel = categoryWarningLabel(typed.categoryText);
        break;
    case InstructionField::AmountCategoryText:
        edited();
        m_state.amountCategoryNewLabel = categoryWarningLabel(typed.amountCategoryText);
        break;
    case InstructionField::NewDescriptionText:
    case InstructionField::NewMemoText:
    case InstructionField::AmountDescriptionText:
    case InstructionField::AmountMemoText:
        edited();
        break;
    }
    return m_state;
}

const InstructionDialogState& InstructionDialog::amountChosen(const InstructionInput& typed)
{
    const QString shown = m_amountBeingEdited;
    // The amount field is a chooser, not an editable value: the typed amount is first replaced by
    // the shown one, so choosing the same amount or one with no variant leaves the shown variant
    // in place.
    InstructionInput in = typed;
    // Until another variant is shown, the other fields are the shown variant's.
    in.amountText = shown;
    applyInput(in);
    if (!m_amountDisplayed || typed.amountText == shown ||
        !Amounts::amountMatching(typed.amountText, m_changedInstruction))
        return m_state;
    // The order matters: the edits are stored under m_amountBeingEdited before displayNewAmount
    // changes it. Going from "10.00" to "25.00", the fields are first kept as the variant "10.00",
    // and only then is "25.00" read from the same record.
    if (m_instructionEdited) {
        // What was typed for the variant shown so far is kept in the instruction.
        buildChangedInstructionDictionary();
        m_instructionEdited = false;
        m_state.notContainedLabel.visible = false;
    }
    displayNewAmount(typed.amountText);
    m_input = m_state.input();
    updateSaveButton();
    return m_state;
}

const InstructionDialogState& InstructionDialog::useDescription(const InstructionInput& typed)
{
    applyInput(typed);
    InstructionDialogState& s = m_state;
    s.newDescriptionText.visible = typed.useDescriptionSwitch;
    if (typed.useDescriptionSwitch) {
        // The match text is offered as a starting point for the new description. It goes into
        // m_input too, since edited() checks the description there and would otherwise keep Save
        // off for an empty one.
        s.newDescriptionText.text = typed.matchText;
        m_input.newDescriptionText = typed.matchText;
        s.focus = {newDescriptionOutlet, true};
    }
    edited();
    return m_state;
}

const InstructionDialogState& InstructionDialog::useMemo(const InstructionInput& typed)
{
    applyInput(typed);
    InstructionDialogState& s = m_state;
    s.newMemoText.visible = typed.useMemoSwitch;
    if (typed.useMemoSwitch) {
        // Switching the memo on starts with an empty text, even if one was typed before it was
        // switched off.
        s.newMemoText.text.clear();
        m_input.newMemoText.clear();
        s.focus = {newMemoOutlet, false};
    }
    edited();
    return m_state;
}

const InstructionDialogState& InstructionDialog::amountUseMemo(const InstructionInput& typed)
{
    applyInput(typed);
    InstructionDialogState& s = m_state;
    s.amountMemoText.visible = typed.amountUseMemoSwitch;
    if (typed.amountUseMemoSwitch) {
        s.amountMemoText.text.clear();
        m_input.amountMemoText.clear();
        s.focus = {amountMemoOutlet, false};
    }
    edited();
    return m_state;
}

const InstructionDialogState& InstructionDialog::switchChanged(const InstructionInput& typed)
{
    applyInput(typed);
    edited();
    return m_state;
}

const InstructionDialogState& InstructionDialog::selectTab(const InstructionInput& typed)
{
    // Changing tabs is not an edit, so the Save button is left alone; only the split button's
    // title can differ.
    applyInput(typed);
    updateSplitButton();
    return m_state;
}

const InstructionDialogState& InstructionDialog::deleteAmount(const InstructionInput& typed)
{
    applyInput(typed);
    if (!m_amountDisplayed)
        return m_state;
    // The variant on show is deleted, by its own key and not by the text in the field. It leaves
    // m_changedInstruction at once, but the store only with save. showAmountPart then goes on to
    // the first variant left or removes the tab, and m_input is read back before edited() so that
    // Save is judged by the fields now showing.
    Amounts::deleteAmount(m_amountBeingEdited, m_changedInstruction);
    showAmountPart();
    m_input = m_state.input();
    edited();
    return m_state;
}

// ---- Splits ----

const InstructionDialogState& InstructionDialog::addRemoveSplits(const InstructionInput& typed)
{
    applyInput(typed);
    InstructionDialogState& s = m_state;
    // Read after applyInput, which has just set the selected tab. The references below pick the
    // list, table, views and label of that one tab, so the rest serves both.
    const bool amountTab = m_amountDisplayed && s.instructionTabView.selectedIndex == AmountTab;
    std::optional<SplitList>& splits = amountTab ? m_amountSplits : m_splits;
    SplitTableState& table = amountTab ? s.amountSplitsTable : s.splitsTable;
    ViewControl& splitsView = amountTab ? s.amountSplitsView : s.splitsView;
    ViewControl& nonSplitsView = amountTab ? s.amountNonSplitsView : s.nonSplitsView;
    TextControl& newLabel = amountTab ? s.amountCategoryNewLabel : s.categoryNewLabel;
    const QString category = amountTab ? typed.amountCategoryText : typed.categoryText;

    if (splits) {
        splits.reset();
        showSplits(table, splitsView, nonSplitsView, splits);
        // The category field is back, with its warning.
        newLabel = categoryWarningLabel(category);
    } else {
        // An instruction with splits asks for confirmation, so that the amounts can be given.
        SwitchControl& confirm = amountTab ? s.amountConfirmSwitch : s.categoryConfirmSwitch;
        confirm.on = true;
        (amountTab ? m_input.amountConfirmSwitch : m_input.categoryConfirmSwitch) = true;
        const bool memoOn = amountTab ? typed.amountUseMemoSwitch : typed.useMemoSwitch;
        const QString memo = amountTab ? typed.amountMemoText : typed.newMemoText;
        // The first split takes over what the single fields held: the category, the memo if its
        // switch is on and, on the amount tab, the whole amount. With a category, an empty second
        // split follows and editing starts there, in row 1; without one, there is a single split
        // and editing starts in row 0.
        SplitList list;
        list.append({{split::category, category},
                     {split::memo, memoOn ? memo : QString()},
                     {split::amount, amountTab ? m_amountBeingEdited : QString()}});
        if (!category.isEmpty())
            list.appendEmpty();
        splits = list;
        showSplits(table, splitsView, nonSplitsView, splits);
        table.editCategoryOfRow = list.size() - 1;
        newLabel.visible = false;
    }
    updateSplitButton();
    edited();
    return m_state;
}

const InstructionDialogState& InstructionDialog::addSplit(const InstructionInput& typed,
                                                          InstructionWindowTab tab)
{
    applyInput(typed);
    InstructionDialogState& s = m_state;
    const bool amountTab = tab == AmountTab;
    std::optional<SplitList>& splits = amountTab ? m_amountSplits : m_splits;
    if (!splits)
        return m_state;
    // The new split has no amount yet, so the amount tab's splits are not balanced here.
    splits->appendEmpty();
    SplitTableState& table = amountTab ? s.amountSplitsTable : s.splitsTable;
    showSplits(table, amountTab ? s.amountSplitsView : s.splitsView,
               amountTab ? s.amountNonSplitsView : s.nonSplitsView, splits);
    table.editCategoryOfRow = splits->size() - 1;
    edited();
    return m_state;
}

const InstructionDialogState& InstructionDialog::deleteSelectedSplits(const InstructionInput& typed,
                                                                      InstructionWindowTab tab,
                                                                      const QList<qsizetype>& rows)
{
    applyInput(typed);
    InstructionDialogState& s = m_state;
    const bool amountTab = tab == AmountTab;
    std::optional<SplitList>& splits = amountTab ? m_amountSplits : m_splits;
    // A split table keeps at least one split.
    if (!splits || rows.isEmpty() || rows.size() >= splits->size())
        return m_state;
    splits->removeRows(rows);
    // The deleted rows took their amounts with them, so the remaining splits are balanced to the
    // variant's amount again.
    if (amountTab)
        splits->balance(m_amountBeingEdited, false, amountDecimals());
    showSplits(amountTab ? s.amountSplitsTable : s.splitsTable, amountTab ? s.amountSplitsView : s.splitsView,
               amountTab ? s.amountNonSplitsView : s.nonSplitsView, splits);
    edited();
    return m_state;
}

const InstructionDialogState& InstructionDialog::splitCellEdited(const InstructionInput& typed,
                                                                 InstructionWindowTab tab, qsizetype row,
                                                                 const QString& key, const QString& value)
{
    applyInput(typed);
    InstructionDialogState& s = m_state;
    const bool amountTab = tab == AmountTab;
    std::optional<SplitList>& splits = amountTab ? m_amountSplits : m_splits;
    if (!splits || row < 0 || row >= splits->size())
        return m_state;
    // Leaving a cell without changing it is not an edit and must not enable Save.
    if (splits->entries().at(row).toMap().value(key).toString() == value)
        return m_state;
    splits->setValue(row, key, value);
    // The instruction's own splits get their amounts when they are applied; the amount tab's
    // add up to the amount.
    if (amountTab && key == split::amount)
        splits->balance(m_amountBeingEdited, true, amountDecimals());
    SplitTableState& table = amountTab ? s.amountSplitsTable : s.splitsTable;
    // Only the rows are refreshed, after any balancing. Going through showSplits would also drop
    // the selection and disable the delete button while the user is working in the table.
    table.table.rows = splits->entries();
    edited();
    return m_state;
}

const InstructionDialogState& InstructionDialog::splitSelectionChanged(InstructionWindowTab tab,
                                                                       const QList<qsizetype>& rows)
{
    const bool amountTab = tab == AmountTab;
    const std::optional<SplitList>& splits = amountTab ? m_amountSplits : m_splits;
    (amountTab ? m_selectedAmountSplits : m_selectedSplits) = rows;
    // No input comes with a selection change, so applyInput does not run and the one-time edit
    // requests are cleared here; otherwise the returned state would repeat them.
    m_state.splitsTable.editCategoryOfRow.reset();
    m_state.amountSplitsTable.editCategoryOfRow.reset();
    SplitTableState& table = amountTab ? m_state.amountSplitsTable : m_state.splitsTable;
    // Some but not all: a table keeps at least one split.
    table.deleteButton.enabled = splits && !rows.isEmpty() && rows.size() < splits->size();
    return m_state;
}

// ---- Ending ----

void InstructionDialog::buildChangedInstructionDictionary()
{
    // Writes the fields over the record being changed, so keys it does not touch stay as they
    // were. It can run several times in one session: amountChosen calls it for each edited variant
    // that is left, and save for the last one.
    const InstructionInput& in = m_input;
    InstructionRecord& i = m_changedInstruction;
    i.insert(m_categoryInstruction ? instr::categoryMatch : instr::descriptionMatch, in.matchText);
    i.insert(instr::category, in.categoryText);
    putOrRemove(i, instr::newDescription, in.useDescriptionSwitch, in.newDescriptionText);
    putOrRemove(i, instr::categoryConfirm, in.categoryConfirmSwitch, ruleFlagOn);
    putOrRemove(i, instr::newMemo, in.useMemoSwitch, in.newMemoText);
    // Both arguments are evaluated before the call, hence the empty list when there are no splits
    // to read.
    putOrRemove(i, instr::splits, m_splits.has_value(), m_splits ? m_splits->entries() : QVariantList());
    if (m_amountDisplayed) {
        // The variant is built anew, so an option that is off simply has no key. Its amount is the
        // key it was opened under, not the text of the amount field.
        AmountInstruction variant{{amt::amount, m_amountBeingEdited},
                                  {amt::amountDescription, in.amountDescriptionText},
                                  {amt::amountCategory, in.amountCategoryText}};
        if (in.amountConfirmSwitch)
            variant.insert(amt::amountConfirm, ruleFlagOn);
        if (in.amountUseMemoSwitch)
            variant.insert(amt::amountMemo, in.amountMemoText);
        if (m_amountSplits)
            variant.insert(amt::splits, m_amountSplits->entries());
        Amounts::setAmount(variant, i);
    }
    putOrRemove(i, instr::number, in.extractNumberSwitch, ruleFlagOn);
}

bool InstructionDialog::save(const InstructionInput& typed)
{
    if (!m_open)
        return false;
    applyInput(typed);
    if (matchTakenByAnother())
        return false;
    buildChangedInstructionDictionary();
    // The steps that can still refuse come before close(). When a category is refused, the window
    // stays open with its draft, and a later save builds the record again from the fields.
    Categories categories;
    if (!categories.addCategory(text(m_changedInstruction, instr::category), &m_prompts))
        return false;
    if (m_amountDisplayed && !categories.addCategory(m_input.amountCategoryText, &m_prompts))
        return false;
    close();

    Instructions instructions;
    // With a different match text the stored instruction would remain beside the new one, so it is
    // removed first. The comparison here regards case, so a change from "Coffee" to "COFFEE" also
    // replaces it. The index is taken from the store after the removal, and is the row the
    // instruction list selects.
    if (Instructions::matchString(m_changedInstruction) != m_originalMatch) {
        if (const std::optional<InstructionRecord> old = instructions.instructionFor(m_originalMatch))
            instructions.removeInstruction(*old);
    }
    const qint64 index = instructions.setInstruction(m_changedInstruction);
    // addDescription skips empty texts and those already listed, so nothing needs checking here.
    // Both calls come before complete(), which ends the draft.
    Descriptions descriptions;
    if (m_amountDisplayed)
        descriptions.addDescription(m_input.amountDescriptionText);
    descriptions.addDescription(text(m_changedInstruction, instr::newDescription));
    m_instructionEdited = false;
    complete(false, index);
    return true;
}

void InstructionDialog::cancel()
{
    if (!m_open)
        return;
    close();
    complete(true, 0);
}

void InstructionDialog::deleteInstruction()
{
    if (!m_open)
        return;
    close();
    // The record as it was opened is removed, whatever was typed since. Reported as not cancelled,
    // so that complete() commits the removal; there is no row to point to, so the index is 0.
    Instructions().removeInstruction(m_originalInstruction);
    complete(false, 0);
}

void InstructionDialog::close()
{
    // Cleared before the callback runs: if closing the window leads back to cancel, save or
    // deleteInstruction, they find it closed and do nothing, so the completion runs once.
    m_open = false;
    if (closeWindow)
        closeWindow();
}

void InstructionDialog::complete(bool cancelled, qint64 index)
{
    // The draft is committed or dropped, and ended, before the completion runs:
    // EditInstructions::editInstructionDidEnd reads the instructions again there and has to find
    // the outcome in the store.
    if (m_draft) {
        if (!cancelled)
            m_draft->commit();
        m_draft.reset();
    }
    // The completion may open the window again (the walk re-runs): it is taken out first.
    const DidEnd didEnd = std::exchange(m_didEnd, DidEnd());
    if (didEnd)
        didEnd(cancelled, index);
}

} // namespace tallyfox
