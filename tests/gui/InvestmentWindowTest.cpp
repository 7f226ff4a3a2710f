// Investment runs through the windows: a corpus OFX statement and a corpus broker CSV (through a
// stored input format) dropped on the main window, processed, every question answered in the
// investment window as a user answers it, and the QIF written checked.
#include "InvestmentWindowSupport.h"

#include "core/rules/Instructions.h"
#include "gui/bank/NewInstructionWindow.h"
#include "support/FinanceQIF.h"

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;

namespace {

QString fileText(const QString& path)
{
    return fromMacRoman(test::readFile(path));
}

} // namespace

using InvestmentWindowTest = InvestmentWindowFixture;

// Prompts that tell, at every alert, whether the investment window still stands in front of it,
// and then let the script answer.
class WatchingPrompts final : public Prompts {
public:
    WatchingPrompts(Prompts& user, std::function<void(const QString&)> seen)
        : m_user(user), m_seen(std::move(seen))
    {}
    int alert(const QString& message, const QString& informativeText, const QStringList& buttons) override
    {
        m_seen(message);
        return m_user.alert(message, informativeText, buttons);
    }
    TransactionWarningAnswer transactionWarning(const TransactionWarningState& state) override
    {
        return m_user.transactionWarning(state);
    }
    CancelSheetAnswer cancelSheet() override { return m_user.cancelSheet(); }
    void informationalSheet(const QString& title, const QString& text) override
    {
        m_user.informationalSheet(title, text);
    }

private:
    Prompts& m_user;
    std::function<void(const QString&)> m_seen;
};

TEST_F(InvestmentWindowTest, anOFXStatementIsConvertedWithATypeAndASecurityDefinedOnTheWay)
{
    const QString output = homeFile(u"fund.qif"_s);
    panels->answerSave(output);
    ASSERT_TRUE(drop(test::corpusPath(u"invest/ledgerautosync-cusip.ofx"_s)));
    click(u"processTheTransactionsButton"_s);

    // The purchase: its type text is not known yet.
    ASSERT_TRUE(invest()->isVisible());
    EXPECT_EQ(invest()->windowTitle(), u"Investment Transaction: Unknown Transaction Type"_s);
    EXPECT_EQ(view(), u"typeView"_s);
    EXPECT_EQ(shown(u"investDateText"_s), u"10/5/2016"_s);
    EXPECT_EQ(shown(u"investTypeText"_s), u"Buy Mutual Fund"_s);
    EXPECT_EQ(shown(u"investSharesText"_s), u"1,000.00"_s);
    EXPECT_EQ(shown(u"investPriceText"_s), u"47.8600"_s);
    EXPECT_EQ(shown(u"investAmountText"_s), u"47,860.00"_s);
    EXPECT_EQ(in<QLineEdit>(u"typeTextField"_s)->text(), u"Buy Mutual Fund"_s);
    EXPECT_EQ(invest()->focusWidget(), in<QLineEdit>(u"typeTextField"_s));
    QTest::keyClick(in<QLineEdit>(u"typeTextField"_s), Qt::Key_Tab);
    EXPECT_EQ(invest()->focusWidget(), in<QComboBox>(u"typeMenu"_s));
    // While the type is asked, neither answer can be redefined.
    EXPECT_FALSE(visible(u"redefineTypeButton"_s));
    EXPECT_FALSE(visible(u"redefineSecurityButton"_s));
    auto* ok = in<QPushButton>(u"investOKButton"_s);
    EXPECT_EQ(ok->text(), u"Define Type"_s);
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_TRUE(ok->isDefault());
    // Cash types need the preference for Quicken 2003 and later.
    EXPECT_FALSE(typeItemEnabled(depositPosition));
    chooseType(buyPosition);
    EXPECT_TRUE(ok->isEnabled());
    // Shortened: every type text beginning "Buy" takes it.
    auto* typeField = in<QLineEdit>(u"typeTextField"_s);
    typeField->setFocus();
    typeField->end(false);
    for (int i = 0; i < int(u" Mutual Fund"_s.size()); ++i)
        QTest::keyClick(typeField, Qt::Key_Backspace);
    QTest::keyClick(typeField, Qt::Key_Return);

    // Its security: the statement's name and symbol, not yet the finance program's.
    ASSERT_TRUE(invest()->isVisible());
    EXPECT_EQ(invest()->windowTitle(), u"Investment Transaction: Unknown Security"_s);
    EXPECT_EQ(view(), u"securityView"_s);
    EXPECT_EQ(shown(u"investTypeText"_s), u"Buy Mutual Fund (Buy shares (money goes out))"_s);
    EXPECT_EQ(shown(u"investSecurityText"_s), u"BLACKROCK HEALTH SCIENCES OPP PRT A--SHSAX"_s);
    EXPECT_EQ(ok->text(), u"Define Security"_s);
    EXPECT_FALSE(ok->isEnabled());
    typeInto(u"securityComboBox"_s, u"BlackRock Health Sciences"_s);
    EXPECT_TRUE(ok->isEnabled());
    press(u"investOKButton"_s);

    // The dividend: a type of its own, the security found by the symbol's new mapping; written
    // without a question after that, and the window goes.
    ASSERT_TRUE(invest()->isVisible());
    EXPECT_EQ(shown(u"investTypeText"_s), u"Dividend"_s);
    chooseType(dividendPosition);
    // The window goes before the session says how the run ended.
    QStringList behindTheWindow;
    WatchingPrompts watching(*user, [&](const QString& title) {
        if (invest()->isVisible())
            behindTheWindow.append(title);
    });
    asking->setTarget(watching);
    press(u"investOKButton"_s);
    asking->setTarget(*user);
    EXPECT_FALSE(invest()->isVisible());
    EXPECT_EQ(lastAlertTitle(), u"Finished Processing Transactions"_s);
    EXPECT_TRUE(behindTheWindow.isEmpty()) << behindTheWindow.join(u", "_s).toStdString();

    EXPECT_EQ(lastAlertText(), u"\r\r2 transactions output to file \"fund.qif\"."_s);
    const QString written = fileText(output);
    EXPECT_TRUE(
        written.contains(u"D10/5/2016\nNBuy\nMYOU BOUGHT           PROSPECTUS \nYBlackRock Health Sciences\n"
                         u"Q1,000.00\nI47.8600\nT47,860.00\n^\n"_s))
        << written.toStdString();
    EXPECT_TRUE(
        written.contains(u"D9/29/2016\nNDiv\nMDIVIDEND RECEIVED\nYBlackRock Health Sciences\nT5.23\n^\n"_s))
        << written.toStdString();
    EXPECT_TRUE(Securities().securityFound(u"BlackRock Health Sciences"_s));
    if (const std::optional<QStringList> read = test::financeQIFInvestmentLines(output))
        EXPECT_EQ(*read, QStringList({u"Buy\tBlackRock Health Sciences\t1000.00\t47.8600\t47860.00"_s,
                                      u"Div\tBlackRock Health Sciences\t\t\t5.23"_s}));

    // A second conversion of the same statement asks nothing.
    const QString again = homeFile(u"again.qif"_s);
    panels->answerSave(again);
    ASSERT_TRUE(drop(test::corpusPath(u"invest/ledgerautosync-cusip.ofx"_s)));
    click(u"processTheTransactionsButton"_s);
    EXPECT_FALSE(invest()->isVisible());
    EXPECT_EQ(lastAlertText(), u"\r\r2 transactions output to file \"again.qif\"."_s);
}

TEST_F(InvestmentWindowTest, aBrokerCSVIsConfirmedWithBackSkipAlwaysSkipAndAMissingField)
{
    setOptions({options::textConfirmAllTransactions});
    const QString output = homeFile(u"hsa.qif"_s);
    panels->answerSave(output);
    dropHealthEquity();
    click(u"processTheTransactionsButton"_s);

    // 1: Buy, its type and its fund defined, then confirmed with a memo of the user's.
    ASSERT_TRUE(invest()->isVisible());
    EXPECT_EQ(shown(u"investTypeText"_s), u"Buy"_s);
    chooseType(buyPosition);
    press(u"investOKButton"_s);
    ASSERT_EQ(view(), u"securityView"_s);
    EXPECT_EQ(shown(u"investSecurityText"_s), u"VIIIX"_s);
    press(u"useSecurityNameShownAboveButton"_s);
    EXPECT_EQ(in<ZuNSComboBoxPlus>(u"securityComboBox"_s)->text(), u"VIIIX"_s);
    typeInto(u"securityComboBox"_s, u"Vanguard Institutional Index"_s);
    press(u"investOKButton"_s);
    ASSERT_EQ(view(), u"investmentView"_s);
    EXPECT_EQ(invest()->windowTitle(), u"Investment Transaction: Confirm"_s);
    EXPECT_EQ(in<QPushButton>(u"investOKButton"_s)->text(), u"Extract Transaction"_s);
    EXPECT_TRUE(visible(u"investBackButton"_s));
    EXPECT_FALSE(in<QPushButton>(u"investBackButton"_s)->isEnabled()); // the first transaction
    EXPECT_EQ(invest()->focusWidget(), in<QLineEdit>(u"investmentMemoText"_s));
    typeInto(u"investmentMemoText"_s, u"payroll contribution"_s);
    QTest::keyClick(in<QLineEdit>(u"investmentMemoText"_s), Qt::Key_Return);

    // 2: Sell, defined; Back returns to the purchase, which is written again as confirmed now.
    ASSERT_EQ(view(), u"typeView"_s);
    EXPECT_EQ(shown(u"investTypeText"_s), u"Sell"_s);
    chooseType(sellPosition);
    press(u"investOKButton"_s);
    ASSERT_EQ(view(), u"investmentView"_s);
    EXPECT_TRUE(in<QPushButton>(u"investBackButton"_s)->isEnabled());
    // Its fund came from the mapping the purchase made: that answer can be given again.
    EXPECT_TRUE(visible(u"redefineSecurityButton"_s));
    EXPECT_TRUE(visible(u"redefineTypeButton"_s));
    press(u"investBackButton"_s);
    ASSERT_EQ(view(), u"investmentView"_s);
    EXPECT_EQ(shown(u"investTypeText"_s), u"Buy (Buy shares (money goes out))"_s);
    press(u"investOKButton"_s);
    ASSERT_EQ(shown(u"investTypeText"_s), u"Sell (Sell shares (money comes in))"_s);
    press(u"investOKButton"_s);

    // 3: a purchase whose amount and price the user takes away in the edit-input sheet: the
    // type needs an amount.
    ASSERT_EQ(shown(u"investTypeText"_s), u"Buy (Buy shares (money goes out))"_s);
    press(u"editInputButton"_s);
    InvestmentEditSheet* sheet = invest()->editSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChild<QLabel*>(u"editAmountOriginal"_s)->text(), u"1936.76"_s);
    sheet->findChild<QLineEdit*>(u"editAmount"_s)->clear();
    sheet->findChild<QLineEdit*>(u"editPrice"_s)->clear();
    QTest::mouseClick(sheet->findChild<QPushButton*>(u"editRevertButton"_s), Qt::LeftButton);
    EXPECT_EQ(sheet->findChild<QLineEdit*>(u"editAmount"_s)->text(), u"1936.76"_s);
    sheet->findChild<QLineEdit*>(u"editAmount"_s)->clear();
    sheet->findChild<QLineEdit*>(u"editPrice"_s)->clear();
    QTest::mouseClick(sheet->findChild<QPushButton*>(u"editOKButton"_s), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(invest()->editSheet(), nullptr);
    ASSERT_EQ(view(), u"missingFieldView"_s);
    EXPECT_EQ(invest()->windowTitle(), u"Investment Transaction: Missing AMOUNT Field"_s);
    EXPECT_TRUE(shown(u"missingFieldViewPrompt"_s)
                    .startsWith(u"The transaction shown above is missing the AMOUNT"_s));
    EXPECT_FALSE(visible(u"investOKButton"_s));
    EXPECT_TRUE(visible(u"redefineTypeButton"_s));
    press(u"investSkipButton"_s);

    // 4: Dividend, always skipped; the fifth, a dividend too, then goes without a question.
    ASSERT_EQ(view(), u"typeView"_s);
    EXPECT_EQ(shown(u"investTypeText"_s), u"Dividend"_s);
    press(u"investAlwaysSkipButton"_s);
    ASSERT_EQ(view(), u"alwaysSkipView"_s);
    EXPECT_EQ(invest()->windowTitle(), u"Investment Transaction: Always Skip This Transaction Type"_s);
    EXPECT_FALSE(visible(u"investSkipButton"_s));
    EXPECT_FALSE(visible(u"investAlwaysSkipButton"_s));
    EXPECT_EQ(in<QPushButton>(u"investOKButton"_s)->text(), u"Confirm Always Skip"_s);
    press(u"investOKButton"_s);
    EXPECT_FALSE(invest()->isVisible());

    EXPECT_EQ(lastAlertText(), u"\r\r2 transactions output to file \"hsa.qif\"."_s);
    // The purchase was confirmed again after Back, with its memo as shown then; its shares at
    // the price come to 299.90, so 0.10 of the amount is commission.
    EXPECT_EQ(fileText(output).toStdString(),
              u"!Type:Invst\n"
              u"D1/19/2016\nNBuy\nMBuy\nYVanguard Institutional Index\nQ1.76\nI170.1100\nO0.10\nT300.00\n^\n"
              u"D2/12/2016\nNSell\nMSell\nYVanguard Institutional Index\nQ1.76\nI191.0000\nT336.73\n^\n"_s
                  .toStdString());
}

TEST_F(InvestmentWindowTest, aRunStoppedInTheInvestmentWindowIsFinishedLater)
{
    const QString continuationPath = homeFile(u"hsa.qifk"_s);
    panels->answerSave(homeFile(u"unused.qif"_s));
    panels->answerSave(continuationPath);
    dropHealthEquity();
    click(u"processTheTransactionsButton"_s);

    // The first is answered and written; at the second the user stops, to finish later.
    ASSERT_TRUE(invest()->isVisible());
    chooseType(buyPosition);
    press(u"investOKButton"_s);
    typeInto(u"securityComboBox"_s, u"Vanguard Institutional Index"_s);
    press(u"investOKButton"_s);
    ASSERT_EQ(shown(u"investTypeText"_s), u"Sell"_s);
    QTest::keyClick(invest(), Qt::Key_Escape);
    EXPECT_EQ(user->cancelSheets, 1);
    EXPECT_TRUE(invest()->isVisible()); // finish now: the window stays
    user->answerCancel({CancelAnswer::FinishLater, false, false});
    press(u"investCancelButton"_s);
    EXPECT_FALSE(invest()->isVisible());
    EXPECT_EQ(lastAlertTitle(), u"Continuation File Created"_s);
    EXPECT_FALSE(window->sessionShown());

    // Resumed: the sale is asked again, and the rest is answered.
    const QString output = homeFile(u"hsa.qif"_s);
    panels->answerSave(output);
    ASSERT_TRUE(drop(continuationPath));
    EXPECT_TRUE(isShown(u"continuationWarning"_s));
    click(u"processTheTransactionsButton"_s);
    ASSERT_TRUE(invest()->isVisible());
    EXPECT_EQ(shown(u"investTypeText"_s), u"Sell"_s);
    chooseType(sellPosition);
    press(u"investOKButton"_s);
    ASSERT_EQ(shown(u"investTypeText"_s), u"Dividend"_s);
    press(u"investSkipRemainingButton"_s);
    EXPECT_FALSE(invest()->isVisible());
    EXPECT_EQ(lastAlertText(), u"\r\r3 transactions output to file \"hsa.qif\"."_s);
    const QString written = fileText(output);
    EXPECT_TRUE(written.startsWith(u"!Type:Invst\nD1/19/2016\nNBuy\n"_s)) << written.toStdString();
    EXPECT_TRUE(written.contains(u"D2/12/2016\nNSell\n"_s));
    EXPECT_TRUE(written.contains(u"D3/11/2016\nNBuy\n"_s));
    EXPECT_FALSE(written.contains(u"NDiv"_s));
}

TEST_F(InvestmentWindowTest, aTransactionWithNeitherAmountNorSharesCannotBeDefined)
{
    setOptions({options::quicken2003});
    panels->answerSave(homeFile(u"out.qif"_s));
    dropHealthEquity();
    click(u"processTheTransactionsButton"_s);
    ASSERT_EQ(view(), u"typeView"_s);
    // A cash type for the purchase: no instruction covers it, so the new-instruction window
    // takes it; cancelled there, the banking view asks for the description, memo and category
    // to write.
    EXPECT_TRUE(typeItemEnabled(depositPosition));
    chooseType(depositPosition);
    press(u"useTypeButton"_s);
    ASSERT_TRUE(window->newInstructionWindow()->isVisible());
    EXPECT_FALSE(invest()->isVisible());
    QTest::mouseClick(
        window->newInstructionWindow()->findChild<QPushButton*>(u"newInstructionCancelButton"_s),
        Qt::LeftButton);
    EXPECT_FALSE(window->newInstructionWindow()->isVisible());
    ASSERT_TRUE(invest()->isVisible());
    ASSERT_EQ(view(), u"bankingView"_s);
    EXPECT_EQ(invest()->windowTitle(), u"Confirm Transaction"_s);
    EXPECT_EQ(in<QLineEdit>(u"bankingDescriptionText"_s)->text(), u"Buy"_s);
    typeInto(u"bankingDescriptionText"_s, u"HSA contribution"_s);
    typeInto(u"bankingCategoryText"_s, u"Food"_s);
    press(u"investOKButton"_s);

    // The sale with its numbers taken away in the sheet: neither an amount nor shares.
    ASSERT_EQ(shown(u"investTypeText"_s), u"Sell"_s);
    press(u"editInputButton"_s);
    InvestmentEditSheet* sheet = invest()->editSheet();
    ASSERT_NE(sheet, nullptr);
    for (const QString& name : {u"editAmount"_s, u"editShares"_s, u"editPrice"_s})
        sheet->findChild<QLineEdit*>(name)->clear();
    QTest::mouseClick(sheet->findChild<QPushButton*>(u"editOKButton"_s), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(view(), u"cannotDefineView"_s);
    EXPECT_EQ(invest()->windowTitle(), u"Investment Transaction: No Amount or Shares"_s);
    EXPECT_FALSE(visible(u"investOKButton"_s));
    EXPECT_FALSE(visible(u"investAmountText"_s));
    press(u"investSkipRemainingButton"_s);
    EXPECT_FALSE(invest()->isVisible());
    EXPECT_EQ(lastAlertText(), u"\r\r1 transaction output to file \"out.qif\"."_s);
    EXPECT_TRUE(
        fileText(homeFile(u"out.qif"_s))
            .contains(u"!InvstBnk\nNDeposit\nD1/19/2016\nPHSA contribution\nMBuy\nT300.00\nLFood\n^\n"_s));
}

TEST_F(InvestmentWindowTest, aCashTransactionGetsItsInstructionInTheNewInstructionWindow)
{
    setOptions({options::quicken2003});
    const QString output = homeFile(u"cash.qif"_s);
    panels->answerSave(output);
    dropHealthEquity();
    click(u"processTheTransactionsButton"_s);

    // The purchase defined as a deposit: no instruction covers its type text.
    ASSERT_EQ(view(), u"typeView"_s);
    chooseType(depositPosition);
    press(u"investOKButton"_s);
    QWidget* dialogue = window->newInstructionWindow();
    ASSERT_TRUE(dialogue->isVisible());
    EXPECT_FALSE(invest()->isVisible());
    EXPECT_EQ(dialogue->windowTitle(), u"Create New Instruction"_s);
    EXPECT_EQ(dialogue->findChild<QLabel*>(u"newInstructionPrompt"_s)->text(),
              investtext::noInstructionPrompt);
    EXPECT_EQ(dialogue->findChild<QLineEdit*>(u"descriptionMatchText"_s)->text(), u"Buy"_s);
    QLineEdit* category = dialogue->findChild<QComboBox*>(u"categoryText"_s)->lineEdit();
    category->setFocus();
    category->selectAll();
    QTest::keyClicks(category, u"Medical"_s);
    dialogue->findChild<QCheckBox*>(u"categoryConfirmSwitch"_s)->click();
    QTest::mouseClick(dialogue->findChild<QPushButton*>(u"okButton"_s), Qt::LeftButton);

    // Saved: the purchase is confirmed in the banking view with the instruction's category,
    // where an amount instruction could be added, and written; the walk goes on.
    EXPECT_FALSE(dialogue->isVisible());
    const std::optional<InstructionRecord> stored =
        Instructions().instructionMatching(u"Buy"_s, instr::descriptionMatch);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value(instr::category).toString(), u"Medical"_s);
    ASSERT_TRUE(invest()->isVisible());
    ASSERT_EQ(view(), u"bankingView"_s);
    EXPECT_EQ(in<QComboBox>(u"bankingCategoryText"_s)->currentText(), u"Medical"_s);
    EXPECT_TRUE(visible(u"addInstructionForAmountButton"_s));
    EXPECT_TRUE(in<QPushButton>(u"addInstructionForAmountButton"_s)->isEnabled());
    press(u"investOKButton"_s);
    ASSERT_TRUE(invest()->isVisible());
    ASSERT_EQ(shown(u"investTypeText"_s), u"Sell"_s);
    press(u"investSkipRemainingButton"_s);
    EXPECT_FALSE(invest()->isVisible());
    EXPECT_EQ(lastAlertText(), u"\r\r1 transaction output to file \"cash.qif\"."_s);
    const QString written = fileText(output);
    EXPECT_TRUE(written.contains(u"!InvstBnk\nNDeposit\nD1/19/2016\nPBuy\nMBuy\nT300.00\nLMedical\n^\n"_s))
        << written.toStdString();
}
