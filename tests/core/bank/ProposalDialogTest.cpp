// The new-instruction dialogue's proposal: shown for a transaction no instruction matches, from
// the instructions taught before, and put into the fields by its one key.
#include "WalkFixture.h"

#include "core/rules/Categories.h"
#include "core/rules/Instructions.h"

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;

class ProposalDialogTest : public WalkTest {
protected:
    void SetUp() override
    {
        WalkTest::SetUp();
        user.answerByDefault = false;
        Categories().setCategoriesArray({u"Auto:Fuel"_s, u"Dining"_s});
    }
};

TEST_F(ProposalDialogTest, aNewPayeeGetsItsLeadingWordsAndTheCategoryOfSimilarOnes)
{
    Instructions().setInstruction(
        {{instr::descriptionMatch, u"SHELL OIL"_s}, {instr::category, u"Auto:Fuel"_s}});
    start({record(u"1/5/2024"_s, u"SHELL SERVICE 57442 HOUSTON"_s, u"-40.00"_s)});
    ASSERT_EQ(converter.waiting(), Dialogue::NewInstruction);
    const NewInstructionDialogState& shown = converter.newInstructionState();
    // The fields are as before; the proposal is offered beside them.
    EXPECT_EQ(shown.descriptionMatchText.text, u"SHELL SERVICE 57442 HOUSTON"_s);
    EXPECT_TRUE(shown.proposalText.visible);
    EXPECT_EQ(
        shown.proposalText.text,
        u"Proposal: starts with \u201cSHELL SERVICE\u201d, category \u201cAuto:Fuel\u201d (Ctrl+P accepts)"_s);

    const NewInstructionDialogState& accepted = converter.acceptProposal(shown.input());
    EXPECT_EQ(accepted.descriptionMatchText.text, u"SHELL SERVICE"_s);
    EXPECT_EQ(accepted.categoryText.text, u"Auto:Fuel"_s);
    EXPECT_TRUE(accepted.okButton.enabled);
    EXPECT_TRUE(converter.saveNewInstruction(accepted.input()));
    const std::optional<InstructionRecord> saved = Instructions().instructionFor(u"SHELL SERVICE"_s);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->value(instr::category), QVariant(u"Auto:Fuel"_s));
}

TEST_F(ProposalDialogTest, nothingIsProposedThatTheFieldsAlreadySay)
{
    // No instructions to learn from and no appended words: the description is its own proposal.
    start({record(u"1/5/2024"_s, u"CORNER CAFE"_s, u"-4.00"_s)});
    ASSERT_EQ(converter.waiting(), Dialogue::NewInstruction);
    EXPECT_FALSE(converter.newInstructionState().proposalText.visible);
    // Accepting without a proposal changes nothing.
    const NewInstructionInput typed = converter.newInstructionState().input();
    EXPECT_EQ(converter.acceptProposal(typed).input().descriptionMatchText, u"CORNER CAFE"_s);
}
