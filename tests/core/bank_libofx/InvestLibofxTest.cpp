// Investment OFX against libofx and Finance::QIF: every investment statement of the corpus is
// converted with a store taught once (each type text and security answered as a user answers the
// window's questions), converted again with nothing asked, and the investment QIF written is read
// back by Finance::QIF (Debian's libfinance-qif-perl). Its actions, securities, quantities, prices
// and amounts must be what libofx reads from the statement.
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

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <libofx/libofx.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

extern int ofx_PARSER_msg, ofx_DEBUG_msg, ofx_STATUS_msg, ofx_INFO_msg, ofx_WARNING_msg, ofx_ERROR_msg;

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;

namespace {

// What a user answers for each type text of the OFX format: the type menu's position (1 buy or
// sell by the sign, 2 cash in or out by the sign, k ≥ 3 type k - 3), or 0 to skip it always.
const QList<QPair<QString, int>> typeAnswers{
    {u"Buy Stock"_s, 1},
    {u"Sell Stock"_s, 1},
    {u"Buy Mutual Fund"_s, 1},
    {u"Sell Mutual Fund"_s, 1},
    {u"Buy Option"_s, 1},
    {u"Sell Option"_s, 1},
    {u"Buy Debt"_s, 1},
    {u"Sell Debt"_s, 1},
    {u"Buy Other"_s, 1},
    {u"Sell Other"_s, 1},
    {u"Dividend"_s, 2 + 3},
    {u"Interest"_s, 3 + 3},
    {u"Long-Term Capital Gain"_s, 10 + 3},
    {u"Short-Term Capital Gain"_s, 11 + 3},
    {u"Miscellaneous Income"_s, 14 + 3},
    {u"Reinvest"_s, 6 + 3},
    {u"Transfer In"_s, 12 + 3},
    {u"Transfer Out"_s, 13 + 3},
    {u"Margin Interest"_s, 18 + 3},
    {u"Return Of Capital"_s, 16 + 3},
    {u"Investment Expense"_s, 15 + 3},
    {u"Cash"_s, 2},
    {u"Split"_s, 0},
    {u"Journal Cash"_s, 0},
    {u"Journal Security"_s, 0},
};

struct Expected {
    QString action;
    QString security;
    double quantity = 0;
    double price = 0;
    double amount = 0;
};

struct LibofxTransaction {
    bool investment = false;
    InvTransactionType type{};
    bool hasUnits = false;
    double units = 0;
    bool hasPrice = false;
    double price = 0;
    double amount = 0;
    QString security;
};

int collect(const OfxTransactionData data, void* list)
{
    LibofxTransaction t;
    // libofx gives a cash transaction a type of its own, and units of its amount at a price of 1.
    t.investment = data.invtransactiontype_valid && data.invtransactiontype != OFX_INVBANKTRAN;
    t.type = data.invtransactiontype;
    t.hasUnits = data.units_valid;
    t.units = data.units;
    t.hasPrice = data.unitprice_valid;
    t.price = data.unitprice;
    t.amount = data.amount_valid ? data.amount : 0;
    if (data.security_data_valid && data.security_data_ptr && data.security_data_ptr->secname_valid)
        t.security = QString::fromUtf8(data.security_data_ptr->secname).trimmed();
    static_cast<std::vector<LibofxTransaction>*>(list)->push_back(t);
    return 0;
}

std::vector<LibofxTransaction> libofxRead(const QString& path)
{
    ofx_PARSER_msg = ofx_DEBUG_msg = ofx_STATUS_msg = ofx_INFO_msg = ofx_WARNING_msg = ofx_ERROR_msg = 0;
    std::vector<LibofxTransaction> list;
    LibofxContextPtr context = libofx_get_new_context();
    ofx_set_transaction_cb(context, collect, &list);
    libofx_proc_file(context, QFile::encodeName(path).constData(), AUTODETECT);
    libofx_free_context(context);
    return list;
}

// The investment records of a QIF file as Finance::QIF reads them, each split into its fields.
std::optional<QList<QStringList>> financeQIFRead(const QString& path)
{
    const std::optional<QStringList> lines = test::financeQIFInvestmentLines(path);
    if (!lines)
        return std::nullopt;
    QList<QStringList> records;
    for (const QString& line : *lines)
        records.append(line.split(u'\t'));
    return records;
}

bool skippedType(InvTransactionType type)
{
    return type == OFX_SPLIT || type == OFX_JRNLFUND || type == OFX_JRNLSEC || type == OFX_CLOSUREOPT;
}

QString expectedAction(const LibofxTransaction& t)
{
    if (!t.investment)
        return t.amount < 0 ? u"XOut"_s : u"XIn"_s;
    switch (t.type) {
    case OFX_BUYDEBT:
    case OFX_BUYMF:
    case OFX_BUYOPT:
    case OFX_BUYOTHER:
    case OFX_BUYSTOCK:
    case OFX_SELLDEBT:
    case OFX_SELLMF:
    case OFX_SELLOPT:
    case OFX_SELLOTHER:
    case OFX_SELLSTOCK:
        return t.amount < 0 ? u"Buy"_s : u"Sell"_s;
    case OFX_REINVEST:
        return u"ReinvDiv"_s;
    case OFX_MARGININTEREST:
        return u"MargInt"_s;
    case OFX_RETOFCAP:
        return u"RtrnCap"_s;
    case OFX_INVEXPENSE:
        return u"MiscExp"_s;
    default:
        return QString(); // income and transfers: by their income type and transfer action, which libofx does
                          // not give
    }
}

class InvestLibofxTest : public IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        store = ZuPrefs::inMemory({});
        gPrefs = store.get();
        gPrefs->setInteger(2, settings::amountsPrecision);
        gPrefs->setInteger(6, settings::pricesPrecision);
        gPrefs->setInteger(6, settings::sharesPrecision);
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

    // One run over the statement; with `teach` the questions are answered as above, otherwise
    // any question fails the test. Answers the output.
    QString convert(const QString& path, bool teach)
    {
        InvestmentQIF converter(prompts);
        OutputFormats formats;
        formats.setOutputFormatText(u"QIF"_s);
        converter.setOutputFormats(&formats);
        const QString text = QString::fromLatin1(readFile(path));
        EXPECT_TRUE(converter.fromOFX(text, installOFXFormat(), QDate(), QDate())) << path.toStdString();
        QString output = u"!Type:Invst\n"_s;
        bool ended = false;
        converter.processInstructionsAndAppendToString(&output, [&](qint64, const auto&) { ended = true; });
        while (!ended) {
            // A transaction that names a security the statement does not describe, or a transfer
            // of no shares, lacks what its type writes: the user can only skip it (or edit it), as
            // the batch converter does.
            if (converter.state().missingFieldWord == investtext::securityWord ||
                converter.state().missingFieldWord == investtext::sharesWord) {
                converter.skipTransaction();
                continue;
            }
            if (!teach) {
                ADD_FAILURE() << path.toStdString() << ": asked again at transaction "
                              << converter.currentTransactionIndex() << ": "
                              << converter.state().windowTitle.toStdString();
                return output;
            }
            const InvestmentWindowState& state = converter.state();
            const QString type = converter.transactions().at(converter.currentTransactionIndex()).type;
            if (state.view == InvestmentWindowState::View::Type) {
                const auto answer = std::find_if(typeAnswers.begin(), typeAnswers.end(),
                                                 [&](const auto& a) { return a.first == type; });
                if (answer == typeAnswers.end() || answer->second == 0) {
                    converter.alwaysSkipTransactionType();
                    converter.confirmAlwaysSkip(type);
                } else {
                    converter.defineType({answer->second, type, false, QString()});
                }
            } else if (state.view == InvestmentWindowState::View::Security) {
                converter.defineSecurity(
                    converter.transactions().at(converter.currentTransactionIndex()).security);
            } else {
                ADD_FAILURE() << path.toStdString() << ": " << state.windowTitle.toStdString() << " at "
                              << converter.currentTransactionIndex();
                converter.skipTransaction();
            }
        }
        return output;
    }

    std::unique_ptr<ZuPrefs> store;
    ScriptedPrompts prompts;
};

} // namespace

TEST_F(InvestLibofxTest, everyCorpusStatementReadsBackAsLibofxReadsIt)
{
    const QDir folder(corpusPath(u"invest"_s));
    const QStringList files = folder.entryList({u"*.ofx"_s, u"*.xml"_s}, QDir::Files, QDir::Name);
    ASSERT_GE(files.size(), 20);
    QTemporaryDir out;
    int compared = 0;
    for (const QString& name : files) {
        const QString path = folder.filePath(name);
        SCOPED_TRACE(name.toStdString());
        convert(path, true);
        const QString qif = convert(path, false);
        const QString qifPath = out.filePath(name + u".qif"_s);
        QFile file(qifPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(qif.toLatin1());
        file.close();
        const std::optional<QList<QStringList>> read = financeQIFRead(qifPath);
        ASSERT_TRUE(read);

        std::vector<LibofxTransaction> expected;
        for (const LibofxTransaction& t : libofxRead(path)) {
            const bool noSecurity = t.investment && t.security.isEmpty() && t.type != OFX_MARGININTEREST &&
                                    t.type != OFX_INVEXPENSE;
            const bool noShares = t.investment && t.type == OFX_TRANSFER && t.units == 0;
            if (!(t.investment && skippedType(t.type)) && !noSecurity && !noShares)
                expected.push_back(t);
        }
        ASSERT_EQ(qsizetype(expected.size()), read->size());
        for (size_t i = 0; i < expected.size(); ++i) {
            const LibofxTransaction& t = expected[i];
            const QStringList& r = read->at(qsizetype(i));
            ASSERT_EQ(r.size(), 5);
            const QString action = expectedAction(t);
            if (!action.isEmpty())
                EXPECT_EQ(r[0], action) << i;
            if (!t.security.isEmpty() && t.investment)
                EXPECT_EQ(r[1], t.security) << i;
            if (t.hasUnits && !r[2].isEmpty()) {
                // A commission larger than the amount reads as shares given in hundredths (a bond's
                // face value with its price in percent, or a sale whose fees exceed half of it). A
                // transfer has no amount of its own (libofx makes one of its units and price).
                const double units = std::fabs(t.units);
                const bool transfer = r[0] == u"ShrsIn"_s || r[0] == u"ShrsOut"_s;
                const bool hundredths =
                    t.hasPrice && !transfer &&
                    std::fabs(std::fabs(t.amount) - units * std::fabs(t.price)) > std::fabs(t.amount);
                EXPECT_NEAR(r[2].toDouble(), hundredths ? units / 100 : units, 5e-7) << i;
            }
            if (t.hasPrice && !r[3].isEmpty() && t.price != 0)
                EXPECT_NEAR(r[3].toDouble(), std::fabs(t.price), 5e-7)
                    << i; // magnitudes, as every number read
            if (!r[4].isEmpty())
                EXPECT_NEAR(r[4].toDouble(), std::fabs(t.amount), 0.005 + 1e-9) << i;
            ++compared;
        }
    }
    EXPECT_GT(compared, 150);
}
