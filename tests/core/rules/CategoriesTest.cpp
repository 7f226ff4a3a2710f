/*
 * Checks the category list kept in the preferences: adding to it, rebuilding its transfer entries
 * from the accounts, serving it to a combo box and completing typed text from it. Classes of
 * accounts such as "[Savings]/Trip" stand among the sorted categories, and one plain entry such as
 * "[Savings]" for each account closes the list. The accounts have to be stored before
 * updateAccounts is called, because it builds those closing entries from them. Categories and the
 * tests meet in the global gPrefs, which each test starts afresh, while ScriptedPrompts records
 * the alerts raised on a refusal.
 */
#include "core/rules/Categories.h"

#include "EditedField.h"
#include "core/base/AppIdentity.h"
#include "core/base/PropertyList.h"
#include "core/prefs/ZuPrefs.h"
#include "core/rules/Accounts.h"
#include "core/rules/RuleKeys.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

AccountRecord account(const QString& name, const QString& type)
{
    return {{acct::name, name}, {acct::type, type}};
}

// Reads the preferences directly and not through Categories, so the tests see what was stored,
// whatever Categories keeps for its lookups.
QStringList storedCategories()
{
    return gPrefs->objectForKey(listKey::categories).toStringList();
}

// Compared as exact text, so the carriage returns and double spaces count. The placeholder takes
// the whole category as typed, brackets and class included.
const QString unknownAccountText =
    u"Categories starting with \"[\" represent an account transfer.\r\rIf you were intending to indicate an "
    u"account transfer, the account represented by \"%1\"  is not in your list of accounts.  You cannot "
    u"specify a transfer to an account that Tallyfox does not know about.  You should make sure this account "
    u"is "
    u"created in your financial software, then export your accounts from your financial software into a QIF "
    u"file and import them into Tallyfox before processing this transaction."_s;

} // namespace

class CategoriesTest : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        freshPrefs();
    }

    // Accounts Checking and Savings, and the categories with their transfer entries.
    void storeList(const QStringList& plain)
    {
        gPrefs->setObject(
            QVariantList{account(u"Checking"_s, acct::bankType), account(u"Savings"_s, acct::bankType)},
            listKey::accounts);
        // The plain categories go in without transfer entries; updateAccounts then appends
        // "[Checking]" and "[Savings]". With "Food" as the one plain category the list has three
        // entries.
        gPrefs->setObject(test::stringList(plain), listKey::categories);
        categories.updateAccounts();
    }

    Categories categories;
    test::ScriptedPrompts prompts;
};

// --- Adding ----------------------------------------------------------------------------------

TEST_F(CategoriesTest, indexOfCategoryIsExactAndTellsEmptyText)
{
    storeList({u"Food"_s});
    EXPECT_EQ(categories.indexOfCategory(u"Food"_s), 0);
    EXPECT_EQ(categories.indexOfCategory(u"food"_s), -1);
    // Empty text has its own result, -2, so a caller can tell "no category given" from "not in the
    // list", which is -1. A null string counts as empty.
    EXPECT_EQ(categories.indexOfCategory(u""_s), -2);
    EXPECT_EQ(categories.indexOfCategory(QString()), -2);
}

// The list is asked for with every written transaction and kept between the questions: every
// way the stored list can change must show at the next question.
TEST_F(CategoriesTest, theLookupFollowsEveryChangeOfTheStoredList)
{
    storeList({u"Food"_s});
    // Writes the list to the file, so that the second ZuPrefs object below starts from the same
    // state.
    ASSERT_TRUE(gPrefs->synchronize());
    ASSERT_EQ(categories.indexOfCategory(u"Food"_s), 0);

    {
        // While the draft lives, lookups must already see its list, where Food has moved from 0 to
        // 1. It ends without being kept, so the index has to go back to 0 and Auto has to vanish
        // again.
        ZuPrefs::Draft draft(gPrefs);
        gPrefs->setObject(QVariantList{u"Auto"_s, u"Food"_s}, listKey::categories);
        EXPECT_EQ(categories.indexOfCategory(u"Food"_s), 1);
    } // given up: the list is back as it was
    EXPECT_EQ(categories.indexOfCategory(u"Food"_s), 0);
    EXPECT_EQ(categories.indexOfCategory(u"Auto"_s), -1);

    {
        // Another program adds a category; this one's next write merges it in.
        ZuPrefs other(applicationIdentifier());
        other.setObject(QVariantList{u"Auto"_s, u"Food"_s, u"[Checking]"_s, u"[Savings]"_s},
                        listKey::categories);
        ASSERT_TRUE(other.synchronize());
    }
    // Changes an unrelated key, so this store has something of its own to write. The list it did
    // not touch is then taken from the file.
    gPrefs->setBool(true, u"somethingElse"_s);
    ASSERT_TRUE(gPrefs->synchronize());
    EXPECT_EQ(categories.indexOfCategory(u"Auto"_s), 0);

    // Another store in its place, with another list.
    freshPrefs().setObject(QVariantList{u"Rent"_s}, listKey::categories);
    // A list remembered from the previous store would still find Food here, so the lookup must
    // notice that gPrefs itself was replaced. Removing the key has to show as well.
    EXPECT_EQ(categories.indexOfCategory(u"Rent"_s), 0);
    EXPECT_EQ(categories.indexOfCategory(u"Food"_s), -1);
    gPrefs->removeObjectForKey(listKey::categories);
    EXPECT_EQ(categories.indexOfCategory(u"Rent"_s), -1);
}

TEST_F(CategoriesTest, addingAnotherCaseAddsASecondEntryNextToTheFirst)
{
    storeList({u"Auto"_s, u"Food"_s, u"Rent"_s});
    // Equality respects case but sorting does not: "food" is a new category, and its place is
    // right behind "Food" and before "Rent".
    EXPECT_TRUE(categories.addCategory(u"food"_s, &prompts));
    EXPECT_EQ(storedCategories(),
              (QStringList{u"Auto"_s, u"Food"_s, u"food"_s, u"Rent"_s, u"[Checking]"_s, u"[Savings]"_s}));
}

TEST_F(CategoriesTest, addingAnEntryOrNothingChangesNothing)
{
    storeList({u"Food"_s});
    const QStringList before = storedCategories();
    // True means that the category may be used, not that something was added. "[Savings]" passes
    // because it is found in the list before the rule for transfers is applied.
    EXPECT_TRUE(categories.addCategory(u"Food"_s, &prompts));
    EXPECT_TRUE(categories.addCategory(u""_s, &prompts));
    EXPECT_TRUE(categories.addCategory(u"[Savings]"_s, &prompts)); // already an entry
    EXPECT_EQ(storedCategories(), before);
}

TEST_F(CategoriesTest, withoutAListAddingStartsOne)
{
    EXPECT_FALSE(categories.exists());
    // A missing list is no failure: the first category added creates it.
    EXPECT_TRUE(categories.addCategory(u"Food"_s, &prompts));
    EXPECT_EQ(storedCategories(), QStringList{u"Food"_s});
}

TEST_F(CategoriesTest, aCategorySortingAfterTheLastOneStaysBeforeTheAccountEntries)
{
    // Letters sort after "[" without regard to case, so the end of the list would be the first
    // place that sorts after "Zoo".
    storeList({u"Auto"_s, u"Food"_s});
    EXPECT_TRUE(categories.addCategory(u"Zoo"_s, &prompts));
    // "É" comes after "Z" by character code, so the place is not the one a locale's alphabet would
    // give, which would be before Food.
    EXPECT_TRUE(categories.addCategory(u"Éclair"_s, &prompts));
    EXPECT_EQ(storedCategories(),
              (QStringList{u"Auto"_s, u"Food"_s, u"Zoo"_s, u"Éclair"_s, u"[Checking]"_s, u"[Savings]"_s}));
    // The rebuild must keep both categories and their places in front of the account entries.
    categories.updateAccounts();
    EXPECT_EQ(categories.indexOfCategory(u"Zoo"_s), 2);
    EXPECT_EQ(categories.indexOfCategory(u"Éclair"_s), 3);
}

TEST_F(CategoriesTest, everyChangeIsSavedToTheStoreFile)
{
    categories.createEmpty();
    // Each reopening of the preferences drops what was held in memory, so what is found afterwards
    // was written by the call before it. No test code synchronizes in between.
    freshPrefs();
    EXPECT_TRUE(categories.exists());
    categories.addCategory(u"Food"_s, &prompts);
    freshPrefs();
    EXPECT_EQ(storedCategories(), QStringList{u"Food"_s});
    // An array set as a whole is stored in the order given; sorting belongs to addCategory.
    categories.setCategoriesArray(test::stringList({u"B"_s, u"A"_s}));
    freshPrefs();
    EXPECT_EQ(storedCategories(), (QStringList{u"B"_s, u"A"_s}));
}

// --- Transfers -------------------------------------------------------------------------------

struct TransferCase {
    const char* name;
    QString category;
    bool accepted;
};

class TransferRuleTest : public CategoriesTest, public ::testing::WithParamInterface<TransferCase> {};

TEST_P(TransferRuleTest, takesOnlyAClassOfAKnownAccount)
{
    const TransferCase& c = GetParam();
    storeList({u"Food"_s});
    const QStringList before = storedCategories();

    EXPECT_EQ(categories.addCategory(c.category, &prompts), c.accepted);
    // An accepted category raises no alert and can be found afterwards. A refused one raises
    // exactly one alert and leaves the stored list as it was.
    if (c.accepted) {
        EXPECT_TRUE(prompts.alerts.isEmpty());
        EXPECT_GE(categories.indexOfCategory(c.category), 0);
        return;
    }
    ASSERT_EQ(prompts.alerts.size(), 1);
    EXPECT_EQ(prompts.alerts[0].message, u"Bad Category \"%1\""_s.arg(c.category));
    EXPECT_EQ(prompts.alerts[0].informativeText, unknownAccountText.arg(c.category));
    EXPECT_TRUE(prompts.alerts[0].buttons.isEmpty()); // the one default button
    EXPECT_EQ(storedCategories(), before);
}

// A new category that starts with a bracket needs an account name in its exact case, the closing
// bracket and then a slash at once. "[Savings]/Trip" meets this; "[Savings] Trip" fails for the
// space, "[savings]/Trip" for the case and "[]/Trip" for the empty name.
INSTANTIATE_TEST_SUITE_P(
    Categories, TransferRuleTest,
    ::testing::Values(TransferCase{"classOfAKnownAccount", u"[Savings]/Trip"_s, true},
                      TransferCase{"classOfAnUnknownAccount", u"[Nowhere]/Trip"_s, false},
                      TransferCase{"accountNameInAnotherCase", u"[savings]/Trip"_s, false},
                      TransferCase{"plainTransferToAnUnknownAccount", u"[Nowhere]"_s, false},
                      TransferCase{"bracketWithoutClassSeparator", u"[Savings] Trip"_s, false},
                      TransferCase{"classWithoutAccount", u"[]/Trip"_s, false}),
    [](const ::testing::TestParamInfo<TransferCase>& info) { return std::string(info.param.name); });

TEST_F(CategoriesTest, aNewPlainTransferIsRefusedEvenForAKnownAccount)
{
    storeList({});
    // storeList has already listed "[Savings]", yet doAddCategory refuses it: unlike addCategory,
    // it does not accept a category for being in the list. Without a class behind the account the
    // rule for transfers fails.
    EXPECT_FALSE(categories.doAddCategory(u"[Savings]"_s, Categories::unknownTransferAccount, &prompts));
    EXPECT_EQ(prompts.alerts.size(), 1);
}

TEST_F(CategoriesTest, theBadCategoryAlertRefusesWhicheverWayItIsAnswered)
{
    storeList({u"Food"_s});
    const QStringList before = storedCategories();
    // Queues one answer for each of the two calls below; neither answer may let the category in.
    prompts.answerAlert(0);
    prompts.answerAlert(1); // closed some other way
    EXPECT_FALSE(categories.addCategory(u"[Nowhere]/Trip"_s, &prompts));
    EXPECT_FALSE(categories.addCategory(u"[Nowhere]/Trip"_s, &prompts));
    EXPECT_EQ(prompts.alerts.size(), 2);
    EXPECT_EQ(storedCategories(), before);
}

TEST_F(CategoriesTest, withoutPromptsABadCategoryIsRefusedWithoutAWord)
{
    storeList({u"Food"_s});
    const QStringList before = storedCategories();
    // The prompts pointer may be null. The rule still holds and the result is the sole sign of the
    // refusal, while a valid category is added as usual.
    EXPECT_FALSE(categories.addCategory(u"[Nowhere]/Trip"_s, nullptr));
    EXPECT_TRUE(categories.addCategory(u"Rent"_s, nullptr));
    EXPECT_TRUE(prompts.alerts.isEmpty());
    EXPECT_EQ(storedCategories().size(), before.size() + 1);
}

TEST_F(CategoriesTest, theCallersMessageFormatIsFilledWithTheCategory)
{
    storeList({});
    // The format comes from the caller and is filled with the whole category, brackets included.
    EXPECT_FALSE(categories.doAddCategory(u"[X]"_s, u"No account for %1."_s, &prompts));
    ASSERT_EQ(prompts.alerts.size(), 1);
    EXPECT_EQ(prompts.alerts[0].informativeText, u"No account for [X]."_s);
}

// --- Rebuilding the transfer entries ----------------------------------------------------------

TEST_F(CategoriesTest, updateAccountsFollowsTheAccountList)
{
    storeList({u"Food"_s});
    categories.addCategory(u"[Savings]/Trip"_s, &prompts);
    categories.addCategory(u"[Checking]/Fees"_s, &prompts);
    // Checking's class sorts before that of Savings, though it was added later, and both come
    // before Food because the bracket sorts before letters.
    EXPECT_EQ(storedCategories(), (QStringList{u"[Checking]/Fees"_s, u"[Savings]/Trip"_s, u"Food"_s,
                                               u"[Checking]"_s, u"[Savings]"_s}));

    // Savings is closed, Visa opened.
    gPrefs->setObject(
        QVariantList{account(u"Visa"_s, acct::creditCardType), account(u"Checking"_s, acct::bankType)},
        listKey::accounts);
    categories.updateAccounts();
    // The class of the closed account goes together with its plain entry, while "[Checking]/Fees"
    // stays. "[Visa]" precedes "[Checking]" because the closing entries follow the order of the
    // account list and not the alphabet.
    EXPECT_EQ(storedCategories(),
              (QStringList{u"[Checking]/Fees"_s, u"Food"_s, u"[Visa]"_s, u"[Checking]"_s}));
    // Reopening the preferences shows that updateAccounts saves its result itself.
    freshPrefs();
    EXPECT_EQ(storedCategories(),
              (QStringList{u"[Checking]/Fees"_s, u"Food"_s, u"[Visa]"_s, u"[Checking]"_s}));
}

TEST_F(CategoriesTest, updateAccountsWithoutAccountsLeavesOnlyPlainCategories)
{
    gPrefs->setObject(test::stringList({u"[Old]/Trip"_s, u"Food"_s, u"[Old]"_s}), listKey::categories);
    categories.updateAccounts();
    // With no accounts stored, both the plain transfer and the class of the account lose their
    // ground and are removed.
    EXPECT_EQ(storedCategories(), QStringList{u"Food"_s});
}

TEST_F(CategoriesTest, updateAccountsStartsTheListFromTheAccounts)
{
    gPrefs->setObject(QVariantList{account(u"Checking"_s, acct::bankType)}, listKey::accounts);
    categories.updateAccounts();
    EXPECT_EQ(storedCategories(), QStringList{u"[Checking]"_s});
}

TEST_F(CategoriesTest, updateAccountsKeepsCategoriesFoundBehindTheAccountEntries)
{
    // The stored list comes from a data file and is put into the preferences as it stands, without
    // passing through addCategory, which would have sorted it.
    const std::optional<QVariant> store =
        plist::parse(test::readFile(test::dataPath(u"rules/legacy-categories.plist"_s)));
    ASSERT_TRUE(store.has_value());
    gPrefs->setObject(store->toMap().value(listKey::accounts), listKey::accounts);
    gPrefs->setObject(store->toMap().value(listKey::categories), listKey::categories);

    categories.updateAccounts();
    // Cutting the list off at the first account entry would lose the categories behind it. They
    // are kept, and the account entries are rebuilt at the end.
    EXPECT_EQ(storedCategories(),
              (QStringList{u"[Savings]/Trip"_s, u"Auto"_s, u"Food"_s, u"Rent"_s, u"Zoo Tickets"_s,
                           u"[Checking]"_s, u"[Savings]"_s, u"[Visa]"_s}));
}

// --- Data source -----------------------------------------------------------------------------

TEST_F(CategoriesTest, theDataSourceServesTheStoredList)
{
    EXPECT_EQ(categories.numberOfItems(), 0);
    storeList({u"Food"_s});
    // Food and the two account entries fill indexes 0 to 2, so -1 and 3 are just outside and give
    // empty text.
    EXPECT_EQ(categories.numberOfItems(), 3);
    EXPECT_EQ(categories.objectValueForItemAtIndex(2), u"[Savings]"_s);
    EXPECT_EQ(categories.objectValueForItemAtIndex(-1), u""_s);
    EXPECT_EQ(categories.objectValueForItemAtIndex(3), u""_s);
    EXPECT_EQ(categories.indexOfItemWithStringValue(u"[Checking]"_s), 1);
    EXPECT_EQ(categories.indexOfItemWithStringValue(u"food"_s), Categories::NotFound);
    EXPECT_EQ(categories.getCategoriesArray().size(), 3);
}

// --- Typed-text completion -------------------------------------------------------------------

class CategoryTypingTest : public CategoriesTest {
protected:
    // The lambda reaches the categories member of the base class, which is built before this field
    // and destroyed after it.
    test::EditedField field{[this](const QString& p, TextRange ps, const QString& o, TextRange os) {
        return categories.isPartialStringValid(p, ps, o, os);
    }};
};

TEST_F(CategoryTypingTest, theShorterEntryCompletes)
{
    storeList({u"Groceries"_s, u"Groom"_s});
    // Both entries begin with "Gro". Groom wins with five letters against nine, although it stands
    // second in the list; the added "om" is selected so that the next key overwrites it.
    field.type(u"Gro"_s);
    EXPECT_EQ(field.text(), u"Groom"_s);
    EXPECT_EQ(field.selectedText(), u"om"_s);
}

TEST_F(CategoryTypingTest, withoutAnEntryTheFieldShowsWhatWasTyped)
{
    storeList({u"Groceries"_s, u"Groom"_s});
    field.type(u"Gx"_s);
    EXPECT_EQ(field.text(), u"Gx"_s);
    // Text without an entry is kept, not refused, since a new category may be typed. The caret
    // stands behind the two characters with nothing selected.
    EXPECT_EQ(field.selection(), (TextRange{2, 0}));

    // Typed in lower case over the list's "Gro...": the fall-back is the typed text itself.
    field.select(0, 2).type(u"grox"_s);
    EXPECT_EQ(field.text(), u"grox"_s);
    EXPECT_EQ(categories.indexOfCategory(field.text()), -1);
}

TEST_F(CategoryTypingTest, aColonAsksForTheFirstSubcategory)
{
    storeList({u"Auto"_s, u"Auto:Fuel"_s, u"Auto:Service"_s});
    field.type(u"Auto"_s);
    EXPECT_EQ(field.text(), u"Auto"_s);
    // The colon does not stay bare: the text "Auto:" is completed at once to a subcategory, with
    // the part behind the colon selected.
    field.type(u":"_s);
    EXPECT_EQ(field.text(), u"Auto:Fuel"_s);
    EXPECT_EQ(field.selectedText(), u"Fuel"_s);
    // Replaces the selected "Fuel", giving "Auto:s", which matches "Auto:Service" regardless of
    // case.
    field.type(u"s"_s);
    EXPECT_EQ(field.text(), u"Auto:Service"_s);
    EXPECT_EQ(field.selectedText(), u"ervice"_s);
}

TEST_F(CategoryTypingTest, aColonWorksOnTheCorpusCategoryList)
{
    const QStringList corpus = test::corpusListColumn(
        test::readFile(test::corpusPath(u"lists/qifutil-sample.qif.expected-categories.csv"_s)));
    ASSERT_FALSE(corpus.isEmpty());
    storeList({});
    // Adding one at a time takes each category through the sorting and the transfer rule, so the
    // list has the order that real use would give it.
    for (const QString& category : corpus)
        ASSERT_TRUE(categories.addCategory(category, &prompts)) << category.toStdString();

    field.type(u"fees"_s);
    EXPECT_EQ(field.text(), u"Fees & Charges:Bank"_s);
    // The typed lower case gives way to the spelling of the entry that completes it.
    field.select(0, field.text().size()).type(u"food:"_s);
    EXPECT_EQ(field.text(), u"Food:Dining"_s);
    EXPECT_EQ(field.selectedText(), u"Dining"_s);
    field.type(u"g"_s);
    EXPECT_EQ(field.text(), u"Food:Groceries"_s);
    field.select(0, field.text().size()).type(u"Income:"_s);
    EXPECT_EQ(field.text(), u"Income:Bonus"_s);
    EXPECT_EQ(field.selectedText(), u"Bonus"_s);
}

TEST_F(CategoryTypingTest, aColonWithoutSubcategoriesFallsBackToTheTypedText)
{
    storeList({u"Rent"_s});
    field.type(u"Rent:"_s);
    EXPECT_EQ(field.text(), u"Rent:"_s);
    // The caret stands behind the colon, the fifth character, and nothing is selected, so typing
    // goes on from there.
    EXPECT_EQ(field.selection(), (TextRange{5, 0}));
}

TEST_F(CategoryTypingTest, deletingAtTheEndShortensTheTypedText)
{
    storeList({u"Groceries"_s, u"Groom"_s});
    field.type(u"grox"_s);
    EXPECT_EQ(field.text(), u"grox"_s);
    // "gro" would match Groom, but a deletion is not completed; otherwise the field would fill up
    // again at each backspace.
    field.backspace();
    EXPECT_EQ(field.text(), u"gro"_s);
    // The backspace also shortened the remembered typed text to "gro". Adding "x" therefore makes
    // "grox" known again, and the answer is a replacement with that text, not a plain acceptance.
    EXPECT_EQ(categories.isPartialStringValid(u"grox"_s, {4, 0}, u"gro"_s, {3, 0}),
              PartialStringCheck::replaced(u"grox"_s, {4, 0}));
}

TEST_F(CategoryTypingTest, typingInTheMiddleIsTakenAsTyped)
{
    storeList({u"Groceries"_s, u"Groom"_s});
    // The caret stands behind the "G", so the new letter is not at the end. Completing there would
    // append text far from where the user is typing, so the edit is accepted unchanged.
    field.setText(u"Gom"_s).select(1, 0).type(u"r"_s);
    EXPECT_EQ(field.lastCheck(), PartialStringCheck::accepted());
    EXPECT_EQ(field.text(), u"Grom"_s);
    // The typed text is now unknown: with no entry, what the field holds stands.
    field.select(4, 0).type(u"x"_s);
    EXPECT_EQ(field.lastCheck(), PartialStringCheck::accepted());
    EXPECT_EQ(field.text(), u"Gromx"_s);
}

TEST_F(CategoryTypingTest, enteringTheFieldForgetsTheTypedText)
{
    storeList({u"Groom"_s});
    field.type(u"gx"_s);
    // The typed text "gx" is still remembered here, so a further letter without an entry answers
    // with a replacement.
    EXPECT_TRUE(categories.isPartialStringValid(u"gxy"_s, {3, 0}, u"gx"_s, {2, 0}).verdict ==
                PartialStringCheck::Verdict::Replaced);
    categories.comboBoxEntered();
    // After the field is entered anew there is no typed text to fall back to, so the same kind of
    // edit is now accepted as it is.
    EXPECT_EQ(categories.isPartialStringValid(u"gxyz"_s, {4, 0}, u"gxy"_s, {3, 0}),
              PartialStringCheck::accepted());
}

TEST_F(CategoryTypingTest, aVeryLongTypedTextIsForgottenInsteadOfOverflowing)
{
    storeList({u"Food"_s});
    // Twenty characters over the limit and matching no entry: the remembered text is given up, but
    // the field must still show everything that was typed.
    const QString typed(TypedTextFilter::maximumTypedLength + 20, u'q');
    field.type(typed);
    EXPECT_EQ(field.text(), typed);
}
