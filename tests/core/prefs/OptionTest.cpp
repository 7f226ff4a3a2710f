/*
 * Checks how Preferences looks up and adds named options in the list held under one key of the
 * store. Each test calls freshPrefs(), writes that key directly through ZuPrefs and then asks
 * Preferences, so both sides work on the same store. Without a list, adding does nothing.
 */
#include "core/prefs/Preferences.h"
#include "core/prefs/ZuPrefs.h"
#include "support/TestEnvironment.h"

using namespace tallyfox;

class OptionTest : public test::IsolatedTest {};

TEST_F(OptionTest, findAnswersNotFoundWithoutAListAndAddThenDoesNothing)
{
    ZuPrefs& prefs = freshPrefs();
    EXPECT_EQ(Preferences::find(options::append), Preferences::NotFound);
    Preferences::add(options::append);
    EXPECT_FALSE(prefs.objectForKey(options::listKey).isValid());
}

TEST_F(OptionTest, addAppendsOnceAndFindGivesTheIndex)
{
    ZuPrefs& prefs = freshPrefs();
    prefs.setObject(QVariantList{options::justStop}, options::listKey);
    Preferences::add(options::append);
    Preferences::add(options::append);
    EXPECT_EQ(prefs.objectForKey(options::listKey).toList(),
              (QVariantList{options::justStop, options::append}));
    EXPECT_EQ(Preferences::find(options::append), 1);
    EXPECT_TRUE(Preferences::isOn(options::justStop));
    EXPECT_FALSE(Preferences::isOn(options::justFinishLater));
}

TEST_F(OptionTest, findReadsOnlyAListAndPassesOverItemsThatAreNotTheName)
{
    ZuPrefs& prefs = freshPrefs();
    prefs.setObject(options::append, options::listKey); // a text where the list belongs
    EXPECT_EQ(Preferences::find(options::append), Preferences::NotFound);
    // The index counts items of other types too: the number 7 sits at 0 and justStop at 1, so
    // append is found at 2.
    prefs.setObject(QVariantList{qint64(7), options::justStop, options::append}, options::listKey);
    EXPECT_EQ(Preferences::find(options::append), 2);
    EXPECT_EQ(Preferences::find(options::justFinishLater), Preferences::NotFound);
}
