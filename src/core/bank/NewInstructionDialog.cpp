// The new-instruction dialogue of the bank and credit-card walk: what it shows for the current
// record, its typing feedback and switch actions, and saving the instruction.
#include "core/bank/NewInstructionDialog.h"

#include "core/bank/BankingCreditCardQIF.h"
#include "core/bank/DialogFeedback.h"
#include "core/bank/WalkOptions.h"
#include "core/prefs/Options.h"
#include "core/prefs/Preferences.h"
#include "core/rules/Amounts.h"
#include "core/rules/Categories.h"
#include "core/rules/Descriptions.h"
#include "core/rules/Instructions.h"
#include "core/rules/Proposal.h"
#include "core/rules/StoredList.h"

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

// Names by which initialFocus refers to the field that takes the cursor.
const QString descriptionMatchOutlet = u"descriptionMatchText"_s;
const QString categoryOutlet = u"categoryText"_s;
const QString newDescriptionOutlet = u"newDescriptionText"_s;
const QString newMemoOutlet = u"newMemoText"_s;
const QString amountDescriptionOutlet = u"amountDescriptionText"_s;
const QString amountMemoOutlet = u"amountMemoText"_s;

// A field that a switch shows: switched on, it shows `text` and takes the cursor; switched off,
// it hides.
template <class Field>
void showWithSwitch(NewInstructionDialogState& state, Field& field, bool on, const QString& text,
                    const QString& outlet)
{
    // Switching off keeps the field's text and the focus as they are. Switching on overwrites the
    // text, so what was typed before an off and on again is replaced.
    field.visible = on;
    if (!on)
        return;
    field.text = text;
    state.initialFocus = {outlet, false};
}

} // namespace

// Builds a fresh dialogue state from the current record and the instruction in effect, moves it
// into m_newInstruction and shows it. Two choices shape the result: a prompt selects description
// mode and its absence category mode, while newAmountForInstruction selects between adding an
// amount to the existing instruction (step 6) and making a new one (step 7).
void BankingCreditCardQIF::addNewInstructionForAmount(const std::optional<QString>& amount,
                                                      const std::optional<QString>& prompt,
                                                      bool newAmountForInstruction,
                                                      const QString& description,
                                                      const std::optional<QString>& category)
{
    const Transaction& record = currentRecord();
    const InstructionRecord& in = instruction;
    const bool forAmount = newAmountForInstruction;
    // The amount as shown and the proposed instruction are for a person: a presenter that
    // displays nothing is spared them.
    const bool displayed = !m_newInstructionPresenter || m_newInstructionPresenter->displays();
    NewInstructionDialogState state;

    // 1. No warnings, no split lists, the tab for what is made.
    state.notContainedLabel.visible = false;
    // Split lists live outside the dialogue state, and saving inserts whichever list is set. One
    // left over from an earlier dialogue would end up in this instruction.
    instructionSplits.reset();
    amountSplits.reset();
    state.instructionSplitsTable.visible = false;
    state.amountInstructionSplitsTable.visible = false;
    state.instructionAddRemoveSplitsButton.title = newinstructiontext::addSplits;
    state.categoryNewLabel.visible = false;
    state.amountCategoryNewLabel.visible = false;
    state.instructionTabView.selectedIndex = forAmount ? AmountInstructionTabIndex : InstructionTabIndex;

    // 2. Description mode with a prompt, category mode without.
    if (prompt) {
        state.matchDescriptionView.visible = true;
        state.matchAmountView.visible = true;
        state.matchCategoryView.visible = false;
        state.newInstructionPrompt.text = *prompt;
        state.newInstructionPrompt.visible = true;
        newInstructionForCategory.reset();
    } else {
        state.matchDescriptionView.visible = false;
        state.matchAmountView.visible = false;
        state.matchCategoryView.visible = true;
        state.matchCategoryText.text = category.value_or(QString());
        state.newInstructionPrompt.visible = false;
        // A set value is what marks category mode when the instruction is saved. A missing
        // category therefore becomes an empty string and not nullopt, which would select the
        // description key.
        newInstructionForCategory = category.value_or(QString());
    }

    // 3. The transaction, its texts for a person to read.
    if (displayed) {
        state.dateText.text = field(record.date);
        // The description as read, before the output's initial capitals.
        const TextRef readDescription = qif.marks(currentTransactionIndex).descriptionAsRead;
        // The text as read is shown only while the given description is still the record's own.
        // With a different description that text would belong to something else, so the given one
        // is shown. Matching below uses the given description in both cases.
        const QString asRead = readDescription.present() && description == field(record.description)
                                   ? field(readDescription)
                                   : description;
        state.descriptionText.text = asRead;
        state.descriptionText.toolTip = asRead;
    }
    // The session's output number goes before the number of the record. Whether either exists also
    // decides later if digits may be taken from the description.
    const QString sameNumber = sessionOutputNumber();
    const bool hasNumber = !sameNumber.isEmpty() || record.number.present();
    if (displayed)
        state.numberText.text = sameNumber.isEmpty() ? field(record.number) : sameNumber;
    state.numberText.visible = hasNumber;
    state.numberLabel.visible = hasNumber;
    if (displayed) {
        state.memoText.text = field(record.memo);
        state.memoText.toolTip = state.memoText.text;
    }
    state.memoText.visible = record.memo.present();
    state.memoLabel.visible = record.memo.present();
    // Visibility depends on the amount being given and not on the presenter, so the state has the
    // same shape when nothing is displayed; only the text stays empty.
    state.amountText.text = amount && displayed ? shownAmount(*amount, amountTextFormatter) : QString();
    state.amountText.visible = amount.has_value();
    state.amountLabel.visible = amount.has_value();

    // 4. The match rule, as the walk holds it while it reads the options once.
    if (m_heldOptions ? m_heldOptions->matching.contains
                      : Preferences::isOn(options::matchDescriptionWithContains)) {
        state.matchLabel.text = newinstructiontext::containsLabel;
        state.matchDescriptionHelp.text = newinstructiontext::containsHelp;
        state.descriptionMatchShortenOnly = false;
        state.descriptionMatchMustBegin.clear();
        // The formatter is a member and outlives the dialogue state, so the limit of an earlier
        // dialogue has to be lifted here.
        m_matchFormatter.shortenOnly(std::nullopt);
    } else {
        state.matchLabel.text = newinstructiontext::startsWithLabel;
        state.matchDescriptionHelp.text = newinstructiontext::startsWithHelp;
        state.descriptionMatchShortenOnly = true;
        // The state and the formatter get the same description, so that the rule the view is told
        // of and the one the formatter holds agree.
        state.descriptionMatchMustBegin = description;
        m_matchFormatter.shortenOnly(description);
    }

    // 5. OK, and the description and memo as the instruction in effect gives them.
    state.okButton.enabled = true;
    // The switch follows the presence of the key and not its text: an instruction that sets an
    // empty description still opens with the switch on.
    state.useDescriptionSwitch.on = in.contains(instr::newDescription);
    state.newDescriptionText.text = text(in, instr::newDescription);
    state.newDescriptionText.visible = state.useDescriptionSwitch.on;
    state.useMemoSwitch.on = in.contains(instr::newMemo);
    state.newMemoText.text = text(in, instr::newMemo);
    state.newMemoText.visible = state.useMemoSwitch.on;

    state.newInstructionCancelButton.toolTip = cancelReturnsToConfirm
                                                   ? newinstructiontext::cancelReturnsToConfirmationTip
                                                   : newinstructiontext::cancelStopsTip;
    state.instructionBackButton.visible = m_backVisible;
    state.instructionBackButton.enabled = m_backEnabled;
    state.newDescriptionText.numberOfVisibleItems = 10;
    state.categoryText.numberOfVisibleItems = 10;
    state.amountDescriptionText.numberOfVisibleItems = 10;
    state.amountCategoryText.numberOfVisibleItems = 10;
    state.amountMemoText.visible = false;

    if (forAmount) {
        // 6. An amount instruction for the instruction in effect.
        state.descriptionMatchText.text = text(in, instr::descriptionMatch);
        state.categoryText.text = text(in, instr::category);
        state.categoryConfirmSwitch.on = in.contains(instr::categoryConfirm);
        state.extractNumberSwitch.on = in.contains(instr::number);
        // The amount is the purpose of this dialogue, so the switch is on and hidden and the fixed
        // label stands in its place.
        state.amountSwitch.on = true;
        state.amountSwitch.visible = false;
        state.amountSwitchLabel.visible = false;
        state.amountSwitchFixed.visible = true;
        state.amountConfirmSwitch.on = false;
        state.amountUseMemoSwitch.on = false;
        state.windowTitle = newinstructiontext::forAmountTitle;
        state.initialFocus = {amountDescriptionOutlet, false};
        // The two handlers below work on m_newInstruction, so the state must be moved there before
        // they run, and the local state must not be read afterwards.
        m_newInstruction = std::move(state);
        extractNumberSwitchChanged(m_newInstruction.input());
        // This clears the amount description and then updates the OK button, which is therefore
        // disabled until an amount description is typed. It takes a new input() so that it starts
        // from what the call before it left.
        amountSwitchChanged(m_newInstruction.input());
    } else {
        // 7. A new instruction.
        if (const std::optional<QString> own = optionalField(record.category)) {
            // The record's own category is the starting value, checked at once so that its warning
            // shows before anything is typed.
            state.categoryText.text = *own;
            state.categoryNewLabel = categoryWarningLabel(*own);
        } else {
            state.categoryText.text.clear();
        }
        state.categoryConfirmSwitch.on = false;
        state.extractNumberSwitch.on = false;
        state.amountSwitch.on = false;
        state.amountSwitch.visible = true;
        state.amountSwitchLabel.visible = true;
        state.amountSwitchFixed.visible = false;
        state.amountUseMemoSwitch.on = false;
        state.windowTitle = newinstructiontext::createTitle;
        // Only description mode has a match field to fill. It starts with the whole description,
        // which the user can then shorten, and a proposal is looked for only here.
        if (prompt) {
            state.descriptionMatchText.text = description;
            state.initialFocus = {descriptionMatchOutlet, false};
            if (displayed)
                proposeFor(state, description);
        } else {
            state.initialFocus = {categoryOutlet, true};
        }
        m_newInstruction = std::move(state);
    }
    showNewInstruction();
}

// Copies the typed values and switches into the state and leaves labels, titles and visibility
// alone. The handlers call it first because they, and updateOKButton, read the state afterwards.
// The input must be complete: a value the view leaves out overwrites the one held.
void BankingCreditCardQIF::applyNewInstructionInput(const NewInstructionInput& typed)
{
    NewInstructionDialogState& s = m_newInstruction;
    s.descriptionMatchText.text = typed.descriptionMatchText;
    s.useDescriptionSwitch.on = typed.useDescriptionSwitch;
    s.newDescriptionText.text = typed.newDescriptionText;
    s.useMemoSwitch.on = typed.useMemoSwitch;
    s.newMemoText.text = typed.newMemoText;
    s.categoryText.text = typed.categoryText;
    s.categoryConfirmSwitch.on = typed.categoryConfirmSwitch;
    s.extractNumberSwitch.on = typed.extractNumberSwitch;
    s.instructionTabView.selectedIndex = typed.instructionTab;
    s.amountSwitch.on = typed.amountSwitch;
    s.amountDescriptionText.text = typed.amountDescriptionText;
    s.amountCategoryText.text = typed.amountCategoryText;
    s.amountUseMemoSwitch.on = typed.amountUseMemoSwitch;
    s.amountMemoText.text = typed.amountMemoText;
    s.amountConfirmSwitch.on = typed.amountConfirmSwitch;
}

// Decides from the state and not from the typed input, so the input has to be applied before this
// is called.
void BankingCreditCardQIF::updateOKButton()
{
    const NewInstructionDialogState& s = m_newInstruction;
    const Transaction& record = currentRecord();
    // The text is checked only when matching by "contains". For the description "ACME STORE 12"
    // the match "acme" is accepted, since case is ignored, but "acme 12" is not. A record with a
    // category passes regardless when categories are based on categories.
    const bool matchAccepted =
        !Preferences::isOn(options::matchDescriptionWithContains) ||
        field(record.description).contains(s.descriptionMatchText.text, Qt::CaseInsensitive) ||
        (record.category.present() && Preferences::isOn(options::baseCategoriesOnCategories));
    // With the amount switch on, an amount description is required; the amount category may stay
    // empty.
    const bool amountAccepted = !s.amountSwitch.on || !s.amountDescriptionText.text.isEmpty();
    m_newInstruction.okButton.enabled = matchAccepted && amountAccepted;
}

// Called after an edit, with the field that changed. The returned reference is to the one live
// state, which the next handler call changes again, so a view that needs the old values has to
// copy them.
const NewInstructionDialogState&
BankingCreditCardQIF::newInstructionTextDidChange(const NewInstructionInput& typed,
                                                  NewInstructionField changed)
{
    applyNewInstructionInput(typed);
    NewInstructionDialogState& s = m_newInstruction;
    if (changed == NewInstructionField::DescriptionMatchText) {
        // This warning does not by itself block saving: it can show while OK stays enabled, when
        // the record's category makes up for the text that is not contained.
        s.notContainedLabel.visible =
            Preferences::isOn(options::matchDescriptionWithContains) &&
            !field(currentRecord().description).contains(typed.descriptionMatchText, Qt::CaseInsensitive);
    }
    // A category warning depends on its own field only, so just the label of the changed field is
    // worked out again.
    if (changed == NewInstructionField::CategoryText)
        s.categoryNewLabel = categoryWarningLabel(typed.categoryText);
    if (changed == NewInstructionField::AmountCategoryText)
        s.amountCategoryNewLabel = categoryWarningLabel(typed.amountCategoryText);
    // Runs after a change to whichever field, since both the match text and the amount description
    // count towards OK.
    updateOKButton();
    return m_newInstruction;
}

namespace {

// The proposer of the stored instruction list, made again only when the list changed: the list
// is kept, so that the store's list shares its data exactly while it is the same list.
const proposal::Proposer& proposerFor(const QVariantList& instructions)
{
    struct Made {
        QVariantList instructions;
        std::optional<proposal::Proposer> proposer;
    };
    // One proposer is shared by all callers. A call with a changed list destroys the old proposer,
    // so the returned reference must not be kept beyond its immediate use.
    static Made made;
    if (!made.proposer || !storedlist::sameList(made.instructions, instructions)) {
        made.instructions = instructions;
        made.proposer.emplace(instructions);
    }
    return *made.proposer;
}

} // namespace

// Writes into the state it is given and not into m_newInstruction, which still holds the previous
// dialogue at this point. For "ACME STORE 12" the match "ACME STORE" is offered even without a
// category, whereas the full "ACME STORE 12" is offered only with one. Without a usable proposal
// the state is left untouched.
void BankingCreditCardQIF::proposeFor(NewInstructionDialogState& state, const QString& description) const
{
    const proposal::Proposal proposed =
        proposerFor(Instructions().getInstructionsArray()).propose(description);
    // Only a proposal the match field can hold (a beginning of the description) that says more
    // than the field already does.
    if (proposed.match.isEmpty() || !description.startsWith(proposed.match) ||
        (proposed.match == description && proposed.category.isEmpty()))
        return;
    // Both parts are kept apart from the displayed sentence because acceptProposal fills the
    // fields from them.
    state.proposedMatch = proposed.match;
    state.proposedCategory = proposed.category;
    // Match and category go into one arg() call. With two chained calls, a "%2" inside the match
    // would be taken for a placeholder and replaced.
    state.proposalText.text = proposed.category.isEmpty()
                                  ? newinstructiontext::proposalMatchOnly.arg(proposed.match)
                                  : newinstructiontext::proposal.arg(proposed.match, proposed.category);
    state.proposalText.visible = true;
}

// Puts the proposal over the typed values and applies the result like ordinary input.
const NewInstructionDialogState& BankingCreditCardQIF::acceptProposal(const NewInstructionInput& typed)
{
    // Starting from the typed input keeps what the proposal does not cover: a proposal without a
    // category leaves the typed category, and with no proposal at all nothing is replaced.
    NewInstructionInput accepted = typed;
    if (!m_newInstruction.proposedMatch.isEmpty())
        accepted.descriptionMatchText = m_newInstruction.proposedMatch;
    if (!m_newInstruction.proposedCategory.isEmpty())
        accepted.categoryText = m_newInstruction.proposedCategory;
    applyNewInstructionInput(accepted);
    // The category was filled in by code, so its warning and the OK button are brought up to date
    // in the same call.
    m_newInstruction.categoryNewLabel = categoryWarningLabel(accepted.categoryText);
    updateOKButton();
    return m_newInstruction;
}

const NewInstructionDialogState& BankingCreditCardQIF::useDescription(const NewInstructionInput& typed)
{
    applyNewInstructionInput(typed);
    NewInstructionDialogState& s = m_newInstruction;
    // The new description starts as the one shown in the dialogue, so that the user edits it
    // instead of typing it anew.
    showWithSwitch(s, s.newDescriptionText, typed.useDescriptionSwitch, s.descriptionText.text,
                   newDescriptionOutlet);
    return m_newInstruction;
}

const NewInstructionDialogState& BankingCreditCardQIF::useMemo(const NewInstructionInput& typed)
{
    applyNewInstructionInput(typed);
    NewInstructionDialogState& s = m_newInstruction;
    // Unlike the description, the memo starts empty. OK needs no update, since it does not depend
    // on the memo.
    showWithSwitch(s, s.newMemoText, typed.useMemoSwitch, QString(), newMemoOutlet);
    return m_newInstruction;
}

const NewInstructionDialogState& BankingCreditCardQIF::amountUseMemo(const NewInstructionInput& typed)
{
    applyNewInstructionInput(typed);
    NewInstructionDialogState& s = m_newInstruction;
    // Same rule as for the instruction's own memo, applied to the field on the amount tab.
    showWithSwitch(s, s.amountMemoText, typed.amountUseMemoSwitch, QString(), amountMemoOutlet);
    return m_newInstruction;
}

// Switching on starts the amount instruction afresh: its description, category and memo switch are
// cleared. A view should call this only for a real change of the switch, as a repeated call with
// it on discards what was typed.
const NewInstructionDialogState& BankingCreditCardQIF::amountSwitchChanged(const NewInstructionInput& typed)
{
    applyNewInstructionInput(typed);
    NewInstructionDialogState& s = m_newInstruction;
    if (typed.amountSwitch) {
        s.amountDescriptionText.text.clear();
        s.amountCategoryText.text.clear();
        s.amountDescriptionText.numberOfVisibleItems = 10;
        s.amountCategoryText.numberOfVisibleItems = 10;
        s.amountConfirmSwitch.keyEquivalent = newinstructiontext::amountConfirmKey;
        s.amountUseMemoSwitch.on = false;
        s.amountMemoText.visible = false;
        s.amountCategoryNewLabel.visible = false; // nothing to warn of in an empty field
    } else {
        // Switching off only hides the warning and the memo. The typed amount texts stay in the
        // state, and saving ignores them while the switch is off.
        s.amountCategoryNewLabel.visible = false;
        s.amountMemoText.visible = false;
        s.initialFocus = {categoryOutlet, false};
    }
    // With the switch now on, the description just cleared disables OK; with it off, the amount no
    // longer counts.
    updateOKButton();
    return m_newInstruction;
}

const NewInstructionDialogState&
BankingCreditCardQIF::extractNumberSwitchChanged(const NewInstructionInput& typed)
{
    applyNewInstructionInput(typed);
    NewInstructionDialogState& s = m_newInstruction;
    // Digits are looked for only while no number is shown, so a real check number is not replaced.
    // From "CHECK 1042 PAID" the dialogue shows "1042". The record itself is not changed, and
    // switching off again leaves the number visible.
    if (!s.numberText.visible && typed.extractNumberSwitch) {
        if (const std::optional<QString> digits = firstDigitRun(field(currentRecord().description))) {
            s.numberText.text = *digits;
            s.numberText.visible = true;
            s.numberLabel.visible = true;
        }
    }
    return m_newInstruction;
}

// Brings the shared splits button in line with the tab now in front, as each tab has its own split
// list.
const NewInstructionDialogState& BankingCreditCardQIF::selectInstructionTab(const NewInstructionInput& typed)
{
    applyNewInstructionInput(typed);
    NewInstructionDialogState& s = m_newInstruction;
    const bool amountTab = typed.instructionTab == AmountInstructionTabIndex;
    // A list that exists but is empty still counts here, so the button offers to remove it,
    // although saving passes over an empty list.
    const bool hasList = amountTab ? amountSplits.has_value() : instructionSplits.has_value();
    s.instructionAddRemoveSplitsButton.title =
        hasList ? newinstructiontext::removeSplits : newinstructiontext::addSplits;
    if (amountTab) {
        // The amount tab brings the amount switch's controls up to date. What the user typed
        // there before looking at the other tab stays.
        if (typed.amountSwitch) {
            s.amountConfirmSwitch.keyEquivalent = newinstructiontext::amountConfirmKey;
        } else {
            s.amountCategoryNewLabel.visible = false;
            s.amountMemoText.visible = false;
        }
        updateOKButton();
    }
    return m_newInstruction;
}

// Builds the instruction from the typed input, adds its categories and descriptions to the lists,
// asks about replacing, and only then stores it. False means that nothing was stored, because no
// such dialogue is awaited, a category was refused or the user declined to replace; the dialogue
// is then still the one waited for.
bool BankingCreditCardQIF::saveNewInstruction(const NewInstructionInput& typed)
{
    if (!m_walking || m_waiting != Waiting::NewInstruction)
        return false;
    applyNewInstructionInput(typed);
    const Transaction& record = currentRecord();
    // Working on a copy keeps the instruction in effect unchanged if a later step stops the save.
    // Starting from it, and not from an empty record, carries over the keys that this dialogue
    // does not edit.
    InstructionRecord built = instruction;

    // The instruction's splits, with their categories accepted first.
    if (instructionSplits && !instructionSplits->isEmpty()) {
        // Asked before the splits are inserted, so that a refusal ends the save with nothing
        // stored.
        if (!addCategoriesForSplits(*instructionSplits))
            return false;
        built.insert(instr::splits, *instructionSplits);
    }

    // The key.
    const bool categoryMode = newInstructionForCategory.has_value();
    const QString key = categoryMode ? instr::categoryMatch : instr::descriptionMatch;
    // In category mode the match is the category the dialogue was opened for, whatever the match
    // field holds.
    const QString match = categoryMode ? *newInstructionForCategory : typed.descriptionMatchText;
    built.insert(key, match);

    // What matching transactions get. A switch that is off keeps what the instruction had.
    if (typed.useDescriptionSwitch)
        built.insert(instr::newDescription, typed.newDescriptionText);
    if (typed.useMemoSwitch)
        built.insert(instr::newMemo, typed.newMemoText);
    // Unlike the description and memo, the category has no switch and is written every time, even
    // when empty.
    built.insert(instr::category, typed.categoryText);
    if (typed.categoryConfirmSwitch)
        built.insert(instr::categoryConfirm, ruleFlagOn);

    // The amount instruction for this amount.
    if (typed.amountSwitch) {
        // The amount is taken from the record itself and not from the amount field, whose text was
        // formatted for reading.
        AmountInstruction variant{{amt::amount, field(record.amount)},
                                  {amt::amountDescription, typed.amountDescriptionText},
                                  {amt::amountCategory, typed.amountCategoryText}};
        if (typed.amountUseMemoSwitch)
            variant.insert(amt::amountMemo, typed.amountMemoText);
        if (typed.amountConfirmSwitch)
            variant.insert(amt::amountConfirm, ruleFlagOn);
        if (amountSplits && !amountSplits->isEmpty()) {
            if (!addCategoriesForSplits(*amountSplits))
                return false;
            variant.insert(amt::splits, *amountSplits);
        }
        // The variant goes in last, when its memo, confirm flag and splits are complete.
        Amounts::setAmount(variant, built);
    }
    if (typed.extractNumberSwitch)
        built.insert(instr::number, ruleFlagOn);

    // The lists: a refused category stops the save.
    Categories categories;
    Descriptions descriptions;
    if (!categories.addCategory(typed.categoryText, &m_prompts))
        return false;
    descriptions.addDescription(typed.newDescriptionText);
    if (typed.amountSwitch) {
        if (!categories.addCategory(typed.amountCategoryText, &m_prompts))
            return false;
        descriptions.addDescription(typed.amountDescriptionText);
    }

    // An instruction that already matches the new match string is replaced only when the user
    // agrees; an amount instruction is added to its instruction without asking.
    if (!typed.amountSwitch && Instructions().instructionMatching(match, key)) {
        // The answer is the position in the list of buttons, so 0 is Yes and every other value
        // stops the save. The match is passed twice because each placeholder uses up one value.
        const int answer = m_prompts.alert(newinstructiontext::alreadyExistTitle,
                                           fillIn(newinstructiontext::alreadyExistText, {match, match}),
                                           {newinstructiontext::yes, newinstructiontext::no});
        if (answer != 0)
            return false;
    }

    // The overload without arguments takes the instruction from this member, so it must be set
    // before the call.
    m_builtInstruction = built;
    saveNewInstruction();
    return true;
}

// Stores the instruction built before and lets the interrupted work go on. It repeats the check on
// the waiting state, so a call without an awaited dialogue does nothing.
void BankingCreditCardQIF::saveNewInstruction()
{
    if (!m_walking || m_waiting != Waiting::NewInstruction)
        return;
    // Stored before the walk or the investment converter continues, so that whatever runs next
    // already finds the new instruction.
    Instructions().setInstruction(m_builtInstruction);
    extractedCheckNumber.reset();
    cancelReturnsToConfirm = false;
    // While serving the investment converter there is no bank walk to resume, so control goes back
    // through its callback and the loop below must not run.
    if (doingInvestmentBankingTransaction) {
        endInvestmentBanking(&InvestmentBankingCalls::saved);
        return;
    }
    processCurrentInstructionAndLoop(false);
}

// ---- Serving the investment converter ----

bool BankingCreditCardQIF::canServeInvestmentBanking() const
{
    // A running walk rules this out, because serving replaces the records, the indexes and the
    // instruction that the walk depends on. Without a presenter that displays, nobody could answer
    // the dialogue.
    return !m_walking && m_newInstructionPresenter && m_newInstructionPresenter->displays();
}

// Sets up a walk of a single made-up record, so that the ordinary dialogue and save code can be
// used unchanged. False means that nothing was touched and none of the calls will come. True means
// only that the dialogue was started; its outcome arrives through the calls.
bool BankingCreditCardQIF::investmentBankingAddNewInstructionForAmount(
    const QString& amount, const InstructionRecord& toInstruction, const QString& prompt,
    bool newAmountForInstruction, const QString& date, const QString& description,
    InvestmentBankingCalls calls)
{
    if (!canServeInvestmentBanking())
        return false;
    instruction = toInstruction;
    // The one record the dialogue shows and the saved amount instruction is keyed on.
    qif.clear();
    // The record's texts are put into qif, which is why the clearing comes before the first store.
    // The description also serves as the memo.
    Transaction record;
    record.date = qif.store(date);
    record.description = qif.store(description);
    record.amount = qif.store(amount);
    record.memo = qif.store(description);
    qif.append(record);
    currentTransactionIndex = 0;
    // The size is 1 here, so index 0 is both the first and the last record.
    maxTransactionIndex = qif.size();
    splits.reset();
    extractedCheckNumber.reset();
    cancelReturnsToConfirm = false;
    doingInvestmentBankingTransaction = true;
    // The two back button values are read before calls is moved from, and both are needed before
    // the dialogue is built.
    m_backVisible = calls.backShown;
    m_backEnabled = calls.backEnabled;
    m_investmentBanking = std::move(calls);
    // Set before the dialogue is shown, since saving refuses to work unless a walk is under way.
    m_walking = true;
    // The prompt is a plain string, so the optional is set even when it is empty, and the dialogue
    // opens in description mode.
    addNewInstructionForAmount(amount, prompt, newAmountForInstruction, description, std::nullopt);
    return true;
}

// The member pointer names which callback reports the outcome, so one routine can end the service
// in different ways.
void BankingCreditCardQIF::endInvestmentBanking(std::function<void()> InvestmentBankingCalls::*call)
{
    closeDialogues();
    // The flags are reset before the callback runs, because canServeInvestmentBanking would
    // otherwise refuse a dialogue opened from within it.
    m_walking = false;
    m_waiting = Waiting::Nothing;
    doingInvestmentBankingTransaction = false;
    // The investment walk may open the dialogue again from this call: it is taken out first.
    const std::function<void()> handBack = std::move(m_investmentBanking.*call);
    // Clearing must come before the callback: a dialogue opened from it stores new calls here,
    // which a later clearing would wipe out.
    m_investmentBanking = {};
    // An empty std::function throws when called, so an outcome without a callback is passed over.
    if (handBack)
        handBack();
}

} // namespace tallyfox
