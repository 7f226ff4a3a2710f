/*
 * Exercises the preferences dialogue as data. display() turns the store into a PreferencesState, a
 * test edits that state or passes it to a click handler, and ok() writes it back, while cancel()
 * takes no state and so leaves the edits behind. The fixture seeds the store and records the
 * dialogue's callbacks in one event list, which lets tests check their order as well as their
 * arguments. Options are compared mostly as sets, because ok() rebuilds the list from the
 * controls. The append handler is the exception to the rule that storing waits for ok(): it
 * changes the remembered run settings at once.
 */
#include "core/prefs/PreferencesDialog.h"

#include "core/base/AppIdentity.h"
#include "core/prefs/Options.h"
#include "core/prefs/OutputDates.h"
#include "core/prefs/Settings.h"
#include "core/prefs/ZuPrefs.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QSet>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

using State = PreferencesState;

// Wraps each name in a QVariant, since the store holds the option list as a QVariantList. Order
// and duplicates are kept.
QVariantList listOf(const QStringList& names)
{
    QVariantList list;
    for (const QString& name : names)
        list.append(name);
    return list;
}

// Drops order and duplicates, so a comparison through this set cannot notice an option that is
// stored twice. A missing list gives an empty set, because toList() on an invalid QVariant is
// empty.
QSet<QString> asSet(const QVariant& list)
{
    QSet<QString> set;
    for (const QVariant& item : list.toList())
        set.insert(item.toString());
    return set;
}

} // namespace

class PreferencesDialogTest : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        test::IsolatedTest::SetUp();
        freshPrefs();
        // The callbacks append to one shared list in the order they are called, so a single
        // comparison covers both which ones ran and when.
        dialog.disableMenuItems = [this] { events.append(u"disable"_s); };
        dialog.enableMenuItems = [this] { events.append(u"enable"_s); };
        dialog.setDecimalSeparator = [this](const QString& separator) {
            events.append(u"separator "_s + separator);
        };
        dialog.dateFormattersChanged = [this](const QString& order) {
            // Records the global formatter's pattern next to the argument. An event such as "dates
            // d/M d/M/yyyy" therefore shows that the formatter already had the new order when the
            // callback ran.
            events.append(u"dates "_s + order + u' ' + gOutputDateLongFormat.pattern());
        };
        // These precisions lie within the 2 to 6 that the menus offer, so confirming without a
        // change writes the same numbers back.
        gPrefs->setInteger(2, settings::amountsPrecision);
        gPrefs->setInteger(4, settings::pricesPrecision);
        gPrefs->setInteger(2, settings::sharesPrecision);
        gPrefs->setInteger(2, settings::bccAmountsPrecision);
        gPrefs->setObject(u"%d"_s, settings::descriptionOutput);
        gPrefs->setObject(u"%m"_s, settings::memoOutput);
    }

    void storeOptions(const QStringList& names) { gPrefs->setObject(listOf(names), options::listKey); }
    QSet<QString> storedOptions() const { return asSet(gPrefs->objectForKey(options::listKey)); }

    // Opens the dialogue and confirms it at once.
    void openAndConfirm() { dialog.ok(dialog.display()); }

    // Its callbacks capture the fixture, so they may only run while the fixture exists; as a
    // member the dialogue does not outlive it.
    PreferencesDialog dialog;
    QStringList events;
};

// Every option a control shows, chosen so that no two of them share a control.
const QStringList everyShownOption{
    options::append,
    options::showAllAccountNames,
    options::runAutomatically,
    options::formatFirstMatch,
    options::confirmAllTransactions,
    options::textConfirmAllTransactions,
    options::treatMemoAsDescription,
    options::leaveBlankDescriptionsBlank,
    options::matchMemoThenDescription,
    options::longestInstructionMatch,
    options::matchDescriptionWithContains,
    options::updateCategoryWhenDescriptionChanged,
    options::initialCaps,
    options::useOFXTRNTYPE,
    options::quicken2003,
    options::europeanDates,
    options::outputEuropeanDates,
    options::outputEuropeanAmounts,
    options::outputDashDates,
    options::removeLongNumber,
    options::markBankTransactionsAsCleared,
    options::markCreditCardTransactionsAsUncleared,
    options::markInvestmentTransactionsAsCleared,
    options::markUnknownTransactionsAsUncleared,
    options::justFinishLater,
};

TEST_F(PreferencesDialogTest, confirmingUnchangedKeepsEveryShownOptionAddsTheMarkerAndDropsTheOthers)
{
    // The two added names have no control to carry them through the state, so they are lost when
    // ok() rebuilds the list. The converted22 marker is not stored beforehand and has to come from
    // ok() itself.
    storeOptions(everyShownOption + QStringList{options::accountsInCategories, options::dontConfirmCancel});
    openAndConfirm();
    QSet<QString> expected(everyShownOption.begin(), everyShownOption.end());
    expected.insert(options::converted22);
    EXPECT_EQ(storedOptions(), expected);
}

TEST_F(PreferencesDialogTest, eachShownOptionSurvivesARoundTripOnItsOwn)
{
    QStringList single = everyShownOption;
    // These options share a menu or radio group with an option in everyShownOption, or with each
    // other. They cannot be confirmed together, which is why each one gets a run of its own.
    single << options::matchDescriptionThenMemo << options::markBankTransactionsAsUncleared
           << options::markCreditCardTransactionsAsCleared << options::markInvestmentTransactionsAsUncleared
           << options::markUnknownTransactionsAsCleared << options::justStop
           << options::baseCategoriesOnCategories << options::useCategoriesIfPresent
           << options::dontAddCategories;
    for (const QString& option : single) {
        SCOPED_TRACE(option.toStdString());
        // accountsInCategories goes in beside the option under test so that each round also proves
        // the old list is replaced and not merely added to.
        storeOptions({option, options::accountsInCategories});
        openAndConfirm();
        EXPECT_EQ(storedOptions(), (QSet<QString>{option, options::converted22}));
    }
}

TEST_F(PreferencesDialogTest, withoutAnOptionListEverythingOpensOffAndConfirmingWritesOnlyTheMarker)
{
    const State state = dialog.display();
    // Each entry carries a pointer to the PreferencesState member of its check box, so a box added
    // to that table is covered here without a change to the test.
    for (const OptionCheckBox& box : PreferencesDialog::optionCheckBoxes())
        EXPECT_FALSE((state.*box.control).value) << box.outlet.toStdString();
    EXPECT_EQ(state.categoryRadioButtons.value, State::AddCategoriesFromInstructions);
    EXPECT_EQ(state.cancelRadioButtons.value, State::AskWhenCancelling);
    EXPECT_EQ(state.descriptionMemoMatchPopup.value, State::DescriptionOnly);
    dialog.ok(state);
    // Compared as a list and not as a set, so a marker written twice would fail.
    EXPECT_EQ(gPrefs->objectForKey(options::listKey).toList(), listOf({options::converted22}));
}

// Nothing here checks for updates: the box is not shown, and confirming leaves the stored
// setting (still read) as it was, whatever the hidden box holds.
TEST_F(PreferencesDialogTest, theUpdateCheckBoxIsNotShownAndConfirmingLeavesTheStoredSettingAlone)
{
    struct Case {
        const char* name;
        QVariant stored;
        bool ticked;
    };
    // The missing case stores an invalid QVariant and expects an invalid one back: it opens
    // unticked like NO, but confirming must not turn it into a stored false.
    for (const Case& c : {Case{"NO", QVariant(false), false}, Case{"YES", QVariant(true), true},
                          Case{"missing", QVariant(), false}}) {
        SCOPED_TRACE(c.name);
        gPrefs->setObject(c.stored, settings::automaticUpdateChecks);
        State state = dialog.display();
        EXPECT_FALSE(state.checkForUpdatesShown);
        EXPECT_EQ(state.checkForUpdates.value, c.ticked);
        // Flips the hidden box away from the stored value, so that if ok() wrote it the comparison
        // below would fail.
        state.checkForUpdates.value = !c.ticked;
        dialog.ok(state);
        const QVariant written = gPrefs->objectForKey(settings::automaticUpdateChecks);
        // The type is checked as well, because QVariant's == can treat numbers of different types
        // as equal.
        EXPECT_EQ(written.typeId(), c.stored.typeId());
        EXPECT_EQ(written, c.stored);
    }
}

TEST_F(PreferencesDialogTest, twoOptionsOfOneMenuOpenAtTheFirstAndConfirmingKeepsOnlyThatOne)
{
    // The control is held as a pointer to member, so one loop can read menus and radio groups
    // alike from whichever state display() returns.
    struct Case {
        QString first, second;
        MenuControl State::*control;
        int openedAt;
    };
    std::vector<Case> cases;
    for (const ClearedStatusMenu& menu : PreferencesDialog::clearedStatusMenus())
        cases.push_back({menu.clearedOption, menu.notClearedOption, menu.control, State::MarkCleared});
    cases.push_back({options::matchDescriptionThenMemo, options::matchMemoThenDescription,
                     &State::descriptionMemoMatchPopup, State::DescriptionThenMemo});
    cases.push_back(
        {options::justStop, options::justFinishLater, &State::cancelRadioButtons, State::JustStop});
    // The three category pairs together fix the precedence: useCategoriesIfPresent wins over
    // baseCategoriesOnCategories, and both win over dontAddCategories.
    cases.push_back({options::useCategoriesIfPresent, options::baseCategoriesOnCategories,
                     &State::categoryRadioButtons, State::UseCategoriesIfPresent});
    cases.push_back({options::useCategoriesIfPresent, options::dontAddCategories,
                     &State::categoryRadioButtons, State::UseCategoriesIfPresent});
    cases.push_back({options::baseCategoriesOnCategories, options::dontAddCategories,
                     &State::categoryRadioButtons, State::BaseOnCategories});
    for (const Case& c : cases) {
        SCOPED_TRACE(QString(c.first + u" with "_s + c.second).toStdString());
        // The expected winner is stored last. If the dialogue went by position in the list,
        // c.second would be chosen, so passing shows that its own order of checks decides.
        storeOptions({c.second, c.first});
        const State state = dialog.display();
        EXPECT_EQ((state.*c.control).value, c.openedAt);
        // Confirming writes just the item the menu shows, so the losing option disappears from the
        // store even though the user touched nothing.
        dialog.ok(state);
        EXPECT_EQ(storedOptions(), (QSet<QString>{c.first, options::converted22}));
    }
}

TEST_F(PreferencesDialogTest, aCategoryChoiceOtherThanInstructionsSwitchesUpdatingTheCategoryOff)
{
    for (int tag : {State::BaseOnCategories, State::UseCategoriesIfPresent, State::DontAddCategories}) {
        SCOPED_TRACE(tag);
        storeOptions({options::updateCategoryWhenDescriptionChanged});
        State state = dialog.display();
        EXPECT_TRUE(state.updateCategoryWhenDescriptionChanged.value);
        EXPECT_TRUE(state.updateCategoryWhenDescriptionChanged.enabled);

        // The handler has to clear the tick as well as disable the box, since ok() stores what the
        // state holds. A box that was disabled but still ticked would put the option back in the
        // list.
        PreferencesDialog::categoriesRadioChanged(state, tag);
        EXPECT_FALSE(state.updateCategoryWhenDescriptionChanged.value);
        EXPECT_FALSE(state.updateCategoryWhenDescriptionChanged.enabled);
        dialog.ok(state);
        EXPECT_FALSE(storedOptions().contains(options::updateCategoryWhenDescriptionChanged));
    }
}

TEST_F(PreferencesDialogTest, backToInstructionsEnablesTheBoxAgainWithoutTickingIt)
{
    storeOptions({options::updateCategoryWhenDescriptionChanged});
    State state = dialog.display();
    PreferencesDialog::categoriesRadioChanged(state, State::DontAddCategories);
    // The earlier tick is not remembered. Leaving the instructions choice cleared it, and coming
    // back only makes the box usable again, so the user has to tick it anew.
    PreferencesDialog::categoriesRadioChanged(state, State::AddCategoriesFromInstructions);
    EXPECT_TRUE(state.updateCategoryWhenDescriptionChanged.enabled);
    EXPECT_FALSE(state.updateCategoryWhenDescriptionChanged.value);
}

TEST_F(PreferencesDialogTest, aStoredCategoryChoiceOpensWithUpdatingTheCategoryOffAndDisabled)
{
    // A store can hold this combination although the radio handler prevents it. display() applies
    // the same rule when it opens, so the stored update option is overridden by the category
    // choice.
    storeOptions({options::dontAddCategories, options::updateCategoryWhenDescriptionChanged});
    const State state = dialog.display();
    EXPECT_EQ(state.categoryRadioButtons.value, State::DontAddCategories);
    EXPECT_FALSE(state.updateCategoryWhenDescriptionChanged.value);
    EXPECT_FALSE(state.updateCategoryWhenDescriptionChanged.enabled);
}

TEST_F(PreferencesDialogTest, switchingAppendOnForgetsTheOutputFileEvenWhenCancelled)
{
    const QDateTime from(QDate(2024, 2, 29), QTime(0, 0));
    // dateFrom is stored beside the path to show that the handler takes out one entry and leaves
    // the rest of the dictionary as it was.
    gPrefs->setObject(QVariantMap{{settings::control::outputFilePath, u"/tmp/out.qif"_s},
                                  {settings::control::dateFrom, from}},
                      settings::controlSettings);
    State state = dialog.display();
    // This click writes to the store straight away, without waiting for ok(). The first check
    // below therefore runs before cancel(), and the second shows that cancel() does not bring the
    // path back.
    dialog.append(state, true);
    const QVariantMap afterClick = gPrefs->objectForKey(settings::controlSettings).toMap();
    EXPECT_FALSE(afterClick.contains(settings::control::outputFilePath));
    dialog.cancel();
    const QVariantMap control = gPrefs->objectForKey(settings::controlSettings).toMap();
    EXPECT_FALSE(control.contains(settings::control::outputFilePath));
    EXPECT_EQ(control.value(settings::control::dateFrom), QVariant(from));
    EXPECT_FALSE(storedOptions().contains(options::append)); // cancelling stored nothing else
}

TEST_F(PreferencesDialogTest, switchingAppendOffKeepsTheOutputFileAndLocksShowingAllAccounts)
{
    storeOptions({options::append, options::showAllAccountNames});
    gPrefs->setObject(QVariantMap{{settings::control::outputFilePath, u"/tmp/out.qif"_s}},
                      settings::controlSettings);
    State state = dialog.display();
    EXPECT_TRUE(state.showAllAccountNames.value);
    EXPECT_TRUE(state.showAllAccountNames.enabled);
    EXPECT_EQ(state.showAllAccountNamesHelp, HelpTextColour::Black);

    // Showing all accounts depends on appending, so switching append off clears the box, disables
    // it and greys its help text in one step. The remembered output file is left alone in this
    // direction.
    dialog.append(state, false);
    EXPECT_FALSE(state.showAllAccountNames.value);
    EXPECT_FALSE(state.showAllAccountNames.enabled);
    EXPECT_EQ(state.showAllAccountNamesHelp, HelpTextColour::Grey);
    EXPECT_TRUE(
        gPrefs->objectForKey(settings::controlSettings).toMap().contains(settings::control::outputFilePath));

    dialog.append(state, true);
    EXPECT_FALSE(state.showAllAccountNames.value); // switched on again by the user only
    EXPECT_TRUE(state.showAllAccountNames.enabled);
    EXPECT_EQ(state.showAllAccountNamesHelp, HelpTextColour::Black);
}

TEST_F(PreferencesDialogTest, switchingAppendOnWithoutRememberedSettingsCreatesNone)
{
    State state = dialog.display();
    // With no dictionary stored there is nothing to remove, and the handler must not write an
    // empty one in its place.
    dialog.append(state, true);
    EXPECT_FALSE(gPrefs->objectForKey(settings::controlSettings).isValid());
}

TEST_F(PreferencesDialogTest, withoutAppendShowingAllAccountsOpensDisabledWithAGreyHelpText)
{
    const State state = dialog.display();
    EXPECT_FALSE(state.showAllAccountNames.enabled);
    EXPECT_EQ(state.showAllAccountNamesHelp, HelpTextColour::Grey);
}

TEST_F(PreferencesDialogTest, theTwoEuropeanDateBoxesFollowEachOther)
{
    storeOptions({options::europeanDates});
    State state = dialog.display();
    EXPECT_TRUE(state.europeanDates.value);
    EXPECT_TRUE(state.secondQIFEuropeanDates.value);
    // Both boxes stand for the single option europeanDates, so the handler of either one copies
    // its new value to the other.
    PreferencesDialog::secondQIFEuropeanDates(state, false);
    EXPECT_FALSE(state.europeanDates.value);
    EXPECT_FALSE(state.secondQIFEuropeanDates.value);
    PreferencesDialog::europeanDates(state, true);
    EXPECT_TRUE(state.secondQIFEuropeanDates.value);
    // The boxes are both on at this point. Switching off through the second one must also reach
    // the box that ok() reads, or the option would be stored again.
    PreferencesDialog::secondQIFEuropeanDates(state, false);
    dialog.ok(state);
    EXPECT_FALSE(storedOptions().contains(options::europeanDates));
}

TEST_F(PreferencesDialogTest, precisionMenusOpenAtThePrecisionMinusTwoAndWriteTheItemPlusTwo)
{
    // The four precisions all differ, so a menu wired to the wrong key would show up. The item is
    // the precision minus two: 3 opens at item 1, and 6 at item 4.
    gPrefs->setInteger(3, settings::bccAmountsPrecision);
    gPrefs->setInteger(6, settings::amountsPrecision);
    gPrefs->setInteger(5, settings::sharesPrecision);
    gPrefs->setInteger(4, settings::pricesPrecision);
    State state = dialog.display();
    EXPECT_EQ(state.bccAmountsPrecision.value, 1);
    EXPECT_EQ(state.amountsPrecision.value, 4);
    EXPECT_EQ(state.sharesPrecision.value, 3);
    EXPECT_EQ(state.pricesPrecision.value, 2);

    // One menu is changed and three are not, which covers both paths: item 0 is written as
    // precision 2, while amounts goes from 6 to item 4 and back to 6.
    state.sharesPrecision.value = 0;
    dialog.ok(state);
    for (const auto& [key, precision] : {std::pair{settings::bccAmountsPrecision, 3},
                                         {settings::amountsPrecision, 6},
                                         {settings::sharesPrecision, 2},
                                         {settings::pricesPrecision, 4}}) {
        SCOPED_TRACE(key.toStdString());
        const QVariant written = gPrefs->objectForKey(key);
        // The number must be stored as a 64-bit integer, the same type that setInteger() values
        // have in this store's tests, not as a plain int.
        EXPECT_EQ(written.typeId(), QMetaType::LongLong);
        EXPECT_EQ(written.toLongLong(), precision);
    }
}

TEST_F(PreferencesDialogTest, aPrecisionOutsideTheMenuOpensAtTheNearestItemAndAMissingOneAtItsDefault)
{
    // Precision 0 would be item -2 and is held at item 0, while 9 would be item 7 and is held at
    // item 4. The removed key opens at item 2, which stands for its default of 4.
    gPrefs->setInteger(0, settings::bccAmountsPrecision);
    gPrefs->setInteger(9, settings::amountsPrecision);
    gPrefs->removeObjectForKey(settings::pricesPrecision);
    State state = dialog.display();
    EXPECT_EQ(state.bccAmountsPrecision.value, 0);
    EXPECT_EQ(state.amountsPrecision.value, 4);
    EXPECT_EQ(state.pricesPrecision.value, 2);
    dialog.ok(state);
    // Confirming writes what the menus show, so the out-of-range numbers are replaced by 2 and 6,
    // and the missing key now gets a stored value.
    EXPECT_EQ(gPrefs->integerForKey(settings::bccAmountsPrecision), 2);
    EXPECT_EQ(gPrefs->integerForKey(settings::amountsPrecision), 6);
    EXPECT_EQ(gPrefs->integerForKey(settings::pricesPrecision), 4);
}

TEST_F(PreferencesDialogTest, confirmingWritesTheTemplatesTheDateOrderAndTheSeparatorThenTheFile)
{
    State state = dialog.display();
    state.descriptionOutput.value = u"%d (%m)"_s;
    state.memoOutput.value = u""_s;
    state.outputEuropeanDates.value = true;
    state.outputEuropeanAmounts.value = true;
    dialog.ok(state);
    // The menus are disabled by display(), before any change, and enabled again last. The date and
    // separator callbacks come in between, while the menus are still off.
    EXPECT_EQ(events, (QStringList{u"disable"_s, u"dates d/M d/M/yyyy"_s, u"separator ,"_s, u"enable"_s}));
    EXPECT_EQ(gOutputDateShortFormat.pattern(), u"d/M/yy"_s);

    // The store file holds it all: read it again from disk.
    ZuPrefs& reread = freshPrefs();
    EXPECT_EQ(reread.objectForKey(settings::descriptionOutput), QVariant(u"%d (%m)"_s));
    // An emptied template is stored as an empty text. It must not be dropped, because a missing
    // key would count as unset and not as the user's choice.
    EXPECT_EQ(reread.objectForKey(settings::memoOutput), QVariant(u""_s));
    EXPECT_EQ(reread.objectForKey(settings::outputDateFormat), QVariant(u"d/M/yyyy"_s));
    EXPECT_EQ(reread.objectForKey(settings::outputDateFormatShortYear), QVariant(u"d/M/yy"_s));
    EXPECT_EQ(
        asSet(reread.objectForKey(options::listKey)),
        (QSet<QString>{options::outputEuropeanDates, options::outputEuropeanAmounts, options::converted22}));
}

TEST_F(PreferencesDialogTest, confirmingWithUSOrdersGivesMonthFirstDatesAndAPoint)
{
    // Starts from day-first formatters, so the month-first patterns expected below can only come
    // from ok().
    setDateFormatters(dayFirstOrder);
    storeOptions({options::outputEuropeanDates});
    State state = dialog.display();
    state.outputEuropeanDates.value = false;
    dialog.ok(state);
    EXPECT_EQ(events, (QStringList{u"disable"_s, u"dates M/d M/d/yyyy"_s, u"separator ."_s, u"enable"_s}));
}

TEST_F(PreferencesDialogTest, cancellingStoresNothingAndEnablesTheMenus)
{
    storeOptions({options::accountsInCategories});
    State state = dialog.display();
    // These edits touch the test's own copy of the state, which cancel() never receives. The
    // checks below cover an option, a template and the hidden update setting.
    state.runAutomatically.value = true;
    state.descriptionOutput.value = u"changed"_s;
    state.checkForUpdates.value = true;
    dialog.cancel();
    EXPECT_EQ(events, (QStringList{u"disable"_s, u"enable"_s}));
    EXPECT_EQ(gPrefs->objectForKey(options::listKey).toList(), listOf({options::accountsInCategories}));
    EXPECT_EQ(gPrefs->objectForKey(settings::descriptionOutput), QVariant(u"%d"_s));
    EXPECT_FALSE(gPrefs->objectForKey(settings::automaticUpdateChecks).isValid());
}

TEST_F(PreferencesDialogTest, theTextFieldsShowTheStoredTemplates)
{
    // The description gets a template that differs from the seeded one, so the two text fields
    // cannot be mixed up unnoticed.
    gPrefs->setObject(u"%m: %d"_s, settings::descriptionOutput);
    const State state = dialog.display();
    EXPECT_EQ(state.descriptionOutput.value, u"%m: %d"_s);
    EXPECT_EQ(state.memoOutput.value, u"%m"_s);
}

TEST_F(PreferencesDialogTest, theDialogueWorksWithoutCallbacks)
{
    // No callback is set here, so display(), ok() and cancel() each have to cope with unset ones.
    // The cancel() after ok() also shows that it does not take back what was already stored.
    PreferencesDialog bare;
    State state = bare.display();
    state.outputEuropeanAmounts.value = true;
    bare.ok(state);
    bare.cancel();
    EXPECT_TRUE(storedOptions().contains(options::outputEuropeanAmounts));
}
