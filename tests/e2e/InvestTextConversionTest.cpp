// Broker CSV exports of the corpus converted with input formats as the learning dialogue stores
// them, the types and securities answered once as a user answers the confirmation window, and a
// second run asking nothing; the investment QIF read back by Finance::QIF (Debian's
// libfinance-qif-perl) holds the actions, securities, quantities, prices and amounts derived by
// hand from each file.
#include "CorpusStatements.h"
#include "core/informat/Formats.h"
#include "core/invest/InvestmentQIF.h"
#include "core/invest/Securities.h"
#include "core/outformat/OutputFormats.h"
#include "core/prefs/Options.h"
#include "core/prefs/OutputDates.h"
#include "core/prefs/Settings.h"
#include "core/prefs/ZuPrefs.h"
#include "support/FinanceQIF.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;

namespace {

QVariantMap firstWindow(const QString& name, const QString& match, const QString& dateStart,
                        const QString& dateEnd, const QString& delimiter)
{
    return {{informat::name, name},       {informat::formatType, formattype::investment},
            {informat::match, match},     {informat::dateStart, dateStart},
            {informat::dateEnd, dateEnd}, {informat::dateDelimiter, delimiter}};
}

struct Broker {
    Statement statement;
    // Type texts (as shortened by the user) and their menu positions (k ≥ 3 type k - 3); 0
    // skips the type always.
    QList<QPair<QString, int>> types;
    // Input security names or symbols and the finance program's name given for each.
    QList<QPair<QString, QString>> securities;
    // What Finance::QIF reads: action, security, quantity, price, amount, one line each.
    QStringList expected;
};

const Broker brokers[] = {
    // HealthEquity: quoted CSV, year-first dates with dashes, the fund's symbol, the category as
    // type, dollar prices and amounts, a sale in parentheses with negative shares.
    {{"healthequity", "bcimport-investment-transactions.csv",
      firstWindow(u"HealthEquity"_s, u"\"Date\",\"Fund\",\"Category\""_s, u"\""_s, u"\""_s, u"-"_s),
      separatortag::csv, false,
      QVariantMap{{informat::symbol, qint64(1)},
                  {informat::type, qint64(2)},
                  {informat::price, qint64(4)},
                  {informat::amount, qint64(5)},
                  {informat::shares, qint64(6)}},
      QString(), 5, QString()},
     {{u"Buy"_s, 1 + 3}, {u"Sell"_s, 0 + 3}, {u"Dividend"_s, 6 + 3}},
     {{u"VIIIX"_s, u"Vanguard Institutional Index"_s}},
     {u"Buy\tVanguard Institutional Index\t1.763\t170.110\t300.00"_s,
      u"Sell\tVanguard Institutional Index\t1.763\t191.000\t336.73"_s,
      u"Buy\tVanguard Institutional Index\t10.436\t185.580\t1936.76"_s,
      u"ReinvDiv\tVanguard Institutional Index\t.056\t185.710\t10.40"_s,
      u"ReinvDiv\tVanguard Institutional Index\t.051\t191.570\t9.77"_s}},
    // Fidelity: plain CSV, one transaction per line from the date at its start, long action
    // texts (shortened to their first words), symbols, contributions without a security.
    {{"fidelity", "ofxs-fidelity-History_for_Account_TEST2139.csv",
      firstWindow(u"Fidelity"_s, u"Run Date,Action,Symbol"_s, u"\n"_s, u","_s, u"/"_s), separatortag::csv,
      true,
      QVariantMap{{informat::date, qint64(0)},
                  {informat::type, qint64(1)},
                  {informat::symbol, qint64(2)},
                  {informat::price, qint64(5)},
                  {informat::shares, qint64(6)},
                  {informat::amount, qint64(10)}},
      QString(), 15, QString()},
     {{u"YOU BOUGHT"_s, 1 + 3},
      {u"REINVESTMENT"_s, 6 + 3},
      {u"DIVIDEND RECEIVED"_s, 2 + 3},
      {u"CONTRIBUTION"_s, 4 + 3},
      {u"PARTIC CONTR"_s, 4 + 3}},
     {{u"FXAIX"_s, u"Fidelity 500 Index"_s}, {u"FDRXX"_s, u"Fidelity Government Cash Reserves"_s}},
     {u"Buy\tFidelity 500 Index\t169.590\t55.274\t9373.92"_s,
      u"Buy\tFidelity 500 Index\t172.720\t58.558\t10114.14"_s, u"XIn\t\t\t\t551.24"_s, u"XIn\t\t\t\t453.88"_s,
      u"XIn\t\t\t\t106.92"_s, u"Div\tFidelity Government Cash Reserves\t\t\t695.86"_s,
      u"ReinvDiv\tFidelity 500 Index\t133.730\t93.389\t12488.91"_s, u"Div\tFidelity 500 Index\t\t\t749.50"_s,
      u"Buy\tFidelity 500 Index\t175.760\t29.593\t5201.27"_s, u"XIn\t\t\t\t506.26"_s, u"XIn\t\t\t\t894.51"_s,
      u"Div\tFidelity Government Cash Reserves\t\t\t522.46"_s,
      u"Buy\tFidelity 500 Index\t150.590\t87.826\t13225.72"_s, u"XIn\t\t\t\t417.75"_s,
      u"XIn\t\t\t\t296.59"_s}},
    // Schwab brokerage: quoted CSV with a title row and a total row, dates "as of" another, the
    // description as security and the symbol, fees in a column of their own (reconciled from the
    // amount), options that expired and a merger always skipped, a reinvestment without shares
    // (skipped: its type needs them). The rows dated "09/16/2020 as of 09/15/2020" are named as
    // unreadable by the engine (their date field holds more than the date) and left out: bank
    // interest, bond interest and the expired options.
    {{"schwab", "bcimport-Brokerage_Transactions_20201115-180021.CSV",
      firstWindow(u"Schwab Brokerage"_s, u"Transactions  for account Brokerage"_s, u"\""_s, u"\""_s, u"/"_s),
      separatortag::csv, false,
      QVariantMap{{informat::type, qint64(1)},
                  {informat::symbol, qint64(2)},
                  {informat::security, qint64(3)},
                  {informat::shares, qint64(4)},
                  {informat::price, qint64(5)},
                  {informat::amount, qint64(7)}},
      QString(), 11, QString()},
     {{u"Pr Yr Special Div"_s, 2 + 3},
      {u"Promotional Award"_s, 14 + 3},
      {u"Journal"_s, 0},
      {u"Sell"_s, 0 + 3},
      {u"Stock Plan Activity"_s, 12 + 3},
      {u"Bank Interest"_s, 14 + 3},
      {u"Expired"_s, 0},
      {u"Funds Received"_s, 4 + 3},
      {u"Short Term Cap Gain"_s, 11 + 3},
      {u"Long Term Cap Gain"_s, 10 + 3},
      {u"Non-Qualified Div"_s, 2 + 3},
      {u"Credit Interest"_s, 14 + 3},
      {u"Bond Interest"_s, 3 + 3},
      {u"Stock Merger"_s, 0},
      {u"Pr Yr Div Reinvest"_s, 6 + 3},
      {u"Long Term Cap Gain Reinvest"_s, 8 + 3},
      {u"Short Term Cap Gain Reinvest"_s, 9 + 3}},
     {{u"ICLN"_s, u"iShares Global Clean Energy"_s},
      {u"FB"_s, u"Facebook"_s},
      {u"ARKK"_s, u"ARK Innovation"_s},
      {u"912810SP4"_s, u"US Treasury Bond"_s}},
     {u"Div\tiShares Global Clean Energy\t\t\t2.11"_s, u"MiscInc\t\t\t\t300.00"_s,
      u"Sell\tFacebook\t100.000\t261.500\t26143.94"_s, u"ShrsIn\tFacebook\t300.000\t\t"_s,
      u"XIn\t\t\t\t625.00"_s, u"CGShort\tARK Innovation\t\t\t1000.00"_s,
      u"CGLong\tARK Innovation\t\t\t100.00"_s, u"Div\tARK Innovation\t\t\t.09"_s, u"MiscInc\t\t\t\t.02"_s,
      // The reinvested gains begin with the gains' own type texts, whose mappings (the longest
      // that begins them) they take without a question.
      u"CGLong\tiShares Global Clean Energy\t\t\t2.11"_s,
      u"CGShort\tiShares Global Clean Energy\t\t\t2.11"_s}},
};

class InvestTextConversion : public IsolatedTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        store = ZuPrefs::inMemory({});
        gPrefs = store.get();
        gPrefs->setInteger(2, settings::amountsPrecision);
        gPrefs->setInteger(3, settings::pricesPrecision);
        gPrefs->setInteger(3, settings::sharesPrecision);
        gPrefs->setObject(QVariantList{options::quicken2003}, options::listKey);
        gOutputDateLongFormat = DateFormatter(u"M/d/yyyy"_s);
        Securities().setList(
            {QVariantMap{{security::name, u"Placeholder"_s}, {security::symbol, QString()}}});
        OutputFormats().awakeFromNib();
    }
    void TearDown() override
    {
        gPrefs = nullptr;
        IsolatedTest::TearDown();
    }

    QString convert(const Broker& broker, const QByteArray& bytes, bool teach)
    {
        InvestmentQIF converter(prompts);
        OutputFormats formats;
        formats.setOutputFormatText(u"QIF"_s);
        converter.setOutputFormats(&formats);
        const std::optional<InputFormatRecord> format =
            Formats().formatForName(broker.statement.firstWindow.value(informat::name).toString());
        EXPECT_TRUE(format);
        const QByteArray text =
            format->value(informat::dateStart).toString() == u"\n"_s ? "\n" + bytes : bytes;
        EXPECT_TRUE(converter.fromFormattedText(text.constData(), *format, QDate(), QDate()));
        QString output = u"!Type:Invst\n"_s;
        bool ended = false;
        converter.processInstructionsAndAppendToString(&output, [&](qint64, const auto&) { ended = true; });
        while (!ended) {
            const InvestmentWindowState& state = converter.state();
            const InvestmentTransaction& t = converter.transactions().at(converter.currentTransactionIndex());
            if (state.view == InvestmentWindowState::View::MissingField) {
                converter.skipTransaction(); // what the type needs is not there: only skipping is left
                continue;
            }
            if (!teach) {
                ADD_FAILURE() << "asked again at " << converter.currentTransactionIndex() << ": "
                              << state.windowTitle.toStdString();
                return output;
            }
            if (state.view == InvestmentWindowState::View::Type) {
                // The longest of the user's shortened texts that begins the type text.
                const QPair<QString, int>* answer = nullptr;
                for (const auto& a : broker.types) {
                    if (t.type.startsWith(a.first, Qt::CaseInsensitive) &&
                        (!answer || a.first.size() > answer->first.size()))
                        answer = &a;
                }
                if (!answer) {
                    ADD_FAILURE() << "no answer for the type " << t.type.toStdString();
                    converter.skipTransaction();
                } else if (answer->second == 0) {
                    converter.alwaysSkipTransactionType();
                    converter.confirmAlwaysSkip(answer->first);
                } else {
                    converter.defineType({answer->second, answer->first, false, QString()});
                }
            } else if (state.view == InvestmentWindowState::View::Security) {
                const QString input = t.symbol.isEmpty() ? t.security : t.symbol;
                QString name;
                for (const auto& [given, security] : broker.securities) {
                    if (given == input)
                        name = security;
                }
                EXPECT_FALSE(name.isEmpty()) << input.toStdString();
                converter.defineSecurity(name.isEmpty() ? input : name);
            } else {
                ADD_FAILURE() << state.windowTitle.toStdString();
                converter.skipTransaction();
            }
        }
        return output;
    }

    std::unique_ptr<ZuPrefs> store;
    ScriptedPrompts prompts;
};

} // namespace

TEST_P(InvestTextConversion, readsBackAsDerivedFromTheFile)
{
    const Broker& broker = brokers[GetParam()];
    const QByteArray bytes =
        readFile(corpusPath(u"invest/"_s + QString::fromLatin1(broker.statement.corpus)));
    ASSERT_FALSE(bytes.isEmpty());
    learnFormat(broker.statement, bytes);
    convert(broker, bytes, true);
    const QString qif = convert(broker, bytes, false);
    QTemporaryDir folder;
    const QString path = folder.filePath(u"out.qif"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(qif.toLatin1());
    file.close();
    const std::optional<QStringList> read = test::financeQIFInvestmentLines(path);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), broker.statement.transactions);
    EXPECT_EQ(*read, broker.expected) << qif.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Brokers, InvestTextConversion, ::testing::Range(0, int(std::size(brokers))),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(brokers[info.param].statement.name);
                         });
