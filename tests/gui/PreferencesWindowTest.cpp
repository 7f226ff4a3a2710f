/*
 * Runs the preferences window against a prepared preference store and checks what it shows, how
 * its controls affect one another and what is stored afterwards. A test fills gPrefs, then hands
 * run() a function that works in the open window and ends by confirming or cancelling it; the
 * store and the recorded callbacks are compared once run() has returned. The helpers find controls
 * by object name and bring the right tab forward before sending input. Precision menus start at 2,
 * so a stored precision of 4 is expected at index 2.
 */
#include "gui/prefs/PreferencesWindow.h"

#include "core/prefs/Options.h"
#include "core/prefs/OutputDates.h"
#include "core/prefs/Settings.h"
#include "core/prefs/TextEncodingSetting.h"
#include "core/prefs/ZuPrefs.h"
#include "support/TestEnvironment.h"

#include "GuiTestHelpers.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// The lookup matches type and name together, so a control of another type counts as missing.
// EXPECT is used because ASSERT cannot appear in a function that returns a value.
template <typename T> T* control(QWidget* window, const QString& name)
{
    auto* found = window->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name.toStdString();
    return found;
}

// Brings the tab that holds `widget` to the front by clicking its tab, as the user would.
void showTabOf(QWidget* window, QWidget* widget)
{
    auto* tabs = control<QTabWidget>(window, u"preferencesView"_s);
    for (int i = 0; i < tabs->count(); ++i) {
        // isAncestorOf looks through all levels of nesting, so the control may sit inside group
        // boxes on the page.
        if (tabs->widget(i)->isAncestorOf(widget)) {
            // tabRect is in the tab bar's own coordinates, so the click has to go to the bar and
            // not to the tab widget.
            QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
            // A failed ASSERT leaves this helper alone; the calling test carries on with the
            // failure recorded.
            ASSERT_EQ(tabs->currentIndex(), i);
            return;
        }
    }
    ADD_FAILURE() << "no tab holds " << widget->objectName().toStdString();
}

// Looking the control up as QAbstractButton lets the same helper serve check boxes and radio
// buttons.
void click(QWidget* window, const QString& name)
{
    auto* button = control<QAbstractButton>(window, name);
    showTabOf(window, button);
    // Clicks near the left edge, at mid height, where the indicator is. The default point is the
    // widget's centre, which in a box stretched wider than its text can be blank space that takes
    // no click.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// Opens the pop-up menu with a click and clicks the item.
void choose(QWidget* window, const QString& name, int item)
{
    auto* menu = control<QComboBox>(window, name);
    showTabOf(window, menu);
    QTest::mouseClick(menu, Qt::LeftButton);
    QAbstractItemView* list = menu->view();
    // The list opens in a pop-up window of its own, so that window is the one to wait for; the row
    // geometry is read after it is up.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
    // The item's row, across the middle of the list (an item may be wider than the list).
    const QPoint itemPoint(list->viewport()->width() / 2,
                           list->visualRect(list->model()->index(item, 0)).center().y());
    // The open menu takes no release that comes as quickly as a double click's.
    QTest::qWait(QApplication::doubleClickInterval() + 20);
    // Moves the pointer onto the row first, so that the list sees it arrive there before the
    // press.
    QTest::mouseMove(list->viewport(), itemPoint);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, itemPoint);
    // Confirms that the click reached the intended row, so a missed click is reported here with
    // the menu's name and not just as a wrong stored value later.
    EXPECT_EQ(menu->currentIndex(), item) << name.toStdString();
}

// Replaces the field's text: everything is selected and deleted before typing. Without that,
// typing "%m (%d)" into a field that holds "%m" would join the two texts.
void type(QWidget* window, const QString& name, const QString& text)
{
    auto* field = control<QLineEdit>(window, name);
    showTabOf(window, field);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

bool checked(QWidget* window, const QString& name)
{
    return control<QAbstractButton>(window, name)->isChecked();
}

// isEnabled is also false when a parent is disabled, so this tells whether the user can operate
// the control, whichever level was switched off.
bool enabled(QWidget* window, const QString& name)
{
    return control<QWidget>(window, name)->isEnabled();
}

// The names of an option list, sorted and joined, so that a failure reads plainly.
std::string names(const QStringList& list)
{
    // Sorts a copy, as the argument is const. Order stops mattering in comparisons, but duplicates
    // stay in, so an option stored twice still makes a test fail.
    QStringList sorted = list;
    sorted.sort();
    return sorted.join(u", "_s).toStdString();
}

// An invalid variant turns into an empty list and so into an empty string; a test that must tell
// "not stored" from "stored empty" checks isValid() itself.
std::string names(const QVariant& list)
{
    return names(list.toStringList());
}

} // namespace

// Gives the tests fresh preferences with known precisions and output patterns, and a logic object
// whose callbacks are recorded in `events` in the order they are called.
class PreferencesWindowTest : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        test::IsolatedTest::SetUp();
        freshPrefs();
        // The precisions differ between menus, so mixing up prices (4) and bccAmounts (3) would
        // show as a wrong index in the tests.
        gPrefs->setInteger(2, settings::amountsPrecision);
        gPrefs->setInteger(4, settings::pricesPrecision);
        gPrefs->setInteger(2, settings::sharesPrecision);
        gPrefs->setInteger(3, settings::bccAmountsPrecision);
        gPrefs->setObject(u"%d"_s, settings::descriptionOutput);
        gPrefs->setObject(u"%m"_s, settings::memoOutput);
        // The callbacks append to a member through `this`, so the log also covers calls made while
        // the window is opening or closing.
        logic.disableMenuItems = [this] { events.append(u"disable"_s); };
        logic.enableMenuItems = [this] { events.append(u"enable"_s); };
        logic.setDecimalSeparator = [this](const QString& separator) {
            events.append(u"separator "_s + separator);
        };
    }

    // Replaces the whole option list, so options not named here are off when the window opens.
    void storeOptions(const QStringList& names)
    {
        QVariantList list;
        for (const QString& name : names)
            list.append(name);
        gPrefs->setObject(list, options::listKey);
    }
    std::string storedOptions() const { return names(gPrefs->objectForKey(options::listKey)); }

    // Opens the window through its entry point and works in it while it shows; answers whether
    // the window was confirmed.
    bool run(std::function<void(QWidget*)> act)
    {
        // The handler has to be registered before display(), which answers only when the window
        // has been confirmed or cancelled; registered afterwards, it would come too late to act.
        test::whenShown(u"preferencesWindow"_s, std::move(act));
        return PreferencesWindow::display(nullptr, logic);
    }

    PreferencesDialog logic;
    QStringList events;
};

// The other tests find controls by these names, so a renamed control shows up here first. Ids
// matter as well as names: the button with id 2 must be the one called categoryRadio2.
TEST_F(PreferencesWindowTest, everyControlCarriesItsOutletNameAndTheRadiosTheirTags)
{
    bool confirmed = run([](QWidget* window) {
        // The results are dropped on purpose: control() itself reports a failure when a name is
        // missing or belongs to another type.
        for (const QString& name : {u"append"_s,
                                    u"showAllAccountNames"_s,
                                    u"runAutomatically"_s,
                                    u"qifConfirmAllTransactions"_s,
                                    u"textConfirmAllTransactions"_s,
                                    u"treatMemoAsDescription"_s,
                                    u"leaveBlankDescriptionsBlank"_s,
                                    u"longestMatch"_s,
                                    u"updateCategoryWhenDescriptionChanged"_s,
                                    u"matchDescriptionWithContains"_s,
                                    u"quicken2003"_s,
                                    u"formatFirstMatch"_s,
                                    u"useOFXTRNTYPE"_s,
                                    u"initialCaps"_s,
                                    u"outputDashDates"_s,
                                    u"removeLongNumber"_s,
                                    u"outputEuropeanAmounts"_s,
                                    u"outputEuropeanDates"_s,
                                    u"europeanDates"_s,
                                    u"secondQIFEuropeanDates"_s,
                                    u"checkForUpdates"_s})
            control<QCheckBox>(window, name);
        for (const QString& name :
             {u"clearedStatusBankTransactions"_s, u"clearedStatusCreditCardTransactions"_s,
              u"clearedStatusInvestmentTransactions"_s, u"clearedStatusUnknownTransactions"_s,
              u"descriptionMemoMatchPopup"_s, u"bccAmountsPrecision"_s, u"amountsPrecision"_s,
              u"sharesPrecision"_s, u"pricesPrecision"_s})
            control<QComboBox>(window, name);
        control<QLabel>(window, u"showAllAccountNamesHelp"_s);
        control<QLineEdit>(window, u"descriptionOutput"_s);
        control<QLineEdit>(window, u"memoOutput"_s);
        auto* categories = control<QButtonGroup>(window, u"categoryRadioButtons"_s);
        for (int tag = 0; tag < 4; ++tag)
            EXPECT_EQ(categories->id(control<QRadioButton>(window, u"categoryRadio%1"_s.arg(tag))), tag);
        auto* cancelRows = control<QButtonGroup>(window, u"cancelRadioButtons"_s);
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(cancelRows->id(control<QRadioButton>(window, u"cancelRadio%1"_s.arg(row))), row);
        // A first entry of "2" and five entries are what the index arithmetic rests on: index 0
        // stands for precision 2 and index 4 for precision 6.
        EXPECT_EQ(control<QComboBox>(window, u"pricesPrecision"_s)->itemText(0), u"2"_s);
        EXPECT_EQ(control<QComboBox>(window, u"pricesPrecision"_s)->count(), 5);
        QTest::mouseClick(control<QPushButton>(window, u"cancelButton"_s), Qt::LeftButton);
    });
    EXPECT_FALSE(confirmed);
}

TEST_F(PreferencesWindowTest, opensWithTheStoredSettingsAndConfirmingUnchangedKeepsThem)
{
    // The options expected to survive a confirm. They are kept in a variable because the same list
    // is compared with the store afterwards.
    const QStringList shown{options::append,
                            options::showAllAccountNames,
                            options::confirmAllTransactions,
                            options::longestInstructionMatch,
                            options::europeanDates,
                            options::markBankTransactionsAsCleared,
                            options::markInvestmentTransactionsAsUncleared,
                            options::matchMemoThenDescription,
                            options::baseCategoriesOnCategories,
                            options::justFinishLater};
    // Two more options go in that must not come back out: accountsInCategories, and a bank
    // "uncleared" mark that contradicts the "cleared" one in the list above.
    storeOptions(shown +
                 QStringList{options::accountsInCategories, options::markBankTransactionsAsUncleared});
    gPrefs->setBool(false, settings::automaticUpdateChecks);
    gPrefs->setObject(u"%d / %m"_s, settings::descriptionOutput);

    const bool confirmed = run([](QWidget* window) {
        EXPECT_TRUE(checked(window, u"append"_s));
        EXPECT_TRUE(checked(window, u"showAllAccountNames"_s));
        EXPECT_TRUE(enabled(window, u"showAllAccountNames"_s));
        EXPECT_TRUE(enabled(window, u"showAllAccountNamesHelp"_s));
        EXPECT_TRUE(checked(window, u"qifConfirmAllTransactions"_s));
        EXPECT_TRUE(checked(window, u"longestMatch"_s));
        EXPECT_TRUE(checked(window, u"europeanDates"_s));
        // A single stored option, europeanDates, has to tick both boxes.
        EXPECT_TRUE(checked(window, u"secondQIFEuropeanDates"_s));
        EXPECT_FALSE(checked(window, u"runAutomatically"_s));
        EXPECT_FALSE(checked(window, u"checkForUpdates"_s));
        // Disabled because baseCategoriesOnCategories selects categoryRadio1; the box is available
        // with categoryRadio0.
        EXPECT_FALSE(enabled(window, u"updateCategoryWhenDescriptionChanged"_s));
        // Index 0 is no mark, 1 is cleared and 2 is uncleared. With both bank marks stored,
        // cleared wins.
        EXPECT_EQ(control<QComboBox>(window, u"clearedStatusBankTransactions"_s)->currentIndex(), 1);
        EXPECT_EQ(control<QComboBox>(window, u"clearedStatusInvestmentTransactions"_s)->currentIndex(), 2);
        EXPECT_EQ(control<QComboBox>(window, u"clearedStatusCreditCardTransactions"_s)->currentIndex(), 0);
        EXPECT_EQ(control<QComboBox>(window, u"descriptionMemoMatchPopup"_s)->currentIndex(), 2);
        // Stored 4 is shown at index 4 - 2 = 2; in the next line, stored 3 is shown at index 1.
        EXPECT_EQ(control<QComboBox>(window, u"pricesPrecision"_s)->currentIndex(), 2);
        EXPECT_EQ(control<QComboBox>(window, u"bccAmountsPrecision"_s)->currentIndex(), 1);
        EXPECT_TRUE(checked(window, u"categoryRadio1"_s));
        EXPECT_TRUE(checked(window, u"cancelRadio1"_s));
        EXPECT_EQ(control<QLineEdit>(window, u"descriptionOutput"_s)->text(), u"%d / %m"_s);
        EXPECT_EQ(control<QLineEdit>(window, u"memoOutput"_s)->text(), u"%m"_s);
        QTest::mouseClick(control<QPushButton>(window, u"okButton"_s), Qt::LeftButton);
    });
    EXPECT_TRUE(confirmed);
    // Confirming writes the list anew from the controls and adds converted22. The two extra
    // options are gone, so "unchanged" means the settings the window shows, not the raw list.
    EXPECT_EQ(storedOptions(), names(shown + QStringList{options::converted22}));
    EXPECT_EQ(gPrefs->objectForKey(settings::automaticUpdateChecks), QVariant(false));
    EXPECT_EQ(gPrefs->integerForKey(settings::pricesPrecision), 4);
    EXPECT_EQ(gPrefs->integerForKey(settings::bccAmountsPrecision), 3);
    EXPECT_EQ(gPrefs->objectForKey(settings::descriptionOutput), QVariant(u"%d / %m"_s));
    // The separator is set between disable and enable. It is a point because outputEuropeanAmounts
    // is not among the stored options.
    EXPECT_EQ(events, (QStringList{u"disable"_s, u"separator ."_s, u"enable"_s}));
}

// Nothing here checks for updates: the window has no update box to offer, and a setting that a
// store carries stays as it is.
TEST_F(PreferencesWindowTest, theUpdateBoxIsNotShownAndTheStoredSettingStays)
{
    // True here, against false in the test before, so a window that wrote one fixed value on
    // confirming would fail one of the two.
    gPrefs->setBool(true, settings::automaticUpdateChecks);
    const bool confirmed = run([](QWidget* window) {
        EXPECT_TRUE(control<QWidget>(window, u"checkForUpdatesBox"_s)->isHidden());
        EXPECT_FALSE(control<QCheckBox>(window, u"checkForUpdates"_s)->isVisibleTo(window));
        QTest::mouseClick(control<QPushButton>(window, u"okButton"_s), Qt::LeftButton);
    });
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(gPrefs->objectForKey(settings::automaticUpdateChecks), QVariant(true));
}

// Goes through real clicks and menus, so it covers the way from control to stored key. Each
// clicked box is a toggle, which makes the options stored beforehand part of the expected result.
TEST_F(PreferencesWindowTest, whatTheUserSetsIsWhatConfirmingStores)
{
    storeOptions({options::textConfirmAllTransactions, options::converted22});
    const bool confirmed = run([](QWidget* window) {
        click(window, u"runAutomatically"_s);
        // This option starts out stored, so the click turns it off and it is absent from the
        // expected list.
        click(window, u"textConfirmAllTransactions"_s);
        click(window, u"cancelRadio0"_s);
        click(window, u"initialCaps"_s);
        click(window, u"outputEuropeanDates"_s);
        click(window, u"outputEuropeanAmounts"_s);
        click(window, u"quicken2003"_s);
        // Index 2 is the uncleared mark for credit cards; in the next line, index 1 means
        // description first, then memo.
        choose(window, u"clearedStatusCreditCardTransactions"_s, 2);
        choose(window, u"descriptionMemoMatchPopup"_s, 1);
        // Index 4 is stored as precision 4 + 2 = 6, and index 0 in the next line as precision 2,
        // which covers both ends of the range.
        choose(window, u"pricesPrecision"_s, 4);
        choose(window, u"bccAmountsPrecision"_s, 0);
        type(window, u"memoOutput"_s, u"%m (%d)"_s);
        QTest::mouseClick(control<QPushButton>(window, u"okButton"_s), Qt::LeftButton);
    });
    EXPECT_TRUE(confirmed);
    EXPECT_EQ(storedOptions(),
              names(QStringList{options::runAutomatically, options::justStop, options::initialCaps,
                                options::outputEuropeanDates, options::outputEuropeanAmounts,
                                options::quicken2003, options::markCreditCardTransactionsAsUncleared,
                                options::matchDescriptionThenMemo, options::converted22}));
    // The setting was not stored before, and confirming must not create it.
    EXPECT_FALSE(gPrefs->objectForKey(settings::automaticUpdateChecks).isValid());
    EXPECT_EQ(gPrefs->integerForKey(settings::pricesPrecision), 6);
    EXPECT_EQ(gPrefs->integerForKey(settings::bccAmountsPrecision), 2);
    EXPECT_EQ(gPrefs->objectForKey(settings::memoOutput), QVariant(u"%m (%d)"_s));
    // The outputEuropeanDates box decides this pattern. It has to reach the stored setting and
    // also the global format object checked next.
    EXPECT_EQ(gPrefs->objectForKey(settings::outputDateFormat), QVariant(u"d/M/yyyy"_s));
    EXPECT_EQ(gOutputDateLongFormat.pattern(), u"d/M/yyyy"_s);
    // outputEuropeanAmounts was ticked, so the separator handed over is a comma.
    EXPECT_EQ(events, (QStringList{u"disable"_s, u"separator ,"_s, u"enable"_s}));
}

// The output text encoding: the stored one shown, the chosen one stored under its key, and the
// input's own (the default) not stored at all.
TEST_F(PreferencesWindowTest, theOutputTextEncodingIsShownAndStored)
{
    gPrefs->setObject(u"utf-8"_s, settings::outputTextEncoding);
    bool confirmed = run([](QWidget* window) {
        auto* menu = control<QComboBox>(window, u"outputTextEncoding"_s);
        EXPECT_EQ(menu->count(), 4);
        EXPECT_EQ(menu->itemText(0), u"The input's own"_s);
        EXPECT_EQ(menu->currentText(), u"UTF-8"_s);
        choose(window, u"outputTextEncoding"_s, 2);
        QTest::mouseClick(control<QPushButton>(window, u"okButton"_s), Qt::LeftButton);
    });
    EXPECT_TRUE(confirmed);
    // The stored value is the lower-case name, while the menu shows "Windows-1252".
    EXPECT_EQ(gPrefs->objectForKey(settings::outputTextEncoding), QVariant(u"windows-1252"_s));

    // A second window on the same preferences checks that the stored name is mapped back to its
    // menu entry.
    confirmed = run([](QWidget* window) {
        EXPECT_EQ(control<QComboBox>(window, u"outputTextEncoding"_s)->currentText(), u"Windows-1252"_s);
        choose(window, u"outputTextEncoding"_s, 0);
        QTest::mouseClick(control<QPushButton>(window, u"okButton"_s), Qt::LeftButton);
    });
    EXPECT_TRUE(confirmed);
    // The key has to be absent, not empty: choosing index 0 removes the "windows-1252" stored by
    // the first run.
    EXPECT_FALSE(gPrefs->objectForKey(settings::outputTextEncoding).isValid());
}

// Removing the output path takes effect at the click, unlike the options, which wait for
// confirming. The test cancels at the end to show that difference.
TEST_F(PreferencesWindowTest, appendEnablesShowingAllAccountsAndForgetsTheOutputFileEvenWhenCancelled)
{
    // The path is an entry inside a map stored under controlSettings, so the checks look in the
    // map and not for a key of its own.
    gPrefs->setObject(QVariantMap{{settings::control::outputFilePath, u"/tmp/out.qif"_s}},
                      settings::controlSettings);
    bool removedAtOnce = false;
    const bool confirmed = run([&](QWidget* window) {
        EXPECT_FALSE(enabled(window, u"showAllAccountNames"_s));
        EXPECT_FALSE(enabled(window, u"showAllAccountNamesHelp"_s));

        click(window, u"append"_s);
        EXPECT_TRUE(enabled(window, u"showAllAccountNames"_s));
        EXPECT_TRUE(enabled(window, u"showAllAccountNamesHelp"_s));
        // Read straight after the first click on append, while the window is still open; a check
        // after closing could not tell whether the click or the cancelling removed the path.
        removedAtOnce = !gPrefs->objectForKey(settings::controlSettings)
                             .toMap()
                             .contains(settings::control::outputFilePath);
        click(window, u"showAllAccountNames"_s);
        EXPECT_TRUE(checked(window, u"showAllAccountNames"_s));

        // Switching append off has to clear the dependent box as well as disable it, otherwise
        // showAllAccountNames would stay ticked where the user cannot reach it.
        click(window, u"append"_s);
        EXPECT_FALSE(checked(window, u"showAllAccountNames"_s));
        EXPECT_FALSE(enabled(window, u"showAllAccountNames"_s));
        EXPECT_FALSE(enabled(window, u"showAllAccountNamesHelp"_s));

        // Leaves append on when cancelling, so that a cancel which stored the options by mistake
        // would leave a list behind.
        click(window, u"append"_s);
        QTest::mouseClick(control<QPushButton>(window, u"cancelButton"_s), Qt::LeftButton);
    });
    EXPECT_FALSE(confirmed);
    EXPECT_TRUE(removedAtOnce);
    EXPECT_FALSE(
        gPrefs->objectForKey(settings::controlSettings).toMap().contains(settings::control::outputFilePath));
    // No list was stored in this test, so an invalid value proves that none was written, not even
    // an empty one.
    EXPECT_FALSE(gPrefs->objectForKey(options::listKey).isValid());
    // Disable and enable stay paired on cancelling too, but no separator is set.
    EXPECT_EQ(events, (QStringList{u"disable"_s, u"enable"_s}));
}

// The clicks alternate between the boxes to test both directions: the first turns both on, the
// second turns both off from the other box, and the third turns them on again.
TEST_F(PreferencesWindowTest, theTwoEuropeanDateBoxesInTheirTwoPlacesFollowEachOther)
{
    const bool confirmed = run([](QWidget* window) {
        click(window, u"europeanDates"_s);
        EXPECT_TRUE(checked(window, u"secondQIFEuropeanDates"_s));
        click(window, u"secondQIFEuropeanDates"_s);
        EXPECT_FALSE(checked(window, u"europeanDates"_s));
        click(window, u"secondQIFEuropeanDates"_s);
        EXPECT_TRUE(checked(window, u"europeanDates"_s));
        QTest::mouseClick(control<QPushButton>(window, u"okButton"_s), Qt::LeftButton);
    });
    EXPECT_TRUE(confirmed);
    // Two ticked boxes give one entry; names() keeps duplicates, so storing it twice would fail.
    EXPECT_EQ(storedOptions(), names(QStringList{options::europeanDates, options::converted22}));
}

TEST_F(PreferencesWindowTest, aCategoryChoiceOtherThanInstructionsSwitchesUpdatingTheCategoryOff)
{
    storeOptions({options::updateCategoryWhenDescriptionChanged});
    const bool confirmed = run([](QWidget* window) {
        // No category option is stored, and categoryRadio0 is then the selected choice.
        EXPECT_TRUE(checked(window, u"categoryRadio0"_s));
        EXPECT_TRUE(checked(window, u"updateCategoryWhenDescriptionChanged"_s));
        for (int tag : {1, 2, 3}) {
            // Going back to radio 0 makes the box available again after the previous round
            // disabled it.
            click(window, u"categoryRadio0"_s);
            EXPECT_TRUE(enabled(window, u"updateCategoryWhenDescriptionChanged"_s));
            // The box is ticked in the first round, where a click would turn it off; in later
            // rounds the radio change has cleared it, so it needs a click.
            if (!checked(window, u"updateCategoryWhenDescriptionChanged"_s))
                click(window, u"updateCategoryWhenDescriptionChanged"_s);
            click(window, u"categoryRadio%1"_s.arg(tag));
            EXPECT_FALSE(checked(window, u"updateCategoryWhenDescriptionChanged"_s)) << tag;
            EXPECT_FALSE(enabled(window, u"updateCategoryWhenDescriptionChanged"_s)) << tag;
        }
        // The loop ends on radio 3, so radio 2 is picked here to have a known option,
        // useCategoriesIfPresent, to compare with.
        click(window, u"categoryRadio2"_s);
        QTest::mouseClick(control<QPushButton>(window, u"okButton"_s), Qt::LeftButton);
    });
    EXPECT_TRUE(confirmed);
    // The option stored at the start is gone: switching the box off reaches the store on
    // confirming.
    EXPECT_EQ(storedOptions(), names(QStringList{options::useCategoriesIfPresent, options::converted22}));
}

TEST_F(PreferencesWindowTest, escapeCancelsWithoutStoringAnything)
{
    // Confirming would drop this option and add converted22, so finding the list unaltered shows
    // that cancelling did not rewrite it.
    storeOptions({options::accountsInCategories});
    const bool confirmed = run([](QWidget* window) {
        click(window, u"runAutomatically"_s);
        type(window, u"descriptionOutput"_s, u"changed"_s);
        QTest::keyClick(window, Qt::Key_Escape);
    });
    EXPECT_FALSE(confirmed);
    EXPECT_EQ(storedOptions(), names(QStringList{options::accountsInCategories}));
    // Still the "%d" from SetUp, although the field held "changed" when Escape was pressed.
    EXPECT_EQ(gPrefs->objectForKey(settings::descriptionOutput), QVariant(u"%d"_s));
    EXPECT_EQ(events, (QStringList{u"disable"_s, u"enable"_s}));
}
