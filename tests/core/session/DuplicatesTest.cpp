// Transactions output before: found by id, else by date (within the window), amount and
// description, each earlier one taken once; the history per account, bounded.
#include "core/session/Duplicates.h"

#include "core/prefs/ZuPrefs.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

using namespace tallyfox;
using namespace tallyfox::duplicates;
using namespace Qt::StringLiterals;

namespace {

Entry at(int day, const QString& amount, const QString& description, const QString& fitid = QString())
{
    return {fitid, QDate(2024, 3, day), amount, description, QString()};
}

struct Case {
    const char* name;
    QList<Entry> history;
    std::vector<Entry> input;
    qint64 window;
    std::vector<qsizetype> expected;
};

class DuplicatesFind : public ::testing::TestWithParam<Case> {};

TEST_P(DuplicatesFind, findsWhatWasOutputBefore)
{
    const Case& c = GetParam();
    std::vector<std::optional<Entry>> entries(c.input.begin(), c.input.end());
    EXPECT_EQ(find(entries, c.history, c.window), c.expected);
}

const Case cases[] = {
    // The second half of one statement was output; the next statement begins with it.
    {"overlappingStatements",
     {at(10, u"-4.5"_s, u"COFFEE"_s), at(11, u"-60"_s, u"GROCER"_s), at(12, u"1500"_s, u"PAYROLL"_s)},
     {at(11, u"-60.00"_s, u"Grocer"_s), at(12, u"1500.00"_s, u"PAYROLL"_s), at(14, u"-20"_s, u"TAXI"_s),
      at(15, u"-4.5"_s, u"COFFEE"_s)},
     3,
     {0, 1}},
    // A bank that gives new ids to the same transactions: date, amount and description find them.
    {"changedIds",
     {at(10, u"-4.5"_s, u"COFFEE"_s, u"A1"_s), at(11, u"-60"_s, u"GROCER"_s, u"A2"_s)},
     {at(10, u"-4.5"_s, u"COFFEE"_s, u"B1"_s), at(11, u"-60"_s, u"GROCER"_s, u"B2"_s)},
     3,
     {0, 1}},
    // The same id is the same transaction, whatever else changed.
    {"sameIdOtherText",
     {at(10, u"-4.5"_s, u"COFFEE"_s, u"A1"_s)},
     {at(20, u"-4.75"_s, u"COFFEE SHOP"_s, u"A1"_s)},
     3,
     {0}},
    // Two equal transactions on one day, one of them output before: the other is new.
    {"twoEqualOneOutput",
     {at(10, u"-4.5"_s, u"COFFEE"_s)},
     {at(10, u"-4.5"_s, u"COFFEE"_s), at(10, u"-4.5"_s, u"COFFEE"_s)},
     3,
     {0}},
    // An id the history took is not taken again by date and description.
    {"idTakenFirst",
     {at(10, u"-4.5"_s, u"COFFEE"_s, u"A1"_s)},
     {at(10, u"-4.5"_s, u"COFFEE"_s, u"A9"_s), at(10, u"-4.5"_s, u"COFFEE"_s, u"A1"_s)},
     3,
     {1}},
    // The window: three days apart is the same transaction, four days not; a wider window finds it.
    {"withinTheWindow", {at(10, u"-4.5"_s, u"COFFEE"_s)}, {at(13, u"-4.5"_s, u"COFFEE"_s)}, 3, {0}},
    {"outsideTheWindow", {at(10, u"-4.5"_s, u"COFFEE"_s)}, {at(14, u"-4.5"_s, u"COFFEE"_s)}, 3, {}},
    {"widerWindow", {at(10, u"-4.5"_s, u"COFFEE"_s)}, {at(14, u"-4.5"_s, u"COFFEE"_s)}, 5, {0}},
    // Each earlier transaction goes to the nearest date: the one on the 12th to the 12th.
    {"nearestDate",
     {at(12, u"-4.5"_s, u"COFFEE"_s)},
     {at(10, u"-4.5"_s, u"COFFEE"_s), at(12, u"-4.5"_s, u"COFFEE"_s)},
     3,
     {1}},
    {"otherAmount", {at(10, u"-4.5"_s, u"COFFEE"_s)}, {at(10, u"-4.6"_s, u"COFFEE"_s)}, 3, {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, DuplicatesFind, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

class DuplicatesHistory : public test::IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        freshPrefs();
    }
};

TEST_F(DuplicatesHistory, isKeptPerAccountAndDropsTheOldestBeyondItsLimit)
{
    EXPECT_EQ(dateWindow(), 3);
    gPrefs->setInteger(5, dateWindowKey);
    EXPECT_EQ(dateWindow(), 5);

    record(u"Checking"_s, {at(1, u"-1"_s, u"FIRST"_s, u"F1"_s)}, u"/data/checking.qif"_s);
    record(u"Savings"_s, {at(2, u"7"_s, u"INTEREST"_s)}, u"/data/savings.ofx"_s);
    QList<Entry> many;
    for (qsizetype i = 0; i < historyLimit; ++i)
        many.append(at(3, QString::number(i), u"LATER"_s));
    record(u"Checking"_s, many, u"/data/checking.qif"_s);
    const QList<Entry> checking = history(u"Checking"_s);
    ASSERT_EQ(checking.size(), historyLimit);
    EXPECT_EQ(checking.first().amount, u"0"_s); // the first one recorded is gone
    EXPECT_EQ(checking.last().amount, QString::number(historyLimit - 1));
    const QList<Entry> savings = history(u"Savings"_s);
    ASSERT_EQ(savings.size(), 1);
    EXPECT_EQ(savings.first().date, QDate(2024, 3, 2));
    EXPECT_EQ(savings.first().description, u"INTEREST"_s);
    EXPECT_TRUE(savings.first().fitid.isEmpty());
    EXPECT_EQ(savings.first().file, u"/data/savings.ofx"_s);
}

TEST_F(DuplicatesHistory, keepsTheNewestEntriesOfARunLargerThanTheLimitAndTheirDates)
{
    record(u"Checking"_s, {at(1, u"-1"_s, u"FIRST"_s)}, u"/data/checking.qif"_s);
    QList<Entry> many;
    for (qsizetype i = 0; i < historyLimit + 7; ++i)
        many.append(at(3, QString::number(i), u"LATER"_s));
    // Dates of every form the history writes: a year of fewer than four digits, the last day.
    many.last().date = QDate(987, 1, 2);
    many[many.size() - 2].date = QDate(2024, 12, 31);
    record(u"Checking"_s, many, u"/data/checking.qif"_s);
    QList<Entry> checking = history(u"Checking"_s);
    ASSERT_EQ(checking.size(), historyLimit);
    EXPECT_EQ(checking.first().amount, u"7"_s);
    EXPECT_EQ(checking.at(historyLimit - 2).date, QDate(2024, 12, 31));
    EXPECT_EQ(checking.last().date, QDate(987, 1, 2));
    const QVariantList stored = gPrefs->objectForKey(historyKey).toMap().value(u"Checking"_s).toList();
    EXPECT_EQ(stored.last().toMap().value(dateKey).toString(), u"0987-01-02"_s);

    // A small run after it drops as many of the oldest.
    record(u"Checking"_s, {at(4, u"-2"_s, u"NEXT"_s), at(5, u"-3"_s, u"LAST"_s)}, u"/data/checking.qif"_s);
    checking = history(u"Checking"_s);
    ASSERT_EQ(checking.size(), historyLimit);
    EXPECT_EQ(checking.first().amount, u"9"_s);
    EXPECT_EQ(checking.last().description, u"LAST"_s);
    EXPECT_EQ(checking.at(historyLimit - 3).date, QDate(987, 1, 2));
}

} // namespace
