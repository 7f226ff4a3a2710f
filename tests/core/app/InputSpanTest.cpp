// The input's transactions before the run: the table's rows, the input's span in date fields that
// hold no range of the user's, and a range that holds none of them said before any file is asked
// for.
#include "ControllerTestSupport.h"

using namespace tallyfox;
using namespace Qt::StringLiterals;

class InputSpanTest : public test::ControllerTest {
protected:
    // The application starts again over the same store.
    void restart()
    {
        controller = std::make_unique<Controller>(&window, *user, *panels);
        controller->applicationDidFinishLaunching();
    }
    QStringList dateFields() const { return {shown().dateFromString.text, shown().dateToString.text}; }
};

TEST_F(InputSpanTest, theWindowShowsTheInputsTransactionsWithTheirCountAndSpan)
{
    open(u"june.qif"_s, test::bankQIF);
    const TransactionsTableState& table = shown().transactionsTable;
    EXPECT_TRUE(table.shown);
    const QList<TransactionRow> rows = {{u"3/1/2024"_s, u"COFFEE SHOP"_s, u"-12.50"_s},
                                        {u"3/4/2024"_s, u"PAYROLL"_s, u"1500.00"_s}};
    EXPECT_EQ(table.rows, rows);
    EXPECT_EQ(table.summary, u"2 transactions from 3/1/2024 to 3/4/2024"_s);

    // Text before its input format is known has nothing to show yet.
    controller->cancel();
    open(u"page.txt"_s, u"Paid 3/1/2024 coffee 4.50\n"_s);
    EXPECT_FALSE(shown().transactionsTable.shown);
}

// The date fields show the input's first and last day where no range was remembered: on the
// first use, and after runs of all transactions, whose ends are no dates to show.
TEST_F(InputSpanTest, dateFieldsWithoutARememberedRangeShowTheInputsSpan)
{
    const QStringList span = {u"3/1/2024"_s, u"3/4/2024"_s};
    open(u"june.qif"_s, test::bankQIF);
    controller->selectWhichTransactions(dateRange);
    EXPECT_EQ(dateFields(), span);
    EXPECT_TRUE(controller->dateRangeOK());

    // A run of all transactions, and a restart.
    controller->selectWhichTransactions(allTransactions);
    panels->answerSave(homeFile(u"out.qif"_s));
    controller->processTheTransactions();
    restart();
    open(u"june.qif"_s, test::bankQIF);
    controller->selectWhichTransactions(dateRange);
    EXPECT_EQ(dateFields(), span);

    // A range the user ran with is remembered as it was.
    controller->controlTextDidChange(MainWindowField::dateFromString, u"3/2/2024"_s);
    controller->controlTextDidChange(MainWindowField::dateToString, u"3/10/2024"_s);
    controller->checkDateRange();
    panels->answerSave(homeFile(u"out2.qif"_s));
    controller->processTheTransactions();
    restart();
    open(u"june.qif"_s, test::bankQIF);
    EXPECT_EQ(dateFields(), (QStringList{u"3/2/2024"_s, u"3/10/2024"_s}));
}

TEST_F(InputSpanTest, aRangeThatHoldsNoTransactionIsSaidBeforeTheFileIsAskedFor)
{
    // Today is 15 March 2024: last month is February, the input's transactions are in March.
    const struct {
        qint64 which;
        QString from;
        QString to;
        QString text;
    } cases[] = {
        {lastMonth,
         {},
         {},
         u"File \"june.qif\" holds no transaction from 2/1/2024 to 2/29/2024: its 2 "_s
         u"transactions are dated from 3/1/2024 to 3/4/2024.  Choose a range that holds them, or all "_s
         u"transactions."_s},
        {dateRange, u"3/5/2024"_s, u"3/31/2024"_s,
         u"File \"june.qif\" holds no transaction from 3/5/2024 to 3/31/2024: its 2 transactions are dated "_s
         u"from 3/1/2024 to 3/4/2024.  Choose a range that holds them, or all transactions."_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        user->alerts.clear();
        panels->saveRequests.clear();
        open(u"june.qif"_s, test::bankQIF);
        controller->selectWhichTransactions(c.which);
        if (c.which == dateRange) {
            controller->controlTextDidChange(MainWindowField::dateFromString, c.from);
            controller->controlTextDidChange(MainWindowField::dateToString, c.to);
            controller->checkDateRange();
        }
        controller->processTheTransactions();
        ASSERT_EQ(user->alerts.size(), 1);
        EXPECT_EQ(user->alerts[0].message, u"No Transactions in the Range"_s);
        EXPECT_EQ(user->alerts[0].informativeText, c.text);
        // No file was asked for, and the user can choose another range.
        EXPECT_TRUE(panels->saveRequests.isEmpty());
        EXPECT_TRUE(controller->session().processing);
        EXPECT_FALSE(controller->running());
        controller->cancel();
    }
}
