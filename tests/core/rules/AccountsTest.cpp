/*
 * Stores seven accounts in a fresh preference store, narrows them by kind, and checks how the
 * narrowed names are served by index, completed and enforced while typing. The call of
 * comboBoxIncludeOnly sets the filtered list that the later calls read, so it has to come before
 * them and again after the stored accounts change. Its result tells whether the text now in the
 * field has to be emptied.
 */
#include "core/rules/Accounts.h"

#include "EditedField.h"
#include "core/prefs/ZuPrefs.h"
#include "support/TestEnvironment.h"

using namespace tallyfox;
using namespace Qt::StringLiterals;

class AccountsTest : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        freshPrefs();
        // Filtered results keep this order: Visa stands between Checking and Savings, so a filter
        // that takes both kinds gives Checking, Visa, Savings and does not group by type.
        QVariantList list;
        for (const auto& [name, type] :
             std::initializer_list<std::pair<QString, QString>>{{u"Checking"_s, acct::bankType},
                                                                {u"Visa"_s, acct::creditCardType},
                                                                {u"Brokerage"_s, acct::investmentType},
                                                                {u"Savings"_s, acct::bankType},
                                                                {u"Vanguard"_s, acct::mutualFundType},
                                                                {u"House"_s, acct::otherAssetType},
                                                                {u"Cash"_s, u"Cash"_s}})
            list.append(AccountRecord{{acct::name, name}, {acct::type, type}});
        accounts.setAccountsArray(list);
    }

    Accounts accounts;
};

TEST_F(AccountsTest, typeForAccountIsExact)
{
    EXPECT_EQ(accounts.typeForAccount(u"Visa"_s), u"CCard"_s);
    EXPECT_EQ(accounts.typeForAccount(u"House"_s), u"Oth A"_s);
    // The lookup respects case, and a name it does not find gives empty text.
    EXPECT_EQ(accounts.typeForAccount(u"visa"_s), u""_s);
}

struct KindCase {
    const char* name;
    qint64 kind;
    QStringList names;
};

class AccountKindTest : public AccountsTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(AccountKindTest, listsTheAccountsOfTheRunKind)
{
    const KindCase& c = GetParam();
    // Empty field text needs no emptying, so the result is false even for kind 4, where the list
    // comes out empty.
    EXPECT_FALSE(accounts.comboBoxIncludeOnly(c.kind, u""_s));
    EXPECT_EQ(accounts.filteredNames(), c.names);
    EXPECT_EQ(accounts.numberOfItems(), c.names.size());
}

// Vanguard is missing under kind 2, so a mutual fund does not count as an investment account here.
// A kind outside the known ones gives an empty list, not the full one.
INSTANTIATE_TEST_SUITE_P(
    Accounts, AccountKindTest,
    ::testing::Values(KindCase{"bank", 0, {u"Checking"_s, u"Savings"_s}},
                      KindCase{"creditCard", 1, {u"Visa"_s}}, KindCase{"investment", 2, {u"Brokerage"_s}},
                      KindCase{"bankOrCreditCard", 3, {u"Checking"_s, u"Visa"_s, u"Savings"_s}},
                      KindCase{"unknown", 4, {}}),
    [](const ::testing::TestParamInfo<KindCase>& info) { return std::string(info.param.name); });

TEST_F(AccountsTest, aFieldShowingAnAccountLeftOutIsEmptied)
{
    // Checking is a stored account but not of kind 1, so the field must be emptied. Text that
    // names no stored account is left alone, and "checking" in another case counts as such text.
    EXPECT_TRUE(accounts.comboBoxIncludeOnly(1, u"Checking"_s));
    EXPECT_FALSE(accounts.comboBoxIncludeOnly(1, u"Visa"_s));
    EXPECT_FALSE(accounts.comboBoxIncludeOnly(1, u"Some other text"_s));
    EXPECT_FALSE(accounts.comboBoxIncludeOnly(1, u"checking"_s));
}

TEST_F(AccountsTest, withoutAccountsNothingIsListed)
{
    gPrefs->removeObjectForKey(listKey::accounts);
    EXPECT_FALSE(accounts.exists());
    EXPECT_FALSE(accounts.comboBoxIncludeOnly(0, u"Checking"_s));
    EXPECT_EQ(accounts.numberOfItems(), 0);
    EXPECT_TRUE(accounts.getAccountsArray().isEmpty());
}

TEST_F(AccountsTest, theDataSourceServesTheFilteredNames)
{
    (void)accounts.comboBoxIncludeOnly(3, u""_s);
    // Kind 3 fills indexes 0 to 2; -1 and 3 lie just outside and give empty text.
    EXPECT_EQ(accounts.objectValueForItemAtIndex(1), u"Visa"_s);
    EXPECT_EQ(accounts.objectValueForItemAtIndex(-1), u""_s);
    EXPECT_EQ(accounts.objectValueForItemAtIndex(3), u""_s);
    EXPECT_EQ(accounts.indexOfItemWithStringValue(u"Savings"_s), 2);
    EXPECT_EQ(accounts.indexOfItemWithStringValue(u"Brokerage"_s), Accounts::NotFound);
}

TEST_F(AccountsTest, completionTakesTheFirstNameInListOrder)
{
    gPrefs->setObject(
        QVariantList{AccountRecord{{acct::name, u"Savings Joint"_s}, {acct::type, acct::bankType}},
                     AccountRecord{{acct::name, u"Savings"_s}, {acct::type, acct::bankType}}},
        listKey::accounts);
    (void)accounts.comboBoxIncludeOnly(0, u""_s);
    // Case is ignored, and the longer name wins because it is stored first.
    EXPECT_EQ(accounts.completedString(u"sav"_s), u"Savings Joint"_s);
    EXPECT_FALSE(accounts.completedString(u"x"_s));
}

TEST_F(AccountsTest, onlyListedNamesCanBeTypedUnlessAnyNameIsAllowed)
{
    (void)accounts.comboBoxIncludeOnly(0, u""_s);
    test::EditedField field([this](const QString& p, TextRange ps, const QString& o, TextRange os) {
        return accounts.isPartialStringValid(p, ps, o, os);
    });
    EXPECT_FALSE(accounts.allowsAnyName());
    field.type(u"s"_s);
    EXPECT_EQ(field.text(), u"Savings"_s);
    EXPECT_EQ(field.selectedText(), u"avings"_s);
    // The key replaces the selected "avings", so the check sees "Sx", which begins no listed name.
    field.type(u"x"_s);
    EXPECT_EQ(field.lastCheck().verdict, PartialStringCheck::Verdict::Refused);
    field.select(0, 7).type(u"Visa"_s); // an account of another kind
    EXPECT_EQ(field.text(), u"Savings"_s);

    accounts.allowAnyName(true);
    field.select(0, 7).type(u"Visa"_s);
    EXPECT_EQ(field.text(), u"Visa"_s);
    EXPECT_TRUE(field.lastCheck().valid());
}
