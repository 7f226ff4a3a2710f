/*
 * Checks the stored list of descriptions: adding one or many, reading it back by index or text,
 * and completing what is typed from it. The tests change the list through a Descriptions object
 * and mostly read the result straight from the preferences. That one object stays in use while the
 * list is replaced, removed or the preferences are made afresh, so whatever it remembers must give
 * way to what is stored.
 */
#include "core/rules/Descriptions.h"

#include "EditedField.h"
#include "core/prefs/ZuPrefs.h"
#include "core/rules/RuleKeys.h"
#include "support/TestEnvironment.h"

using namespace tallyfox;
using namespace Qt::StringLiterals;

// The descriptions member is constructed before SetUp() runs, hence before freshPrefs(), so it has
// to work with preferences set up after it.
class DescriptionsTest : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        freshPrefs();
    }

    // Reads past the Descriptions object, so a test sees what was really written and not what the
    // object remembers.
    static QStringList stored() { return gPrefs->objectForKey(listKey::descriptions).toStringList(); }

    Descriptions descriptions;
};

TEST_F(DescriptionsTest, addingKeepsTheListSortedAndSkipsExactDuplicates)
{
    EXPECT_FALSE(descriptions.exists());
    // Of nine texts six stay: the second "Safeway", the empty and the null text are dropped. The
    // order ignores case, and spellings that differ only in case keep the order they were added
    // in: "amazon" before "Amazon", but "Safeway" before "safeway".
    for (const QString& d : {u"Safeway"_s, u"amazon"_s, u"Zoo"_s, u"Amazon"_s, u"safeway"_s, u"Safeway"_s,
                             u""_s, QString(), u"7-Eleven"_s})
        descriptions.addDescription(d);
    EXPECT_EQ(stored(),
              (QStringList{u"7-Eleven"_s, u"amazon"_s, u"Amazon"_s, u"Safeway"_s, u"safeway"_s, u"Zoo"_s}));
    freshPrefs();
    EXPECT_EQ(descriptions.numberOfItems(), 6);
}

TEST_F(DescriptionsTest, aTextFoundInTheListIsAddedAgainOnceTheListLostIt)
{
    // Found once, a text is known to be there for as long as the stored list is the same.
    descriptions.addDescription(u"Safeway"_s);
    // This second call is the one that finds the text already present. Without it nothing would be
    // remembered that the replaced list could prove wrong.
    descriptions.addDescription(u"Safeway"_s);
    descriptions.setDescriptionsArray({u"Amazon"_s, u"Zoo"_s});
    descriptions.addDescription(u"Safeway"_s);
    EXPECT_EQ(stored(), (QStringList{u"Amazon"_s, u"Safeway"_s, u"Zoo"_s}));
    // A list of the same size without it, put in the store from elsewhere.
    descriptions.addDescription(u"Safeway"_s);
    // Three entries replace three, and the write does not pass through the object, so neither the
    // size nor its own calls can tell it that the list changed.
    gPrefs->setObject(QVariantList{u"Kroger"_s, u"Target"_s, u"Zoo"_s}, listKey::descriptions);
    descriptions.addDescription(u"Safeway"_s);
    EXPECT_EQ(stored(), (QStringList{u"Kroger"_s, u"Safeway"_s, u"Target"_s, u"Zoo"_s}));
}

// The one-by-one result serves as the reference, so the test fixes no order of its own. Spellings
// equal but for case must keep the order they came in, as "AMAZON" and "Amazon" do in the first
// case, and repeats inside the batch must be dropped like those already stored.
TEST_F(DescriptionsTest, addingManyAtOnceGivesTheListOfAddingThemOneByOne)
{
    struct Case {
        QStringList existing;
        QStringList added;
    };
    const QString loneSurrogate = QString(QChar(char16_t(0xD801))) + u"x"_s;
    const Case cases[] = {
        {{u"amazon"_s, u"Kroger"_s, u"safeway"_s},
         {u"Safeway"_s, u"AMAZON"_s, u"Zoo"_s, u"amazon"_s, u"Amazon"_s, u""_s, u"kroger"_s, u"7-Eleven"_s,
          u"Zoo"_s, u"safeway"_s}},
        // Letters whose case folds beyond ASCII, into ASCII (the Kelvin sign, the long s), in
        // pairs of surrogates (Deseret), and units that fold to nothing else.
        {{u"apfel"_s, u"\u00c4PFEL"_s, u"stop"_s},
         {u"Stra\u00dfe"_s,
          u"STRASSE"_s,
          u"strasse"_s,
          u"\u212a-Mart"_s,
          u"k-mart"_s,
          u"K-Mart"_s,
          u"\u00c4pfel"_s,
          u"\u00e4pfel"_s,
          u"Apfel"_s,
          u"\u03a3\u03bf\u03c6\u03af\u03b1"_s,
          u"\u03c3\u03bf\u03c6\u03af\u03b1"_s,
          u"\u03c2"_s,
          u"\u01c4"_s,
          u"\u01c5"_s,
          u"\u01c6"_s,
          u"\U00010400 caf\u00e9"_s,
          u"\U00010428 caf\u00e9"_s,
          u"\U00010428"_s,
          u"\uffff"_s,
          u"\u0130stanbul"_s,
          u"istanbul"_s,
          u"\u0131stanbul"_s,
          loneSurrogate,
          u"zebra"_s,
          u"\u017ftop"_s,
          u"STOP"_s,
          u"stop"_s,
          u"\u00c4pfel"_s,
          u"a"_s,
          u"A"_s,
          u"a\u0000"_s}},
    };
    for (const Case& c : cases) {
        gPrefs->removeObjectForKey(listKey::descriptions);
        for (const QString& d : c.existing)
            descriptions.addDescription(d);
        for (const QString& d : c.added)
            descriptions.addDescription(d);
        const QStringList oneByOne = stored();

        // The second round must start from the same state as the first, or the batch would meet
        // its own texts already in the list.
        gPrefs->removeObjectForKey(listKey::descriptions);
        for (const QString& d : c.existing)
            descriptions.addDescription(d);
        descriptions.addDescriptions(c.added);
        EXPECT_EQ(stored(), oneByOne);
    }
}

// A list without entries is still stored, which keeps it apart from a list that was never made.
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
    // The array is stored in the order given, not sorted: "Netflix" stays at 0 and "Best Buy" at
    // 1. An index outside the list reads as an empty text, and the search by text respects case,
    // unlike completion.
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
    // The field asks this function after each typed character, so every expectation below is the
    // outcome of a chain of completions.
    test::EditedField field([this](const QString& p, TextRange ps, const QString& o, TextRange os) {
        return descriptions.isPartialStringValid(p, ps, o, os);
    });

    field.type(u"mariott"_s);
    EXPECT_EQ(field.text(), u"Mariott Hotel"_s);
    EXPECT_EQ(field.selectedText(), u" Hotel"_s);
    // The typed characters replace the selected tail one at a time. The final "s" no longer fits
    // "Mariott Hotel", so the completion moves on to "Mariott Hotels".
    field.type(u" hotels"_s);
    EXPECT_EQ(field.text(), u"Mariott Hotels"_s);
    field.type(u" Downtown"_s); // a new description: the typed text stands
    EXPECT_EQ(field.text(), u"mariott hotels Downtown"_s);
}
