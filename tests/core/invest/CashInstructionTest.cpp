// Cash transactions of the investment walk that no instruction matches: the bank converter's
// new-instruction dialogue makes the instruction, and saving, Skip, Back and Cancel there come
// back to the investment walk.
#include "core/bank/BankingCreditCardQIF.h"
#include "core/invest/InvestTestSupport.h"
#include "core/rules/Instructions.h"

using namespace tallyfox;
using namespace tallyfox::test;

namespace {

using Waiting = InvestmentQIF::Waiting;

// The new-instruction window as a person sees it.
struct NewInstructionShown final : NewInstructionDialogPresenter {
    QList<NewInstructionDialogState> shown;
    bool open = false;
    void show(const NewInstructionDialogState& state) override
    {
        shown.append(state);
        open = true;
    }
    void close() override { open = false; }
};

} // namespace

class CashInstructionTest : public InvestTest {
protected:
    void SetUp() override
    {
        InvestTest::SetUp();
        gPrefs->setObject(QVariantList{u"Fees"_s, u"Interest"_s}, listKey::categories);
        bank = std::make_unique<BankingCreditCardQIF>(prompts);
        bank->setFormatters();
        bank->setNewInstructionPresenter(&dialogue);
        converter->setCashInstructions(bank.get());
    }
    void TearDown() override
    {
        converter.reset();
        bank.reset();
        InvestTest::TearDown();
    }
    // Two cash transactions: an interest payment (no instruction) and a fee (one that
    // categorises it), both written at once once they have an instruction.
    void walkCash(const QByteArray& lines = "1/5/2024,Interest,,0,0,12.5\n1/6/2024,Fee,,0,0,-3\n")
    {
        Instructions().setInstruction({{instr::descriptionMatch, u"Fee"_s}, {instr::category, u"Fees"_s}});
        ASSERT_TRUE(read(lines, brokerFormat(), {{u"Interest"_s, 19}, {u"Fee"_s, 20}}));
        start();
    }
    NewInstructionInput typedInDialogue() const { return bank->newInstructionState().input(); }

    NewInstructionShown dialogue;
    std::unique_ptr<BankingCreditCardQIF> bank;
};

TEST_F(CashInstructionTest, anUnmatchedCashTransactionOpensTheNewInstructionDialogueAndSavingWritesIt)
{
    walkCash();
    ASSERT_EQ(converter->waiting(), Waiting::NewInstruction);
    ASSERT_TRUE(dialogue.open);
    EXPECT_TRUE(bank->doingInvestmentBankingTransaction);
    const NewInstructionDialogState& shown = dialogue.shown.last();
    EXPECT_EQ(shown.newInstructionPrompt.text, investtext::noInstructionPrompt);
    EXPECT_EQ(shown.windowTitle, u"Create New Instruction"_s);
    EXPECT_EQ(shown.dateText.text, u"1/5/2024"_s);
    EXPECT_EQ(shown.descriptionText.text, u"Interest"_s);
    EXPECT_EQ(shown.memoText.text, u"Interest"_s);
    EXPECT_EQ(shown.descriptionMatchText.text, u"Interest"_s);
    EXPECT_EQ(shown.instructionTabView.selectedIndex, InstructionTabIndex);
    EXPECT_FALSE(ended);

    NewInstructionInput typed = typedInDialogue();
    typed.categoryText = u"Interest"_s;
    ASSERT_TRUE(bank->saveNewInstruction(typed));
    EXPECT_FALSE(dialogue.open);
    EXPECT_FALSE(bank->doingInvestmentBankingTransaction);
    const std::optional<InstructionRecord> stored =
        Instructions().instructionMatching(u"Interest"_s, instr::descriptionMatch);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->value(instr::category).toString(), u"Interest"_s);
    // The transaction now matches and is written with the instruction's category; so is the
    // next, which had one already.
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->count, 2);
    EXPECT_EQ(output,
              u"!InvstBnk\nNDeposit\nD1/5/2024\nPInterest\nMInterest\nT12.50\nLInterest\n^\n!Type:Invst\n"
              "!InvstBnk\nNWithdrawal\nD1/6/2024\nPFee\nMFee\nT-3.00\nLFees\n^\n!Type:Invst\n"_s);
}

TEST_F(CashInstructionTest, aConfirmingInstructionIsConfirmedInTheBankingView)
{
    walkCash();
    NewInstructionInput typed = typedInDialogue();
    typed.categoryText = u"Interest"_s;
    typed.categoryConfirmSwitch = true;
    ASSERT_TRUE(bank->saveNewInstruction(typed));
    ASSERT_EQ(converter->waiting(), Waiting::Confirmation);
    EXPECT_EQ(converter->state().view, InvestmentWindowState::View::Banking);
    EXPECT_EQ(converter->state().category, u"Interest"_s);
    converter->extract(converter->shownFields());
    ASSERT_TRUE(ended);
    EXPECT_TRUE(
        output.startsWith(u"!InvstBnk\nNDeposit\nD1/5/2024\nPInterest\nMInterest\nT12.50\nLInterest\n"_s));
}

TEST_F(CashInstructionTest, skipBackAndCancelInTheDialogueGoToTheInvestmentWalk)
{
    setOptions({options::quicken2003, options::textConfirmAllTransactions});
    // The fee first (confirmed), then the unmatched interest.
    walkCash("1/6/2024,Fee,,0,0,-3\n1/5/2024,Interest,,0,0,12.5\n1/7/2024,Fee,,0,0,-4\n");
    ASSERT_EQ(converter->waiting(), Waiting::Confirmation);
    converter->extract(converter->shownFields());
    ASSERT_EQ(converter->waiting(), Waiting::NewInstruction);
    EXPECT_TRUE(dialogue.shown.last().instructionBackButton.visible);
    EXPECT_TRUE(dialogue.shown.last().instructionBackButton.enabled);

    // Back: the fee is shown again and its output taken back.
    bank->back();
    EXPECT_FALSE(dialogue.open);
    EXPECT_FALSE(bank->doingInvestmentBankingTransaction);
    ASSERT_EQ(converter->waiting(), Waiting::Confirmation);
    EXPECT_EQ(converter->currentTransactionIndex(), 0);
    EXPECT_TRUE(output.isEmpty()) << output.toStdString();
    converter->extract(converter->shownFields());

    // Cancel: the interest is shown again in the investment window, as it was read, and OK
    // writes it with the fields as they are left; no instruction is stored.
    ASSERT_EQ(converter->waiting(), Waiting::NewInstruction);
    bank->cancel();
    EXPECT_FALSE(dialogue.open);
    EXPECT_EQ(prompts.cancelSheets, 0); // no cancel question: the walk goes on
    ASSERT_EQ(converter->waiting(), Waiting::NoInstruction);
    EXPECT_EQ(converter->state().windowTitle, u"Confirm Transaction"_s);
    EXPECT_EQ(converter->state().view, InvestmentWindowState::View::Banking);
    EXPECT_EQ(converter->state().description, u"Interest"_s);
    InvestmentQIF::ConfirmedFields fields = converter->shownFields();
    fields.category = u"Interest"_s;
    converter->passCashTransaction(fields);
    EXPECT_FALSE(Instructions().instructionMatching(u"Interest"_s, instr::descriptionMatch));
    ASSERT_EQ(converter->waiting(), Waiting::Confirmation);
    converter->back();

    // Skip: the interest is left out and the last fee follows.
    ASSERT_EQ(converter->waiting(), Waiting::NewInstruction);
    bank->skipTransaction();
    EXPECT_FALSE(dialogue.open);
    ASSERT_EQ(converter->waiting(), Waiting::Confirmation);
    EXPECT_EQ(converter->currentTransactionIndex(), 2);
    converter->extract(converter->shownFields());
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->count, 2);
    EXPECT_FALSE(output.contains(u"Interest"_s));
}

TEST_F(CashInstructionTest, backOnTheFirstTransactionDoesNothingAndASilentPresenterLeavesTheTransactionAsRead)
{
    // On the first transaction Back is shown disabled and does nothing.
    setOptions({options::quicken2003, options::textConfirmAllTransactions});
    walkCash();
    ASSERT_EQ(converter->waiting(), Waiting::NewInstruction);
    EXPECT_FALSE(dialogue.shown.last().instructionBackButton.enabled);
    bank->back();
    EXPECT_TRUE(dialogue.open);
    EXPECT_TRUE(bank->doingInvestmentBankingTransaction);
    bank->skipTransaction();

    // A presenter that shows nothing to a person (the batch's): the transaction waits as read.
    struct Silent final : NewInstructionDialogPresenter {
        void show(const NewInstructionDialogState&) override {}
        void close() override {}
        bool displays() const override { return false; }
    } silent;
    bank->setNewInstructionPresenter(&silent);
    converter->skipRemaining();
    ASSERT_TRUE(ended);
    output.clear();
    walkCash();
    EXPECT_EQ(converter->waiting(), Waiting::NoInstruction);
    EXPECT_FALSE(bank->doingInvestmentBankingTransaction);
    bank->setNewInstructionPresenter(&dialogue);
}

TEST_F(CashInstructionTest, anAmountInstructionIsAddedFromTheConfirmationAndGivesItsWords)
{
    Instructions().setInstruction({{instr::descriptionMatch, u"Interest"_s},
                                   {instr::category, u"Fees"_s},
                                   {instr::categoryConfirm, ruleFlagOn}});
    walkCash();
    ASSERT_EQ(converter->waiting(), Waiting::Confirmation);
    EXPECT_TRUE(converter->state().instructionActionsShown);
    ASSERT_TRUE(converter->state().addInstructionForAmountEnabled);
    converter->addInstructionForAmount();
    ASSERT_EQ(converter->waiting(), Waiting::NewInstruction);
    const NewInstructionDialogState& shown = dialogue.shown.last();
    EXPECT_EQ(shown.windowTitle, u"Add Instruction For Amount"_s);
    EXPECT_EQ(shown.newInstructionPrompt.text, investtext::forAmountPrompt);
    EXPECT_EQ(shown.instructionTabView.selectedIndex, AmountInstructionTabIndex);
    EXPECT_EQ(shown.categoryText.text, u"Fees"_s);

    NewInstructionInput typed = typedInDialogue();
    typed.amountDescriptionText = u"Monthly interest"_s;
    typed.amountCategoryText = u"Interest"_s;
    ASSERT_TRUE(bank->saveNewInstruction(typed));
    // Shown again (the instruction confirms) with the amount instruction's words, which leave
    // nothing more to add for this amount.
    ASSERT_EQ(converter->waiting(), Waiting::Confirmation);
    EXPECT_EQ(converter->state().description, u"Monthly interest"_s);
    EXPECT_EQ(converter->state().category, u"Interest"_s);
    EXPECT_FALSE(converter->state().addInstructionForAmountEnabled);
    converter->extract(converter->shownFields());
    ASSERT_TRUE(ended);
    EXPECT_TRUE(output.startsWith(
        u"!InvstBnk\nNDeposit\nD1/5/2024\nPMonthly interest\nMMonthly interest\nT12.50\nLInterest\n"_s))
        << output.toStdString();
}
