// The main window's offer of the order of month and day that the input's dates prove, before a
// run that would read them in the other.
#include "ControllerTestSupport.h"

#include "core/prefs/Preferences.h"

using namespace tallyfox;
using namespace Qt::StringLiterals;

// Every transaction is written as read ("dontAddCategories"), so no dialogue of the walk opens.
class DateOrderOfferTest : public test::ControllerTest {
protected:
    void SetUp() override
    {
        test::ControllerTest::SetUp();
        // This has to follow the base set-up, which stores an empty option list and would wipe it.
        setOptions({options::dontAddCategories});
    }

    static bool formatReadsDayFirst(const QString& name)
    {
        // An unknown format gives an empty record and a missing key an invalid value; both come
        // out as false, that is month first.
        return Formats()
            .formatForName(name)
            .value_or(InputFormatRecord())
            .value(informat::dayBeforeMonth)
            .toBool();
    }
    static QString fileText(const QString& path) { return fromMacRoman(test::readFile(path)); }
};

namespace {

const QString dayFirstCSV = u"Posted,Payee,Amount\n01/03/2024,Coffee,-4.50\n13/03/2024,Fuel,-40.00\n"_s;

} // namespace

TEST_F(DateOrderOfferTest, textWhoseDatesAreDayFirstIsOfferedDayFirstAndThenReadSo)
{
    addInputFormat(u"Bank CSV"_s, formattype::bank, u"Posted,Payee"_s); // month first
    const QString output = homeFile(u"out.qif"_s);
    // Both answers are scripted before the run, because processTheTransactions asks for them while
    // it is working.
    panels->answerSave(output);
    user->answerAlert(u"Read Day First"_s);
    open(u"june.csv"_s, dayFirstCSV);
    controller->processTheTransactions();

    ASSERT_GE(user->alerts.size(), 1);
    const test::ScriptedPrompts::Alert& offer = user->alerts.first();
    EXPECT_EQ(offer.message, u"13/03/2024 on line 3 cannot be month first"_s);
    EXPECT_EQ(offer.informativeText,
              u"The dates of File \"june.csv\" are written day first. Reading them day "
              u"first changes the input format \"Bank CSV\" to read its dates day first "
              u"from now on."_s);
    EXPECT_EQ(offer.buttons, (QStringList{u"Read Day First"_s, u"Cancel"_s}));
    // Accepting changes the stored format itself, not just this run.
    EXPECT_TRUE(formatReadsDayFirst(u"Bank CSV"_s));
    EXPECT_EQ(lastAlertTitle(), u"Finished Processing Transactions"_s);
    // Read day first, 01/03/2024 is 1 March and is written as D3/1/2024; read month first it would
    // have come out as D1/3/2024.
    EXPECT_EQ(fileText(output), u"!Type:Bank\n"
                                u"D3/1/2024\nPCoffee\nM\nT-4.50\n^\n"
                                u"D3/13/2024\nPFuel\nM\nT-40.00\n^\n"_s);
}

TEST_F(DateOrderOfferTest, declinedTheOfferChangesNothingAndTheWindowStays)
{
    addInputFormat(u"Bank CSV"_s, formattype::bank, u"Posted,Payee"_s);
    user->answerAlert(u"Cancel"_s);
    open(u"june.csv"_s, dayFirstCSV);
    controller->processTheTransactions();

    // The offer is the only alert: no finishing message follows, because the run never started.
    EXPECT_EQ(alertTitles(), (QStringList{u"13/03/2024 on line 3 cannot be month first"_s}));
    EXPECT_FALSE(formatReadsDayFirst(u"Bank CSV"_s));
    EXPECT_TRUE(controller->session().processing);
    EXPECT_FALSE(controller->running());
    // The offer comes before the output file is asked for, so declining leaves no panel request
    // behind.
    EXPECT_TRUE(panels->saveRequests.isEmpty());
}

TEST_F(DateOrderOfferTest, qifDatesSetTheQIFPreferenceTheyProve)
{
    const struct {
        const char* what;
        QStringList options;
        QString qif;
        QString proof;
        QString button;
        bool european;
        QString written;
    } cases[] = {
        {"day first read month first",
         {options::dontAddCategories},
         u"!Type:Bank\nD13/3/2024\nT-1.00\nPX\n^\n"_s,
         u"13/3/2024 on line 2 cannot be month first"_s,
         u"Read Day First"_s,
         true,
         u"D3/13/2024"_s},
        {"month first read day first",
         {options::dontAddCategories, options::europeanDates},
         u"!Type:Bank\nD3/1/2024\nT-1.00\nPX\n^\nD3/13/2024\nT-2.00\nPY\n^\n"_s,
         u"3/13/2024 on line 6 cannot be day first"_s,
         u"Read Month First"_s,
         false,
         u"D3/1/2024"_s},
    };
    for (const auto& c : cases) {
        // The options are written anew in each round, since the offer accepted in the round before
        // has changed europeanDates.
        setOptions(c.options);
        // Alerts pile up over the rounds; without this, first() would still be the offer of the
        // first case.
        user->alerts.clear();
        const QString output = homeFile(u"out.qif"_s);
        panels->answerSave(output);
        user->answerAlert(c.button);
        open(u"june.qif"_s, c.qif);
        controller->processTheTransactions();

        ASSERT_GE(user->alerts.size(), 1) << c.what;
        EXPECT_EQ(user->alerts.first().message, c.proof) << c.what;
        EXPECT_TRUE(user->alerts.first().informativeText.contains(u"the dates in QIF files"_s)) << c.what;
        EXPECT_EQ(Preferences::isOn(options::europeanDates), c.european) << c.what;
        // The line end is part of the search, so the date has to end there. In the second case
        // 3/1/2024 must stay 1 March; taken day first it would be written as D1/3/2024.
        EXPECT_TRUE(fileText(output).contains(c.written + u'\n')) << c.what;
        EXPECT_EQ(lastAlertTitle(), u"Finished Processing Transactions"_s) << c.what;
    }
}

TEST_F(DateOrderOfferTest, datesThatProveTheChosenOrderOrNoneAreNotAskedAbout)
{
    addInputFormat(u"Bank CSV"_s, formattype::bank, u"Posted,Payee"_s);
    panels->answerSave(homeFile(u"out.qif"_s));
    // 01/03/2024 proves nothing and 03/13/2024 proves month first, the order the format already
    // has, so the finishing message is the only alert.
    open(u"june.csv"_s, u"Posted,Payee,Amount\n01/03/2024,Coffee,-4.50\n03/13/2024,Fuel,-40.00\n"_s);
    controller->processTheTransactions();
    EXPECT_EQ(alertTitles(), (QStringList{u"Finished Processing Transactions"_s}));
}
