// The investment walk: reconciliation in exact decimals, every question it stops at, the answers,
// moving through the list, finishing later, and what it writes.
#include "core/base/MessageText.h"
#include "core/invest/InvestTestSupport.h"
#include "core/outformat/OutputFormatKeys.h"
#include "core/rules/Instructions.h"

using namespace tallyfox;
using namespace tallyfox::test;

namespace {

using View = InvestmentWindowState::View;
using Waiting = InvestmentQIF::Waiting;

// Menu positions of the type menu: 1 and 2 the sign-dependent choices, then type k at k + 3.
int position(int type)
{
    return type + 3;
}

} // namespace

class InvestWalkTest : public InvestTest {
protected:
    void SetUp() override
    {
        InvestTest::SetUp();
        // Rows that name one of these two securities pass without a question. Any other name, or
        // an empty one, stops the walk at a transaction whose type needs a security.
        setSecurities({{u"Acme Corp"_s, u"ACME"_s}, {u"Vanguard 500"_s, QString()}});
    }
    // Reads the lines with the broker format and its type mappings, and starts the walk.
    void walk(const QByteArray& lines,
              const QList<QPair<QString, int>>& types = {{u"Bought"_s, 1}, {u"Sold"_s, 0}})
    {
        // The types pair a broker's word with a number in the type table; by default Bought is 1,
        // written as Buy, and Sold is 0, written as Sell. A word without a pair makes the walk ask
        // for its type.
        ASSERT_TRUE(read(lines, brokerFormat(), types));
        start();
    }
    const InvestmentWindowState& state() const { return converter->state(); }
};

TEST_F(InvestWalkTest, reconciliationOfAmountPriceAndSharesInExactDecimals)
{
    // With every transaction to be confirmed, the walk stops before writing, and the reconciled
    // texts can be read from the window state.
    setOptions({options::quicken2003, options::textConfirmAllTransactions});
    // The line gives shares, price and amount in that order, with 0 for a missing value. The texts
    // are what the window must show, and an empty commission means that none is shown.
    struct Case {
        QByteArray line;
        QString amount, price, shares, commission;
        bool hundredths;
    };
    // Of amount, price and shares a missing one comes from the other two: 1000 / 10 = 100 shares,
    // 5 * 10 = 50.00, 1000 / 4 = 250. With all three given the rest is commission: 1000 - 99 * 10
    // = 10. For 200 shares at 50 the rest is 100 - 10000 = -9900, larger than the amount, so the
    // shares are divided by 100, and 2 * 50 leaves nothing. The amount 1000.004 is rounded to
    // cents first, or 0.004 would be left over. In the last case 3 * 41152.26 = 123456.78, one
    // cent short.
    const QList<Case> cases{
        {"1/5/2024,Bought,Acme Corp,99,10,1000\n", u"1,000.00"_s, u"10.0000"_s, u"99.00"_s, u"10.00"_s,
         false},
        {"1/5/2024,Bought,Acme Corp,0,10,1000\n", u"1,000.00"_s, u"10.0000"_s, u"100.00"_s, QString(), false},
        {"1/5/2024,Bought,Acme Corp,5,10,0\n", u"50.00"_s, u"10.0000"_s, u"5.00"_s, QString(), false},
        {"1/5/2024,Bought,Acme Corp,4,0,1000\n", u"1,000.00"_s, u"250.0000"_s, u"4.00"_s, QString(), false},
        // A commission whose size exceeds the amount: the shares were given in hundredths.
        {"1/5/2024,Bought,Acme Corp,200,50,100\n", u"100.00"_s, u"50.0000"_s, u"2.00"_s, QString(), true},
        {"1/5/2024,Bought,Acme Corp,100,10,1000.004\n", u"1,000.00"_s, u"10.0000"_s, u"100.00"_s, QString(),
         false},
        // Every digit kept: a million shares at a hundredth of a cent, and six-figure amounts.
        {"1/5/2024,Bought,Acme Corp,1000000,0.0001,100\n", u"100.00"_s, u".0001"_s, u"1,000,000.00"_s,
         QString(), false},
        {"1/5/2024,Bought,Acme Corp,3,41152.26,123456.79\n", u"123,456.79"_s, u"41,152.2600"_s, u"3.00"_s,
         u"0.01"_s, false},
    };
    for (const Case& c : cases) {
        output.clear();
        walk(c.line);
        ASSERT_EQ(converter->waiting(), Waiting::Confirmation) << c.line.constData();
        EXPECT_EQ(state().amountText, c.amount) << c.line.constData();
        EXPECT_EQ(state().priceText, c.price) << c.line.constData();
        EXPECT_EQ(state().sharesText, c.shares) << c.line.constData();
        EXPECT_EQ(state().commissionText, c.commission) << c.line.constData();
        EXPECT_EQ(state().commissionShown, !c.commission.isEmpty()) << c.line.constData();
        EXPECT_EQ(state().adjustSharesSwitch, c.hundredths) << c.line.constData();
        // Ends the walk that is waiting for confirmation, so that the next line starts a new one.
        converter->skipRemaining();
    }
}

TEST_F(InvestWalkTest, aBuyAndASaleInQIFWithTheirCommissions)
{
    // The commission works in opposite directions. The purchase costs 255.00 and 264.95 was paid,
    // so 9.95 came on top; the sale is worth 255.00 and brought 245.05, so 9.95 was taken off.
    // Both are written as positive numbers.
    walk("1/5/2024,Bought,Acme Corp,10,25.50,-264.95\n1/6/2024,Sold,Acme Corp,10,25.50,245.05\n");
    // Nothing has to be confirmed and both types and the security are known, so the walk runs to
    // its end within start().
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->count, 2);
    EXPECT_EQ(output, u"D1/5/2024\nNBuy\nMBought\nYAcme Corp\nQ10.00\nI25.5000\nO9.95\nT264.95\n^\n"
                      "D1/6/2024\nNSell\nMSold\nYAcme Corp\nQ10.00\nI25.5000\nO9.95\nT245.05\n^\n"_s);
}

TEST_F(InvestWalkTest, whatATypeWritesFollowsItsFlags)
{
    // Makes each block carry the line C*.
    host.cleared = true;
    // Shares added with no price (a price is allowed, not required), a dividend, a margin interest.
    walk("1/5/2024,Gift,Acme Corp,7,0,0\n1/6/2024,Div,Acme Corp,0,0,5.25\n1/7/2024,Margin,,0,0,-3\n",
         {{u"Gift"_s, 12}, {u"Div"_s, 2}, {u"Margin"_s, 18}});
    ASSERT_TRUE(ended);
    // The first block has neither a price nor an amount line, since both were 0 and neither is
    // required for added shares. The dividend leaves out shares and price, and the margin interest
    // has no security line. Its amount of -3 is written as 3.00, because the action itself says
    // which way the money went.
    EXPECT_EQ(output, u"D1/5/2024\nNShrsIn\nMGift\nYAcme Corp\nQ7.00\nC*\n^\n"
                      "D1/6/2024\nNDiv\nMDiv\nYAcme Corp\nT5.25\nC*\n^\n"
                      "D1/7/2024\nNMargInt\nMMargin\nT3.00\nC*\n^\n"_s);
}

TEST_F(InvestWalkTest, cashActionsAreBankBlocksWithTheirNumberAndSign)
{
    // The two instructions match the rows by their description and supply the category that
    // appears in the L lines.
    Instructions().setInstruction({{instr::descriptionMatch, u"Check"_s}, {instr::category, u"Fees"_s}});
    Instructions().setInstruction({{instr::descriptionMatch, u"Withdraw"_s}, {instr::category, u"Fees"_s}});
    // Field 6 is the check number. It is filled in the first row and empty in the second, so one
    // block gets a number line and the other none.
    InputFormatRecord format = brokerFormat({{informat::check, qint64(6)}});
    ASSERT_TRUE(read("1/5/2024,Check,,0,0,-40,1234\n1/6/2024,Withdraw,,0,0,-10,\n", format,
                     {{u"Check"_s, quickentype::check}, {u"Withdraw"_s, 20}}));
    start();
    ASSERT_TRUE(ended);
    // A cash action stands in a bank block of its own, and the !Type:Invst line after it switches
    // back to investment entries; a following investment action would otherwise be read as part of
    // the bank section. Unlike the investment actions, these amounts keep their minus sign.
    EXPECT_EQ(output,
              u"!InvstBnk\nNCheck\nD1/5/2024\nPCheck\nMCheck\nT-40.00\nLFees\nN1234\n^\n!Type:Invst\n"
              "!InvstBnk\nNWithdrawal\nD1/6/2024\nPWithdraw\nMWithdraw\nT-10.00\nLFees\n^\n!Type:Invst\n"_s);

    // A fixed number is written for every cash action, shown number field or not.
    host.number = u"77"_s;
    // The first run's text has to go, or the checks below could find their matches in it.
    output.clear();
    read("1/5/2024,Check,,0,0,-40,1234\n1/6/2024,Withdraw,,0,0,-10,\n", format,
         {{u"Check"_s, quickentype::check}, {u"Withdraw"_s, 20}});
    start();
    // The fixed number replaces the check number 1234 of the first row, and it also gives the
    // second row a number line that it did not have before.
    EXPECT_TRUE(output.contains(u"LFees\nN77\n^\n!Type:Invst\n!InvstBnk"_s));
    EXPECT_TRUE(output.endsWith(u"LFees\nN77\n^\n!Type:Invst\n"_s));
}

TEST_F(InvestWalkTest, withoutQuicken2003CashActionsMustBeSkippedAndItsTypesAreNotOffered)
{
    // Takes away the quicken2003 option that the other walks here rely on for cash actions and
    // margin interest.
    setOptions({});
    Instructions().setInstruction({{instr::descriptionMatch, u"Deposit"_s}, {instr::category, u"Fees"_s}});
    // Type 19 is a cash type. The row has its type, amount and category, so the output version is
    // all that stands in the way.
    walk("1/5/2024,Deposit,,0,0,40\n", {{u"Deposit"_s, 19}});
    ASSERT_EQ(converter->waiting(), Waiting::Question);
    EXPECT_EQ(state().missingFieldWord, investtext::quicken2003Word);
    EXPECT_EQ(state().windowTitle, u"Investment Transaction: Missing quicken2003 Field"_s);
    EXPECT_EQ(state().prompt, investtext::quicken2003Prompt);
    const InvestmentQIF::TypeAnswer answer;
    EXPECT_TRUE(converter->typeItemEnabled(4, answer)); // XIn needs an amount, which there is
    // Type 18 is margin interest, 19 to 22 are cash types, and 23 and 24 are the two
    // sign-dependent choices. None of them may be picked for this row.
    for (int tag : {18, 19, 22, 23, 24})
        EXPECT_FALSE(converter->typeItemEnabled(tag, answer)) << tag;
    // Skipping is the way on for such a row. The walk then ends normally with nothing written.
    converter->skipTransaction();
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->count, 0);
}

TEST_F(InvestWalkTest, missingAndBadFieldsStopTheTransactionWithTheirPrompt)
{
    struct Case {
        QByteArray line;
        QString word;
        View view;
    };
    // One value out of amount, price and shares is not enough to work out the other two: with one
    // share alone the amount is asked for, with an amount alone the shares. A price that is no
    // number is reported as a bad value instead of being treated as missing. The last row has a
    // price alone and no type mapping.
    const QList<Case> cases{
        {"1/5/2024,Bought,,1,1,1\n", investtext::securityWord, View::MissingField},
        {"1/5/2024,Bought,Acme Corp,1,0,0\n", investtext::amountWord, View::MissingField},
        {"1/5/2024,Bought,Acme Corp,0,0,5\n", investtext::sharesWord, View::MissingField},
        {"1/5/2024,Bought,Acme Corp,1,x,5\n", investtext::badValueWord, View::MissingField},
        {"1/5/2024,Bought,Acme Corp,0,7,0\n", QString(), View::CannotDefine},
    };
    for (const Case& c : cases) {
        // Without an amount and shares the type is asked for, and cannot be defined.
        const QList<QPair<QString, int>> types = c.view == View::CannotDefine
                                                     ? QList<QPair<QString, int>>()
                                                     : QList<QPair<QString, int>>{{u"Bought"_s, 1}};
        ASSERT_TRUE(read(c.line, brokerFormat(), types));
        start();
        ASSERT_EQ(converter->waiting(), Waiting::Question) << c.line.constData();
        EXPECT_EQ(state().view, c.view) << c.line.constData();
        EXPECT_EQ(state().missingFieldWord, c.word) << c.line.constData();
        // None of these states can be accepted as it stands, so the OK button stays hidden.
        EXPECT_FALSE(state().okShown) << c.line.constData();
        // A bad value has a fixed prompt, while a missing field puts its own name into the prompt.
        // The view that cannot define a type has no word and is not checked here.
        if (c.word == investtext::badValueWord)
            EXPECT_EQ(state().prompt, investtext::badValuePrompt);
        else if (!c.word.isEmpty())
            EXPECT_EQ(state().prompt, formatWithArgument(investtext::missingFieldPrompt, c.word));
        // The row is the only one, so skipping it ends the walk and the next case starts clean.
        converter->skipTransaction();
        ASSERT_TRUE(ended);
    }

    // A record without a date (the reader leaves it out when the date field is empty).
    ASSERT_TRUE(read("1/5/2024,Bought,Acme Corp,1,1,1\n", brokerFormat(), {{u"Bought"_s, 1}}));
    // Has to happen between reading and starting, because start() examines the first transaction
    // at once.
    converter->transactions().first().date.reset();
    start();
    EXPECT_EQ(state().missingFieldWord, investtext::dateWord);
    EXPECT_EQ(state().windowTitle, u"Investment Transaction: Missing DATE Field"_s);
    EXPECT_TRUE(state().redefineTypeShown);
}

TEST_F(InvestWalkTest, anUnknownTypeIsDefinedOnceThroughTheMenuAndServesLaterTransactions)
{
    // No type is mapped, so the first row stops the walk. The two types begin alike except for
    // letter case, and their amounts have opposite signs.
    walk("1/5/2024,Trade buy,Acme Corp,10,2,-20\n1/6/2024,TRADE sell,Acme Corp,10,2,20\n", {});
    ASSERT_EQ(converter->waiting(), Waiting::Question);
    EXPECT_EQ(state().view, View::Type);
    EXPECT_EQ(state().windowTitle, investtext::unknownTypeTitle);
    EXPECT_EQ(state().okTitle, investtext::defineTypeButton);
    EXPECT_FALSE(state().okEnabled);
    ASSERT_GE(state().typeMenuTags.size(), 3);
    // The first entry has the tag -1 and stands for no type. The sign-dependent choices come next,
    // so the position in the menu and the type number are different things.
    EXPECT_EQ(state().typeMenuTags.mid(0, 3), (QList<int>{-1, 23, 24}));
    // The text shortened to what every such type begins with; menu position 1 is type 23.
    converter->defineType({1, u"trade"_s, false, QString()});
    // A single answer finishes both rows: "trade" is compared with the beginning of each type,
    // letter case aside.
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->count, 2);
    // The chosen type 23 is resolved row by row: -20 leaves the account and is a Buy, +20 comes in
    // and is a Sell.
    EXPECT_TRUE(output.startsWith(u"D1/5/2024\nNBuy\n"_s));
    EXPECT_TRUE(output.contains(u"D1/6/2024\nNSell\n"_s));
    const QVariantList mappings =
        Formats().formatForName(u"Broker"_s)->value(informat::typeMappings).toList();
    ASSERT_EQ(mappings.size(), 1);
    // The mapping stores the choice itself and not the Buy that it became for the first row. With
    // Buy stored, the second row would have been written as a purchase.
    EXPECT_EQ(mappings.first().toMap().value(typemapping::quickenType).toInt(), 23);
}

TEST_F(InvestWalkTest, alwaysSkipRecordsTheTypeAndLaterOnesPassSilently)
{
    // Two types that are not mapped but begin with the same word, and a mapped purchase that shows
    // the walk going on after them.
    walk("1/5/2024,Journal,Acme Corp,1,1,1\n1/6/2024,Journal entry,Acme Corp,1,1,1\n"
         "1/7/2024,Bought,Acme Corp,1,1,-1\n",
         {{u"Bought"_s, 1}});
    ASSERT_EQ(state().view, View::Type);
    // This changes the view and asks for confirmation; the type is not yet recorded, and the
    // question can still be taken back.
    converter->alwaysSkipTransactionType();
    EXPECT_EQ(state().view, View::AlwaysSkip);
    EXPECT_EQ(state().okTitle, investtext::confirmAlwaysSkipButton);
    EXPECT_FALSE(state().skipButtonsShown);
    // Returns to the same transaction and the same question, so the type can still be defined.
    converter->dontAlwaysSkip();
    EXPECT_EQ(state().view, View::Type);
    converter->alwaysSkipTransactionType();
    // The text works as a beginning, so "Journal entry" in the second row is passed over too,
    // without another question.
    converter->confirmAlwaysSkip(u"Journal"_s);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->count, 1);
    EXPECT_TRUE(output.startsWith(u"D1/7/2024\n"_s));
}

TEST_F(InvestWalkTest, anUnknownSecurityIsDefinedAndMappedForTheFormat)
{
    // The type is known but the broker's name for the security is not in the list, so the walk
    // stops at the security. The same name comes twice, to show that the answer is remembered.
    walk("1/5/2024,Bought,VANGUARD S&P 500 IDX,1,10,-10\n1/6/2024,Bought,VANGUARD S&P 500 IDX,2,10,-20\n");
    ASSERT_EQ(converter->waiting(), Waiting::Question);
    EXPECT_EQ(state().view, View::Security);
    EXPECT_EQ(state().windowTitle, investtext::unknownSecurityTitle);
    EXPECT_EQ(state().securityText, u"VANGUARD S&P 500 IDX"_s);
    // The name is one of the securities in the list. The answer ties the broker's text to it and
    // the walk goes on by itself.
    converter->defineSecurity(u"Vanguard 500"_s);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->count, 2);
    EXPECT_EQ(output.count(u"YVanguard 500\n"_s), 2);
    const QVariantList mappings =
        Formats().formatForName(u"Broker"_s)->value(informat::securityMappings).toList();
    // One mapping serves both rows; the second row finds it and does not add another.
    ASSERT_EQ(mappings.size(), 1);
    EXPECT_EQ(mappings.first().toMap().value(securitymapping::formatName).toString(),
              u"VANGUARD S&P 500 IDX"_s);
}

TEST_F(InvestWalkTest, aPriceOfOneFromTheMappingAndFromTheSwitch)
{
    // 64 added: the price is 1, so the shares are the amount.
    setSecurities({{u"Cash Fund"_s, QString()}});
    // Type 1 is Buy, and the added 64 says that the price is 1. Neither shares nor price are in
    // the row, so without it the shares would have to be asked for.
    walk("1/5/2024,MM buy,Cash Fund,0,0,-250\n", {{u"MM buy"_s, 64 + 1}});
    ASSERT_TRUE(ended);
    EXPECT_TRUE(output.contains(u"Q250.00\nI1.0000\nT250.00\n"_s));

    // The switch on and off again gives back amount and shares exactly.
    output.clear();
    // The type is not mapped, so the walk waits at the type question, where the switch can be
    // tried without anything being written.
    walk("1/5/2024,Odd,Cash Fund,0,0,12.34\n", {});
    ASSERT_EQ(state().view, View::Type);
    EXPECT_TRUE(state().assumeDollarShown);
    converter->assumeDollar(true);
    EXPECT_EQ(state().priceText, u"1.0000"_s);
    EXPECT_EQ(state().sharesText, u"12.34"_s);
    // Switching off must restore the values from before and not merely clear the price: the 12.34
    // shares were worked out from the amount, so they have to go back to zero.
    converter->assumeDollar(false);
    EXPECT_EQ(converter->amount(), Decimal::parse(u"12.34"_s));
    EXPECT_EQ(converter->shares(), Decimal());
    EXPECT_EQ(converter->price(), Decimal());

    // Here the row has shares of its own. At a price of 1 they are worth 5.50, so they are kept
    // and the rest, 12.34 - 5.50 = 6.84, becomes the commission.
    walk("1/5/2024,Odd,Cash Fund,5.5,0,12.34\n", {});
    converter->assumeDollar(true);
    EXPECT_EQ(state().commissionText, u"6.84"_s);
    converter->assumeDollar(false);
    EXPECT_EQ(converter->amount(), Decimal::parse(u"12.34"_s));
    EXPECT_EQ(converter->shares(), Decimal::parse(u"5.5"_s));
}

TEST_F(InvestWalkTest, sharesInHundredthsAndItsUndo)
{
    setOptions({options::quicken2003, options::textConfirmAllTransactions});
    // At face value 200 * 50 = 10000 against an amount of 100, so the walk has already divided the
    // shares by 100 when it stops.
    walk("1/5/2024,Bought,Acme Corp,200,50,-100\n");
    ASSERT_EQ(converter->waiting(), Waiting::Confirmation);
    EXPECT_TRUE(state().adjustSharesSwitch);
    EXPECT_EQ(state().sharesText, u"2.00"_s);
    // Switching off brings back the shares as they were read, and with them the commission they
    // imply: 100 - 10000 = -9,900.00, shown with its minus sign.
    converter->adjustShares(false);
    EXPECT_EQ(state().sharesText, u"200.00"_s);
    EXPECT_EQ(state().commissionText, u"-9,900.00"_s);
    converter->adjustShares(true);
    converter->extract(converter->shownFields());
    // The price is followed directly by the amount: with two shares no commission is left, so
    // there is no O line.
    EXPECT_TRUE(output.contains(u"Q2.00\nI50.0000\nT100.00\n"_s));
}

TEST_F(InvestWalkTest, backTakesAwayOnlyWhatWasWritten)
{
    // Confirmation holds the walk at each row, which lets the test step forward and back one at a
    // time.
    setOptions({options::quicken2003, options::textConfirmAllTransactions});
    walk("1/5/2024,Bought,Acme Corp,1,1,-1\n1/6/2024,Ignore,Acme Corp,1,1,-1\n1/7/2024,Bought,Acme "
         "Corp,2,1,-2\n"
         "1/8/2024,Bought,Acme Corp,3,1,-3\n",
         {{u"Bought"_s, 1}, {u"Ignore"_s, 1}});
    // Going back from the first transaction must leave the index at 0 and not step out of the
    // list.
    converter->back(); // on the first: nothing
    EXPECT_EQ(converter->currentTransactionIndex(), 0);
    converter->extract(converter->shownFields());
    const QString afterFirst = output;
    converter->skipTransaction(); // the second, not written
    ASSERT_EQ(converter->currentTransactionIndex(), 2);
    converter->back(); // to the skipped one: the first stays written and counted
    EXPECT_EQ(converter->currentTransactionIndex(), 1);
    EXPECT_EQ(output, afterFirst);
    EXPECT_EQ(converter->numberOfTransactionsAppended(), 1);
    // Undoes text and count together. If one were left, writing the row again would double the
    // block or the count.
    converter->back(); // to the first, written: its output taken back
    EXPECT_EQ(converter->currentTransactionIndex(), 0);
    EXPECT_EQ(output, QString());
    EXPECT_EQ(converter->numberOfTransactionsAppended(), 0);
    // All four are written this time, the one skipped before included, because skipping left no
    // lasting mark on it.
    converter->extract(converter->shownFields());
    converter->extract(converter->shownFields());
    converter->extract(converter->shownFields());
    converter->extract(converter->shownFields());
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->count, 4);
    EXPECT_EQ(output.count(u"^\n"_s), 4);
    // The block written first and taken back must not remain beside the new one.
    EXPECT_EQ(output.count(u"D1/5/2024"_s), 1);
}

TEST_F(InvestWalkTest, skipRemainingEndsWithWhatWasWritten)
{
    setOptions({options::quicken2003, options::textConfirmAllTransactions});
    walk("1/5/2024,Bought,Acme Corp,1,1,-1\n1/6/2024,Bought,Acme Corp,1,1,-1\n1/7/2024,Bought,Acme "
         "Corp,1,1,-1\n"
         "1/8/2024,Bought,Acme Corp,1,1,-1\n1/9/2024,Bought,Acme Corp,1,1,-1\n");
    converter->extract(converter->shownFields());
    converter->extract(converter->shownFields());
    // Two of the five rows are written by now. The other three are given up, not kept for later,
    // which is why there is no continuation below.
    converter->skipRemaining();
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->count, 2);
    EXPECT_FALSE(ended->continuation);
}

TEST_F(InvestWalkTest, theDateStepsByDaysFromTheDateToWrite)
{
    setOptions({options::quicken2003, options::textConfirmAllTransactions});
    // The last day of a year, so that one step changes day, month and year at once.
    walk("12/31/2009,Bought,Acme Corp,1,1,-1\n");
    converter->stepDate(1);
    EXPECT_EQ(converter->changedDate(), u"1/1/2010"_s);
    // The original date stays visible beside the one to be written.
    EXPECT_EQ(state().dateText, u"12/31/2009 (will use 1/1/2010)"_s);
    // Back at the original date the note disappears, since there is no longer a difference to
    // show.
    converter->stepDate(-1);
    EXPECT_EQ(state().dateText, u"12/31/2009"_s);
}

TEST_F(InvestWalkTest, theEditedInputReplacesTheWorkingValuesNotTheRecord)
{
    walk("1/5/2024,Bought,Acme Corp,1,x,5\n");
    ASSERT_EQ(state().missingFieldWord, investtext::badValueWord);
    // The values come as editable texts, and a field that could not be read shows its error text
    // in place of a number.
    InvestmentQIF::EditedValues values = converter->originalValues();
    EXPECT_EQ(values.price, u"Invalid: x"_s);
    values.price = u"5"_s;
    // The row is examined again with the new values. Now 1 * 5 = 5 matches the amount, no question
    // is left, and the walk writes the row and ends.
    converter->editInput(values);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->count, 1);
    EXPECT_TRUE(output.contains(u"Q1.00\nI5.0000\nT5.00\n"_s));
}

TEST_F(InvestWalkTest, finishLaterKeepsTheWalkAndItResumesWhereItStopped)
{
    setOptions({options::quicken2003, options::textConfirmAllTransactions});
    walk("1/5/2024,Bought,Acme Corp,1,1,-1\n1/6/2024,Bought,Acme Corp,2,1,-2\n");
    converter->extract(converter->shownFields());
    // The answer has to be in place before cancel() asks for it.
    prompts.answerCancel({CancelAnswer::FinishLater, false, false});
    converter->cancel();
    ASSERT_TRUE(ended && ended->continuation);
    // The count is 0 although one transaction was written: a postponed walk keeps its count in the
    // continuation, and the resumed one reports the total of 2. Counting it here as well would
    // count it twice.
    EXPECT_EQ(ended->count, 0);
    const QVariantMap data = *ended->continuation;
    EXPECT_EQ(data.value(investcontinuation::currentTransactionIndex).toInt(), 1);
    EXPECT_EQ(data.value(investcontinuation::numberOfTransactionsAppended).toInt(), 1);
    // The output format travels by name along with the records.
    EXPECT_EQ(data.value(u"outputFormatText"_s).toString(), u"QIF"_s);

    // A second converter that shares no walk state with the first, so all it knows about the walk
    // must come from the continuation data.
    InvestmentQIF resumed(prompts);
    resumed.setHost(&host);
    QString text;
    std::optional<Ended> end;
    // The text starts empty and yet ends with both blocks, so the continuation also has to bring
    // back what was written before the break. The text must outlive the walk, which keeps adding
    // to it.
    resumed.continueWith(data, &text, [&](qint64 count, const auto& more) { end = Ended{count, more}; });
    ASSERT_EQ(resumed.waiting(), Waiting::Confirmation);
    EXPECT_EQ(resumed.currentTransactionIndex(), 1);
    resumed.extract(resumed.shownFields());
    ASSERT_TRUE(end);
    EXPECT_EQ(end->count, 2);
    EXPECT_EQ(text.count(u"^\n"_s), 2);
}

TEST_F(InvestWalkTest, aDeletedFormatAtResumeIsRestoredOrEndsTheWalk)
{
    // Without a type mapping the walk stops at the first row, which gives cancel() something to
    // postpone.
    walk("1/5/2024,Bought,Acme Corp,1,1,-1\n", {});
    prompts.answerCancel({CancelAnswer::FinishLater, false, false});
    converter->cancel();
    ASSERT_TRUE(ended && ended->continuation);
    const QVariantMap data = *ended->continuation;
    Formats().deleteFormatAtIndex(0);
    ASSERT_FALSE(Formats().formatForName(u"Broker"_s));

    // The answers are button positions: 1 is NO and 0 is YES. NO has to come first, as it leaves
    // the format deleted; after YES the format would be there again and the second round would not
    // ask.
    for (const int answer : {1, 0}) {
        prompts.answerAlert(answer);
        InvestmentQIF resumed(prompts);
        QString text;
        std::optional<Ended> end;
        resumed.continueWith(data, &text, [&](qint64 count, const auto& more) { end = Ended{count, more}; });
        // Must hold before last() is used, which needs a list that is not empty.
        ASSERT_FALSE(prompts.alerts.isEmpty());
        EXPECT_EQ(prompts.alerts.last().message, investtext::formatNotFoundTitle);
        EXPECT_EQ(prompts.alerts.last().informativeText,
                  formatWithArgument(investtext::formatNotFoundText, u"Broker"_s));
        EXPECT_EQ(prompts.alerts.last().buttons, (QStringList{u"YES"_s, u"NO"_s}));
        if (answer == 1) {
            ASSERT_TRUE(end);
            EXPECT_EQ(end->count, 0);
            EXPECT_FALSE(Formats().formatForName(u"Broker"_s));
        } else {
            // After YES the walk is alive again and waits at the type question, so the end has not
            // been reported.
            EXPECT_FALSE(end);
            EXPECT_TRUE(resumed.walking());
            EXPECT_TRUE(Formats().formatForName(u"Broker"_s));
        }
    }
}

TEST_F(InvestWalkTest, unknownOFXTypesAndAlwaysSkippedTypesPassWithoutAWindow)
{
    // Two rows that pass for different reasons: the option closure has a type the format does not
    // know, and the cash row has a type that is mapped to 100, which makes the walk skip it.
    InputFormatRecord format = builtInOFXFormat();
    format.insert(informat::typeMappings, QVariantList{QVariantMap{{typemapping::formatType, u"Cash"_s},
                                                                   {typemapping::quickenType, 100}}});
    Formats().addFormat(format);
    const QString ofx = u"<OFX><INVSTMTRS><INVTRANLIST><CLOSUREOPT><INVTRAN><DTTRADE>20240112</INVTRAN>"
                        "<UNITS>1</CLOSUREOPT><INVBANKTRAN><STMTTRN><DTPOSTED>20240113<TRNAMT>-1.50</STMTTRN>"
                        "</INVBANKTRAN></INVTRANLIST></INVSTMTRS></OFX>"_s;
    ASSERT_TRUE(converter->fromOFX(ofx, format, QDate(), QDate()));
    // Both records are there after reading, so it is the walk that passes over them and not the
    // reader that drops them.
    ASSERT_EQ(converter->transactions().size(), 2);
    start();
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->count, 0);
    EXPECT_EQ(output, QString());
}

TEST_F(InvestWalkTest, aLongListWrittenWithoutQuestionsDoesNotDeepenTheStack)
{
    // The type and security of these rows are known and nothing has to be confirmed, so a single
    // start() runs through all 20000. If each transaction began the next by a nested call, the
    // stack would grow by at least one frame per row.
    QByteArray lines;
    for (int i = 0; i < 20000; ++i)
        lines += "1/5/2024,Bought,Acme Corp,1,1,-1\n";
    walk(lines);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->count, 20000);
}

TEST_F(InvestWalkTest, delimitedOutputHasTheFormatsColumns)
{
    // The two lists belong together by position: order names the columns and present says for each
    // whether it is written.
    const QVariantMap csv{{outformat::name, u"Invest CSV"_s},
                          {outformat::separator, u"Comma"_s},
                          {outformat::type, outformat::investmentType},
                          {outformat::order, QVariantList{u"Type"_s, u"Security"_s, u"Shares"_s, u"Price"_s,
                                                          u"Amount"_s, u"Credit"_s, u"Debit"_s}},
                          {outformat::present, QVariantList{true, true, true, true, true, true, true}}};
    gPrefs->setObject(QVariantList{csv}, outformat::listKey);
    // The format is chosen by its name, so it has to be stored in the list first.
    outputFormats.setOutputFormatText(u"Invest CSV"_s);
    setSecurities({{u"Acme, Inc."_s, u"ACME"_s}});
    // The broker's third field holds a symbol here. Index 0 turns the security column off, so the
    // name can come only from the symbol ACME in the securities list.
    InputFormatRecord format = brokerFormat({{informat::symbol, qint64(2)}, {informat::security, qint64(0)}});
    ASSERT_TRUE(read("1/5/2024,Sold,ACME,10,25.5,-250\n", format, {{u"Sold"_s, 0}}));
    start();
    ASSERT_TRUE(ended);
    // The name contains the separator and is therefore quoted. The amount keeps its sign, and
    // being negative it fills the debit column and leaves the credit column empty, although the
    // action is a Sell. The difference of 5.00 between 10 * 25.5 and 250 has no column in this
    // format and is not written.
    EXPECT_EQ(output, u"Sell,\"Acme, Inc.\",10.00,25.5000,-250.00,,-250.00\n"_s);
}
