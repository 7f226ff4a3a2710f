// The order of month and day that real bank exports prove by their own dates, as the session sees
// it before a run: taken in as the intake takes a file, the dates found as an input format whose
// date lies between the bytes given finds them. The proving date and its line were found by hand in
// each file (the first date whose numbers make a day of the calendar in one order only).
#include "CorpusStatements.h"

#include "core/base/MacRoman.h"
#include "core/informat/Formats.h"
#include "core/prefs/Options.h"
#include "core/prefs/ZuPrefs.h"
#include "core/session/DateOrder.h"
#include "core/session/Input.h"
#include "core/session/Intake.h"
#include "core/session/RunSettings.h"
#include "support/TestEnvironment.h"

#include <QFile>

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;
using dateorder::Order;

namespace {

struct CorpusDates {
    const char* file; // under tests/data/corpus/csv/
    const char* delimiter;
    const char* start; // the byte before the date
    const char* end;   // the byte after it
    Order order;
    const char* proof; // "date on line n cannot be <other order>"
};

const CorpusDates corpusDates[] = {
    {"bcimport-EAC_Checking_Transactions_20201223-160009.CSV", "/", " ", " ", Order::MonthFirst,
     "12/23/2020 on line 1 cannot be day first"},
    {"bcimport-mint.csv", "/", "\"", "\"", Order::MonthFirst, "11/27/2013 on line 3 cannot be day first"},
    {"beangulp-statement.csv", "/", ",", ",", Order::MonthFirst, "3/18/2016 on line 2 cannot be day first"},
    {"csv2ofx-creditunion.csv", "/", ",", ",", Order::MonthFirst, "2/24/15 on line 4 cannot be day first"},
    {"csv2ofx-ingesp.csv", "/", "\n", ",", Order::DayFirst, "24/03/2022 on line 2 cannot be month first"},
    {"csv2ofx-mint.csv", "/", "\r", ",", Order::MonthFirst, "6/13/15 on line 4 cannot be day first"},
    // Three empty lines before the header: removed with the leading white space, still counted.
    {"csv2ofx-mint_extra.csv", "/", "\r", ",", Order::MonthFirst, "6/13/15 on line 7 cannot be day first"},
    {"csv2ofx-mint_headerless.csv", "/", "\r", ",", Order::MonthFirst,
     "6/13/15 on line 3 cannot be day first"},
    {"csv2ofx-outbank.csv", "/", ";", ";", Order::MonthFirst, "2/20/19 on line 2 cannot be day first"},
    {"csv2ofx-pcmastercard.csv", "/", "\"", "\"", Order::MonthFirst,
     "12/15/2018 on line 3 cannot be day first"},
    {"csv2ofx-schwab-checking.csv", "/", "\"", "\"", Order::MonthFirst,
     "08/17/2022 on line 2 cannot be day first"},
    {"gnucashdocs-gnc_sample_csv.csv", ".", "\n", " ", Order::DayFirst,
     "26.08.2010 on line 2 cannot be month first"},
    {"hledger-paypal-custom.csv", "/", "\"", "\"", Order::MonthFirst,
     "10/19/2019 on line 6 cannot be day first"},
    {"ledgerautosync-amazon.csv", "/", "\n", ",", Order::MonthFirst,
     "01/29/16 on line 2 cannot be day first"},
    {"ofxs-austrian-easybank-creditcard.csv", ".", ";", ";", Order::DayFirst,
     "30.06.2013 on line 1 cannot be month first"},
    {"ofxs-austrian-easybank-giro.csv", ".", ";", ";", Order::DayFirst,
     "31.12.2013 on line 1 cannot be month first"},
    {"ofxs-austrian-ing-diba.csv", ".", ";", ";", Order::DayFirst,
     "31.12.2013 on line 2 cannot be month first"},
    {"ofxs-austrian-livebank.csv", ".", " ", "\"", Order::DayFirst,
     "31.07.2013 on line 3 cannot be month first"},
    {"ofxs-deing-test_with_saldo_1.csv", ".", " ", " ", Order::DayFirst,
     "28.12.2018 on line 1 cannot be month first"},
    {"ofxs-dutch-Knab_transactieoverzicht_ok.csv", "-", "\"", "\"", Order::DayFirst,
     "21-06-2019 on line 3 cannot be month first"},
    {"ofxs-dutch-ing_ok.csv", "-", " ", "\"", Order::DayFirst, "13-02-2020 on line 2 cannot be month first"},
    {"ofxs-dutch-ing_ok_Mutatiesoort_Extra_Unquoted.csv", "-", " ", ";", Order::DayFirst,
     "13-02-2020 on line 2 cannot be month first"},
    // Its first date opens the file: the line end the copy is given before it stands for the line start.
    {"ofxs-dutch-transactie-historie_NL00ASNB9999999999_20220717204133.csv", "-", "\n", ",", Order::DayFirst,
     "17-06-2022 on line 1 cannot be month first"},
    // Statements of dates without a year (day/month): the first that proves the order is one.
    {"ofxs-french-Extrait_de_compte_balance.txt", "/", " ", " ", Order::DayFirst,
     "20/08 on line 19 cannot be month first"},
    {"ofxs-french-Extrait_de_compte_full.txt", "/", " ", " ", Order::DayFirst,
     "13/06 on line 63 cannot be month first"},
    // 29 February of 2012: a two-digit year is of this century, and 2012 a leap year.
    {"ofxs-lithuanian-swedbank.csv", ".", " ", " ", Order::DayFirst,
     "29.02.12 on line 7 cannot be month first"},
    {"ofxs-lloyds-sample-statement.csv", "/", "\n", ",", Order::DayFirst,
     "15/01/2024 on line 2 cannot be month first"},
    {"ofxs-russian-sberbank.csv", ".", ";", ";", Order::DayFirst,
     "31.10.2019 on line 2 cannot be month first"},
    {"ofxs-spardabank-umsaetze-1234567-2024-02-13-12-00-00.csv", ".", "\"", "\"", Order::DayFirst,
     "15.02.2024 on line 7 cannot be month first"},
    {"ofxs-sparkasse-simple2.csv", ".", "\"", "\"", Order::DayFirst,
     "29.03.18 on line 11 cannot be month first"},
};

QString corpusFile(const QString& name)
{
    return QStringLiteral(TALLYFOX_CORPUS) + u"/csv/"_s + name;
}

} // namespace

class CorpusDateOrder : public IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        freshPrefs();
        gPrefs->setObject(QVariant(QStringList()), options::listKey);
    }

    // The file taken in as text, as the intake takes it.
    bool takeAsText(const QString& name)
    {
        if (intake::readFile(corpusFile(name), input))
            return false;
        return std::holds_alternative<intake::Classification>(intake::classifyAsText(input));
    }

    Input input;
};

TEST_F(CorpusDateOrder, everyExportWhoseDatesProveAnOrderIsReadOnlyInThatOrder)
{
    for (const CorpusDates& c : corpusDates) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(takeAsText(QString::fromLatin1(c.file)));
        const QString name = u"Dates"_s;
        InputFormatRecord format{{informat::name, name},
                                 {informat::formatType, formattype::bank},
                                 {informat::match, u"x"_s},
                                 {informat::dateDelimiter, QString::fromLatin1(c.delimiter)},
                                 {informat::dateStart, QString::fromLatin1(c.start)},
                                 {informat::dateEnd, QString::fromLatin1(c.end)}};
        for (const Order chosen : {Order::MonthFirst, Order::DayFirst}) {
            if (chosen == Order::DayFirst)
                format.insert(informat::dayBeforeMonth, true);
            Formats().addFormat(format);
            RunSettings settings;
            settings.inputFormat = name;
            const RunCheck check = checkDateOrder(settings, input, intake::Classification::Kind::Text);
            if (chosen == c.order) {
                EXPECT_TRUE(check.canStart()) << check.text.toStdString();
            } else {
                EXPECT_EQ(check.blocker, RunBlocker::DateOrderContradicted);
                EXPECT_EQ(check.text.toStdString(), c.proof);
            }
        }
    }
}

TEST_F(CorpusDateOrder, theLearnedFormatsOfTheCorpusReadTheOrderTheirStatementsProve)
{
    for (const Statement& s : corpusStatements()) {
        SCOPED_TRACE(s.corpus);
        QFile file(corpusFile(QString::fromLatin1(s.corpus)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        learnFormat(s, file.readAll());
        // The intake finds no date it knows in hledger's year-in-the-middle dates: never run.
        if (!takeAsText(QString::fromLatin1(s.corpus)))
            continue;
        RunSettings settings;
        settings.inputFormat = text(s.firstWindow, informat::name);
        const RunCheck check = checkDateOrder(settings, input, intake::Classification::Kind::Text);
        EXPECT_TRUE(check.canStart()) << check.text.toStdString();
    }
}
