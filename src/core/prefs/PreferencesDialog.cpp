/*
 * Carries the preferences between the store and a PreferencesState, a plain set of control values.
 * display() fills the state from the store, the change handlers keep dependent controls in step
 * while the user edits, and ok() writes the state back and synchronizes the store. Three static
 * tables tie controls to their options or store keys, so reading and writing walk the same rows.
 * The menu items disabled by display() stay so until ok() or cancel() enables them. Most edits
 * touch only the state, but append() can change the store at once.
 */
#include "core/prefs/PreferencesDialog.h"

#include "core/prefs/Options.h"
#include "core/prefs/OutputDates.h"
#include "core/prefs/Preferences.h"
#include "core/prefs/Settings.h"
#include "core/prefs/TextEncodingSetting.h"
#include "core/prefs/ZuPrefs.h"

#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace tallyfox {

namespace {

using State = PreferencesState;

// The tables are made on first use, after the option names exist.
const auto& checkBoxTable()
{
    // One row is enough for display() to read an option and for ok() to write it, both through the
    // member pointer. Control names and option names may differ, as with longestMatch and
    // longestInstructionMatch.
    static const auto table = std::to_array<OptionCheckBox>({
        {u"append"_s, options::append, &State::append},
        {u"showAllAccountNames"_s, options::showAllAccountNames, &State::showAllAccountNames},
        {u"runAutomatically"_s, options::runAutomatically, &State::runAutomatically},
        {u"qifConfirmAllTransactions"_s, options::confirmAllTransactions, &State::qifConfirmAllTransactions},
        {u"textConfirmAllTransactions"_s, options::textConfirmAllTransactions,
         &State::textConfirmAllTransactions},
        {u"formatFirstMatch"_s, options::formatFirstMatch, &State::formatFirstMatch},
        {u"europeanDates"_s, options::europeanDates, &State::europeanDates},
        {u"useOFXTRNTYPE"_s, options::useOFXTRNTYPE, &State::useOFXTRNTYPE},
        {u"treatMemoAsDescription"_s, options::treatMemoAsDescription, &State::treatMemoAsDescription},
        {u"leaveBlankDescriptionsBlank"_s, options::leaveBlankDescriptionsBlank,
         &State::leaveBlankDescriptionsBlank},
        {u"longestMatch"_s, options::longestInstructionMatch, &State::longestMatch},
        {u"matchDescriptionWithContains"_s, options::matchDescriptionWithContains,
         &State::matchDescriptionWithContains},
        {u"updateCategoryWhenDescriptionChanged"_s, options::updateCategoryWhenDescriptionChanged,
         &State::updateCategoryWhenDescriptionChanged},
        {u"initialCaps"_s, options::initialCaps, &State::initialCaps},
        {u"outputEuropeanDates"_s, options::outputEuropeanDates, &State::outputEuropeanDates},
        {u"outputDashDates"_s, options::outputDashDates, &State::outputDashDates},
        {u"outputEuropeanAmounts"_s, options::outputEuropeanAmounts, &State::outputEuropeanAmounts},
        {u"removeLongNumber"_s, options::removeLongNumber, &State::removeLongNumber},
        {u"quicken2003"_s, options::quicken2003, &State::quicken2003},
    });
    return table;
}

const auto& clearedStatusTable()
{
    // The cleared option stands before the uncleared one; both are strings, so a swap would
    // compile and reverse the menu.
    static const auto table = std::to_array<ClearedStatusMenu>({
        {u"clearedStatusBankTransactions"_s, options::markBankTransactionsAsCleared,
         options::markBankTransactionsAsUncleared, &State::clearedStatusBankTransactions},
        {u"clearedStatusCreditCardTransactions"_s, options::markCreditCardTransactionsAsCleared,
         options::markCreditCardTransactionsAsUncleared, &State::clearedStatusCreditCardTransactions},
        {u"clearedStatusInvestmentTransactions"_s, options::markInvestmentTransactionsAsCleared,
         options::markInvestmentTransactionsAsUncleared, &State::clearedStatusInvestmentTransactions},
        {u"clearedStatusUnknownTransactions"_s, options::markUnknownTransactionsAsCleared,
         options::markUnknownTransactionsAsUncleared, &State::clearedStatusUnknownTransactions},
    });
    return table;
}

const auto& precisionTable()
{
    // The defaults are precisions, not menu positions; precisionItem() turns them into items.
    static const auto table = std::to_array<PrecisionMenu>({
        {u"bccAmountsPrecision"_s, settings::bccAmountsPrecision, settings::defaultBccAmountsPrecision,
         &State::bccAmountsPrecision},
        {u"amountsPrecision"_s, settings::amountsPrecision, settings::defaultAmountsPrecision,
         &State::amountsPrecision},
        {u"sharesPrecision"_s, settings::sharesPrecision, settings::defaultSharesPrecision,
         &State::sharesPrecision},
        {u"pricesPrecision"_s, settings::pricesPrecision, settings::defaultPricesPrecision,
         &State::pricesPrecision},
    });
    return table;
}

// The menu item of a stored precision. A precision outside the menu's range (written by hand or
// by another program) selects the nearest item, so that confirming writes a usable precision
// again; a missing one selects its default.
int precisionItem(const PrecisionMenu& menu)
{
    // Validity is checked first so that a missing key takes the default while a stored zero still
    // counts as a value.
    const QVariant stored = gPrefs->objectForKey(menu.key);
    const qint64 precision = stored.isValid() ? gPrefs->integerForKey(menu.key) : menu.defaultPrecision;
    // Clamping happens in 64 bits, before the narrowing to int, so a huge stored number cannot
    // wrap. If the range were 2 to 6, a stored 9 would become 6 and select item 4.
    return int(std::clamp<qint64>(precision, State::minimumPrecision, State::maximumPrecision) -
               State::minimumPrecision);
}

// The inverse of precisionItem(): item 0 is the minimum precision. An item outside the menu, such
// as -1, is clamped to the nearest end.
int precisionOfItem(int item)
{
    return std::clamp(item + State::minimumPrecision, State::minimumPrecision, State::maximumPrecision);
}

// The item shown for two options of which at most one should be on: the first wins.
int itemOf(const QString& firstOption, int firstItem, const QString& secondOption, int secondItem,
           int neither)
{
    // A list holding both options is settled by the next ok(), which writes only the item shown.
    if (Preferences::isOn(firstOption))
        return firstItem;
    if (Preferences::isOn(secondOption))
        return secondItem;
    return neither;
}

// Keeps names unique in the list. Preferences::remove takes out a single entry, so a duplicate
// would leave the option on.
void addOnce(QVariantList& list, const QString& option)
{
    if (!list.contains(QVariant(option)))
        list.append(option);
}

// Callbacks are optional; calling an empty std::function would throw.
void call(const std::function<void()>& callback)
{
    if (callback)
        callback();
}

void call(const std::function<void(const QString&)>& callback, const QString& text)
{
    if (callback)
        callback(text);
}

} // namespace

// Menu items are disabled before the store is checked, so an ok() or cancel() has to follow even
// when there is no store and the state keeps its initial values.
PreferencesState PreferencesDialog::display()
{
    call(disableMenuItems);
    State state;
    if (!gPrefs)
        return state;

    for (const OptionCheckBox& box : checkBoxTable())
        (state.*box.control).value = Preferences::isOn(box.option);
    // The second check box shows the same option and has no table row; ok() reads only
    // europeanDates.
    state.secondQIFEuropeanDates.value = state.europeanDates.value;
    // Has to come after the table loop, which fills state.append.
    state.showAllAccountNames.enabled = state.append.value;
    state.showAllAccountNamesHelp = state.append.value ? HelpTextColour::Black : HelpTextColour::Grey;

    for (const PrecisionMenu& menu : precisionTable())
        (state.*menu.control).value = precisionItem(menu);

    state.checkForUpdates.value = gPrefs->boolForKey(settings::automaticUpdateChecks);
    // ok() stores the check box under this same condition, so a hidden box leaves the stored
    // choice alone.
    state.checkForUpdatesShown = settings::updateChecksAvailable;

    for (const ClearedStatusMenu& menu : clearedStatusTable()) {
        (state.*menu.control).value = itemOf(menu.clearedOption, State::MarkCleared, menu.notClearedOption,
                                             State::MarkNotCleared, State::NoMarking);
    }
    state.descriptionMemoMatchPopup.value =
        itemOf(options::matchDescriptionThenMemo, State::DescriptionThenMemo,
               options::matchMemoThenDescription, State::MemoThenDescription, State::DescriptionOnly);

    // Adding categories from instructions has no option name; it is what remains when none of the
    // three is on. A list with both baseCategoriesOnCategories and dontAddCategories shows
    // BaseOnCategories.
    int tag = State::AddCategoriesFromInstructions;
    if (Preferences::isOn(options::useCategoriesIfPresent))
        tag = State::UseCategoriesIfPresent;
    else if (Preferences::isOn(options::baseCategoriesOnCategories))
        tag = State::BaseOnCategories;
    else if (Preferences::isOn(options::dontAddCategories))
        tag = State::DontAddCategories;

    state.descriptionOutput.value = gPrefs->objectForKey(settings::descriptionOutput).toString();
    state.memoOutput.value = gPrefs->objectForKey(settings::memoOutput).toString();
    const std::optional<TextEncoding> encoding = settings::chosenOutputEncoding();
    // Item 0 means that no encoding was chosen, so each encoding is shown one place after its enum
    // value.
    state.outputTextEncoding.value = encoding ? int(*encoding) + 1 : 0;

    state.cancelRadioButtons.value = itemOf(options::justStop, State::JustStop, options::justFinishLater,
                                            State::JustFinishLater, State::AskWhenCancelling);

    // Runs after the table loop because it may clear updateCategoryWhenDescriptionChanged, which
    // the loop would otherwise set again from the list.
    categoriesRadioChanged(state, tag);
    return state;
}

// Switching append off also clears the dependent check box, since ok() looks at values and not at
// whether a control is enabled. Switching it on removes the remembered output file path from the
// store immediately, and cancel() does not put it back.
void PreferencesDialog::append(PreferencesState& state, bool on) const
{
    state.append.value = on;
    state.showAllAccountNames.enabled = on;
    state.showAllAccountNamesHelp = on ? HelpTextColour::Black : HelpTextColour::Grey;
    if (!on) {
        state.showAllAccountNames.value = false;
        return;
    }
    if (!gPrefs)
        return;
    const QVariant stored = gPrefs->objectForKey(settings::controlSettings);
    if (stored.typeId() != QMetaType::QVariantMap)
        return;
    QVariantMap control = stored.toMap();
    // The map is a copy and must be put back to take effect; that is done only when a path was
    // really removed.
    if (control.remove(settings::control::outputFilePath) > 0)
        gPrefs->setObject(control, settings::controlSettings);
}

// Two check boxes stand for one option, so a change to either sets both.
void PreferencesDialog::europeanDates(PreferencesState& state, bool on)
{
    state.europeanDates.value = on;
    state.secondQIFEuropeanDates.value = on;
}

void PreferencesDialog::secondQIFEuropeanDates(PreferencesState& state, bool on)
{
    europeanDates(state, on);
}

// Updating a category on a changed description goes only with categories from instructions. Any
// other tag clears and disables that check box, and returning to instructions enables it without
// restoring its old value.
void PreferencesDialog::categoriesRadioChanged(PreferencesState& state, int tag)
{
    state.categoryRadioButtons.value = tag;
    const bool fromInstructions = tag == State::AddCategoriesFromInstructions;
    state.updateCategoryWhenDescriptionChanged.enabled = fromInstructions;
    if (!fromInstructions)
        state.updateCategoryWhenDescriptionChanged.value = false;
}

// Builds the option list anew from the state and replaces the stored one as a whole. All store
// changes come before the single synchronize(), and the menu items are enabled last; without a
// store, enabling them is all that happens.
void PreferencesDialog::ok(const PreferencesState& state)
{
    if (!gPrefs) {
        call(enableMenuItems);
        return;
    }
    if (settings::updateChecksAvailable)
        gPrefs->setBool(state.checkForUpdates.value, settings::automaticUpdateChecks);

    for (const PrecisionMenu& menu : precisionTable())
        gPrefs->setInteger(precisionOfItem((state.*menu.control).value), menu.key);

    // The new list holds only what the controls show: markers and names of older versions are
    // left behind on purpose (start-up adds back what it needs).
    QVariantList list;
    for (const OptionCheckBox& box : checkBoxTable()) {
        if ((state.*box.control).value)
            addOnce(list, box.option);
    }
    // NoMarking adds neither name, which display() reads back as NoMarking.
    for (const ClearedStatusMenu& menu : clearedStatusTable()) {
        const int item = (state.*menu.control).value;
        if (item == State::MarkCleared)
            addOnce(list, menu.clearedOption);
        else if (item == State::MarkNotCleared)
            addOnce(list, menu.notClearedOption);
    }
    if (state.descriptionMemoMatchPopup.value == State::DescriptionThenMemo)
        addOnce(list, options::matchDescriptionThenMemo);
    else if (state.descriptionMemoMatchPopup.value == State::MemoThenDescription)
        addOnce(list, options::matchMemoThenDescription);
    // The default case covers categories from instructions, which the list expresses by holding
    // none of these names.
    switch (state.categoryRadioButtons.value) {
    case State::BaseOnCategories:
        addOnce(list, options::baseCategoriesOnCategories);
        break;
    case State::UseCategoriesIfPresent:
        addOnce(list, options::useCategoriesIfPresent);
        break;
    case State::DontAddCategories:
        addOnce(list, options::dontAddCategories);
        break;
    default:
        break;
    }
    if (state.cancelRadioButtons.value == State::JustStop)
        addOnce(list, options::justStop);
    else if (state.cancelRadioButtons.value == State::JustFinishLater)
        addOnce(list, options::justFinishLater);
    // Added whatever the controls show, because the new list starts empty and would otherwise lose
    // this marker.
    addOnce(list, options::converted22);

    gPrefs->setObject(state.descriptionOutput.value, settings::descriptionOutput);
    gPrefs->setObject(state.memoOutput.value, settings::memoOutput);
    const int encodingItem = state.outputTextEncoding.value;
    // Undoes the shift made in display(): item 2 becomes TextEncoding(1), while item 0 or one out
    // of range clears the choice. The upper bound relies on utf8 being the last encoding offered.
    settings::setChosenOutputEncoding(encodingItem >= 1 && encodingItem <= int(TextEncoding::utf8) + 1
                                          ? std::optional(TextEncoding(encodingItem - 1))
                                          : std::nullopt);

    const QString order = state.outputEuropeanDates.value ? dayFirstOrder : monthFirstOrder;
    // Also stores both date patterns, so it has to run before synchronize().
    setDateFormatters(order);
    call(dateFormattersChanged, order);
    call(setDecimalSeparator, state.outputEuropeanAmounts.value ? u","_s : u"."_s);

    gPrefs->setObject(list, options::listKey);
    gPrefs->synchronize();
    call(enableMenuItems);
}

// The edited state belongs to the caller and is simply not written, so only the menu items need
// attention.
void PreferencesDialog::cancel()
{
    call(enableMenuItems);
}

// The span views a function-local static table, so it stays valid after the call; the two
// functions below work alike.
std::span<const OptionCheckBox> PreferencesDialog::optionCheckBoxes()
{
    return checkBoxTable();
}

std::span<const ClearedStatusMenu> PreferencesDialog::clearedStatusMenus()
{
    return clearedStatusTable();
}

std::span<const PrecisionMenu> PreferencesDialog::precisionMenus()
{
    return precisionTable();
}

} // namespace tallyfox

namespace tallyfox {

// The order is tied to the enum: display() selects item n + 1 for the encoding with value n, and
// ok() reverses that. A new encoding needs its title at the matching place and a new upper bound
// in ok().
QStringList PreferencesDialog::outputTextEncodingItems()
{
    return {QStringLiteral("The input's own"), encodingTitle(TextEncoding::macRoman),
            encodingTitle(TextEncoding::windows1252), encodingTitle(TextEncoding::utf8)};
}

} // namespace tallyfox
