/*
 * Checks how the importer walks through the lines of a Quicken export, gathers the account,
 * category and security lists it finds, asks about them and stores the accepted ones. A test
 * queues its button answers on user, hands the lines to import(), then compares the result, the
 * index where the scan ended, the alerts shown and what gPrefs holds. The result is a sum: 1, 2
 * and 4 for replaced accounts, categories and securities, plus 8 when the scan ends while still
 * inside a list; Damaged is returned on its own. Needed answers must be queued before the import,
 * in the order of the questions.
 */
#include "core/listimport/ImportQuickenExport.h"

#include "ListImportTestSupport.h"
#include "core/ports/Prompts.h"
#include "core/prefs/ZuPrefs.h"
#include "core/rules/Accounts.h"
#include "core/rules/Categories.h"

#include <QFile>

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;

namespace {

// Expected in the alert's message field, for the questions and the prices alert alike; the longer
// texts below are compared with informativeText.
const QString title = u"QIF List Import"_s;
// The part up to the word contains is the input's name, which import() supplies as lists.qif when
// a test gives no name of its own. The rest is compared letter for letter, including the two
// blanks after the full stop.
const QString accountsQuestion = u"File \"lists.qif\" contains a list of ACCOUNTS.  Do you want Tallyfox to "
                                 u"replace the accounts it uses with this list?"_s;
const QString categoriesQuestion = u"File \"lists.qif\" contains a list of CATEGORIES.  Do you want Tallyfox "
                                   u"to replace the categories it uses with this list?"_s;
const QString securitiesQuestion = u"File \"lists.qif\" contains a list of SECURITIES.  Do you want Tallyfox "
                                   u"to replace the securities it uses with this list?"_s;
// Unlike the three questions, this alert offers no choice. It appears during the scan, so it comes
// before any question, even one about a list that stands earlier in the file.
const QString pricesMessage =
    u"File \"lists.qif\" contains a list of securities prices which cannot be imported.  This might be "
    u"because of a bug in Quicken 2006 which, in some releases, swapped the \"Securities\" and \"Security "
    u"Prices\" checkboxes in the Export dialog.  So, if you are running Quicken 2006, try exporting the "
    u"Security Prices and see if Tallyfox accepts this file as Securities."_s;
// The order matters, because answers may be given by position: 0 is YES and 1 is NO.
const QStringList yesNo{u"YES"_s, u"NO"_s};

// These keys are shared with the program's own stores: Accounts and Categories read the same
// entries, so a record written here in another form would be unreadable to them.
const QString accountsKey = u"Accounts"_s;
const QString categoriesKey = u"Categories"_s;
const QString securitiesKey = u"Securities"_s;

// An account list export followed by the transactions of one account.
const QStringList accountListThenTransactions{
    u"!Option:AutoSwitch"_s, // 0
    u"!Account"_s,
    u"NChecking"_s,
    u"DEveryday account"_s,
    u"TBank"_s,
    u"^"_s, // 5
    u"NVisa"_s,
    u"L5,000.00"_s,
    u"TCCard"_s,
    u"^"_s,
    u"NBrokerage"_s, // 10
    u"TPort"_s,
    u"^"_s,
    u"!Clear:AutoSwitch"_s,
    u"!Account"_s, // 14: the transactions begin here
    u"NChecking"_s,
    u"TBank"_s,
    u"^"_s,
    u"!Type:Bank"_s,
    u"D1/2/24"_s,
    u"T-4.50"_s, // 20
    u"PCoffee"_s,
    u"^"_s,
    u""_s,
};

// What the export above must yield. Only the N and T lines form a record, so the description of
// Checking and the credit limit of Visa are dropped, and the second Checking, after entry 14, adds
// no fourth record.
const QVariantList threeAccounts{accountRecord(u"Checking"_s, u"Bank"_s),
                                 accountRecord(u"Visa"_s, u"CCard"_s),
                                 accountRecord(u"Brokerage"_s, u"Port"_s)};

// A category list followed directly by bank transactions.
const QStringList categoriesThenTransactions{
    u"!Type:Cat"_s, u"NAuto"_s,      u"DAutomobile"_s, u"E"_s,      u"^"_s,       u"NAuto:Fuel"_s,
    u"E"_s,         u"T"_s,          u"R8560"_s,       u"^"_s,      u"NSalary"_s, u"I"_s,
    u"^"_s,         u"!Type:Bank"_s, u"D1/2/24"_s,     u"T-4.50"_s, u"NFood"_s,   u"^"_s,
};

// Every list kind, and a section of another kind at the end.
const QStringList everyList{
    u"!Option:AutoSwitch"_s, u"!Account"_s,  u"NChecking"_s, u"TBank"_s,  u"^"_s,
    u"!Clear:AutoSwitch"_s,  u"!Type:Cat"_s, u"NFood"_s,     u"E"_s,      u"^"_s,
    u"!Type:Security"_s,     u"NIntuit"_s,   u"SINTU"_s,     u"TStock"_s, u"^"_s,
    u"!Type:Class"_s,        u"NBusiness"_s, u"^"_s,
};

// The lists a user already has, to see what an import leaves alone.
void storeOwnLists()
{
    // The old names occur in none of the imported lists, so a comparison afterwards shows clearly
    // whether a list was replaced or kept.
    gPrefs->setObject(QVariantList{accountRecord(u"Old Account"_s, u"Bank"_s)}, accountsKey);
    gPrefs->setObject(stringEntries({u"Old Category"_s}), categoriesKey);
    gPrefs->setObject(QVariantList{securityRecord(u"Old Security"_s, u"OLD"_s)}, securitiesKey);
}

// Takes a snapshot of all three lists as one map, so a test can compare before and after with a
// single check. A key with nothing stored gives an invalid value, which also has to match.
QVariantMap ownLists()
{
    return {{accountsKey, gPrefs->objectForKey(accountsKey)},
            {categoriesKey, gPrefs->objectForKey(categoriesKey)},
            {securitiesKey, gPrefs->objectForKey(securitiesKey)}};
}

// Keeps the order in which the alerts were shown, so comparing with a list of texts checks their
// number and sequence as well as their wording.
QStringList messages(const ImportOutcome& outcome)
{
    QStringList texts;
    for (const auto& alert : outcome.alerts)
        texts.append(alert.informativeText);
    return texts;
}

} // namespace

// Adds nothing to the base and only gives these tests a suite name. GoogleTest builds a new
// fixture object for each test, but a loop inside one test shares its fixture, so such loops must
// restore any state they depend on.
class ImportQuickenExportTest : public ListImportTest {};

// --- the scan and the index ------------------------------------------------------------------

TEST_F(ImportQuickenExportTest, noLinesAnswerZeroAtIndexZeroAndWriteTheStore)
{
    // Proves that setting up the fixture has not written the file already. Without this check the
    // last line of the test could pass even if the import saved nothing.
    ASSERT_FALSE(QFile::exists(gPrefs->prefsPath()));
    const ImportOutcome outcome = import({});
    EXPECT_EQ(outcome.result, 0);
    // The index is optional, and an optional without a value never equals a number, so this also
    // checks that an index was given at all.
    EXPECT_EQ(outcome.index, 0);
    EXPECT_TRUE(outcome.alerts.isEmpty());
    EXPECT_TRUE(QFile::exists(gPrefs->prefsPath()));
}

TEST_F(ImportQuickenExportTest, inputsWithoutListsAskNothing)
{
    // In these cases the index is either the number of lines, when the scan runs to the end, or
    // the position of the account header that stopped it. For two blank lines followed by an
    // account header it is 2, so the blank lines are counted.
    const struct {
        const char* name;
        QStringList lines;
        qsizetype index;
    } cases[] = {
        // A transaction section is passed over to the end.
        {"plain bank QIF", {u"!Type:Bank"_s, u"D1/2/24"_s, u"T-4.50"_s, u"PCoffee"_s, u"^"_s, u""_s}, 6},
        {"credit card QIF with no final line end", {u"!Type:CCard"_s, u"D1/2/24"_s, u"T-4.50"_s, u"^"_s}, 4},
        // An account header ends the scan at once while it starts transactions.
        {"account header first", {u"!Account"_s, u"NChecking"_s, u"TBank"_s, u"^"_s, u"!Type:Bank"_s}, 0},
        {"account header after blank lines",
         {u""_s, u""_s, u"!Account"_s, u"NChecking"_s, u"!Type:Bank"_s},
         2},
        {"clear before the account header", {u"!Clear:AutoSwitch"_s, u"!Account"_s, u"NChecking"_s}, 1},
        // Text that is no QIF at all.
        {"text", {u"Date,Description,Amount"_s, u"01/02/2024,Coffee,-4.50"_s, u""_s}, 3},
        {"one short line", {u"N"_s}, 1},
        {"empty line", {u""_s}, 1},
        // Lists of kinds that are not imported.
        {"class list", {u"!Type:Class"_s, u"NBusiness"_s, u"DWork"_s, u"^"_s}, 4},
        {"memorized list", {u"!Type:Memorized"_s, u"T-50.00"_s, u"PJoe"_s, u"KC"_s, u"^"_s}, 5},
        {"payee list", {u"!Type:Payee"_s, u"PSafeway"_s, u"N3333"_s, u"^"_s}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ImportOutcome outcome = import(c.lines);
        EXPECT_EQ(outcome.result, 0);
        EXPECT_EQ(outcome.index, c.index);
        EXPECT_TRUE(outcome.alerts.isEmpty());
    }
    // The store is not reset between the cases, so one look after the loop covers them all: a list
    // stored by any case would still be here.
    EXPECT_FALSE(gPrefs->objectForKey(accountsKey).isValid());
    EXPECT_FALSE(gPrefs->objectForKey(categoriesKey).isValid());
    EXPECT_FALSE(gPrefs->objectForKey(securitiesKey).isValid());
}

TEST_F(ImportQuickenExportTest, headerLinesAreComparedExactly)
{
    // A header that differs in one letter or blank loses its meaning. With the option in lower
    // case no account list is opened, so the account header at index 1 ends the scan with 0. With
    // the exact category header the list is accepted and still open at the end, giving 2 + 8 = 10.
    const struct {
        const char* name;
        QStringList lines;
        int result;
        qsizetype index;
        int questions;
    } cases[] = {
        {"exact category header", {u"!Type:Cat"_s, u"NFood"_s}, 10, 2, 1},
        {"category header in other letter case", {u"!type:cat"_s, u"NFood"_s}, 0, 2, 0},
        {"category header in capitals", {u"!TYPE:CAT"_s, u"NFood"_s}, 0, 2, 0},
        // Still a type header, but of another kind: its section is passed over.
        {"category header with a trailing blank", {u"!Type:Cat "_s, u"NFood"_s}, 0, 2, 0},
        {"categories header", {u"!Type:Category"_s, u"NFood"_s}, 0, 2, 0},
        {"account header with a trailing blank", {u"!Account "_s, u"NChecking"_s}, 0, 2, 0},
        {"account header in capitals", {u"!ACCOUNT"_s, u"NChecking"_s}, 0, 2, 0},
        {"security header in capitals", {u"!Type:SECURITY"_s, u"NIntuit"_s, u"SINTU"_s}, 0, 3, 0},
        // A clear line with a trailing blank clears nothing: the account header after it is
        // passed over as part of the account list.
        {"clear with a trailing blank",
         {u"!Option:AutoSwitch"_s, u"!Clear:AutoSwitch "_s, u"!Account"_s, u"NChecking"_s, u"TBank"_s},
         9,
         5,
         1},
        {"autoswitch option in other letter case",
         {u"!option:autoswitch"_s, u"!Account"_s, u"NChecking"_s, u"TBank"_s},
         0,
         1,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case queues the same answer, the YES button, whether or not it leads to a question,
        // so an answer left unused would not change what a later case gets.
        user.answerAlert(0);
        const ImportOutcome outcome = import(c.lines);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.index, c.index);
        // For lines without a prices list the alerts are questions only, so their number tells
        // whether a list was recognised. The result alone could not separate an unrecognised
        // header from a declined list that had been closed.
        EXPECT_EQ(outcome.alerts.size(), c.questions);
    }
}

TEST_F(ImportQuickenExportTest, aMissingIndexPlaceIsAllowed)
{
    // One answer is enough for both calls, since the second ends as damaged before anything is
    // asked.
    user.answerAlert(u"YES"_s);
    EXPECT_EQ(ImportQuickenExport().process(categoriesThenTransactions, nullptr, u"The clipboard"_s, user),
              ImportQuickenExport::CategoriesReplaced);
    // The security has no symbol when the lines run out. Damage found at the end is a case that
    // normally reports an index, so the null pointer has to be respected on this path too, not
    // only after a successful import.
    EXPECT_EQ(
        ImportQuickenExport().process({u"!Type:Security"_s, u"NIntuit"_s}, nullptr, u"The clipboard"_s, user),
        ImportQuickenExport::Damaged);
}

// --- the account list block --------------------------------------------------------------------

TEST_F(ImportQuickenExportTest, accountListAcceptedStopsAtTheTransactionsInsideTheList)
{
    storeOwnLists();
    user.answerAlert(u"YES"_s);
    const ImportOutcome outcome = import(accountListThenTransactions);

    // The clear line at 13 ends the protection of account headers but does not close the list. The
    // header at 14 therefore stops the scan with the list still open, which gives 1 + 8 = 9.
    EXPECT_EQ(outcome.result, ImportQuickenExport::AccountsReplaced + ImportQuickenExport::StoppedInsideList);
    EXPECT_EQ(outcome.index, 14);
    // Must be an assertion that leaves the test, because the lines below read the first alert and
    // would reach past the end of an empty list.
    ASSERT_EQ(outcome.alerts.size(), 1);
    EXPECT_EQ(outcome.alerts[0].message, title);
    EXPECT_EQ(outcome.alerts[0].informativeText, accountsQuestion);
    EXPECT_EQ(outcome.alerts[0].buttons, yesNo);
    EXPECT_EQ(stored(accountsKey).toList(), threeAccounts);
    // The other lists were not in the file.
    EXPECT_EQ(stored(categoriesKey).toList(), stringEntries({u"Old Category"_s}));
    // A list that is absent from the input must not be cleared; only kinds that were found and
    // accepted may be written.
    EXPECT_EQ(stored(securitiesKey).toList(), (QVariantList{securityRecord(u"Old Security"_s, u"OLD"_s)}));
}

TEST_F(ImportQuickenExportTest, accountListDeclinedKeepsTheOwnListAndStillGivesTheIndex)
{
    storeOwnLists();
    const QVariantMap before = ownLists();
    user.answerAlert(u"NO"_s);
    const ImportOutcome outcome = import(accountListThenTransactions);

    // Declining removes only the 1 for the accounts. The 8 and the index describe where the scan
    // ended and do not depend on the answer, so a caller can still find the transactions at 14.
    EXPECT_EQ(outcome.result, ImportQuickenExport::StoppedInsideList);
    EXPECT_EQ(outcome.index, 14);
    EXPECT_EQ(messages(outcome), QStringList{accountsQuestion});
    EXPECT_EQ(ownLists(), before);
}

TEST_F(ImportQuickenExportTest, accountHeadersInsideTheListArePassedOver)
{
    // No clear line: every account header after the option belongs to the list, and the
    // transaction section after it runs to the end.
    const QStringList lines{u"!Option:AutoSwitch"_s,
                            u"!Account"_s,
                            u"NChecking"_s,
                            u"TBank"_s,
                            u"^"_s,
                            u"!Account"_s,
                            u"NVisa"_s,
                            u"TCCard"_s,
                            u"^"_s,
                            u"!Type:Bank"_s,
                            u"D1/2/24"_s,
                            u"T-4.50"_s,
                            u"NFood"_s,
                            u"^"_s,
                            u"!Account"_s,
                            u"NLast"_s};
    user.answerAlert(u"YES"_s);
    const ImportOutcome outcome = import(lines);
    // There is no 8 here, because the bank header closed the account list before the end. The
    // option was never cleared, so even the account header after the transactions does not stop
    // the scan, and its name NLast is not taken as a record.
    EXPECT_EQ(outcome.result, ImportQuickenExport::AccountsReplaced);
    EXPECT_EQ(outcome.index, lines.size());
    EXPECT_EQ(stored(accountsKey).toList(),
              (QVariantList{accountRecord(u"Checking"_s, u"Bank"_s), accountRecord(u"Visa"_s, u"CCard"_s)}));
}

TEST_F(ImportQuickenExportTest, aSecondAccountListReplacesTheFirst)
{
    const QStringList lines{
        u"!Option:AutoSwitch"_s, u"!Account"_s, u"NChecking"_s, u"TBank"_s, u"^"_s, u"!Clear:AutoSwitch"_s,
        u"!Option:AutoSwitch"_s, u"!Account"_s, u"NSavings"_s,  u"TBank"_s, u"^"_s};
    user.answerAlert(u"YES"_s);
    const ImportOutcome outcome = import(lines);
    EXPECT_EQ(outcome.result, ImportQuickenExport::AccountsReplaced + ImportQuickenExport::StoppedInsideList);
    // The second option line starts a new, empty list, so Checking is discarded during the scan.
    // The user is asked once, about the list that remains, and not once for each list in the file.
    EXPECT_EQ(outcome.alerts.size(), 1);
    EXPECT_EQ(stored(accountsKey).toList(), (QVariantList{accountRecord(u"Savings"_s, u"Bank"_s)}));
}

TEST_F(ImportQuickenExportTest, anEmptyAccountListIsOfferedAndStored)
{
    storeOwnLists();
    user.answerAlert(u"YES"_s);
    const ImportOutcome outcome = import({u"!Option:AutoSwitch"_s, u"!Clear:AutoSwitch"_s, u"!Account"_s,
                                          u"NChecking"_s, u"TBank"_s, u"^"_s, u"!Type:Bank"_s});
    EXPECT_EQ(outcome.result, ImportQuickenExport::AccountsReplaced + ImportQuickenExport::StoppedInsideList);
    // The option at 0 opens the list, the clear line at 1 follows at once, and the account header
    // at 2 stops the scan. Opening a list is enough for it to be offered, even with no records.
    EXPECT_EQ(outcome.index, 2);
    EXPECT_EQ(messages(outcome), QStringList{accountsQuestion});
    // The type has to be checked as well, since an absent key would also turn into an empty list.
    // This shows that an empty list was really stored in place of the old one.
    EXPECT_EQ(stored(accountsKey).typeId(), QMetaType::QVariantList);
    EXPECT_TRUE(stored(accountsKey).toList().isEmpty());
}

TEST_F(ImportQuickenExportTest, accountFieldsAreTakenAsTheyStand)
{
    const QStringList lines{u"!Option:AutoSwitch"_s,
                            u"!Account"_s,
                            u"NJoint Checking "_s,
                            u"TBank"_s,
                            u"^"_s,
                            u"NHouse"_s,
                            u"TOth A"_s,
                            u"^"_s,
                            u"NX"_s,
                            u"T"_s,
                            u"^"_s,
                            u"NVisa"_s,
                            u"X"_s,
                            u"B0.00"_s,
                            u"TCCard"_s,
                            u"^"_s};
    user.answerAlert(u"YES"_s);
    // The result is 1 + 8, as the input ends inside the list. A bare T line still completes its
    // record with an empty type, whereas a missing T line would leave the name open and make the
    // list damaged.
    EXPECT_EQ(import(lines).result, 9);
    EXPECT_EQ(
        stored(accountsKey).toList(),
        (QVariantList{accountRecord(u"Joint Checking "_s, u"Bank"_s), accountRecord(u"House"_s, u"Oth A"_s),
                      accountRecord(u"X"_s, u""_s), accountRecord(u"Visa"_s, u"CCard"_s)}));
}

// --- categories ------------------------------------------------------------------------------

TEST_F(ImportQuickenExportTest, categoryListFollowedByTransactionsRunsToTheEnd)
{
    user.answerAlert(u"YES"_s);
    const ImportOutcome outcome = import(categoriesThenTransactions);
    // The bank header closes the category list, so the 8 is missing even though the scan runs on
    // to the end of the input.
    EXPECT_EQ(outcome.result, ImportQuickenExport::CategoriesReplaced);
    EXPECT_EQ(outcome.index, categoriesThenTransactions.size());
    EXPECT_EQ(messages(outcome), QStringList{categoriesQuestion});
    EXPECT_EQ(outcome.alerts[0].buttons, yesNo);
    // Only the name lines of the list; the transactions' lines are passed over.
    EXPECT_EQ(stored(categoriesKey).toList(), stringEntries({u"Auto"_s, u"Auto:Fuel"_s, u"Salary"_s}));
}

TEST_F(ImportQuickenExportTest, categoryListDeclinedAnswersZero)
{
    storeOwnLists();
    user.answerAlert(u"NO"_s);
    const ImportOutcome outcome = import(categoriesThenTransactions);
    // Nothing was replaced and the list was already closed, so the result equals that of an input
    // without lists. Only the question shown tells the two apart.
    EXPECT_EQ(outcome.result, 0);
    EXPECT_EQ(outcome.index, categoriesThenTransactions.size());
    EXPECT_EQ(stored(categoriesKey).toList(), stringEntries({u"Old Category"_s}));
}

TEST_F(ImportQuickenExportTest, categoryListAtTheEndOfTheInputStopsInsideTheList)
{
    user.answerAlert(u"YES"_s);
    const ImportOutcome outcome =
        import({u"!Type:Cat"_s, u"NFood"_s, u"E"_s, u"^"_s, u"NAuto:Fuel"_s, u"E"_s});
    // The last category has no closing ^ line and still counts, because a category is complete
    // with its name line alone. Account and security records need a second line.
    EXPECT_EQ(outcome.result,
              ImportQuickenExport::CategoriesReplaced + ImportQuickenExport::StoppedInsideList);
    // The index is the number of lines, one past the last entry, which means that nothing is left
    // for a later step to read.
    EXPECT_EQ(outcome.index, 6);
    EXPECT_EQ(stored(categoriesKey).toList(), stringEntries({u"Food"_s, u"Auto:Fuel"_s}));
}

TEST_F(ImportQuickenExportTest, onlyTheSecondOfTwoCategoryListsIsOffered)
{
    user.answerAlert(u"YES"_s);
    const ImportOutcome outcome = import(
        {u"!Type:Cat"_s, u"NFood"_s, u"^"_s, u"!Type:Cat"_s, u"NRent"_s, u"^"_s, u"NAuto:Fuel"_s, u"^"_s});
    // The second header at index 3 starts the list afresh and drops Food. The list is still open
    // at the end, so the result is 2 + 8.
    EXPECT_EQ(outcome.result, 10);
    EXPECT_EQ(outcome.alerts.size(), 1);
    EXPECT_EQ(stored(categoriesKey).toList(), stringEntries({u"Rent"_s, u"Auto:Fuel"_s}));
}

TEST_F(ImportQuickenExportTest, categoryNamesKeepTheirFormAndEmptyNamesAddNothing)
{
    // The result is not looked at here; the stored list below is the whole check. The bare N line
    // is the one name that must leave no trace, while food and the two Food entries all stay.
    user.answerAlert(u"YES"_s);
    import({u"!Type:Cat"_s, u"NAuto:Fuel"_s, u"N"_s, u"NM\u2020 Canada:GST"_s, u"Nfood"_s, u"NFood"_s,
            u"NFood"_s, u"N Leading blank"_s, u"NBills:Cell Phone/Test class"_s});
    // The list keeps the file's order and its duplicates; it never holds an empty entry.
    EXPECT_EQ(stored(categoriesKey).toList(),
              stringEntries({u"Auto:Fuel"_s, u"M\u2020 Canada:GST"_s, u"food"_s, u"Food"_s, u"Food"_s,
                             u" Leading blank"_s, u"Bills:Cell Phone/Test class"_s}));
}

// --- securities ------------------------------------------------------------------------------

TEST_F(ImportQuickenExportTest, securitiesTakeTheirNamesAndSymbols)
{
    const QStringList lines{
        u"!Type:Security"_s, u"NIntuit"_s,      u"SINTU"_s, u"TStock"_s, u"GHigh Risk"_s, u"^"_s,
        u"NCash Fund"_s,     u"TMutual Fund"_s, u"S"_s,     u"^"_s,      u"!Account"_s,   u"NBrokerage"_s,
        u"TInvst"_s};
    user.answerAlert(u"YES"_s);
    const ImportOutcome outcome = import(lines);
    // Without an option line before it, the account header at 10 ends the scan at once. The
    // securities list is still open there, so 8 is added to 4.
    EXPECT_EQ(outcome.result,
              ImportQuickenExport::SecuritiesReplaced + ImportQuickenExport::StoppedInsideList);
    EXPECT_EQ(outcome.index, 10);
    EXPECT_EQ(messages(outcome), QStringList{securitiesQuestion});
    // Cash Fund has a bare S line, which completes the record with an empty symbol. Without that
    // line the record would stay open and the list would be refused.
    EXPECT_EQ(stored(securitiesKey).toList(),
              (QVariantList{securityRecord(u"Intuit"_s, u"INTU"_s), securityRecord(u"Cash Fund"_s, u""_s)}));
}

// --- prices lists ----------------------------------------------------------------------------

TEST_F(ImportQuickenExportTest, pricesListIsRefusedWithAnAlertAndTheScanGoesOn)
{
    // One YES is enough although two alerts appear, since only the category question needs an
    // answer.
    user.answerAlert(u"YES"_s);
    const ImportOutcome outcome = import({u"!Type:Prices"_s, u"\"INTU\",30.5,\" 1/ 2'98\""_s, u"^"_s,
                                          u"!Type:Cat"_s, u"NFood"_s, u"^"_s, u"!Type:Bank"_s});
    // The texts below are read by position, so the test has to stop here if either alert is
    // absent.
    ASSERT_EQ(outcome.alerts.size(), 2);
    EXPECT_EQ(outcome.alerts[0].message, title);
    EXPECT_EQ(outcome.alerts[0].informativeText, pricesMessage);
    EXPECT_TRUE(outcome.alerts[0].buttons.isEmpty()); // one OK button
    EXPECT_EQ(outcome.alerts[1].informativeText, categoriesQuestion);
    // A refused prices list leaves no mark in the result. The bank header closes the category
    // list, so the 8 is missing as well.
    EXPECT_EQ(outcome.result, ImportQuickenExport::CategoriesReplaced);
    EXPECT_EQ(stored(categoriesKey).toList(), stringEntries({u"Food"_s}));
}

TEST_F(ImportQuickenExportTest, pricesListEndsTheListBeforeIt)
{
    // The account list ends at the prices header: its lines are no records, and the scan does not
    // stop inside a list.
    user.answerAlert(u"YES"_s);
    const ImportOutcome outcome = import({u"!Option:AutoSwitch"_s, u"!Account"_s, u"NChecking"_s, u"TBank"_s,
                                          u"^"_s, u"!Type:Prices"_s, u"NNotAnAccount"_s, u"TBank"_s});
    // The prices alert comes first although the account list stands before the prices in the
    // input: the alert belongs to the scan, and the questions follow once the scan is over.
    EXPECT_EQ(messages(outcome), (QStringList{pricesMessage, accountsQuestion}));
    // NNotAnAccount and the type after it would make a valid account record if the list were still
    // open, and the result would then be 9 instead of 1.
    EXPECT_EQ(outcome.result, ImportQuickenExport::AccountsReplaced);
    EXPECT_EQ(stored(accountsKey).toList(), (QVariantList{accountRecord(u"Checking"_s, u"Bank"_s)}));
}

// --- the questions and the result ------------------------------------------------------------

TEST_F(ImportQuickenExportTest, eachListIsAskedForInTurnAndOnlyAcceptedOnesAreStored)
{
    // Runs through all eight combinations of answers. The bits of the counter are the values the
    // importer adds up, so the counter is also the expected result. For 5, which is 1 + 4,
    // accounts and securities are accepted, categories are declined, and the result must be 5.
    for (int answers = 0; answers < 8; ++answers) {
        const bool yesAccounts = answers & 1, yesCategories = answers & 2, yesSecurities = answers & 4;
        SCOPED_TRACE(answers);
        // The old lists are put back in each round, because the round before may have replaced
        // some of them. The snapshot must be taken after this and before the import.
        storeOwnLists();
        const QVariantMap before = ownLists();
        user.answerAlert(yesAccounts ? 0 : 1);
        user.answerAlert(yesCategories ? 0 : 1);
        user.answerAlert(yesSecurities ? 0 : 1);

        const ImportOutcome outcome = import(everyList);
        // No 8 is ever added, because the class list at the end of the input has closed the
        // securities list.
        EXPECT_EQ(outcome.result, answers);
        EXPECT_EQ(outcome.index, everyList.size());
        EXPECT_EQ(messages(outcome), (QStringList{accountsQuestion, categoriesQuestion, securitiesQuestion}));
        for (const auto& alert : outcome.alerts) {
            EXPECT_EQ(alert.message, title);
            EXPECT_EQ(alert.buttons, yesNo);
        }
        // The expected list is wrapped in a QVariant so that both branches have the same type. The
        // comparison then covers the kind of value stored as well as its content.
        EXPECT_EQ(stored(accountsKey), yesAccounts
                                           ? QVariant(QVariantList{accountRecord(u"Checking"_s, u"Bank"_s)})
                                           : before[accountsKey]);
        EXPECT_EQ(stored(categoriesKey),
                  yesCategories ? QVariant(stringEntries({u"Food"_s})) : before[categoriesKey]);
        EXPECT_EQ(stored(securitiesKey), yesSecurities
                                             ? QVariant(QVariantList{securityRecord(u"Intuit"_s, u"INTU"_s)})
                                             : before[securitiesKey]);
    }
}

TEST_F(ImportQuickenExportTest, onlyTheFirstButtonMeansYes)
{
    storeOwnLists();
    const QVariantMap before = ownLists();
    // A closed alert or any other button is no answer of YES.
    user.answerAlert(2);
    // The three answers go to the accounts, categories and securities questions in turn, so each
    // list meets a different index that is not 0.
    user.answerAlert(-1);
    user.answerAlert(1);
    EXPECT_EQ(import(everyList).result, 0);
    EXPECT_EQ(ownLists(), before);
}

TEST_F(ImportQuickenExportTest, messagesNameTheInput)
{
    user.answerAlert(u"NO"_s);
    // The second argument replaces the default name and must appear unchanged at the start of the
    // question, so a caller passes a full phrase and not just a file name.
    const ImportOutcome outcome = import({u"!Type:Cat"_s, u"NFood"_s}, u"The clipboard"_s);
    EXPECT_EQ(messages(outcome),
              QStringList{u"The clipboard contains a list of CATEGORIES.  Do you want "
                          u"Tallyfox to replace the categories it uses with this list?"_s});
}

TEST_F(ImportQuickenExportTest, acceptedListsAreWrittenToTheStoreInTheStoresForm)
{
    user.answerAlert(u"YES"_s);
    ASSERT_EQ(import(accountListThenTransactions).result, 9);
    // The second import asks three questions. NO comes first so that the accounts from the first
    // import survive beside the newly stored categories and securities.
    user.answerAlert(u"NO"_s);
    user.answerAlert(u"YES"_s);
    user.answerAlert(u"YES"_s);
    ASSERT_EQ(import(everyList).result, 6); // categories and securities; the accounts declined

    // What the file holds now, read back as the program reads it at the next start.
    freshPrefs();
    // These records come from the first import, so the second one, which declined its own account
    // list, did not overwrite them when it saved.
    EXPECT_EQ(stored(accountsKey).toList(), threeAccounts);
    EXPECT_EQ(stored(categoriesKey).toList(), stringEntries({u"Food"_s}));
    EXPECT_EQ(stored(securitiesKey).toList(), (QVariantList{securityRecord(u"Intuit"_s, u"INTU"_s)}));

    // The stores read the records as their own.
    Accounts accounts;
    // A lookup by name gives back the type exactly as it stood in the T line, which shows that the
    // imported records have the layout this store expects.
    EXPECT_EQ(accounts.typeForAccount(u"Visa"_s), u"CCard"_s);
    EXPECT_EQ(accounts.typeForAccount(u"Brokerage"_s), u"Port"_s);
    Categories categories;
    // Adds the stored account names in brackets after the categories. That works only if both
    // imported lists can be read, so the check below covers them together.
    categories.updateAccounts();
    EXPECT_EQ(gPrefs->objectForKey(categoriesKey).toStringList(),
              (QStringList{u"Food"_s, u"[Checking]"_s, u"[Visa]"_s, u"[Brokerage]"_s}));
}

// --- damaged lists ---------------------------------------------------------------------------

TEST_F(ImportQuickenExportTest, damagedListsStoreNothingAndAskNothing)
{
    // A name line opens a record and only its type or symbol line completes it; the ^ line does
    // not. In the first case NChecking is still open when NSavings arrives, so the list is
    // damaged. A type or symbol with no open name is damage too, as with TCCard after the complete
    // Checking record.
    const struct {
        const char* name;
        QStringList lines;
        std::optional<qsizetype> index; // set only when the damage shows at the end
    } cases[] = {
        {"account name after a name without type",
         {u"!Option:AutoSwitch"_s, u"!Account"_s, u"NChecking"_s, u"^"_s, u"NSavings"_s, u"TBank"_s},
         std::nullopt},
        {"account type without a name", {u"!Option:AutoSwitch"_s, u"!Account"_s, u"TBank"_s}, std::nullopt},
        {"account type after a complete record",
         {u"!Option:AutoSwitch"_s, u"NChecking"_s, u"TBank"_s, u"TCCard"_s},
         std::nullopt},
        {"security without symbol followed by another",
         {u"!Type:Security"_s, u"NIntuit"_s, u"TStock"_s, u"^"_s, u"NApple"_s, u"SAAPL"_s, u"^"_s},
         std::nullopt},
        {"symbol without a name", {u"!Type:Security"_s, u"SINTU"_s, u"NIntuit"_s}, std::nullopt},
        {"security name left at the end", {u"!Type:Security"_s, u"NExample"_s, u"TStock"_s, u""_s}, 4},
        {"account name left at the end", {u"!Option:AutoSwitch"_s, u"!Account"_s, u"NChecking"_s}, 3},
        {"account name left at the transactions",
         {u"!Option:AutoSwitch"_s, u"!Account"_s, u"NChecking"_s, u"^"_s, u"!Clear:AutoSwitch"_s,
          u"!Account"_s, u"NChecking"_s, u"TBank"_s},
         5},
        {"security name left before a category list",
         {u"!Type:Security"_s, u"NIntuit"_s, u"^"_s, u"!Type:Cat"_s, u"NFood"_s},
         std::nullopt},
        // A record still waiting for its type is not completed by a line of the next list.
        {"account name completed by a symbol",
         {u"!Option:AutoSwitch"_s, u"!Account"_s, u"NChecking"_s, u"^"_s, u"!Type:Security"_s, u"SINTU"_s},
         std::nullopt},
        {"security name completed by an account type",
         {u"!Type:Security"_s, u"NIntuit"_s, u"!Option:AutoSwitch"_s, u"TBank"_s},
         std::nullopt},
        {"account name carried over a transaction section",
         {u"!Option:AutoSwitch"_s, u"NChecking"_s, u"!Type:Bank"_s, u"T-4.50"_s, u"^"_s},
         std::nullopt},
        {"account name carried over a prices list",
         {u"!Option:AutoSwitch"_s, u"NChecking"_s, u"!Type:Prices"_s, u"\"INTU\",30.5"_s},
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        storeOwnLists();
        const QVariantMap before = ownLists();
        // No answer is queued, since damage must end the import before any question is put.
        const ImportOutcome outcome = import(c.lines);
        EXPECT_EQ(outcome.result, ImportQuickenExport::Damaged);
        // An empty optional must match an empty one here. Damage met during the scan gives no
        // index, while a record found open where the scan ends gives that place: 4 for the
        // security at the end of its four lines, 5 for the account header after the clear line.
        EXPECT_EQ(outcome.index, c.index);
        // This covers the prices alert as well. In the last case a prices header follows an open
        // account name, so the open record has to be noticed before that alert is raised.
        EXPECT_TRUE(outcome.alerts.isEmpty());
        EXPECT_EQ(ownLists(), before);
    }
}

TEST_F(ImportQuickenExportTest, damagedFixturesAreRefused)
{
    // The same rules as in the table above, read from files. One fixture expects an index, 7, as
    // its open record is noticed only where the scan ends.
    const struct {
        const char* file;
        std::optional<qsizetype> index;
    } cases[] = {
        {"accounts-name-after-name.qif", std::nullopt},
        {"accounts-type-before-name.qif", std::nullopt},
        {"securities-one-without-symbol.qif", std::nullopt},
        {"securities-symbol-before-name.qif", std::nullopt},
        {"securities-last-without-symbol-before-transactions.qif", 7},
        {"account-name-taken-by-next-list.qif", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        storeOwnLists();
        const QVariantMap before = ownLists();
        const QStringList lines = fileLines(dataPath(u"listimport/"_s + QString::fromLatin1(c.file)));
        // An unreadable file would otherwise show up as a wrong result, since no lines give 0 and
        // not Damaged. Leaving here also skips the remaining fixtures.
        ASSERT_FALSE(lines.isEmpty());
        const ImportOutcome outcome = import(lines);
        EXPECT_EQ(outcome.result, ImportQuickenExport::Damaged);
        EXPECT_EQ(outcome.index, c.index);
        EXPECT_TRUE(outcome.alerts.isEmpty());
        EXPECT_EQ(ownLists(), before);
    }
}

// --- line ends -------------------------------------------------------------------------------

TEST_F(ImportQuickenExportTest, listsWithOtherLineEndsImportAlike)
{
    user.answerAlert(u"YES"_s);
    // Headers are compared exactly, so a carriage return left on a line would hide every header.
    // Here fileLines has to split at carriage returns alone.
    ImportOutcome outcome = import(fileLines(dataPath(u"listimport/accounts-classic-mac-line-ends.qif"_s)));
    EXPECT_EQ(outcome.result, 9);
    EXPECT_EQ(outcome.index, 9);
    EXPECT_EQ(stored(accountsKey).toList(), (QVariantList{accountRecord(u"Checking"_s, u"Bank"_s),
                                                          accountRecord(u"Visa Gold"_s, u"CCard"_s)}));

    // Two answers serve three alerts, because the prices alert is not a question.
    user.answerAlert(u"YES"_s);
    user.answerAlert(u"YES"_s);
    outcome = import(fileLines(dataPath(u"listimport/categories-prices-securities-crlf.qif"_s)));
    EXPECT_EQ(outcome.result, 2 + 4 + 8);
    // The index counts lines, so a pair of carriage return and line feed has to count as one line
    // end. An extra empty line for each pair would move this number.
    EXPECT_EQ(outcome.index, 17);
    EXPECT_EQ(messages(outcome), (QStringList{pricesMessage, categoriesQuestion, securitiesQuestion}));
    EXPECT_EQ(stored(categoriesKey).toList(), stringEntries({u"Food"_s, u"Food:Groceries"_s}));
    EXPECT_EQ(stored(securitiesKey).toList(), (QVariantList{securityRecord(u"Intuit"_s, u"INTU"_s)}));
}
