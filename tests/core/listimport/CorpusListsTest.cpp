// The finance programs' real list exports, and every other real input, through the importer.

#include "core/listimport/ImportQuickenExport.h"

#include "ListImportTestSupport.h"

#include <QDir>
#include <QDirIterator>

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;

namespace {

const QString accountsKey = u"Accounts"_s;
const QString categoriesKey = u"Categories"_s;
const QString securitiesKey = u"Securities"_s;

constexpr int none = -1; // the list was not offered

// How many entries are stored under `key`; `none` when nothing is.
int storedCount(const QString& key)
{
    const QVariant value = gPrefs->objectForKey(key);
    return value.isValid() ? int(value.toList().size()) : none;
}

int countOf(const ImportOutcome& outcome, const QString& text)
{
    int count = 0;
    for (const auto& alert : outcome.alerts)
        count += alert.informativeText.contains(text) ? 1 : 0;
    return count;
}

} // namespace

class CorpusListsTest : public ListImportTest {
protected:
    // Imports a file of the corpus's list folder, answering YES to every question.
    ImportOutcome importList(const QString& file)
    {
        const QStringList lines = fileLines(corpusPath(u"lists/"_s + file));
        EXPECT_FALSE(lines.isEmpty()) << file.toStdString();
        return import(lines, u"File \"%1\""_s.arg(file));
    }
};

TEST_F(CorpusListsTest, everyListExportImportsOrIsRefusedAsItsContentSays)
{
    const struct {
        const char* file;
        int result;
        std::optional<qsizetype> index;
        int accounts, categories, securities; // entries stored; none when not offered
        int pricesAlerts;
    } cases[] = {
        // Accounts, securities, payees, categories, budget, classes, every kind of transaction,
        // prices and memorized transactions. Its clear line has a trailing blank, so the account
        // headers that follow stay inside the export and nothing stops the scan.
        {"financeqif-test.qif", 1 + 2 + 4, 2446, 7, 96, 2, 1},
        // Categories (one of them an empty name line), then two account lists never cleared,
        // each followed by transactions: all passed over.
        {"gnucashdocs-gnc_Sample_QIF.qif", 1 + 2, 207, 1, 11, none, 0},
        {"qif2json-memorizedList.qif", 0, 12, none, none, none, 0},
        // Categories, then an account's transactions.
        {"qifparse-file.qif", 2 + 8, 7, none, 2, none, 0},
        // Category records without "^" terminators, then an account's transactions.
        {"qifutil-sample.qif", 2 + 8, 52, none, 25, none, 0},
        {"quiffen-example-security-list.qif", 4 + 8, 16, none, none, 3, 0},
        // Two class lists, two category lists, transactions, two security lists: the second
        // list of each kind is the one offered.
        {"quiffen-test.qif", 2 + 4 + 8, 122, none, 1, 1, 0},
        // An account header first: the rest is left to the intake.
        {"quiffen-test_category_inherit.qif", 0, 0, none, none, none, 0},
        {"quiffen-test_clear_autoswitch.qif", 0, 1, none, none, none, 0},
        // A security that has no symbol line: damaged, found at the end.
        {"quiffen-test_nosymbol.qif", ImportQuickenExport::Damaged, 5, none, none, none, 0},
        // Two account lists; the second replaces the first.
        {"quiffen-test_option_autoswitch.qif", 1 + 8, 13, 1, none, none, 0},
    };
    for (const auto& c : cases) {
        const QString file = QString::fromLatin1(c.file);
        SCOPED_TRACE(c.file);
        freshPrefs();
        gPrefs->removeObjectForKey(accountsKey);
        gPrefs->removeObjectForKey(categoriesKey);
        gPrefs->removeObjectForKey(securitiesKey);

        const ImportOutcome outcome = importList(file);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.index, c.index);
        EXPECT_EQ(storedCount(accountsKey), c.accounts);
        EXPECT_EQ(storedCount(categoriesKey), c.categories);
        EXPECT_EQ(storedCount(securitiesKey), c.securities);
        EXPECT_EQ(countOf(outcome, u"securities prices"_s), c.pricesAlerts);
        const int offered = (c.accounts != none) + (c.categories != none) + (c.securities != none);
        EXPECT_EQ(countOf(outcome, u"Do you want Tallyfox to replace"_s), offered);
        for (const auto& alert : outcome.alerts)
            EXPECT_TRUE(alert.informativeText.startsWith(u"File \""_s + file + u"\" contains a list of"_s));
    }
}

TEST_F(CorpusListsTest, fullExportGivesItsAccountsSecuritiesAndCategories)
{
    const ImportOutcome outcome = importList(u"financeqif-test.qif"_s);
    ASSERT_EQ(outcome.result, 7);

    EXPECT_EQ(
        gPrefs->objectForKey(accountsKey).toList(),
        (QVariantList{accountRecord(u"Asset"_s, u"Oth A"_s), accountRecord(u"Bank"_s, u"Bank"_s),
                      accountRecord(u"Cash"_s, u"Cash"_s), accountRecord(u"Credit Card"_s, u"CCard"_s),
                      accountRecord(u"Liability"_s, u"Oth L"_s), accountRecord(u"Mutual Fund"_s, u"Mutual"_s),
                      accountRecord(u"Portfolio"_s, u"Port"_s)}));
    EXPECT_EQ(
        gPrefs->objectForKey(securitiesKey).toList(),
        (QVariantList{securityRecord(u"Intuit"_s, u"INTU"_s), securityRecord(u"Mutual Fund"_s, u"PGRWX"_s)}));

    const QStringList categories = gPrefs->objectForKey(categoriesKey).toStringList();
    ASSERT_EQ(categories.size(), 96);
    EXPECT_EQ(categories.first(), u"Auto"_s);
    EXPECT_EQ(categories.at(1), u"Auto:Fuel"_s);
    EXPECT_EQ(categories.at(65), u"Vacation:Lodging"_s);
    // Bytes A0 and A5 of the file, read in the program's character set.
    EXPECT_EQ(categories.last(), u"\u2022Unrealized Gn"_s);
    EXPECT_TRUE(categories.contains(u"\u2020Canada Expense:GST"_s));
    // The budget section's names are not categories twice over.
    EXPECT_EQ(categories.count(u"Auto:Fuel"_s), 1);
}

TEST_F(CorpusListsTest, categoriesWithoutTerminatorsAreAllTaken)
{
    ASSERT_EQ(importList(u"qifutil-sample.qif"_s).result, 10);
    const QStringList categories = gPrefs->objectForKey(categoriesKey).toStringList();
    ASSERT_EQ(categories.size(), 25);
    EXPECT_EQ(categories.first(), u"Food:Groceries"_s);
    EXPECT_EQ(categories.at(2), u"Food:Groceries/Weekly"_s);
    EXPECT_EQ(categories.last(), u"Fees & Charges:Interest"_s);
}

TEST_F(CorpusListsTest, categoryListWithAnEmptyNameLineAndTwoUnclearedAccountLists)
{
    // Each account comes in an account list of its own; the later list replaces the earlier.
    ASSERT_EQ(importList(u"gnucashdocs-gnc_Sample_QIF.qif"_s).result, 3);
    EXPECT_EQ(gPrefs->objectForKey(categoriesKey).toStringList(),
              (QStringList{u"Clothes2"_s, u"Computer:HW"_s, u"Computer:ISP"_s, u"Entertainment:Disco"_s,
                           u"Entertainment:Dining Out"_s, u"Furniture"_s, u"Gifts"_s, u"Groceries"_s,
                           u"Rent"_s, u"Bonus"_s, u"Salary"_s}));
    EXPECT_EQ(gPrefs->objectForKey(accountsKey).toList(),
              (QVariantList{accountRecord(u"Liabilities:Credit Card:Visa"_s, u"CCard"_s)}));
}

TEST_F(CorpusListsTest, securityListsTakeTheLastListOfTheFile)
{
    ASSERT_EQ(importList(u"quiffen-example-security-list.qif"_s).result, 12);
    EXPECT_EQ(gPrefs->objectForKey(securitiesKey).toList(),
              (QVariantList{securityRecord(u"Security1"_s, u"USD0000"_s),
                            securityRecord(u"Security2"_s, u"G002864"_s),
                            securityRecord(u"Security3"_s, u"M039728"_s)}));

    ASSERT_EQ(importList(u"quiffen-test.qif"_s).result, 14);
    EXPECT_EQ(gPrefs->objectForKey(securitiesKey).toList(),
              (QVariantList{securityRecord(u"Bitcoin - USD"_s, u"^BTCUSD"_s)}));
    EXPECT_EQ(gPrefs->objectForKey(categoriesKey).toStringList(), QStringList{u"Investments:Bonds"_s});
}

TEST_F(CorpusListsTest, everyOtherRealInputHoldsNoListAndIsLeftWhole)
{
    // Bank, card and investment inputs of every kind: nothing to import, nothing asked.
    int files = 0;
    for (const QString& folder : {u"qif"_s, u"csv"_s, u"invest"_s, u"ofx"_s}) {
        QDirIterator it(corpusPath(folder), QDir::Files);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.contains(u".expected"_s))
                continue;
            SCOPED_TRACE(path.toStdString());
            const QStringList lines = fileLines(path);
            const ImportOutcome outcome = import(lines);
            EXPECT_EQ(outcome.result, 0);
            ASSERT_TRUE(outcome.index.has_value());
            EXPECT_GE(*outcome.index, 0);
            EXPECT_LE(*outcome.index, lines.size());
            EXPECT_TRUE(outcome.alerts.isEmpty());
            ++files;
        }
    }
    EXPECT_GT(files, 50);
    EXPECT_FALSE(gPrefs->objectForKey(accountsKey).isValid());
    EXPECT_FALSE(gPrefs->objectForKey(categoriesKey).isValid());
    EXPECT_FALSE(gPrefs->objectForKey(securitiesKey).isValid());
}
