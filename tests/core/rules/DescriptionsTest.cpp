#include "core/rules/Descriptions.h"

#include "EditedField.h"
#include "core/prefs/ZuPrefs.h"
#include "core/rules/RuleKeys.h"
#include "support/TestEnvironment.h"

using namespace tallyfox;
using namespace Qt::StringLiterals;

class DescriptionsTest : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        freshPrefs();
    }

    static QStringList stored() { return gPrefs->objectForKey(listKey::descriptions).toStringList(); }

    Descriptions descriptions;
};

TEST_F(DescriptionsTest, addingKeepsTheListSortedAndSkipsExactDuplicates)
{
    EXPECT_FALSE(descriptions.exists());
    for (const QString& d : {u"Safeway"_s, u"amazon"_s, u"Zoo"_s, u"Amazon"_s, u"safeway"_s, u"Safeway"_s,
                             u""_s, QString(), u"7-Eleven"_s})
        descriptions.addDescription(d);
    EXPECT_EQ(stored(),
              (QStringList{u"7-Eleven"_s, u"amazon"_s, u"Amazon"_s, u"Safeway"_s, u"safeway"_s, u"Zoo"_s}));
    freshPrefs();
    EXPECT_EQ(descriptions.numberOfItems(), 6);
}

TEST_F(DescriptionsTest, addingManyAtOnceGivesTheListOfAddingThemOneByOne)
{
    const QStringList existing{u"amazon"_s, u"Kroger"_s, u"safeway"_s};
    const QStringList added{u"Safeway"_s, u"AMAZON"_s, u"Zoo"_s, u"amazon"_s, u"Amazon"_s, u""_s,
                            u"kroger"_s,  u"7-Eleven"_s, u"Zoo"_s, u"safeway"_s};
    for (const QString& d : existing)
        descriptions.addDescription(d);
    for (const QString& d : added)
        descriptions.addDescription(d);
    const QStringList oneByOne = stored();

    gPrefs->removeObjectForKey(listKey::descriptions);
    for (const QString& d : existing)
        descriptions.addDescription(d);
    descriptions.addDescriptions(added);
    EXPECT_EQ(stored(), oneByOne);
}

TEST_F(DescriptionsTest, anEmptyListIsAListThatExists)
{
    descriptions.createEmpty();
    freshPrefs();
    EXPECT_TRUE(descriptions.exists());
    EXPECT_EQ(descriptions.numberOfItems(), 0);
    EXPECT_TRUE(descriptions.getDescriptionsArray().isEmpty());
}

TEST_F(DescriptionsTest, theDataSourceAndTheEditorShareTheStoredList)
{
    descriptions.setDescriptionsArray(test::stringList({u"Netflix"_s, u"Best Buy"_s}));
    EXPECT_EQ(descriptions.objectValueForItemAtIndex(0), u"Netflix"_s);
    EXPECT_EQ(descriptions.objectValueForItemAtIndex(-1), u""_s);
    EXPECT_EQ(descriptions.indexOfItemWithStringValue(u"Best Buy"_s), 1);
    EXPECT_EQ(descriptions.indexOfItemWithStringValue(u"best buy"_s), Descriptions::NotFound);
}

TEST_F(DescriptionsTest, typingCompletesFromTheCorpusPayees)
{
    const QStringList payees = test::corpusListColumn(
        test::readFile(test::corpusPath(u"lists/qifutil-sample.qif.expected-payees.csv"_s)));
    for (const QString& payee : payees)
        descriptions.addDescription(payee);
    test::EditedField field([this](const QString& p, TextRange ps, const QString& o, TextRange os) {
        return descriptions.isPartialStringValid(p, ps, o, os);
    });

    field.type(u"mariott"_s);
    EXPECT_EQ(field.text(), u"Mariott Hotel"_s);
    EXPECT_EQ(field.selectedText(), u" Hotel"_s);
    field.type(u" hotels"_s);
    EXPECT_EQ(field.text(), u"Mariott Hotels"_s);
    field.type(u" Downtown"_s); // a new description: the typed text stands
    EXPECT_EQ(field.text(), u"mariott hotels Downtown"_s);
}
