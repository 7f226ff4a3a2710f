// The instruction editor as its windows drive it: opening with amount instructions, the match
// text's warnings and Save, saving under a new match, deleting, splits of an amount instruction
// kept in balance, categories that stop a save, and the instruction list's Cancel and OK.
#include "core/rules/EditInstructions.h"
#include "core/rules/InstructionDialog.h"

#include "core/prefs/Options.h"
#include "core/prefs/Settings.h"
#include "core/prefs/ZuPrefs.h"
#include "core/rules/Accounts.h"
#include "core/rules/Categories.h"
#include "core/rules/CategoryWarning.h"
#include "core/rules/Descriptions.h"
#include "core/rules/Instructions.h"
#include "support/QtPrinters.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

InstructionRecord instruction(const QString& match, const QString& category)
{
    return {{instr::descriptionMatch, match}, {instr::category, category}};
}

// Carries neither a memo, splits nor a confirm flag, so a test that compares a stored variant with
// it also proves that none of these were added.
AmountInstruction variant(const QString& amount, const QString& description, const QString& category)
{
    return {{amt::amount, amount}, {amt::amountDescription, description}, {amt::amountCategory, category}};
}

} // namespace

// Each test starts from the same small store: two categories and two instructions, with AMAZON
// MKTPLACE at index 0 and SAFEWAY at index 1. The indexes and lists expected below count on that
// order.
class InstructionEditorTest : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        freshPrefs();
        // With no option set, a match that has to keep matching may only be shortened; a test that
        // wants the "contains" rule adds that option itself.
        gPrefs->setObject(QVariantList{}, options::listKey);
        // Two decimals are what the split tests count on, for instance when 100.00 less 60 has to
        // read "40.00".
        gPrefs->setInteger(2, settings::bccAmountsPrecision);
        Categories().setCategoriesArray({u"Food"_s, u"Shopping"_s});
        Instructions instructions;
        instructions.setInstruction(instruction(u"AMAZON MKTPLACE"_s, u"Shopping"_s));
        instructions.setInstruction(instruction(u"SAFEWAY"_s, u"Food"_s));
        // Writes the starting state to the file, so that a test can take its bytes as the "before"
        // that a cancelled window has to leave.
        gPrefs->synchronize();
    }
    void TearDown() override
    {
        // A window left open gives its draft up before the store goes.
        dialog.cancel();
        IsolatedTest::TearDown();
    }

    // Opens the window on the record and notes how it ends in the fields below. Pass mustMatch to
    // open it with a description that the match has to go on matching; without it any match is
    // open to the user.
    const InstructionDialogState& open(const InstructionRecord& record,
                                       const std::optional<QString>& mustMatch = std::nullopt)
    {
        return dialog.begin(record, mustMatch, [this](bool cancelled, qint64 index) {
            ++ends;
            endedCancelled = cancelled;
            endedIndex = index;
        });
    }
    // Starts from the window's present input, so the other fields keep what they hold, and names
    // the match text as the field that changed.
    const InstructionDialogState& typeMatch(const QString& text)
    {
        InstructionInput in = dialog.state().input();
        in.matchText = text;
        return dialog.textDidChange(in, InstructionField::MatchText);
    }
    // Reads through a new Instructions object on each call and keeps the stored order, so a
    // comparison checks the sorting as well as the contents.
    static QStringList matches()
    {
        QStringList list;
        for (const QVariant& entry : Instructions().getInstructionsArray())
            list.append(Instructions::matchString(entry.toMap()));
        return list;
    }
    static QByteArray storeFile() { return test::readFile(gPrefs->prefsPath()); }

    test::ScriptedPrompts user;
    InstructionDialog dialog{user};
    // A count rather than a flag, so that a window reporting its end twice would show.
    int ends = 0;
    bool endedCancelled = false;
    // No test expects -1 from a window, so an expected 0 has to come from the callback.
    qint64 endedIndex = -1;
};

// The window opens on the regular tab even when the amount tab is present, but the amount tab's
// fields are already filled from the first variant.
TEST_F(InstructionEditorTest, amountInstructionsOpenInTheirOwnTab)
{
    InstructionRecord record = instruction(u"AMAZON MKTPLACE"_s, u"Shopping"_s);
    Amounts::setAmount(variant(u"-25.00"_s, u"Prime"_s, u"Subscriptions"_s), record);
    const InstructionDialogState& one = open(record);
    EXPECT_TRUE(one.amountTabPresent);
    EXPECT_EQ(one.instructionTabView.selectedIndex, RegularTab);
    EXPECT_EQ(one.amountText.text, u"-25.00"_s);
    EXPECT_FALSE(one.amountText.enabled) << "one amount: nothing to choose";
    EXPECT_EQ(one.amountDescriptionText.text, u"Prime"_s);
    EXPECT_EQ(one.amountConfirmSwitch.keyEquivalent, instructiontext::amountConfirmKey);
    EXPECT_FALSE(one.saveChangesButton.enabled);
    dialog.cancel();

    // The record still holds the -25.00 variant. Another amount adds a second one beside it, and
    // with two to choose from the amount field becomes enabled.
    Amounts::setAmount(variant(u"-99.00"_s, u"Device"_s, u"Electronics"_s), record);
    EXPECT_TRUE(open(record).amountText.enabled);
    EXPECT_EQ(dialog.amounts().numberOfItems(), 2);
    dialog.cancel();
    EXPECT_FALSE(open(instruction(u"SAFEWAY"_s, u"Food"_s)).amountTabPresent);
}

// Runs the window against the description "AMAZON MKTPLACE SEATTLE" under both rules. "MKTPLACE"
// is the telling case: it is part of that description but not its beginning, so it passes only
// under the "contains" rule.
TEST_F(InstructionEditorTest, aDescriptionToKeepMatchingDecidesTheWarningAndSave)
{
    struct Case {
        bool contains;
        QString typed;
        bool warned;
        bool saveable;
    };
    const Case cases[] = {
        {false, u"AMAZON"_s, false, true},          // shortened: still matches
        {false, u"AMAZON MKTPLACX"_s, true, false}, // a letter changed
        {true, u"MKTPLACE"_s, false, true},         // contained
        {true, u"AMAZON MARKET"_s, true, false},    // no longer part of the original
    };
    for (const Case& c : cases) {
        // Chosen before the window opens, because the help text and the shorten-only mode are
        // checked on the state it opens with.
        gPrefs->setObject(c.contains ? QVariantList{options::matchDescriptionWithContains} : QVariantList{},
                          options::listKey);
        const InstructionDialogState& opened =
            open(Instructions().instructionFor(u"AMAZON MKTPLACE"_s).value(), u"AMAZON MKTPLACE SEATTLE"_s);
        EXPECT_EQ(opened.matchDescriptionHelp.text, instructiontext::mustMatchHelp);
        EXPECT_EQ(opened.matchShortenOnly, !c.contains);
        const InstructionDialogState& s = typeMatch(c.typed);
        EXPECT_EQ(s.notContainedLabel.visible, c.warned) << c.typed.toStdString();
        if (c.warned) {
            EXPECT_EQ(s.notContainedLabel.text, instructiontext::mustMatchWarning);
        }
        EXPECT_EQ(s.saveChangesButton.enabled, c.saveable) << c.typed.toStdString();
        // A change elsewhere does not make a match that no longer matches saveable.
        InstructionInput in = s.input();
        // The category is a known one, so the match alone decides whether Save is enabled after
        // this change.
        in.categoryText = u"Food"_s;
        EXPECT_EQ(dialog.textDidChange(in, InstructionField::CategoryText).saveChangesButton.enabled,
                  c.saveable);
        // Gives the typed match up, so that the next case again finds the AMAZON MKTPLACE
        // instruction to open.
        dialog.cancel();
    }
}

TEST_F(InstructionEditorTest, renamingOntoAnotherInstructionsMatchIsRefused)
{
    const QByteArray before = storeFile();
    open(Instructions().instructionFor(u"SAFEWAY"_s).value());
    EXPECT_EQ(dialog.state().matchDescriptionHelp.text, instructiontext::anyMatchHelp);
    // Lower case on purpose: matches that differ only in case count as the same, so this one
    // belongs to the other instruction.
    const InstructionDialogState& taken = typeMatch(u"amazon mktplace"_s);
    EXPECT_EQ(taken.notContainedLabel.text, instructiontext::matchTakenWarning);
    EXPECT_TRUE(taken.notContainedLabel.visible);
    EXPECT_FALSE(taken.saveChangesButton.enabled);
    // Saving is refused by the dialog itself and not just by the disabled button; otherwise the
    // SAFEWAY instruction would take the place of the other one.
    EXPECT_FALSE(dialog.save(taken.input()));
    EXPECT_TRUE(dialog.isOpen());
    EXPECT_EQ(matches(), (QStringList{u"AMAZON MKTPLACE"_s, u"SAFEWAY"_s})) << "the other instruction stays";
    // The instruction's own match in another case is no other instruction.
    EXPECT_FALSE(typeMatch(u"Safeway"_s).notContainedLabel.visible);
    EXPECT_TRUE(dialog.state().saveChangesButton.enabled);
    // Neither taken nor a form of the old match, so the text is the general warning rather than
    // the one for a match in use.
    EXPECT_EQ(typeMatch(u"SAFE WAY"_s).notContainedLabel.text, instructiontext::anyMatchWarning);
    EXPECT_FALSE(typeMatch(u""_s).saveChangesButton.enabled) << "an empty match would match everything";
    dialog.cancel();
    EXPECT_EQ(storeFile(), before);
}

// Three outcomes for a typed category: one that ends in a colon gets its own warning, an unknown
// one is announced as new, and one already in the list shows no label. "Auto:" is not in the list
// either, so the colon's warning goes before the one for a new category.
TEST_F(InstructionEditorTest, aCategoryEndingWithAColonIsWarnedOf)
{
    open(Instructions().instructionFor(u"SAFEWAY"_s).value());
    InstructionInput in = dialog.state().input();
    for (const auto& [typed, warning] :
         {std::pair{u"Auto:"_s, categorywarning::endsWithColon},
          std::pair{u"Gifts"_s, categorywarning::newCategory}, std::pair{u"Food"_s, QString()}}) {
        // Only the category changes from turn to turn in the same open window, so a label shown
        // for one text also has to disappear for the next.
        in.categoryText = typed;
        const TextControl& label = dialog.textDidChange(in, InstructionField::CategoryText).categoryNewLabel;
        EXPECT_EQ(label.visible, !warning.isEmpty()) << typed.toStdString();
        EXPECT_EQ(label.text, warning);
    }
}

TEST_F(InstructionEditorTest, savingUnderANewMatchReplacesTheInstructionAtItsSortedPlace)
{
    open(Instructions().instructionFor(u"SAFEWAY"_s).value());
    // ALDI sorts before AMAZON MKTPLACE while SAFEWAY sorts after it, so the saved instruction has
    // to move from index 1 to index 0.
    InstructionInput in = typeMatch(u"ALDI"_s).input();
    in.useDescriptionSwitch = true;
    // Turning the switch on is an event of its own: the dialog answers it by filling in the
    // description, which is why the input is fetched again before more is typed.
    dialog.useDescription(in);
    in = dialog.state().input();
    EXPECT_EQ(in.newDescriptionText, u"ALDI"_s) << "the description starts as the match";
    in.newDescriptionText = u"Aldi Süd"_s;
    in.categoryText = u"Groceries"_s;
    in.extractNumberSwitch = true;
    ASSERT_TRUE(dialog.save(in));
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(endedCancelled);
    EXPECT_EQ(endedIndex, 0);
    // SAFEWAY is gone: saving under a new match moves the instruction and leaves no copy under the
    // old one.
    EXPECT_EQ(matches(), (QStringList{u"ALDI"_s, u"AMAZON MKTPLACE"_s}));
    // Compares the whole record, so a key too many, such as an empty memo or a confirm flag, would
    // fail the test as well.
    EXPECT_EQ(Instructions().instructionAtIndex(0), (InstructionRecord{{instr::descriptionMatch, u"ALDI"_s},
                                                                       {instr::category, u"Groceries"_s},
                                                                       {instr::newDescription, u"Aldi Süd"_s},
                                                                       {instr::number, ruleFlagOn}}));
    // Saving also adds a new category and a new description to their own lists, not just to the
    // instruction.
    EXPECT_TRUE(Categories().getCategoriesArray().contains(u"Groceries"_s));
    EXPECT_TRUE(Descriptions().getDescriptionsArray().contains(u"Aldi Süd"_s));
    // Saved once, for good: the file holds it.
    freshPrefs();
    EXPECT_EQ(matches(), (QStringList{u"ALDI"_s, u"AMAZON MKTPLACE"_s}));
}

TEST_F(InstructionEditorTest, aRefusedCategoryStopsTheSaveWithNothingStored)
{
    const QByteArray before = storeFile();
    open(Instructions().instructionFor(u"SAFEWAY"_s).value());
    // The match is changed as well, so a save that stored the match before it looked at the
    // category would show in the list below.
    InstructionInput in = typeMatch(u"SAFEWAY 12"_s).input();
    in.categoryText = u"[Nowhere]"_s;
    EXPECT_FALSE(dialog.save(in));
    // An assertion that ends the test here, since reading the first alert of an empty list would
    // not be valid.
    ASSERT_EQ(user.alerts.size(), 1);
    EXPECT_EQ(user.alerts.first().message, u"Bad Category \"[Nowhere]\""_s);
    EXPECT_TRUE(dialog.isOpen());
    // A refused save does not count as an end: the window stays open with what was typed, and the
    // callback waits for the Cancel further down.
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(matches(), (QStringList{u"AMAZON MKTPLACE"_s, u"SAFEWAY"_s}));
    // Then Cancel: the store as it was.
    dialog.cancel();
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(endedCancelled);
    // Compares the file byte for byte, so traces of the refused save in any part of the store
    // would show, not only among the instructions.
    EXPECT_EQ(storeFile(), before);
}

TEST_F(InstructionEditorTest, cancelAndDeleteEndTheWindowAsTheySay)
{
    const QByteArray before = storeFile();
    open(Instructions().instructionFor(u"SAFEWAY"_s).value());
    InstructionInput in = typeMatch(u"SAFE"_s).input();
    in.categoryText = u"New Category"_s;
    dialog.textDidChange(in, InstructionField::CategoryText);
    dialog.cancel();
    EXPECT_TRUE(endedCancelled);
    // Both ways out report index 0 here, although SAFEWAY is at index 1, so the index is not the
    // place of the instruction that was opened.
    EXPECT_EQ(endedIndex, 0);
    EXPECT_EQ(storeFile(), before);
    // The category typed before Cancel was not in the list; it joins the list on a save, not while
    // it is being typed.
    EXPECT_EQ(Categories().getCategoriesArray(), (QVariantList{u"Food"_s, u"Shopping"_s}));

    open(Instructions().instructionFor(u"SAFEWAY"_s).value());
    typeMatch(u"SAFE"_s); // typed but not saved: the instruction opened is the one deleted
    dialog.deleteInstruction();
    // A deletion is reported as not cancelled, so the caller can tell it from a window that
    // changed nothing.
    EXPECT_FALSE(endedCancelled);
    EXPECT_EQ(endedIndex, 0);
    // Loads the preferences anew before looking, so the deletion has to have reached the file.
    freshPrefs();
    EXPECT_EQ(matches(), QStringList{u"AMAZON MKTPLACE"_s});
}

// Follows one window through both tabs. In the amount tab the splits have to add up to the
// variant's amount, and each edit or deletion sets that right; in the regular tab the amounts stay
// as typed. One save then stores both sets, each in its own place.
TEST_F(InstructionEditorTest, amountSplitsAddUpToTheAmount)
{
    InstructionRecord record = instruction(u"SAFEWAY"_s, u"Food"_s);
    Amounts::setAmount(variant(u"100.00"_s, u"Safeway"_s, u"Food"_s), record);
    Instructions().setInstruction(record);
    open(record);
    InstructionInput in = dialog.state().input();
    in.selectedTab = AmountTab;
    // Emptied before the splits are added, so the first split has no category yet and the table is
    // expected to open row 0 for one.
    in.amountCategoryText = QString();
    dialog.selectTab(in);
    const InstructionDialogState& split = dialog.addRemoveSplits(in);
    EXPECT_TRUE(split.amountSplitsView.visible);
    EXPECT_FALSE(split.amountNonSplitsView.visible);
    EXPECT_TRUE(split.amountConfirmSwitch.on) << "splits ask for confirmation";
    EXPECT_EQ(split.addRemoveSplitsButton.title, instructiontext::removeSplits);
    ASSERT_EQ(split.amountSplitsTable.table.rows.size(), 1);
    // The first split starts with the variant's whole amount, so the sum is right from the
    // beginning.
    EXPECT_EQ(split.amountSplitsTable.table.rows.first().toMap().value(split::amount), QVariant(u"100.00"_s));
    EXPECT_EQ(split.amountSplitsTable.editCategoryOfRow, 0);

    // Lowering the only split from 100.00 to 60 leaves 40.00 over, which goes into a second split
    // added for it.
    const InstructionDialogState& balanced =
        dialog.splitCellEdited(split.input(), AmountTab, 0, split::amount, u"60"_s);
    ASSERT_EQ(balanced.amountSplitsTable.table.rows.size(), 2);
    EXPECT_EQ(balanced.amountSplitsTable.table.rows.at(1).toMap().value(split::amount), QVariant(u"40.00"_s));
    // Deleting the second balances the first again, without a new split.
    const InstructionDialogState& deleted = dialog.deleteSelectedSplits(balanced.input(), AmountTab, {1});
    ASSERT_EQ(deleted.amountSplitsTable.table.rows.size(), 1);
    EXPECT_EQ(deleted.amountSplitsTable.table.rows.first().toMap().value(split::amount),
              QVariant(u"100.00"_s));
    // Asking to delete the only remaining row changes nothing, so a split view does not end up
    // without rows.
    EXPECT_TRUE(
        dialog.deleteSelectedSplits(deleted.input(), AmountTab, {0}).amountSplitsTable.table.rows.size() == 1)
        << "the last split stays";

    // The regular tab's splits are not balanced: they get the transaction's amount when applied.
    in = dialog.state().input();
    // The tab is part of the input, and the button's title depends on it: the amount tab has
    // splits by now, the regular tab has none and offers to add them.
    in.selectedTab = RegularTab;
    dialog.selectTab(in);
    EXPECT_EQ(dialog.state().addRemoveSplitsButton.title, instructiontext::addSplits);
    const InstructionDialogState& regular = dialog.addRemoveSplits(dialog.state().input());
    ASSERT_EQ(regular.splitsTable.table.rows.size(), 2) << "the category's split and an empty one";
    // In the amount tab an edit like this would have changed another row. Here the first row's
    // amount has to stay empty.
    dialog.splitCellEdited(regular.input(), RegularTab, 1, split::amount, u"-5.00"_s);
    EXPECT_EQ(dialog.state().splitsTable.table.rows.at(0).toMap().value(split::amount), QVariant(u""_s));

    ASSERT_TRUE(dialog.save(dialog.state().input()));
    const InstructionRecord stored = Instructions().instructionFor(u"SAFEWAY"_s).value();
    EXPECT_EQ(array(stored, instr::splits).size(), 2);
    const AmountInstruction storedVariant = Amounts::amountMatching(u"100.00"_s, stored).value();
    EXPECT_EQ(array(storedVariant, amt::splits).size(), 1);
    EXPECT_TRUE(flag(storedVariant, amt::amountConfirm));
    // The test sets neither confirm flag itself; adding splits in a tab turns on the flag that
    // belongs to it.
    EXPECT_TRUE(flag(stored, instr::categoryConfirm));
}

// The variants share one set of fields, so choosing another amount has to put what was typed into
// the draft before the fields are filled again.
TEST_F(InstructionEditorTest, anAmountInstructionLeftForAnotherKeepsWhatWasTyped)
{
    InstructionRecord record = instruction(u"SAFEWAY"_s, u"Food"_s);
    Amounts::setAmount(variant(u"10.00"_s, u"Small"_s, u"Food"_s), record);
    Amounts::setAmount(variant(u"20.00"_s, u"Large"_s, u"Food"_s), record);
    Instructions().setInstruction(record);
    open(record);
    InstructionInput in = dialog.state().input();
    in.selectedTab = AmountTab;
    in.amountDescriptionText = u"Small change"_s;
    // The description is reported while 10.00 is still the chosen amount; only then is the amount
    // changed, so the text belongs to the first variant.
    dialog.textDidChange(in, InstructionField::AmountDescriptionText);
    in.amountText = u"20.00"_s;
    EXPECT_EQ(dialog.amountChosen(in).amountDescriptionText.text, u"Large"_s);
    in = dialog.state().input();
    in.amountText = u"10.00"_s;
    EXPECT_EQ(dialog.amountChosen(in).amountDescriptionText.text, u"Small change"_s)
        << "back to the first: as the user left it";
    // Deleting the variant shown leaves the other.
    const InstructionDialogState& left = dialog.deleteAmount(dialog.state().input());
    EXPECT_EQ(left.amountText.text, u"20.00"_s);
    ASSERT_TRUE(dialog.save(left.input()));
    const InstructionRecord stored = Instructions().instructionFor(u"SAFEWAY"_s).value();
    ASSERT_EQ(array(stored, instr::amounts).size(), 1);
    // The whole variant is compared: switching back and forth and deleting its neighbour must not
    // have touched it.
    EXPECT_EQ(Amounts::amountMatching(u"20.00"_s, stored).value(),
              variant(u"20.00"_s, u"Large"_s, u"Food"_s));
}

TEST_F(InstructionEditorTest, splitAmountsAreBalancedExactly)
{
    // A single-precision sum loses the cents of amounts like these.
    SplitList splits(QVariantList{QVariantMap{{split::amount, u"0.01"_s}}});
    // The answer is the index of the split that was changed or added. With adding allowed,
    // 123456789.01 less 0.01 gives a new split of 123456789.00 at index 1.
    ASSERT_EQ(splits.balance(u"123456789.01"_s, true, 2), 1);
    EXPECT_EQ(splits.entries().at(1).toMap().value(split::amount), QVariant(u"123456789.00"_s));
    // A sum that is already right gives no index, and no empty split is added.
    EXPECT_FALSE(splits.balance(u"123456789.01"_s, true, 2)) << "balanced";
    splits.setValue(1, split::amount, u"1.234,56"_s); // a decimal comma
    // Without leave to add a split, the first one takes up the difference: the other counts as
    // 1234.56, and -45 less 1234.56 is -1279.56.
    ASSERT_EQ(splits.balance(u"-45"_s, false, 2), 0);
    EXPECT_EQ(splits.entries().at(0).toMap().value(split::amount), QVariant(u"-1279.56"_s));
}

// ---- The instruction list ----

class InstructionListTest : public InstructionEditorTest {
protected:
    // Wires the list to the dialog the way its window would: a double-click opens the record in
    // the dialog, and the test's edit function then plays the user. The hooks are set before
    // editing begins, because beginning already calls the one that disables the menus.
    void openList()
    {
        list.disableMenuItems = [this] { menus = false; };
        list.enableMenuItems = [this] { menus = true; };
        list.editInstruction = [this](const InstructionRecord& record, InstructionDialog::DidEnd didEnd) {
            // The list's own callback goes straight to the dialog, so the list learns of a save or
            // a cancel without the test passing it on.
            dialog.begin(record, std::nullopt, std::move(didEnd));
            edit();
        };
        list.beginEditing(table);
        EXPECT_FALSE(menus);
    }

    EditInstructions list;
    ListTable table;
    // Has to be set before a row is double-clicked; calling an empty std::function throws.
    std::function<void()> edit;
    bool menus = true;
};

TEST_F(InstructionListTest, theListShowsMatchAndTypeAndCancelLeavesTheStoreAsItWas)
{
    // An instruction matched by category. It sorts between the other two by its match, which makes
    // it row 1, and shows its own type in the second column.
    Instructions().setInstruction({{instr::categoryMatch, u"Auto"_s}, {instr::category, u"Car"_s}});
    gPrefs->synchronize();
    const QByteArray before = storeFile();
    openList();
    ASSERT_EQ(table.numberOfRows(), 3);
    EXPECT_EQ(table.objectValue(1, 0), QVariant(u"Auto"_s));
    EXPECT_EQ(table.objectValue(1, 1), QVariant(instructiontext::categoryType));
    EXPECT_EQ(table.objectValue(2, 1), QVariant(instructiontext::descriptionType));

    // A deletion, and an instruction saved from its window: all given up by Cancel.
    table.selectionDidChange({0});
    table.deleteSelectedEntriesFromTable();
    EXPECT_EQ(matches(), (QStringList{u"Auto"_s, u"SAFEWAY"_s})) << "the store follows the list";
    edit = [this] {
        InstructionInput in = dialog.state().input();
        in.categoryText = u"Groceries"_s;
        dialog.save(in);
    };
    table.doubleClicked(1);
    EXPECT_EQ(table.state().selectedRows, QList<qsizetype>{1});
    // The table's answer to Cancel is handed to the list, which puts back both the deleted
    // instruction and the category saved from the window.
    list.endEditing(table.cancel());
    EXPECT_TRUE(menus);
    EXPECT_EQ(storeFile(), before);
    for (const QVariant& entry : Instructions().getInstructionsArray()) {
        // These two keys exist for the list's columns; left in a record they would be stored along
        // with the instruction.
        EXPECT_FALSE(entry.toMap().contains(instructiontext::typeKey));
        EXPECT_FALSE(entry.toMap().contains(instructiontext::matchKey));
    }
    EXPECT_EQ(matches(), (QStringList{u"AMAZON MKTPLACE"_s, u"Auto"_s, u"SAFEWAY"_s}));
}

TEST_F(InstructionListTest, okKeepsWhatTheListAndItsWindowChanged)
{
    // An empty match sorts first, which puts AMAZON MKTPLACE in row 1.
    Instructions().setInstruction(instruction(QString(), u"Uncategorised"_s)); // matches empty descriptions
    openList();
    edit = [this] {
        InstructionInput in = dialog.state().input();
        in.matchText = u"AMAZON"_s;
        dialog.textDidChange(in, InstructionField::MatchText);
        dialog.save(in);
    };
    table.doubleClicked(1); // AMAZON MKTPLACE
    // The shorter match keeps its sorted place, so the selection stays on row 1 and the row shows
    // the new text.
    EXPECT_EQ(table.state().selectedRows, QList<qsizetype>{1});
    EXPECT_EQ(table.objectValue(1, 0), QVariant(u"AMAZON"_s));
    list.endEditing(table.ok());
    // Reads the result from the file, which shows that OK stored it and not only the list in
    // memory.
    freshPrefs();
    EXPECT_EQ(matches(), (QStringList{QString(), u"AMAZON"_s, u"SAFEWAY"_s}))
        << "the instruction with an empty match is no blank row";
    for (const QVariant& entry : Instructions().getInstructionsArray())
        EXPECT_FALSE(entry.toMap().contains(instructiontext::typeKey));
}
