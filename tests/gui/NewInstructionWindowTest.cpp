// The new-instruction window driven as a user drives it, over a real walk of a small QIF file
// whose transactions match no instruction yet.
#include "BankWindowsFixture.h"

#include "core/rules/Categories.h"
#include "core/rules/Descriptions.h"
#include "gui/bank/NewInstructionWindow.h"

#include <QTabBar>
#include <QTabWidget>

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;

// Adds fixed lists of categories and descriptions to the bank windows fixture, and helpers for the
// state of one new-instruction window. Each test sets options and instructions first, then calls
// walk(), which stops at the first transaction that needs the user; the test then acts on the
// window and checks the stored instructions and the walk's counters.
class NewInstructionWindowTest : public BankWindowsTest {
protected:
    void SetUp() override
    {
        BankWindowsTest::SetUp();
        // The tests lean on these exact entries: "Din" completes to Dining and "Acme" to Acme
        // Hardware, while Café Treats is absent and so counts as a new category.
        Categories().setCategoriesArray({u"Dining"_s, u"Hardware"_s, u"Salary"_s});
        Descriptions().setDescriptionsArray({u"Acme Hardware"_s});
    }

    static bool enabled(QWidget* window, const QString& name)
    {
        // isEnabled() is also false when a parent widget is disabled, so this tells whether the
        // user could really use the widget.
        return find<QWidget>(window, name)->isEnabled();
    }

    // Instructions for the two transactions after the first, so that the walk ends once the
    // first has one.
    static void instructionsForTheOthers()
    {
        // Under prefix matching ACME fits ACME STORE 12 and PAYROLL fits PAYROLL DEPOSIT. Call
        // this before walk(), so that neither transaction stops it.
        addInstruction({{instr::descriptionMatch, u"ACME"_s}, {instr::category, u"Hardware"_s}});
        addInstruction({{instr::descriptionMatch, u"PAYROLL"_s}, {instr::category, u"Salary"_s}});
    }

    // The text fields of `window` whose cursor blinks: their line control's blink timer runs.
    static QStringList blinkingFields(QWidget* window)
    {
        // An event filter that counts the timer events of the object it is installed on. One
        // counter serves one field, so the ticks can be told apart afterwards.
        struct TimerCount : QObject {
            using QObject::QObject;
            int ticks = 0;
            bool eventFilter(QObject*, QEvent* event) override
            {
                if (event->type() == QEvent::Timer)
                    ++ticks;
                // False passes the event on, so the control still gets its timer events and blinks
                // as if nobody watched.
                return false;
            }
        };
        QList<std::pair<QLineEdit*, TimerCount*>> counted;
        for (QLineEdit* field : window->findChildren<QLineEdit*>()) {
            for (QObject* control : field->children()) {
                // QWidgetLineControl is a private Qt class that cannot be named in a cast, so it
                // is recognised by its class name among the field's children. If Qt renamed it, no
                // field would be counted and the result would be empty.
                if (qstrcmp(control->metaObject()->className(), "QWidgetLineControl") == 0) {
                    // The field is the parent, so the counter cannot outlive it even if the field
                    // goes away before the delete below.
                    auto* count = new TimerCount(field);
                    control->installEventFilter(count);
                    counted.append({field, count});
                }
            }
        }
        // The wait scales with the flash time, so a running blink timer fires several times within
        // it; at 40 ms it lasts 240 ms. A flash time of zero means no blinking and would leave
        // nothing to count.
        QTest::qWait(6 * QApplication::cursorFlashTime());
        QStringList blinking;
        for (const auto& [field, count] : counted) {
            if (count->ticks > 0) {
                // The line edit inside an editable combo box is reported under the combo's object
                // name, because that is the name the tests use for the field.
                QWidget* named =
                    qobject_cast<ZuNSComboBoxPlus*>(field->parentWidget()) ? field->parentWidget() : field;
                blinking.append(named->objectName());
            }
            // Deleting the counter also uninstalls it as an event filter, so nothing from this
            // call is still watching when the function is called again.
            delete count;
        }
        return blinking;
    }

    static void clickTab(QWidget* window, int index)
    {
        // Clicks the middle of the tab's rectangle in the tab bar, as a user would, instead of
        // setting the index. A failed assertion here leaves only this helper; the calling test
        // goes on.
        auto* tabs = find<QTabWidget>(window, u"instructionTabView"_s);
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
        ASSERT_EQ(tabs->currentIndex(), index);
    }
};

TEST_F(NewInstructionWindowTest, anUnmatchedTransactionAsksForAnInstruction)
{
    walk(u"three-for-the-dialogues.qif"_s);
    QWidget* window = newInstruction();
    ASSERT_TRUE(window);
    // With no instruction stored there is nothing to confirm, so the walk must stop at this window
    // and not at the confirmation.
    EXPECT_FALSE(visibleWindow(u"confirmInstructionWindow"_s));
    EXPECT_EQ(window->windowTitle(), u"Create New Instruction"_s);
    EXPECT_FALSE(window->isModal());
    EXPECT_EQ(
        textOf(window, u"newInstructionPrompt"_s),
        u"The transaction shown above does not match any instruction that Tallyfox already knows about.  "
        "Please specify how you would like transactions matching this description to be handled in the "
        "future."_s);

    expectShown(window,
                {
                    {"dateText", u"1/5/2024"_s},
                    {"descriptionText", u"COFFEE HOUSE 1234"_s},
                    {"memoText", u"Morning"_s},
                    {"amountText", u"-4.50"_s},
                    {"matchLabel", u"When a description starts with:"_s},
                    {"descriptionMatchText", u"COFFEE HOUSE 1234"_s},
                    {"matchDescriptionHelp", u"(You can shorten the string above for future matches)"_s},
                    {"categoryText", u""_s},
                });
    // Hidden at the start are the fields behind switches that are off, the notices that do not
    // apply yet, the number, which this record lacks, and the Back button, which the tests see
    // only with confirmAllTransactions set.
    expectHidden(window,
                 {"numberLabel", "numberText", "notContainedLabel", "matchCategoryView", "newDescriptionText",
                  "newMemoText", "categoryNewLabel", "instructionSplitsTable", "instructionBackButton"});
    // All of these start off, and a switch left off adds no key to the stored instruction, as the
    // exact comparison in the next test shows.
    for (const char* off :
         {"useDescriptionSwitch", "useMemoSwitch", "categoryConfirmSwitch", "extractNumberSwitch"})
        EXPECT_FALSE(find<QCheckBox>(window, QString::fromLatin1(off))->isChecked()) << off;
    EXPECT_EQ(find<QTabWidget>(window, u"instructionTabView"_s)->currentIndex(), 0);
    EXPECT_TRUE(enabled(window, u"okButton"_s));
    EXPECT_EQ(find<QWidget>(window, u"newInstructionCancelButton"_s)->toolTip(),
              u"Stops processing the transactions without changing the output file. (Esc)"_s);
    EXPECT_EQ(find<QAbstractButton>(window, u"instructionAddRemoveSplitsButton"_s)->text(), u"Add Splits"_s);

    // The cursor waits at the end of the match text.
    QLineEdit* match = lineEdit(window, u"descriptionMatchText"_s);
    EXPECT_TRUE(match->hasFocus());
    EXPECT_EQ(match->cursorPosition(), match->text().size());
    EXPECT_FALSE(match->hasSelectedText());
}

TEST_F(NewInstructionWindowTest, aShortenedMatchAndACategoryMakeTheInstructionThatConvertsTheTransaction)
{
    instructionsForTheOthers();
    walk(u"three-for-the-dialogues.qif"_s);
    QWidget* window = newInstruction();
    ASSERT_TRUE(window);
    // In prefix mode the match can be shortened, not lengthened.
    key(window, u"descriptionMatchText"_s, Qt::Key_Backspace, 11);
    // COFFEE HOUSE 1234 has 17 characters, so 11 backspaces leave the 6 of COFFEE. The X would
    // make COFFEEX, which the description does not start with, so the field refuses it.
    type(window, u"descriptionMatchText"_s, u"X"_s, false);
    EXPECT_EQ(textOf(window, u"descriptionMatchText"_s), u"COFFEE"_s);
    type(window, u"categoryText"_s, u"Café Treats"_s);
    // Café Treats is not in the list from SetUp, so the notice appears; a listed category leaves
    // it hidden.
    EXPECT_TRUE(isShown(window, u"categoryNewLabel"_s));
    EXPECT_EQ(textOf(window, u"categoryNewLabel"_s), u"NEW Category Above"_s);
    click(window, u"okButton"_s);

    const std::optional<InstructionRecord> stored =
        Instructions().instructionMatching(u"COFFEE HOUSE 1234"_s, instr::descriptionMatch);
    ASSERT_TRUE(stored.has_value());
    // The whole record is compared, so an extra key, such as an empty memo or a flag for a switch
    // that is off, would fail here.
    EXPECT_EQ(*stored, (InstructionRecord{{instr::descriptionMatch, u"COFFEE"_s},
                                          {instr::category, u"Café Treats"_s}}));
    // Accepting the instruction also adds its new category to the known ones, so it is no longer
    // new the next time.
    EXPECT_TRUE(Categories().getCategoriesArray().contains(u"Café Treats"_s));
    // The walk ran the coffee again with its new instruction, and went on to the end.
    EXPECT_FALSE(window->isVisible());
    // One end and three written records: the coffee through the instruction just made, the other
    // two through theirs, with no further window in between.
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(written, 3);
    // The instruction gives only a category, so the coffee keeps its full description and its
    // memo; COFFEE serves for matching and is not written out.
    EXPECT_EQ(output,
              header +
                  qif(u"1/5/2024"_s, u"COFFEE HOUSE 1234"_s, u"Morning"_s, u"-4.50"_s, u"Café Treats"_s) +
                  qif(u"1/6/2024"_s, u"ACME STORE 12"_s, QString(), u"-45.00"_s, u"Hardware"_s) +
                  qif(u"1/7/2024"_s, u"PAYROLL DEPOSIT"_s, u"January"_s, u"1500.00"_s, u"Salary"_s));
}

TEST_F(NewInstructionWindowTest, theSwitchesShowTheirFieldsAndTheInstructionTakesThem)
{
    instructionsForTheOthers();
    walk(u"three-for-the-dialogues.qif"_s);
    QWidget* window = newInstruction();
    ASSERT_TRUE(window);

    click(window, u"useDescriptionSwitch"_s);
    EXPECT_TRUE(isShown(window, u"newDescriptionText"_s));
    EXPECT_EQ(textOf(window, u"newDescriptionText"_s), u"COFFEE HOUSE 1234"_s) << "starts as the description";
    // Turning a switch on moves the cursor to the field it reveals, so the user can type at once.
    EXPECT_TRUE(lineEdit(window, u"newDescriptionText"_s)->hasFocus());
    type(window, u"newDescriptionText"_s, u"Coffee House"_s);

    click(window, u"useMemoSwitch"_s);
    EXPECT_TRUE(isShown(window, u"newMemoText"_s));
    // Unlike the description, the replacement memo starts empty, although the transaction has the
    // memo Morning.
    EXPECT_EQ(textOf(window, u"newMemoText"_s), u""_s);
    EXPECT_TRUE(lineEdit(window, u"newMemoText"_s)->hasFocus());
    type(window, u"newMemoText"_s, u"Coffee"_s);
    // Off and on again, the description starts afresh from the transaction.
    click(window, u"useDescriptionSwitch"_s);
    // The field held Coffee House when it was switched off; it has to be typed again below because
    // switching on discards it.
    EXPECT_FALSE(isShown(window, u"newDescriptionText"_s));
    click(window, u"useDescriptionSwitch"_s);
    EXPECT_EQ(textOf(window, u"newDescriptionText"_s), u"COFFEE HOUSE 1234"_s);
    type(window, u"newDescriptionText"_s, u"Coffee House"_s);

    // The number switch shows the digits of the description while the record has no number.
    click(window, u"extractNumberSwitch"_s);
    EXPECT_TRUE(isShown(window, u"numberText"_s));
    EXPECT_EQ(textOf(window, u"numberText"_s), u"1234"_s);

    type(window, u"categoryText"_s, u"Din"_s);
    EXPECT_EQ(textOf(window, u"categoryText"_s), u"Dining"_s) << "completed from the list";
    // After completion the field holds Dining, a known category, so the typed fragment "Din" must
    // not count as a new one.
    EXPECT_FALSE(isShown(window, u"categoryNewLabel"_s));
    click(window, u"categoryConfirmSwitch"_s);
    click(window, u"okButton"_s);

    const std::optional<InstructionRecord> stored =
        Instructions().instructionMatching(u"COFFEE HOUSE 1234"_s, instr::descriptionMatch);
    ASSERT_TRUE(stored.has_value());
    // Each switch that was turned on leaves one key: the texts as typed and the two flags as
    // ruleFlagOn. The number is stored as a flag and not as 1234, so the digits are taken anew
    // from each transaction that matches.
    EXPECT_EQ(*stored, (InstructionRecord{{instr::descriptionMatch, u"COFFEE HOUSE 1234"_s},
                                          {instr::newDescription, u"Coffee House"_s},
                                          {instr::newMemo, u"Coffee"_s},
                                          {instr::category, u"Dining"_s},
                                          {instr::categoryConfirm, ruleFlagOn},
                                          {instr::number, ruleFlagOn}}));
    // A replacement description becomes a known one, just as a new category does.
    EXPECT_TRUE(Descriptions().getDescriptionsArray().contains(u"Coffee House"_s));
    // The instruction asks for confirmation: the coffee is shown in the confirmation window.
    EXPECT_FALSE(window->isVisible());
    QWidget* confirm = confirmation();
    ASSERT_TRUE(confirm);
    // The confirmation shows the result of the instruction: the replacement description, and the
    // number 1234 taken from the original one, which the replacement no longer contains.
    EXPECT_EQ(textOf(confirm, u"confirmedDescriptionText"_s), u"Coffee House"_s);
    EXPECT_EQ(textOf(confirm, u"confirmNumberText"_s), u"1234"_s);
}

TEST_F(NewInstructionWindowTest, inContainsModeOKWaitsForAMatchTheDescriptionContains)
{
    // Set before the walk, so the window opens in contains mode with its own label and help text.
    setOptions({options::matchDescriptionWithContains});
    walk(u"three-for-the-dialogues.qif"_s);
    QWidget* window = newInstruction();
    ASSERT_TRUE(window);
    EXPECT_EQ(textOf(window, u"matchLabel"_s), u"When a description contains:"_s);
    EXPECT_EQ(textOf(window, u"matchDescriptionHelp"_s),
              u"(You can edit the string above as long as it matches the description)"_s);
    // "house 12x" occurs nowhere in COFFEE HOUSE 1234, yet the field accepts it. In this mode a
    // wrong match is not refused while typing; it shows the notice and disables OK instead.
    type(window, u"descriptionMatchText"_s, u"house 12x"_s);
    EXPECT_TRUE(isShown(window, u"notContainedLabel"_s));
    EXPECT_FALSE(enabled(window, u"okButton"_s));
    // Return does nothing while OK is disabled.
    key(window, u"descriptionMatchText"_s, Qt::Key_Return);
    EXPECT_TRUE(window->isVisible());
    // Checks the store as well as the window, so an instruction saved by Return without closing
    // the window would be noticed.
    EXPECT_TRUE(Instructions().getInstructionsArray().isEmpty());

    // Removing the x leaves "house 12", which the description contains when case is ignored, so OK
    // comes back at once.
    key(window, u"descriptionMatchText"_s, Qt::Key_Backspace);
    EXPECT_FALSE(isShown(window, u"notContainedLabel"_s));
    EXPECT_TRUE(enabled(window, u"okButton"_s));
    type(window, u"categoryText"_s, u"Dining"_s);
    key(window, u"categoryText"_s, Qt::Key_Return);
    EXPECT_EQ(Instructions().getInstructionsArray().size(), 1);
    // The match is stored as typed, in lower case, and not as the description spells it.
    EXPECT_EQ(Instructions().getInstructionsArray().at(0).toMap().value(instr::descriptionMatch).toString(),
              u"house 12"_s);
}

TEST_F(NewInstructionWindowTest, theAmountTabNeedsADescriptionOnceItsSwitchIsOn)
{
    walk(u"three-for-the-dialogues.qif"_s);
    QWidget* window = newInstruction();
    ASSERT_TRUE(window);
    clickTab(window, 1);
    EXPECT_TRUE(isShown(window, u"amountSwitch"_s));
    EXPECT_TRUE(isShown(window, u"amountSwitchLabel"_s));
    // The switch and the fixed label are alternatives; here the amount part is optional, so the
    // switch is the one shown.
    EXPECT_FALSE(isShown(window, u"amountSwitchFixed"_s));
    // A click on the switch's label turns it on, as one on the switch does.
    QTest::mouseClick(find<QLabel>(window, u"amountSwitchLabel"_s), Qt::LeftButton);
    EXPECT_TRUE(find<QCheckBox>(window, u"amountSwitch"_s)->isChecked());
    // Switching the amount part on makes its description required, and that is still empty.
    EXPECT_FALSE(enabled(window, u"okButton"_s));
    EXPECT_EQ(find<QCheckBox>(window, u"amountConfirmSwitch"_s)->shortcut(), QKeySequence(u"Ctrl+2"_s));

    type(window, u"amountDescriptionText"_s, u"Acme"_s);
    EXPECT_EQ(textOf(window, u"amountDescriptionText"_s), u"Acme Hardware"_s) << "completed from the list";
    EXPECT_TRUE(enabled(window, u"okButton"_s));
    // The label that announces a new category also carries this warning, so its text has to be
    // checked and not just whether it is shown.
    type(window, u"amountCategoryText"_s, u"Tools:"_s);
    EXPECT_EQ(textOf(window, u"amountCategoryNewLabel"_s), u"WARNING: a category cannot end with a :"_s);
    click(window, u"amountUseMemoSwitch"_s);
    EXPECT_TRUE(lineEdit(window, u"amountMemoText"_s)->hasFocus());

    // Switching the amount part off lifts its requirement and hides what depends on it, even
    // though the memo switch was turned on and the category still holds "Tools:".
    click(window, u"amountSwitch"_s);
    EXPECT_TRUE(enabled(window, u"okButton"_s));
    EXPECT_FALSE(isShown(window, u"amountMemoText"_s));
    EXPECT_FALSE(isShown(window, u"amountCategoryNewLabel"_s));
}

TEST_F(NewInstructionWindowTest, anInstructionThatAlreadyMatchesIsReplacedOnlyWhenTheUserAgrees)
{
    // COFFEE exists and asks for confirmation; the walk shows the confirmation, from which the
    // user asks for a new instruction for this transaction.
    addInstruction({{instr::descriptionMatch, u"COFFEE"_s},
                    {instr::category, u"Dining"_s},
                    {instr::categoryConfirm, ruleFlagOn}});
    walk(u"three-for-the-dialogues.qif"_s);
    // The confirmation is left for the new-instruction window through its pop-up, so the existing
    // COFFEE instruction is still stored while the new one is being made.
    chooseFromMenu(confirmation(), u"confirmInstructionPopUp"_s,
                   u"Add New Instruction For This Transaction"_s);
    QWidget* window = newInstruction();
    ASSERT_TRUE(window);
    type(window, u"categoryText"_s, u"Hardware"_s);

    // The answer is queued before the click, because the alert comes up and is answered while the
    // click is being handled.
    user.answerAlert(u"No"_s);
    click(window, u"okButton"_s);
    ASSERT_EQ(user.alerts.size(), 1);
    EXPECT_EQ(user.alerts.at(0).message, u"Instructions Already Exist"_s);
    EXPECT_EQ(user.alerts.at(0).buttons, (QStringList{u"Yes"_s, u"No"_s}));
    EXPECT_TRUE(window->isVisible()) << "No leaves the window open";
    EXPECT_EQ(textOf(window, u"categoryText"_s), u"Hardware"_s);
    // No must leave the store as it was, with COFFEE as its single instruction.
    EXPECT_EQ(Instructions().getInstructionsArray().size(), 1);

    user.answerAlert(u"Yes"_s);
    click(window, u"okButton"_s);
    // The list of alerts keeps growing over the test: two means that the second click asked once
    // more.
    EXPECT_EQ(user.alerts.size(), 2);
    EXPECT_FALSE(window->isVisible());
    const QVariantList stored = Instructions().getInstructionsArray();
    // COFFEE and COFFEE HOUSE 1234 are different keys, so agreeing adds a second instruction and
    // does not overwrite the first.
    ASSERT_EQ(stored.size(), 2) << "the longer match is kept beside the shorter";
    EXPECT_EQ(stored.at(1).toMap().value(instr::descriptionMatch).toString(), u"COFFEE HOUSE 1234"_s);
    EXPECT_EQ(stored.at(1).toMap().value(instr::category).toString(), u"Hardware"_s);
}

TEST_F(NewInstructionWindowTest, skipBackAndCancelLeaveTheWindow)
{
    setOptions({options::confirmAllTransactions});
    walk(u"three-for-the-dialogues.qif"_s);
    QWidget* window = newInstruction();
    ASSERT_TRUE(window);
    EXPECT_TRUE(isShown(window, u"instructionBackButton"_s));
    // With this option Back is shown from the start, but on the first transaction there is nothing
    // to go back to.
    EXPECT_FALSE(enabled(window, u"instructionBackButton"_s));

    click(window, u"instructionSkipButton"_s);
    // The same window object is used again for the next transaction, so each field has to be
    // refilled; anything left over would be from the coffee.
    ASSERT_EQ(newInstruction(), window);
    EXPECT_EQ(textOf(window, u"descriptionText"_s), u"ACME STORE 12"_s);
    EXPECT_EQ(textOf(window, u"descriptionMatchText"_s), u"ACME STORE 12"_s) << "filled afresh";
    EXPECT_TRUE(enabled(window, u"instructionBackButton"_s));

    click(window, u"instructionBackButton"_s);
    EXPECT_EQ(textOf(window, u"descriptionText"_s), u"COFFEE HOUSE 1234"_s);

    // Escape is Cancel: the cancel sheet decides; stop ends the run with nothing written.
    user.answerCancel({CancelAnswer::Stop});
    key(window, u"descriptionMatchText"_s, Qt::Key_Escape);
    EXPECT_EQ(user.cancelSheets, 1);
    EXPECT_EQ(ends, 1);
    // Skipped and unanswered transactions count as not written, so the output holds only the
    // header.
    EXPECT_EQ(written, 0);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(output, header);
}

TEST_F(NewInstructionWindowTest, underCategoryInstructionsTheCategoryIsTheKey)
{
    setOptions({options::baseCategoriesOnCategories});
    instructionsForTheOthers();
    // With this, all three descriptions have an instruction, so a window that still opens can only
    // be asking about a category.
    addInstruction({{instr::descriptionMatch, u"COFFEE"_s}, {instr::category, u"Dining"_s}});
    walk(u"three-for-the-dialogues.qif"_s);
    // Salary is the payroll's own category: it needs a category instruction.
    QWidget* window = newInstruction();
    ASSERT_TRUE(window);
    EXPECT_TRUE(isShown(window, u"matchCategoryView"_s));
    EXPECT_FALSE(isShown(window, u"matchDescriptionView"_s));
    EXPECT_FALSE(isShown(window, u"newInstructionPrompt"_s));
    EXPECT_EQ(textOf(window, u"matchCategoryText"_s), u"Salary"_s);
    QLineEdit* category = lineEdit(window, u"categoryText"_s);
    EXPECT_TRUE(category->hasFocus());
    // The old category is offered with its text selected, so typing replaces it and an unchanged
    // one can be accepted as it stands.
    EXPECT_EQ(category->selectedText(), u"Salary"_s);
    type(window, u"categoryText"_s, u"Income:Salary"_s);
    click(window, u"okButton"_s);
    // Looked up by categoryMatch: the key is the transaction's old category, Salary, and the value
    // is the new one, Income:Salary.
    const std::optional<InstructionRecord> stored =
        Instructions().instructionMatching(u"Salary"_s, instr::categoryMatch);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->value(instr::category).toString(), u"Income:Salary"_s);
    // The payroll is the last of the three transactions, so accepting its instruction ends the
    // walk.
    EXPECT_EQ(ends, 1);
}

TEST_F(NewInstructionWindowTest, eachTransactionIsShownAtTheSizeItHasAlone)
{
    setOptions({options::confirmAllTransactions});
    walk(u"three-for-the-dialogues.qif"_s);
    QWidget* window = newInstruction();
    ASSERT_TRUE(window);
    // Both sizes are taken before anything is changed; they are what the window must come back to.
    const QSize alone = window->size();
    const QSize hintAlone = window->sizeHint();

    // Splits on both tabs make the window taller, the amount tab's while it is not on top.
    click(window, u"instructionAddRemoveSplitsButton"_s);
    auto* tabs = find<QTabWidget>(window, u"instructionTabView"_s);
    clickTab(window, AmountInstructionTabIndex);
    click(window, u"amountSwitch"_s);
    type(window, u"amountDescriptionText"_s, u"Coffee"_s);
    // The button acts on the tab on top: the earlier click added splits to the instruction tab,
    // this one adds them to the amount tab.
    click(window, u"instructionAddRemoveSplitsButton"_s);
    clickTab(window, InstructionTabIndex);
    ASSERT_TRUE(isShown(window, u"instructionSplitsTable"_s));
    // The page of a tab that is not on top is hidden, so isVisible() would be false here in any
    // case. isVisibleTo() asks whether the table would show if its page did.
    ASSERT_TRUE(find<QWidget>(window, u"amountInstructionSplitsTable"_s)->isVisibleTo(tabs->widget(1)));
    EXPECT_GT(window->height(), alone.height());

    // The next transaction, and back to this one: shown as it was alone, with no band left over.
    click(window, u"instructionSkipButton"_s);
    ASSERT_EQ(newInstruction(), window);
    ASSERT_EQ(textOf(window, u"descriptionText"_s), u"ACME STORE 12"_s);
    click(window, u"instructionBackButton"_s);
    ASSERT_EQ(textOf(window, u"descriptionText"_s), u"COFFEE HOUSE 1234"_s);
    // The hint reveals splits that still claim room in the layout, the height a window that was
    // not shrunk again. Either can be wrong while the other is right.
    EXPECT_EQ(window->sizeHint().height(), hintAlone.height());
    EXPECT_EQ(window->height(), alone.height());
    EXPECT_EQ(window->width(), alone.width());
}

TEST_F(NewInstructionWindowTest, onlyTheFieldWithTheCursorBlinks)
{
    // A quick blink, so that a few periods pass while the fields are watched.
    struct FlashTime {
        // Read when the object is made, so it must be declared before the flash time is changed.
        // The destructor puts the value back even when an ASSERT leaves the test early, since the
        // setting is shared by the whole application.
        const int before = QApplication::cursorFlashTime();
        ~FlashTime() { QApplication::setCursorFlashTime(before); }
    } restored;
    QApplication::setCursorFlashTime(40);
    setOptions({options::confirmAllTransactions});
    walk(u"three-for-the-dialogues.qif"_s);
    QWidget* window = newInstruction();
    ASSERT_TRUE(window);
    // The list must hold exactly this one name, so a second blinking field fails as surely as a
    // missing one.
    EXPECT_EQ(blinkingFields(window), QStringList{u"descriptionMatchText"_s});

    // Return in the category field leaves the cursor there when the window goes; the next
    // transaction puts it in the match field, and only there.
    type(window, u"categoryText"_s, u"Dining"_s);
    key(window, u"categoryText"_s, Qt::Key_Return);
    // With confirmAllTransactions the coffee stops here after its instruction is accepted, so the
    // window is hidden for a while and then shown again for the next transaction.
    QWidget* confirm = confirmation();
    ASSERT_TRUE(confirm);
    click(confirm, u"confirmOKButton"_s);
    ASSERT_EQ(newInstruction(), window);
    ASSERT_EQ(textOf(window, u"descriptionText"_s), u"ACME STORE 12"_s);
    // A blink timer left running in the category field would add categoryText to this list,
    // although the focus check below would still pass.
    EXPECT_EQ(blinkingFields(window), QStringList{u"descriptionMatchText"_s});
    EXPECT_TRUE(lineEdit(window, u"descriptionMatchText"_s)->hasFocus());
}
