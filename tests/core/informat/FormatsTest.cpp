/*
 * Tests the store of learned input formats, which keeps its list in the preferences, and the name
 * field and menu that are fed from it. The tests change the list through Formats and mostly
 * compare it with what the preferences then hold, in some cases after reloading them. They cover
 * the place a new format takes, replacement by name, the separate OFX format, mappings filled in
 * from the store, and completion of typed names.
 */
#include "core/informat/Formats.h"

#include "core/informat/ErrorWarning.h"
#include "core/prefs/ZuPrefs.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"
#include "Printers.h"

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// Leaves the match key out when no text is given, so that a plain record has just a name and a
// field kind.
InputFormatRecord named(const QString& name, const QString& match = QString())
{
    InputFormatRecord record{{informat::name, name}, {informat::fields, fieldkind::csv}};
    if (!match.isEmpty())
        record.insert(informat::match, match);
    return record;
}

// Reads the preferences directly and not through Formats, so a list that was changed but not
// handed to the preferences shows up as a difference.
QStringList storedNames()
{
    QStringList names;
    for (const QVariant& record : gPrefs->objectForKey(formatstore::formats).toList())
        names.append(record.toMap().value(informat::name).toString());
    return names;
}

} // namespace

class FormatsTest : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        freshPrefs();
    }

    // The store as a fresh start reads it from its file.
    void reload() { freshPrefs(); }

    // Built before SetUp runs and kept through reload(), so the tests go on using the same object
    // after the preferences are read again.
    Formats formats;
};

// The position returned is the one at the time of adding. "checking" goes to 0 before "Savings",
// although a comparison by character code would put the capital first; "Brokerage" lands at 1,
// between "amex" and "checking".
TEST_F(FormatsTest, addingKeepsTheListSortedWithoutRegardToCaseAndAnswersThePosition)
{
    EXPECT_EQ(formats.addFormat(named(u"Savings"_s)), 0);
    EXPECT_EQ(formats.addFormat(named(u"checking"_s)), 0);
    EXPECT_EQ(formats.addFormat(named(u"Visa"_s)), 2);
    EXPECT_EQ(formats.addFormat(named(u"amex"_s)), 0);
    EXPECT_EQ(formats.addFormat(named(u"Brokerage"_s)), 1);
    EXPECT_EQ(storedNames(),
              (QStringList{u"amex"_s, u"Brokerage"_s, u"checking"_s, u"Savings"_s, u"Visa"_s}));
    EXPECT_EQ(formats.numberOfFormats(), 5);
}

TEST_F(FormatsTest, aNameDifferingOnlyInCaseReplacesTheStoredFormatInItsPlace)
{
    formats.addFormat(named(u"Amex"_s));
    formats.addFormat(named(u"Checking"_s, u"old"_s));
    formats.addFormat(named(u"Visa"_s));

    // The new record takes over position 1 with its own spelling and its own match text, and the
    // list still has three names.
    EXPECT_EQ(formats.addFormat(named(u"CHECKING"_s, u"new"_s)), 1);
    EXPECT_EQ(storedNames(), (QStringList{u"Amex"_s, u"CHECKING"_s, u"Visa"_s}));
    const auto found = formats.formatForName(u"checking"_s);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->value(informat::match).toString(), u"new"_s);
}

TEST_F(FormatsTest, everyChangeIsSavedAtOnce)
{
    formats.addFormat(named(u"Checking"_s));
    formats.addFormat(named(u"Visa"_s));
    reload();
    EXPECT_EQ(storedNames(), (QStringList{u"Checking"_s, u"Visa"_s}));

    formats.deleteFormatAtIndex(0);
    reload();
    EXPECT_EQ(storedNames(), (QStringList{u"Visa"_s}));

    // The whole list is stored in the order given; sorting happens only when a single format is
    // added.
    formats.setExtractFormatsArray({named(u"Zeta"_s), named(u"Alpha"_s)});
    reload();
    EXPECT_EQ(storedNames(), (QStringList{u"Zeta"_s, u"Alpha"_s})); // as given, not sorted
}

// With one format stored, 1 is just past the end and -1 just before the start. A name must match
// in full, apart from case, so "Check" does not find "Checking".
TEST_F(FormatsTest, lookUpsOutsideTheListFindNothingAndDeletingThereDoesNothing)
{
    formats.addFormat(named(u"Checking"_s));
    EXPECT_FALSE(formats.formatAtIndex(1));
    EXPECT_FALSE(formats.formatAtIndex(-1));
    EXPECT_FALSE(formats.formatForName(u"Check"_s));
    EXPECT_TRUE(formats.formatForName(u"CHECKING"_s));
    formats.deleteFormatAtIndex(1);
    formats.deleteFormatAtIndex(-1);
    EXPECT_EQ(formats.numberOfFormats(), 1);
}

// The ofx key decides where a record goes. By name it would sort after "Checking" to position 1,
// yet 0 is answered and the list stays as it was. A second OFX record replaces the first as a
// whole.
TEST_F(FormatsTest, theOFXFormatIsKeptApartFromTheLearnedFormats)
{
    formats.addFormat(named(u"Checking"_s));
    const InputFormatRecord first{
        {informat::name, u"OFX"_s}, {informat::ofx, true}, {informat::dateAfter, u"<DTPOSTED>"_s}};
    EXPECT_EQ(formats.addFormat(first), 0);
    InputFormatRecord second = first;
    second.insert(informat::types, QVariantList{QVariantMap{{u"ofxType"_s, u"BUY"_s}}});
    EXPECT_EQ(formats.addFormat(second), 0);

    EXPECT_EQ(storedNames(), (QStringList{u"Checking"_s}));
    ASSERT_TRUE(formats.ofxFormat());
    EXPECT_EQ(*formats.ofxFormat(), second);
    reload();
    EXPECT_EQ(gPrefs->objectForKey(formatstore::ofxFormat).toMap(), second);
}

TEST_F(FormatsTest, storeWideMappingsOfOlderStoresAreCopiedIntoFormatsThatLackThem)
{
    const QVariantList storeTypes{QVariantMap{{u"formatType"_s, u"Buy"_s}, {u"quickenType"_s, qint64(3)}}};
    const QVariantList storeSecurities{
        QVariantMap{{u"formatName"_s, u"APPLE INC"_s}, {u"quickenName"_s, u"Apple"_s}}};
    // The value comes first and the key second in this call.
    gPrefs->setObject(storeTypes, informat::typeMappings);
    gPrefs->setObject(storeSecurities, informat::securityMappings);

    formats.addFormat(named(u"Broker"_s));
    const QVariantList ownTypes{QVariantMap{{u"formatType"_s, u"Sell"_s}, {u"quickenType"_s, qint64(4)}}};
    InputFormatRecord own = named(u"Other Broker"_s);
    own.insert(informat::typeMappings, ownTypes);
    formats.addFormat(own);

    const InputFormatRecord broker = *formats.formatForName(u"Broker"_s);
    EXPECT_EQ(broker.value(informat::typeMappings).toList(), storeTypes);
    EXPECT_EQ(broker.value(informat::securityMappings).toList(), storeSecurities);
    const InputFormatRecord other = *formats.formatForName(u"Other Broker"_s);
    // The two kinds of mapping are judged separately: this format keeps its own types and still
    // receives the store's securities.
    EXPECT_EQ(other.value(informat::typeMappings).toList(), ownTypes);
    EXPECT_EQ(other.value(informat::securityMappings).toList(), storeSecurities);
    // The OFX format is stored whole.
    formats.addFormat({{informat::name, u"OFX"_s}, {informat::ofx, true}});
    EXPECT_FALSE(formats.ofxFormat()->contains(informat::typeMappings));
}

TEST_F(FormatsTest, storingEveryFormatAgainCompletesEachAndKeepsTheList)
{
    // Set before the store-wide types exist, so these records cannot have them until they are
    // stored again.
    formats.setExtractFormatsArray({named(u"Checking"_s), named(u"Broker"_s), named(u"visa"_s)});
    const QVariantList storeTypes{QVariantMap{{u"formatType"_s, u"Buy"_s}, {u"quickenType"_s, qint64(3)}}};
    gPrefs->setObject(storeTypes, informat::typeMappings);

    storeEveryInputFormatAgain();

    // The editor left the list out of order; storing again neither sorts nor doubles it.
    EXPECT_EQ(storedNames(), (QStringList{u"Checking"_s, u"Broker"_s, u"visa"_s}));
    for (qsizetype i = 0; i < 3; ++i)
        EXPECT_EQ(formats.formatAtIndex(i)->value(informat::typeMappings).toList(), storeTypes) << i;
}

// A search that trusts the order would stop at "Zulu", which sorts after "CHECKING", and add a
// second entry at 0. The whole list must be looked through for the name before a place is chosen.
TEST_F(FormatsTest, aFormatRenamedOutOfOrderIsReplacedNotDoubled)
{
    // As the format editor stores a list after renaming "Amex" to "Zulu".
    formats.setExtractFormatsArray({named(u"Zulu"_s), named(u"Checking"_s)});
    EXPECT_EQ(formats.addFormat(named(u"CHECKING"_s, u"new"_s)), 1);
    EXPECT_EQ(storedNames(), (QStringList{u"Zulu"_s, u"CHECKING"_s}));
    EXPECT_EQ(formats.formatForName(u"checking"_s)->value(informat::match).toString(), u"new"_s);
    // A new name still goes before the first stored name that sorts after it.
    EXPECT_EQ(formats.addFormat(named(u"Broker"_s)), 0);
    EXPECT_EQ(storedNames(), (QStringList{u"Broker"_s, u"Zulu"_s, u"CHECKING"_s}));
}

TEST_F(FormatsTest, theEditorGetsACopyOfTheList)
{
    formats.addFormat(named(u"Checking"_s));
    QVariantList copy = formats.getExtractFormatsArray();
    ASSERT_EQ(copy.size(), 1);
    // Alters the copy only; the change would count once handed back through
    // setExtractFormatsArray.
    copy.append(named(u"Visa"_s));
    EXPECT_EQ(formats.numberOfFormats(), 1);
}

TEST_F(FormatsTest, theExportMenuListsExactlyTheStoredFormatsEachTimeItOpens)
{
    EXPECT_TRUE(formats.menuNeedsUpdate().isEmpty());
    formats.addFormat(named(u"Visa"_s));
    formats.addFormat(named(u"Checking"_s));
    EXPECT_EQ(formats.menuNeedsUpdate(), (QStringList{u"Checking"_s, u"Visa"_s}));
    // Index 1 is "Visa", as the list is sorted and not in the order of adding.
    formats.deleteFormatAtIndex(1);
    formats.addFormat(named(u"Broker"_s));
    EXPECT_EQ(formats.menuNeedsUpdate(), (QStringList{u"Broker"_s, u"Checking"_s}));
}

TEST_F(FormatsTest, theInputFormatFieldListsEveryFormatInStoreOrder)
{
    for (const QString& name : {u"Home Checking"_s, u"Home"_s, u"Visa"_s, u"homer"_s})
        formats.addFormat(named(name));
    // "Home Checking" comes before "homer" because the blank sorts before the letter r. The
    // positions checked below rest on this order.
    ASSERT_EQ(storedNames(), (QStringList{u"Home"_s, u"Home Checking"_s, u"homer"_s, u"Visa"_s}));

    EXPECT_EQ(formats.numberOfItemsInComboBox(), 4);
    EXPECT_EQ(formats.objectValueForItemAtIndex(1), u"Home Checking"_s);
    EXPECT_EQ(formats.objectValueForItemAtIndex(-1), u""_s);
    EXPECT_EQ(formats.objectValueForItemAtIndex(4), u""_s);
    EXPECT_EQ(formats.indexOfItemWithStringValue(u"Visa"_s), 3);
    // This lookup respects case, unlike formatForName, which would find "Visa" here.
    EXPECT_EQ(formats.indexOfItemWithStringValue(u"visa"_s), Formats::NotFound);
}

// For "ho" the candidates have 4, 5 and 13 characters, so "Home" wins. "Visa Gold" and "Visa Blue"
// both have 9, and the sorted store puts "Visa Blue" first. Case is ignored in what is typed, but
// the result has the stored spelling.
TEST_F(FormatsTest, completionTakesTheShortestNameThatBeginsWithTheTypedText)
{
    for (const QString& name : {u"Home Checking"_s, u"Home"_s, u"Homer"_s, u"Visa Gold"_s, u"Visa Blue"_s})
        formats.addFormat(named(name));
    const struct {
        QString typed;
        std::optional<QString> completion;
    } cases[] = {
        {u"ho"_s, u"Home"_s},        {u"HOME C"_s, u"Home Checking"_s},
        {u"homer"_s, u"Homer"_s},    {u"visa"_s, u"Visa Blue"_s}, // equally short: the first in store order
        {u"Homers"_s, std::nullopt}, {u"x"_s, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formats.completedString(c.typed), c.completion) << c.typed.toStdString();
}

TEST_F(FormatsTest, typingCompletesAStoredNameAndANewNameStandsAsTyped)
{
    formats.addFormat(named(u"Home Checking"_s));
    formats.addFormat(named(u"Visa"_s));
    formats.comboBoxEntered();

    // The pairs are a start and a length. After one typed letter, the other 12 of the 13
    // characters in "Home Checking" are selected, so that further typing overwrites them.
    const PartialStringCheck completed = formats.isPartialStringValid(u"h"_s, {1, 0}, u""_s, {0, 0});
    EXPECT_EQ(completed, PartialStringCheck::replaced(u"Home Checking"_s, {1, 12}));

    // The user goes on typing a name of their own: the typed text comes back.
    const PartialStringCheck typedOn =
        formats.isPartialStringValid(u"hx"_s, {2, 0}, u"Home Checking"_s, {1, 12});
    EXPECT_EQ(typedOn, PartialStringCheck::replaced(u"hx"_s, {2, 0}));

    QVariant value;
    // A name that is not in the store is accepted as a value and comes back unchanged, which lets
    // the user name a new format in this field.
    EXPECT_TRUE(formats.getObjectValue(&value, u"New Bank"_s));
    EXPECT_EQ(value.toString(), u"New Bank"_s);
    EXPECT_EQ(formats.stringForObjectValue(value), u"New Bank"_s);
}

TEST_F(FormatsTest, theTransactionWarningStoresItsDontWarnCopyThroughTheStore)
{
    test::ScriptedPrompts user;
    ErrorWarning warning(user);
    InputFormatRecord checking = named(u"Checking"_s, u"Posted"_s);
    formats.addFormat(checking);
    formats.addFormat(named(u"Visa"_s));

    user.answerWarning({true, true});
    EXPECT_TRUE(warning.format(checking, u"message"_s, u"text"_s, u"Skip Transaction"_s));

    // Reloading first shows that the changed copy was saved, and not merely held in memory. It
    // must replace "Checking" without doubling it, and keep its other keys, such as the match
    // text.
    reload();
    EXPECT_EQ(storedNames(), (QStringList{u"Checking"_s, u"Visa"_s}));
    const InputFormatRecord stored = *formats.formatForName(u"Checking"_s);
    EXPECT_TRUE(stored.value(informat::dontWarn).toBool());
    EXPECT_EQ(stored.value(informat::match).toString(), u"Posted"_s);
}
