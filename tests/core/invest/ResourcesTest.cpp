// The type table and the built-in OFX input format that the information property list carries.
#include "core/base/InfoPlist.h"
#include "core/invest/QuickenTypes.h"
#include "core/scan/FormatKeys.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace tallyfox;
using namespace Qt::StringLiterals;

TEST(QuickenTypesTest, theFixedNumbersKeepTheirMeaningsAndTheActionsAreTheFinanceProgramsOwn)
{
    const QList<QuickenType>& types = quickenTypes();
    // Stops here if the table is too short, before the lookups by number below could reach past
    // its end.
    ASSERT_GE(types.size(), 25);
    // Every action an investment QIF reader knows by that name, each type a name a person reads.
    const QSet<QString> known{u"Buy"_s,      u"Sell"_s,    u"Div"_s,     u"IntInc"_s,  u"ReinvDiv"_s,
                              u"ReinvInt"_s, u"ReinvLg"_s, u"ReinvSh"_s, u"CGLong"_s,  u"CGShort"_s,
                              u"ShrsIn"_s,   u"ShrsOut"_s, u"MiscInc"_s, u"MiscExp"_s, u"RtrnCap"_s,
                              u"StkSplit"_s, u"XIn"_s,     u"XOut"_s,    u"MargInt"_s};
    QSet<QString> investmentNames;
    // The investment actions fill the numbers below firstCash. Each must be a known action, and
    // the comparison after the loop turns the question round: no known action may be missing from
    // the table.
    for (int type = 0; type < quickentype::firstCash; ++type) {
        EXPECT_TRUE(known.contains(types.at(type).quickenName)) << type;
        investmentNames.insert(types.at(type).quickenName);
    }
    EXPECT_EQ(investmentNames, known); // each action once among the investment actions
    // Runs over the whole table, cash types and sign-dependent choices included, since an entry
    // without a display name would show as a blank.
    for (const QuickenType& type : types)
        EXPECT_FALSE(type.displayName.isEmpty());

    // The sign rule: money leaving the account (a negative amount) is a buy and a transfer out.
    EXPECT_EQ(types.at(quickentype::resolved(quickentype::buyOrSell, true)).quickenName, u"Buy"_s);
    EXPECT_EQ(types.at(quickentype::resolved(quickentype::buyOrSell, false)).quickenName, u"Sell"_s);
    EXPECT_EQ(types.at(quickentype::resolved(quickentype::inOrOut, true)).quickenName, u"XOut"_s);
    EXPECT_EQ(types.at(quickentype::resolved(quickentype::inOrOut, false)).quickenName, u"XIn"_s);
    // A type that does not depend on the sign passes through unchanged, so callers can resolve any
    // type without asking first which kind it is.
    EXPECT_EQ(quickentype::resolved(7, true), 7);
    // The constant is a position in the table. Moving entries without changing the constants would
    // make this lookup give another action.
    EXPECT_EQ(types.at(quickentype::check).quickenName, u"Check"_s);
}

TEST(QuickenTypesTest, eachTypeRequiresWhatItsQIFCarries)
{
    struct Case {
        QString name;
        // priceAllowed marks a price that may be written but need not be there. Among the cases
        // only ShrsIn has it; where the price is required the flag stays false.
        bool security, amount, shares, price, priceAllowed;
    };
    // Purchases, sales and reinvestments need all four fields. Dividends and gains need a security
    // and an amount, added shares and splits a security and shares, and transfers, expenses and
    // margin interest an amount alone.
    const QList<Case> cases{
        {u"Buy"_s, true, true, true, true, false},        {u"Sell"_s, true, true, true, true, false},
        {u"ReinvDiv"_s, true, true, true, true, false},   {u"Div"_s, true, true, false, false, false},
        {u"CGLong"_s, true, true, false, false, false},   {u"ShrsIn"_s, true, false, true, false, true},
        {u"StkSplit"_s, true, false, true, false, false}, {u"XIn"_s, false, true, false, false, false},
        {u"MiscExp"_s, false, true, false, false, false}, {u"MargInt"_s, false, true, false, false, false},
    };
    for (const Case& c : cases) {
        const auto& types = quickenTypes();
        // The search stops at firstCash, so a cash type with the same name could not be taken for
        // the investment action.
        const auto it = std::find_if(types.begin(), types.begin() + quickentype::firstCash,
                                     [&](const QuickenType& t) { return t.quickenName == c.name; });
        // Must come before the iterator is dereferenced: a name that is not found leaves it at the
        // end of the searched range.
        ASSERT_NE(it, types.begin() + quickentype::firstCash) << c.name.toStdString();
        EXPECT_EQ(it->securityRequired, c.security) << c.name.toStdString();
        EXPECT_EQ(it->amountRequired, c.amount) << c.name.toStdString();
        EXPECT_EQ(it->sharesRequired, c.shares) << c.name.toStdString();
        EXPECT_EQ(it->priceRequired, c.price) << c.name.toStdString();
        EXPECT_EQ(it->priceAllowed, c.priceAllowed) << c.name.toStdString();
    }
    // The sign-dependent choices are checked as what they become.
    const QuickenType& buyOrSell = quickenTypes().at(quickentype::buyOrSell);
    EXPECT_TRUE(buyOrSell.securityRequired && buyOrSell.sharesRequired && buyOrSell.priceRequired);
    // The cash types lie between firstCash and buyOrSell; the loop relies on that order of the
    // table.
    for (int cash = quickentype::firstCash; cash < quickentype::buyOrSell; ++cash)
        EXPECT_FALSE(quickenTypes().at(cash).securityRequired) << cash;
}

TEST(OFXFormatResourceTest, theTypesTableNamesEveryInvestmentAggregate)
{
    const InputFormatRecord format = infoValue(u"ZuOFXFormat"_s).toMap();
    EXPECT_TRUE(format.contains(informat::ofx));
    EXPECT_EQ(format.value(informat::formatType).toString(), formattype::investment);
    EXPECT_EQ(format.value(informat::dateAfter).toString(), u"<DTTRADE>"_s);
    // Keeps the order of the property list, because the positions are compared further down.
    QStringList texts;
    for (const QVariant& entry : format.value(informat::types).toList())
        texts.append(entry.toMap().value(u"ofxType"_s).toString());
    // Compared with both angle brackets, so that the entry must be the whole tag and a longer name
    // that starts the same way does not count.
    for (const QString& aggregate :
         {u"BUYSTOCK"_s, u"SELLSTOCK"_s, u"BUYMF"_s, u"SELLMF"_s, u"BUYOPT"_s, u"SELLOPT"_s, u"BUYDEBT"_s,
          u"SELLDEBT"_s, u"BUYOTHER"_s, u"SELLOTHER"_s, u"REINVEST"_s, u"TRANSFER"_s, u"INVBANKTRAN"_s,
          u"MARGININTEREST"_s, u"SPLIT"_s, u"RETOFCAP"_s, u"INVEXPENSE"_s, u"JRNLFUND"_s, u"JRNLSEC"_s})
        EXPECT_TRUE(texts.contains(u'<' + aggregate + u'>')) << aggregate.toStdString();
    for (const QString& income : {u"DIV"_s, u"INTEREST"_s, u"CGLONG"_s, u"CGSHORT"_s, u"MISC"_s}) {
        // These entries join the tag and its value, as in <INCOMETYPE>DIV, because the INCOME
        // aggregate alone does not tell a dividend from interest or a gain. A missing entry gives
        // -1, which the next line catches.
        const qsizetype at = texts.indexOf(u"<INCOMETYPE>"_s + income);
        ASSERT_GE(at, 0) << income.toStdString();
        // A reinvestment names its income type too: it must be found first.
        EXPECT_LT(texts.indexOf(u"<REINVEST>"_s), at);
    }
}
