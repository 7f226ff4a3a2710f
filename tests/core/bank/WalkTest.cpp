// The instruction walk: preparing each record, matching, writing, and the buttons that move it.
#include "WalkFixture.h"

#include "core/prefs/CancelConfirm.h"
#include "core/prefs/KeyedArchive.h"
#include "core/rules/Categories.h"
#include "support/ScriptedPrompts.h"

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;

// ---- ending, writing, passing through ---------------------------------------------------------

TEST_F(WalkTest, anEmptyListEndsAtOnceWithNothingWritten)
{
    // start() puts the header into `output` before the walk begins, so an untouched header is what
    // "nothing written" looks like here. The callback still has to come once, or a caller would
    // wait for the end of an empty run.
    walk({});
    EXPECT_EQ(end.calls, 1);
    EXPECT_EQ(end.count, 0);
    EXPECT_FALSE(end.continuation);
    EXPECT_EQ(output, header);
    EXPECT_TRUE(user.confirmation.shown.isEmpty());
    EXPECT_TRUE(user.newInstruction.shown.isEmpty());
}

// Both records would behave differently if instructions were consulted: "COFFEE SHOP" begins with
// COFFEE, so its Food would become Dining, and UNKNOWN matches nothing, so it would open the
// new-instruction dialogue. Food in the output and two empty dialogue lists rule out both.
TEST_F(WalkTest, withDontAddCategoriesNoInstructionIsConsultedAndEveryRecordKeepsItsCategory)
{
    setOptions({options::dontAddCategories});
    addInstruction(instructionFor(u"COFFEE"_s, keys({{instr::category, u"Dining"_s}})));
    walk({record(u"1/5/2024"_s, u"COFFEE SHOP"_s, u"-3.50"_s, keys({{txn::category, u"Food"_s}})),
          record(u"1/6/2024"_s, u"UNKNOWN"_s, u"10.00"_s, keys({{txn::number, u"17"_s}}))});
    EXPECT_EQ(end.count, 2);
    EXPECT_TRUE(user.newInstruction.shown.isEmpty());
    EXPECT_TRUE(user.confirmation.shown.isEmpty());
    // The initialisers follow the order of QIF's members: date, description, memo, amount, number,
    // category, cleared. An empty {} leaves the optional unset and its line out of the expected
    // text, while u""_s expects the line with nothing after its letter. The second record has no
    // category, so no L line is expected.
    EXPECT_EQ(output, qifText({{u"1/5/2024"_s, u"COFFEE SHOP"_s, u""_s, u"-3.50"_s, {}, u"Food"_s},
                               {u"1/6/2024"_s, u"UNKNOWN"_s, u""_s, u"10.00"_s, u"17"_s}}));
}

// All three descriptions begin with COFFEE, so the instruction could claim each of them. Only the
// third has neither a category nor splits, and only it may come out as Dining.
TEST_F(WalkTest, withUseCategoriesIfPresentOnlyRecordsWithACategoryOrSplitsPassThrough)
{
    setOptions({options::useCategoriesIfPresent});
    addInstruction(instructionFor(u"COFFEE"_s, keys({{instr::category, u"Dining"_s}})));
    // The two split amounts add up to the record's own amount: -2.00 and -1.50 make -3.50.
    const QVariantList splitList{
        QVariantMap{{split::category, u"Food"_s}, {split::memo, u""_s}, {split::amount, u"-2.00"_s}},
        QVariantMap{{split::category, u"Tip"_s}, {split::memo, u""_s}, {split::amount, u"-1.50"_s}}};
    walk({record(u"1/5/2024"_s, u"COFFEE SHOP"_s, u"-3.50"_s, keys({{txn::category, u"Food"_s}})),
          record(u"1/6/2024"_s, u"COFFEE BAR"_s, u"-3.50"_s, keys({{txn::splits, splitList}})),
          record(u"1/7/2024"_s, u"COFFEE HOUSE"_s, u"-4.00"_s)});
    EXPECT_EQ(end.count, 3);
    const QString first = QIF{u"1/5/2024"_s, u"COFFEE SHOP"_s, u""_s, u"-3.50"_s, {}, u"Food"_s}.text();
    const QString third = QIF{u"1/7/2024"_s, u"COFFEE HOUSE"_s, u""_s, u"-4.00"_s, {}, u"Dining"_s}.text();
    // QIF::text() has no splits, so the middle transaction is spelled out by hand: an S, an E and
    // a $ line for each split, and no L line for a category.
    EXPECT_EQ(output, header + first +
                          u"D1/6/2024\nPCOFFEE BAR\nM\nT-3.50\nSFood\nE\n$-2.00\nSTip\nE\n$-1.50\n^\n"_s +
                          third);
}

// An instruction changes just the fields it has keys for. The ACME one has no newMemo, so "nails"
// stays; the PAYROLL one has no newDescription, so "payroll deposit" stays, in its own lower case
// although the match ignored case.
TEST_F(WalkTest, anInstructionRewritesWhatItHasAndKeepsTheRest)
{
    addInstruction(instructionFor(
        u"ACME"_s, keys({{instr::newDescription, u"Acme Hardware"_s}, {instr::category, u"Home"_s}})));
    addInstruction(
        instructionFor(u"PAYROLL"_s, keys({{instr::newMemo, u"Salary"_s}, {instr::category, u"Pay"_s}})));
    walk({record(u"1/5/2024"_s, u"ACME STORE 12"_s, u"-20.00"_s, keys({{txn::memo, u"nails"_s}})),
          record(u"1/6/2024"_s, u"payroll deposit"_s, u"1000.00"_s, keys({{txn::memo, u"june"_s}}))});
    EXPECT_EQ(end.count, 2);
    EXPECT_EQ(output,
              qifText({{u"1/5/2024"_s, u"Acme Hardware"_s, u"nails"_s, u"-20.00"_s, {}, u"Home"_s},
                       {u"1/6/2024"_s, u"payroll deposit"_s, u"Salary"_s, u"1000.00"_s, {}, u"Pay"_s}}));
}

// The three runs use the same records with different session answers. start() builds the
// converter's list afresh from `records` each time, so nothing that one run changed in its
// transactions reaches the next.
TEST_F(WalkTest, theSessionsSameDateNumberAndClearedMarkGoToEveryTransaction)
{
    addInstruction(instructionFor(u"A"_s, keys({{instr::category, u"X"_s}})));
    const QVariantList records{
        record(u"1/5/2024"_s, u"A1"_s, u"1.00"_s, keys({{txn::number, u"5"_s}, {txn::cleared, u"X"_s}})),
        record(u"1/6/2024"_s, u"A2"_s, u"2.00"_s)};
    // These values replace what a record has and fill in what it lacks: number 900 takes the place
    // of 5 in the first record and is added to the second, which had none. The cleared mark
    // likewise turns the first record's X into an asterisk.
    session.date = u"1/31/2024"_s;
    session.number = u"900"_s;
    session.cleared = true;
    walk(records);
    EXPECT_EQ(output, qifText({{u"1/31/2024"_s, u"A1"_s, u""_s, u"1.00"_s, u"900"_s, u"X"_s, u"*"_s},
                               {u"1/31/2024"_s, u"A2"_s, u""_s, u"2.00"_s, u"900"_s, u"X"_s, u"*"_s}}));

    // SetUp gave the converter the address of `session`, so the object is reset by assignment and
    // stays the same host. With `uncleared` the mark is written blank: a C line with nothing after
    // it, expected even for the second record, which had no mark.
    session = FixedSession();
    session.uncleared = true;
    walk(records);
    EXPECT_EQ(output, qifText({{u"1/5/2024"_s, u"A1"_s, u""_s, u"1.00"_s, u"5"_s, u"X"_s, u""_s},
                               {u"1/6/2024"_s, u"A2"_s, u""_s, u"2.00"_s, {}, u"X"_s, u""_s}}));

    // With neither switch set, the records' own marks count: X for the first, and no C line at all
    // for the second.
    session = FixedSession();
    walk(records);
    EXPECT_EQ(output, qifText({{u"1/5/2024"_s, u"A1"_s, u""_s, u"1.00"_s, u"5"_s, u"X"_s, u"X"_s},
                               {u"1/6/2024"_s, u"A2"_s, u""_s, u"2.00"_s, {}, u"X"_s}}));
}

// ---- preparing the record ---------------------------------------------------------------------

TEST_F(WalkTest, matchingUsesTheDescriptionTheMemoOrBothInTheOrderTheOptionsSay)
{
    // One instruction answers to the description and the other to the memo, so the category in the
    // output tells which text was matched, and which was tried first when both would match.
    addInstruction(instructionFor(u"DESC"_s, keys({{instr::category, u"ByDescription"_s}})));
    addInstruction(instructionFor(u"MEMO"_s, keys({{instr::category, u"ByMemo"_s}})));
    // With no option, only the description is consulted: OTHER with MEMO 1 finds nothing although
    // a MEMO instruction exists. With either option the second text is tried after the first
    // fails, so DESC 1 with OTHER under matchMemoThenDescription still ends at ByDescription.
    const struct {
        QStringList options;
        QString description;
        QString memo;
        QString category; // "" : no instruction matched
    } cases[] = {
        {{}, u"DESC 1"_s, u"MEMO 1"_s, u"ByDescription"_s},
        {{}, u"OTHER"_s, u"MEMO 1"_s, u""_s},
        {{options::matchDescriptionThenMemo}, u"DESC 1"_s, u"MEMO 1"_s, u"ByDescription"_s},
        {{options::matchDescriptionThenMemo}, u"OTHER"_s, u"MEMO 1"_s, u"ByMemo"_s},
        {{options::matchMemoThenDescription}, u"DESC 1"_s, u"MEMO 1"_s, u"ByMemo"_s},
        {{options::matchMemoThenDescription}, u"DESC 1"_s, u"OTHER"_s, u"ByDescription"_s},
        // The first option wins when both are set.
        {{options::matchDescriptionThenMemo, options::matchMemoThenDescription},
         u"DESC 1"_s,
         u"MEMO 1"_s,
         u"ByDescription"_s},
    };
    for (const auto& c : cases) {
        setOptions(c.options);
        // Without default answers an unmatched record leaves the walk standing in its dialogue,
        // where waiting() can be checked. A matched record needs no answer, so start() alone
        // carries the walk to its end.
        user.answerByDefault = false;
        start({record(u"1/5/2024"_s, c.description, u"1.00"_s, keys({{txn::memo, c.memo}}))});
        const QString what = c.options.join(u',') + u' ' + c.description + u'/' + c.memo;
        if (c.category.isEmpty()) {
            EXPECT_EQ(converter.waiting(), Dialogue::NewInstruction) << what.toStdString();
            // The open walk is ended here so that the next case starts with no dialogue waiting.
            user.skipRemaining(Dialogue::NewInstruction);
            user.answerAll();
            continue;
        }
        EXPECT_EQ(end.count, 1) << what.toStdString();
        // The line break before L ties the check to the category line, so the same letters inside
        // a description or memo cannot satisfy it.
        EXPECT_TRUE(output.contains(u"\nL"_s + c.category + u'\n')) << what.toStdString();
    }
}

// The record is prepared again whenever it is shown again, by the swap button or by Back. A swap
// made on each preparation would flip the texts every time, so the record carries a mark,
// alreadySwapped, that the decision has been made.
TEST_F(WalkTest, theSwapIsAppliedOncePerRecordAndTheSwapButtonSwapsBack)
{
    // With dontAddCategories no new-instruction dialogue gets in the way, and mustConfirm opens a
    // confirmation for each record, which is where the swapped texts can be seen.
    setOptions({options::dontAddCategories});
    converter.mustConfirm = true;
    converter.qifInputTypeTag = BankingCreditCardQIF::swapDescriptionAndMemoTag;
    user.answerByDefault = false;
    start({record(u"1/5/2024"_s, u"CARD 1234"_s, u"-9.00"_s, keys({{txn::memo, u"GROCER"_s}})),
           record(u"1/6/2024"_s, u"NO MEMO"_s, u"-1.00"_s)});
    // `shown` gains an entry for every showing, a repeated one included. The indices below
    // therefore count showings, not records: 0 and 1 are both the first record, 2 is the second.
    ASSERT_EQ(user.confirmation.shown.size(), 1);
    EXPECT_EQ(user.confirmation.shown[0].confirmDescriptionText.text, u"GROCER"_s);
    EXPECT_EQ(user.confirmation.shown[0].confirmMemoText.text, u"CARD 1234"_s);
    // The swap button re-runs the record: it is swapped back once, not twice.
    user.swap();
    user.answerAll();
    ASSERT_EQ(user.confirmation.shown.size(), 2);
    EXPECT_EQ(user.confirmation.shown[1].confirmDescriptionText.text, u"CARD 1234"_s);
    EXPECT_EQ(user.confirmation.shown[1].confirmMemoText.text, u"GROCER"_s);
    // The next record has no memo: nothing to swap, and it is marked as decided.
    user.confirmAsShown();
    user.answerAll();
    ASSERT_EQ(user.confirmation.shown.size(), 3);
    EXPECT_EQ(user.confirmation.shown[2].confirmDescriptionText.text, u"NO MEMO"_s);
    // marks() goes by position in the list, so 1 is the second record. It is marked although its
    // texts stayed where they were.
    EXPECT_TRUE(converter.qif.marks(1).alreadySwapped);
    // Back to the first record: it is not swapped again on the way.
    user.back(Dialogue::Confirmation);
    user.answerAll();
    EXPECT_EQ(user.confirmation.shown.last().confirmDescriptionText.text, u"CARD 1234"_s);
    // Default answers are switched on only now, so that one answerAll() can confirm everything
    // that is left and end the walk.
    user.answerByDefault = true;
    user.answerAll();
    // The last field is an empty string and not {}: a confirmed record is written with an L line
    // even when its category is blank.
    EXPECT_EQ(output, qifText({{u"1/5/2024"_s, u"CARD 1234"_s, u"GROCER"_s, u"-9.00"_s, {}, u""_s},
                               {u"1/6/2024"_s, u"NO MEMO"_s, u""_s, u"-1.00"_s, {}, u""_s}}));
}

// The QFX choice is a setting separate from qifInputTypeTag, which is left alone here. No
// confirmation takes place, so the expected text has no L line, unlike the confirmed records of
// the case before.
TEST_F(WalkTest, theSecondQFXChoiceSwapsToo)
{
    setOptions({options::dontAddCategories});
    converter.qfxInputTypeIndex = BankingCreditCardQIF::swapDescriptionAndMemoQFXIndex;
    walk({record(u"1/5/2024"_s, u"POS 1"_s, u"-9.00"_s, keys({{txn::memo, u"GROCER"_s}}))});
    EXPECT_EQ(output, qifText({{u"1/5/2024"_s, u"GROCER"_s, u"POS 1"_s, u"-9.00"_s}}));
}

TEST_F(WalkTest, aBlankDescriptionTakesTheMemoOrAPlaceholder)
{
    // The cases fix the order of the choices: a memo is taken only under treatMemoAsDescription
    // and only if there is one. Otherwise the description becomes the placeholder, unless
    // leaveBlankDescriptionsBlank keeps it empty. The last case sets both options without a memo
    // and expects a blank.
    const struct {
        QStringList options;
        QVariantMap fields;
        QString description;
    } cases[] = {
        {{options::treatMemoAsDescription}, keys({{txn::memo, u"ATM 1234"_s}}), u"ATM 1234"_s},
        {{}, keys({{txn::memo, u"ATM 1234"_s}}), u"NO DESCRIPTION"_s},
        {{options::leaveBlankDescriptionsBlank}, keys({{txn::memo, u"ATM 1234"_s}}), u""_s},
        {{options::treatMemoAsDescription}, {}, u"NO DESCRIPTION"_s},
        {{options::treatMemoAsDescription, options::leaveBlankDescriptionsBlank}, {}, u""_s},
    };
    for (const auto& c : cases) {
        setOptions(c.options + QStringList{options::dontAddCategories});
        QVariantMap fields = c.fields;
        walk({record(u"1/5/2024"_s, u""_s, u"-1.00"_s, fields)});
        // The description is held between the P and the following M line. For a blank one this
        // demands "P" directly followed by a line end, which a placeholder or a memo could not
        // pass.
        EXPECT_TRUE(output.contains(u"\nP"_s + c.description + u"\nM"_s))
            << c.options.join(u',').toStdString() << " " << output.toStdString();
    }
}

// A word starts after a space, and its remaining letters are lowered: "mIXED case" gives "Mixed
// Case". A hyphen starts no new word, so "hardware-store" becomes "Hardware-store", and the double
// space is kept as it stands.
TEST_F(WalkTest, initialCapitalsRewriteTheDescriptionAndTheMemo)
{
    setOptions({options::initialCaps, options::dontAddCategories});
    walk(
        {record(u"1/5/2024"_s, u"ACME  hardware-store"_s, u"-1.00"_s, keys({{txn::memo, u"mIXED case"_s}}))});
    EXPECT_EQ(output, qifText({{u"1/5/2024"_s, u"Acme  Hardware-store"_s, u"Mixed Case"_s, u"-1.00"_s}}));
}

// Only the first run of digits counts: "CHECK 1042 DEPOSIT 7" gives 1042, which replaces the
// record's own number 1. "CHECK NONE" has no digits, so that record keeps its 2.
TEST_F(WalkTest, theNumberFlagTakesTheFirstDigitsOfTheDescription)
{
    addInstruction(
        instructionFor(u"CHECK"_s, keys({{instr::number, ruleFlagOn}, {instr::category, u"Bills"_s}})));
    walk({record(u"1/5/2024"_s, u"CHECK 1042 DEPOSIT 7"_s, u"-50.00"_s, keys({{txn::number, u"1"_s}})),
          record(u"1/6/2024"_s, u"CHECK NONE"_s, u"-5.00"_s, keys({{txn::number, u"2"_s}}))});
    EXPECT_EQ(output,
              qifText({{u"1/5/2024"_s, u"CHECK 1042 DEPOSIT 7"_s, u""_s, u"-50.00"_s, u"1042"_s, u"Bills"_s},
                       {u"1/6/2024"_s, u"CHECK NONE"_s, u""_s, u"-5.00"_s, u"2"_s, u"Bills"_s}}));
    // The session's number is stronger than the flag: 77 is written although the description
    // offers 1042.
    session.number = u"77"_s;
    walk({record(u"1/5/2024"_s, u"CHECK 1042"_s, u"-50.00"_s)});
    EXPECT_EQ(output, qifText({{u"1/5/2024"_s, u"CHECK 1042"_s, u""_s, u"-50.00"_s, u"77"_s, u"Bills"_s}}));
}

// Amounts are compared as text, not as numbers. "25" and "25.0" are equal to 25.00 in value but
// miss the amount instruction, and then get only the category of the instruction around it,
// Health, with their description and amount text unchanged.
TEST_F(WalkTest, anAmountInstructionIsUsedOnlyForExactlyItsAmountText)
{
    InstructionRecord gym = instructionFor(u"GYM"_s, keys({{instr::category, u"Health"_s}}));
    gym.insert(instr::amounts, QVariantList{QVariantMap{{amt::amount, u"25.00"_s},
                                                        {amt::amountDescription, u"Gym Monthly"_s},
                                                        {amt::amountCategory, u"Health:Gym"_s},
                                                        {amt::amountMemo, u"membership"_s}}});
    addInstruction(gym);
    walk({record(u"1/5/2024"_s, u"GYM"_s, u"25.00"_s), record(u"1/6/2024"_s, u"GYM"_s, u"25"_s),
          record(u"1/7/2024"_s, u"GYM"_s, u"25.0"_s), record(u"1/8/2024"_s, u"GYM"_s, u"$25.00"_s)});
    // The normalisation removes the dollar sign, so the last one is 25.00 again.
    EXPECT_EQ(output,
              qifText({{u"1/5/2024"_s, u"Gym Monthly"_s, u"membership"_s, u"25.00"_s, {}, u"Health:Gym"_s},
                       {u"1/6/2024"_s, u"GYM"_s, u""_s, u"25"_s, {}, u"Health"_s},
                       {u"1/7/2024"_s, u"GYM"_s, u""_s, u"25.0"_s, {}, u"Health"_s},
                       {u"1/8/2024"_s, u"Gym Monthly"_s, u"membership"_s, u"25.00"_s, {}, u"Health:Gym"_s}}));
}

// Three sources of splits are tried against each other, strongest first: the record's own, those
// of the amount instruction that matches, and those of the instruction. In all three outputs the
// splits stand in place of the L line, although the instruction has a category.
TEST_F(WalkTest, splitsInEffectComeFromTheRecordTheAmountInstructionOrTheInstruction)
{
    InstructionRecord rent = instructionFor(u"RENT"_s, keys({{instr::category, u"Housing"_s}}));
    // A split with a blank amount takes the whole amount of the transaction. The first record's
    // "(1,000.00)" is normalised to -1,000.00, comma kept, and the Rent split gets that same text.
    rent.insert(instr::splits,
                QVariantList{
                    QVariantMap{{split::category, u"Rent"_s}, {split::memo, u""_s}, {split::amount, u""_s}}});
    rent.insert(
        instr::amounts,
        QVariantList{QVariantMap{{amt::amount, u"-900.00"_s},
                                 {amt::amountDescription, u"Rent"_s},
                                 {amt::amountCategory, u"Housing"_s},
                                 {amt::splits, QVariantList{QVariantMap{{split::category, u"Rent"_s},
                                                                        {split::memo, u"base"_s},
                                                                        {split::amount, u"-800.00"_s}},
                                                            QVariantMap{{split::category, u"Fees"_s},
                                                                        {split::memo, u""_s},
                                                                        {split::amount, u"-100.00"_s}}}}}});
    // The amount instruction stored with this rule serves the record of -900.00, and its splits of
    // -800.00 and -100.00 add up to that amount. The first and third records have other amounts
    // and cannot reach it.
    addInstruction(rent);
    // These splits come with the userSplits flag in the third record and win over the
    // instruction's Rent split. The amount is blank again, so Mine takes the full -1.00.
    const QVariantList own{
        QVariantMap{{split::category, u"Mine"_s}, {split::memo, u""_s}, {split::amount, u""_s}}};
    walk({record(u"1/1/2024"_s, u"RENT"_s, u"(1,000.00)"_s), record(u"2/1/2024"_s, u"RENT"_s, u"-900.00"_s),
          record(u"3/1/2024"_s, u"RENT"_s, u"-1.00"_s, keys({{txn::splits, own}, {txn::userSplits, true}}))});
    EXPECT_EQ(output,
              header + u"D1/1/2024\nPRENT\nM\nT-1,000.00\nSRent\nE\n$-1,000.00\n^\n"_s +
                  u"D2/1/2024\nPRent\nM\nT-900.00\nSRent\nEbase\n$-800.00\nSFees\nE\n$-100.00\n^\n"_s +
                  u"D3/1/2024\nPRENT\nM\nT-1.00\nSMine\nE\n$-1.00\n^\n"_s);
}

// ---- dialogues the walk opens -----------------------------------------------------------------

TEST_F(WalkTest, confirmationIsForcedByTheOptionOrTheInstructionsFlags)
{
    // The confirm flag sits on the amount instruction alone. The same FEE text therefore opens a
    // confirmation at -5.00 and passes without one at -6.00.
    InstructionRecord fee = instructionFor(u"FEE"_s, keys({{instr::category, u"Bank"_s}}));
    fee.insert(instr::amounts, QVariantList{QVariantMap{{amt::amount, u"-5.00"_s},
                                                        {amt::amountDescription, u"Fee"_s},
                                                        {amt::amountCategory, u"Bank"_s},
                                                        {amt::amountConfirm, ruleFlagOn}}});
    addInstruction(fee);
    addInstruction(instructionFor(
        u"SHOP"_s, keys({{instr::category, u"Shop"_s}, {instr::categoryConfirm, ruleFlagOn}})));
    const QVariantList records{
        record(u"1/5/2024"_s, u"FEE"_s, u"-5.00"_s),  // amount instruction confirms
        record(u"1/6/2024"_s, u"FEE"_s, u"-6.00"_s),  // the instruction does not
        record(u"1/7/2024"_s, u"SHOP"_s, u"-7.00"_s), // the instruction confirms
        record(u"1/8/2024"_s, u"NEW"_s, u"-8.00"_s)}; // a new instruction, then walks on
    walk(records);
    ASSERT_EQ(user.confirmation.shown.size(), 2);
    // The two checks read different fields. confirmedDescriptionText holds the description the
    // amount instruction supplies, "Fee", while confirmDescriptionText holds SHOP as the record
    // has it.
    EXPECT_EQ(user.confirmation.shown[0].confirmedDescriptionText.text, u"Fee"_s);
    EXPECT_EQ(user.confirmation.shown[1].confirmDescriptionText.text, u"SHOP"_s);
    EXPECT_EQ(user.newInstruction.shown.size(), 1);
    EXPECT_EQ(end.count, 4);

    // Under the option every record is confirmed, the passing-through one too.
    user.confirmation.shown.clear();
    user.newInstruction.shown.clear();
    converter.mustConfirm = true;
    walk(records + QVariantList{record(u"1/9/2024"_s, u"NEW 2"_s, u"-9.00"_s)});
    EXPECT_EQ(user.confirmation.shown.size(), 5);
    EXPECT_EQ(user.newInstruction.shown.size(), 0); // NEW 2 begins with the instruction made for NEW
    EXPECT_EQ(end.count, 5);
}

// The instruction made in the dialogue has to serve twice. It is applied at once to the record
// that opened the dialogue, and "AMAZON.COM", which also begins with AMAZON, then finds it in the
// store, so only one dialogue is shown for two records.
TEST_F(WalkTest, anUnmatchedRecordGetsTheInstructionTheUserMakesAndIsWrittenWithIt)
{
    user.saveTyping([](NewInstructionInput& typed) {
        typed.descriptionMatchText = u"AMAZON"_s;
        typed.categoryText = u"Shopping"_s;
        typed.useDescriptionSwitch = true;
        typed.newDescriptionText = u"Amazon"_s;
    });
    walk({record(u"1/5/2024"_s, u"AMAZON MKTP 123"_s, u"-19.99"_s),
          record(u"1/6/2024"_s, u"AMAZON.COM"_s, u"-5.00"_s)});
    ASSERT_EQ(user.newInstruction.shown.size(), 1);
    EXPECT_EQ(user.newInstruction.shown[0].newInstructionPrompt.text, walktext::noMatchPrompt);
    EXPECT_EQ(output, qifText({{u"1/5/2024"_s, u"Amazon"_s, u""_s, u"-19.99"_s, {}, u"Shopping"_s},
                               {u"1/6/2024"_s, u"Amazon"_s, u""_s, u"-5.00"_s, {}, u"Shopping"_s}}));
    // The lookup uses lower case on purpose: the match string was typed as AMAZON and has to be
    // found without regard to case.
    const std::optional<InstructionRecord> stored = Instructions().instructionFor(u"amazon"_s);
    ASSERT_TRUE(stored);
    EXPECT_EQ(text(*stored, instr::category), u"Shopping"_s);
    // Saving the instruction is also expected to leave its category in the category list, not just
    // in the instruction.
    EXPECT_EQ(Categories().indexOfCategory(u"Shopping"_s) >= 0, true);
}

// Visible and enabled are separate questions. The button is visible only while every transaction
// is confirmed, and within such a run it is disabled at the first record, which has none before
// it, and enabled from the second on.
TEST_F(WalkTest, theBackButtonsShowOnlyWhenEveryTransactionIsConfirmed)
{
    user.answerByDefault = false;
    start({record(u"1/5/2024"_s, u"A"_s, u"1.00"_s), record(u"1/6/2024"_s, u"B"_s, u"2.00"_s)});
    ASSERT_EQ(user.newInstruction.shown.size(), 1);
    EXPECT_FALSE(user.newInstruction.shown[0].instructionBackButton.visible);
    // The first walk is still waiting in its dialogue, so it is brought to an end before the next
    // one is started.
    user.skipRemaining(Dialogue::NewInstruction);
    user.answerAll();

    converter.mustConfirm = true;
    setOptions({options::dontAddCategories});
    start({record(u"1/5/2024"_s, u"A"_s, u"1.00"_s), record(u"1/6/2024"_s, u"B"_s, u"2.00"_s)});
    ASSERT_EQ(user.confirmation.shown.size(), 1);
    EXPECT_TRUE(user.confirmation.shown[0].confirmBackButton.visible);
    EXPECT_FALSE(user.confirmation.shown[0].confirmBackButton.enabled);
    user.confirmAsShown();
    user.answerAll();
    EXPECT_TRUE(user.confirmation.shown[1].confirmBackButton.enabled);
}

// A reader can leave a record that holds only an error message and the text it could not read. The
// walk puts it to the user as a warning. If it is skipped, it adds neither output nor count, so
// three records give a count of 2.
TEST_F(WalkTest, anErrorRecordIsSkippedOrEndsTheRun)
{
    setOptions({options::dontAddCategories});
    const QVariantList records{
        record(u"1/5/2024"_s, u"A"_s, u"1.00"_s),
        QVariantMap{{txn::errorMessage, ofxerror::noAmount}, {txn::errorText, u"<NAME>B"_s}},
        record(u"1/7/2024"_s, u"C"_s, u"3.00"_s)};
    walk(records);
    ASSERT_EQ(prompts.warnings.size(), 1);
    EXPECT_EQ(prompts.warnings[0].message, ofxerror::noAmount);
    EXPECT_EQ(prompts.warnings[0].text, u"<NAME>B"_s);
    EXPECT_EQ(prompts.warnings[0].defaultButtonTitle, u"Skip Transaction"_s);
    EXPECT_EQ(end.count, 2);
    EXPECT_EQ(output, qifText({{u"1/5/2024"_s, u"A"_s, u""_s, u"1.00"_s},
                               {u"1/7/2024"_s, u"C"_s, u""_s, u"3.00"_s}}));

    // This answer ends the run at the error record. Unlike Stop on the cancel sheet, which reports
    // 0, it keeps the transaction already written, hence the count of 1. `calls` is 2 because it
    // adds up over both walks.
    prompts.answerWarning({false, false});
    walk(records);
    EXPECT_EQ(end.calls, 2);
    EXPECT_EQ(end.count, 1);
    EXPECT_FALSE(end.continuation);
}

// ---- Skip, Skip remaining, Back ---------------------------------------------------------------

TEST_F(WalkTest, skipWritesNothingForTheRecordAndSkipRemainingEndsKeepingWhatWasWritten)
{
    // The four answers are queued before the walk and used in order: A confirmed, B skipped, C
    // confirmed, the rest skipped at D. E is not reached, and the count of 2 covers A and C only.
    converter.mustConfirm = true;
    setOptions({options::dontAddCategories});
    user.confirmAsShown();
    user.skip(Dialogue::Confirmation);
    user.confirmAsShown();
    user.skipRemaining(Dialogue::Confirmation);
    walk({record(u"1/1/2024"_s, u"A"_s, u"1.00"_s), record(u"1/2/2024"_s, u"B"_s, u"2.00"_s),
          record(u"1/3/2024"_s, u"C"_s, u"3.00"_s), record(u"1/4/2024"_s, u"D"_s, u"4.00"_s),
          record(u"1/5/2024"_s, u"E"_s, u"5.00"_s)});
    EXPECT_EQ(end.calls, 1);
    EXPECT_EQ(end.count, 2);
    EXPECT_FALSE(end.continuation);
    EXPECT_EQ(output, qifText({{u"1/1/2024"_s, u"A"_s, u""_s, u"1.00"_s, {}, u""_s},
                               {u"1/3/2024"_s, u"C"_s, u""_s, u"3.00"_s, {}, u""_s}}));
    // One dialogue serves all the records: it was shown for four of them and closed once, at the
    // end of the run.
    EXPECT_EQ(user.confirmation.closed, 1);
}

// Going back must undo three things together: the position, the count and the text. If the output
// were not cut back to the header, confirming A a second time would write it twice.
TEST_F(WalkTest, backRemovesTheEarlierRecordsOutputAndShowsItAgain)
{
    converter.mustConfirm = true;
    setOptions({options::dontAddCategories});
    user.answerByDefault = false;
    user.confirmAsShown();
    user.back(Dialogue::Confirmation);
    start({record(u"1/1/2024"_s, u"A"_s, u"1.00"_s), record(u"1/2/2024"_s, u"B"_s, u"2.00"_s)});
    // The two queued answers are used up, A confirmed and Back at B, and the walk then waits
    // because nothing is answered by default. That leaves it standing at A's second showing, where
    // its state can be checked.
    user.answerAll();
    EXPECT_EQ(converter.currentTransactionIndex, 0);
    EXPECT_EQ(converter.numberOfTransactionsAppended, 0);
    EXPECT_EQ(output, header);
    ASSERT_EQ(user.confirmation.shown.size(), 3);
    EXPECT_EQ(user.confirmation.shown[2].confirmDescriptionText.text, u"A"_s);
    // Changed on the second showing, and then both written.
    user.confirmWith({u"A changed"_s, u""_s, u""_s});
    user.confirmAsShown();
    user.answerAll();
    EXPECT_EQ(end.count, 2);
    EXPECT_EQ(output, qifText({{u"1/1/2024"_s, u"A changed"_s, u""_s, u"1.00"_s, {}, u""_s},
                               {u"1/2/2024"_s, u"B"_s, u""_s, u"2.00"_s, {}, u""_s}}));
}

TEST_F(WalkTest, backToASkippedRecordKeepsTheCountOfWhatWasWritten)
{
    // A written, B skipped, Back at C to B: B wrote nothing, so the count stays 1. Skipping B
    // again and stopping at C with Skip Remaining reports the one transaction the text holds.
    converter.mustConfirm = true;
    setOptions({options::dontAddCategories});
    user.confirmAsShown();
    user.skip(Dialogue::Confirmation);
    user.back(Dialogue::Confirmation);
    user.skip(Dialogue::Confirmation);
    user.skipRemaining(Dialogue::Confirmation);
    walk({record(u"1/1/2024"_s, u"A"_s, u"1.00"_s), record(u"1/2/2024"_s, u"B"_s, u"2.00"_s),
          record(u"1/3/2024"_s, u"C"_s, u"3.00"_s)});
    // All five answers were used, which shows that B and C were really visited twice and the walk
    // did not end early.
    EXPECT_TRUE(user.scriptDone());
    EXPECT_EQ(end.count, 1);
    EXPECT_EQ(output, qifText({{u"1/1/2024"_s, u"A"_s, u""_s, u"1.00"_s, {}, u""_s}}));
}

// The count may fall only when the record gone back to had written something. Lowering it at each
// Back would take it from 1 to 0 at B and to -1 at A, instead of to 0.
TEST_F(WalkTest, backAcrossASkippedRecordLowersTheCountOnceForTheWrittenOne)
{
    converter.mustConfirm = true;
    setOptions({options::dontAddCategories});
    user.confirmAsShown();             // A written
    user.skip(Dialogue::Confirmation); // B skipped
    user.back(Dialogue::Confirmation); // at C: back to B (count stays 1)
    user.back(Dialogue::Confirmation); // at B: back to A (count 0, A's output cut)
    user.skipRemaining(Dialogue::Confirmation);
    walk({record(u"1/1/2024"_s, u"A"_s, u"1.00"_s), record(u"1/2/2024"_s, u"B"_s, u"2.00"_s),
          record(u"1/3/2024"_s, u"C"_s, u"3.00"_s)});
    EXPECT_EQ(end.count, 0);
    EXPECT_EQ(output, header);
}

// Back at C lands on the error record, not on A. Its warning appears a second time, which makes
// the two warnings, and skipping it leads forward to C again. A's output and its count of 1 stay,
// and C raises the count to 2.
TEST_F(WalkTest, backOverAnUnreadableRecordKeepsTheCount)
{
    converter.mustConfirm = true;
    setOptions({options::dontAddCategories});
    user.confirmAsShown();
    user.back(Dialogue::Confirmation); // at C, back to the error record: shown again, skipped
    user.confirmAsShown();
    walk({record(u"1/1/2024"_s, u"A"_s, u"1.00"_s),
          QVariantMap{{txn::errorMessage, ofxerror::noDate}, {txn::errorText, u"x"_s}},
          record(u"1/3/2024"_s, u"C"_s, u"3.00"_s)});
    EXPECT_EQ(prompts.warnings.size(), 2);
    EXPECT_EQ(end.count, 2);
    EXPECT_EQ(output, qifText({{u"1/1/2024"_s, u"A"_s, u""_s, u"1.00"_s, {}, u""_s},
                               {u"1/3/2024"_s, u"C"_s, u""_s, u"3.00"_s, {}, u""_s}}));
}

// ---- Cancel and finishing later ---------------------------------------------------------------

TEST_F(WalkTest, cancelStopsFinishesLaterOrGoesOnAsTheUserAnswers)
{
    converter.mustConfirm = true;
    setOptions({options::dontAddCategories});
    // The session's own settings are to travel with the saved run; they are looked for in the
    // continuation data below.
    session.settings = {{continuationkey::outputFormatText, u"QIF"_s},
                        {continuationkey::account, u"Checking"_s}};
    const QVariantList records{record(u"1/1/2024"_s, u"A"_s, u"1.00"_s),
                               record(u"1/2/2024"_s, u"B"_s, u"2.00"_s)};

    // Stop: nothing is output.
    prompts.answerCancel({CancelAnswer::Stop});
    user.confirmAsShown();
    user.cancel(Dialogue::Confirmation);
    walk(records);
    EXPECT_EQ(end.calls, 1);
    // A had been confirmed before the cancel, yet the reported count is 0: stopping gives up the
    // written transactions too.
    EXPECT_EQ(end.count, 0);
    EXPECT_FALSE(end.continuation);

    // Finish now: the dialogue stays and the run goes on.
    prompts.answerCancel({CancelAnswer::FinishNow});
    // The cancel comes at A. With the dialogue left open, the default answers then confirm A and
    // B, so the run ends with its full count of 2.
    user.cancel(Dialogue::Confirmation);
    walk(records);
    EXPECT_EQ(end.calls, 2);
    EXPECT_EQ(end.count, 2);

    // Finish later: count 0 and the data to resume with.
    prompts.answerCancel({CancelAnswer::FinishLater});
    user.confirmAsShown();
    user.cancel(Dialogue::Confirmation);
    walk(records);
    EXPECT_EQ(end.calls, 3);
    EXPECT_EQ(end.count, 0);
    ASSERT_TRUE(end.continuation);
    const QVariantMap& data = *end.continuation;
    // The saved index is that of the record whose dialogue was open: B, at 1. The text holds the
    // header and A, matching the saved count of 1, and the list keeps both records, so the index
    // still fits it.
    EXPECT_EQ(data.value(continuationkey::currentTransactionIndex).toLongLong(), 1);
    EXPECT_EQ(data.value(continuationkey::numberOfTransactionsAppended).toLongLong(), 1);
    EXPECT_EQ(data.value(continuationkey::fileAsString).toString(),
              qifText({{u"1/1/2024"_s, u"A"_s, u""_s, u"1.00"_s, {}, u""_s}}));
    EXPECT_EQ(data.value(continuationkey::qif).toList().size(), 2);
    EXPECT_EQ(data.value(continuationkey::outputFormatText).toString(), u"QIF"_s);
    EXPECT_EQ(data.value(continuationkey::account).toString(), u"Checking"_s);
    EXPECT_EQ(prompts.cancelSheets, 3);

    // The option answers without asking.
    setOptions({options::dontAddCategories, options::justStop});
    user.cancel(Dialogue::Confirmation);
    walk(records);
    EXPECT_EQ(prompts.cancelSheets, 3);
    EXPECT_EQ(end.count, 0);
    EXPECT_FALSE(end.continuation);
}

// The records are chosen so that preparing them matters: the text to match stands in the memo and
// needs the swap, the number is taken from the swapped description, and two amounts need
// normalising. If resuming prepared a record wrongly a second time, the output would differ from
// the straight run.
TEST_F(WalkTest, finishingLaterAndResumingGivesTheSameOutputAsOneRun)
{
    converter.mustConfirm = true;
    converter.qifInputTypeTag = BankingCreditCardQIF::swapDescriptionAndMemoTag;
    addInstruction(
        instructionFor(u"SHOP"_s, keys({{instr::category, u"Shop"_s}, {instr::number, ruleFlagOn}})));
    const QVariantList records{
        record(u"1/1/2024"_s, u"x"_s, u"(1.00)"_s, keys({{txn::memo, u"SHOP 11"_s}})),
        record(u"1/2/2024"_s, u"y"_s, u"2.00-"_s, keys({{txn::memo, u"SHOP 22"_s}})),
        record(u"1/3/2024"_s, u"z"_s, u"3.00"_s, keys({{txn::memo, u"SHOP 33"_s}})),
        record(u"1/4/2024"_s, u"w"_s, u"4.00"_s, keys({{txn::memo, u"SHOP 44"_s}})),
    };

    walk(records);
    const QString straight = output;
    ASSERT_EQ(end.count, 4);

    // The same run broken off at the third record (after going back once), kept in a file's
    // form, and resumed by another converter.
    prompts.answerCancel({CancelAnswer::FinishLater});
    // The third record has been shown, and so already swapped, when the run is broken off. Going
    // back once and confirming the second record again checks that its output and count are not
    // doubled in what is saved.
    user.confirmAsShown();
    user.confirmAsShown();
    user.back(Dialogue::Confirmation);
    user.confirmAsShown();
    user.cancel(Dialogue::Confirmation);
    walk(records);
    ASSERT_TRUE(end.continuation);
    // Encoding and decoding puts the data through the form it has in a file, so whatever the
    // resumed run needs has to survive there and not only in memory.
    const QByteArray file = KeyedArchive::encode(*end.continuation);
    const std::optional<QVariant> read = KeyedArchive::decode(file);
    ASSERT_TRUE(read);

    BankingCreditCardQIF resumed{prompts};
    resumed.setFormatters();
    resumed.qifInputTypeTag = BankingCreditCardQIF::swapDescriptionAndMemoTag;
    resumed.setHost(&session);
    // The scripted user is attached before continueWith() because the first dialogue opens during
    // that call.
    ScriptedUser resumingUser(resumed);
    // mustConfirm is not set on the second converter; this option is what the resumed run is given
    // instead, and the confirmation checked below depends on it.
    setOptions({options::confirmAllTransactions});
    // Whatever the session's text held has to give way to the saved text; the comparison with
    // `straight` at the end would fail if this remained.
    QString resumedOutput = u"text the session had"_s;
    WalkEnd resumedEnd;
    resumed.continueWith(read->toMap(), &resumedOutput, resumedEnd.callback());
    ASSERT_EQ(resumingUser.confirmation.shown.size(), 1);
    // The swap setting is on in this converter too. If the mark of the earlier swap had been lost,
    // the record would be swapped back and show "z", and there would be no 33 to take as its
    // number.
    EXPECT_EQ(resumingUser.confirmation.shown[0].confirmDescriptionText.text, u"SHOP 33"_s);
    EXPECT_EQ(resumingUser.confirmation.shown[0].confirmNumberText.text, u"33"_s);
    resumingUser.answerAll();
    // The count goes on from the saved one: two transactions written before the break and two
    // after it.
    EXPECT_EQ(resumedEnd.count, 4);
    EXPECT_EQ(resumedOutput, straight);
}

// The position 7 lies beyond a list of one record, and the saved count is negative. The walk has
// to end without reading a record and report 0, not -3, while the saved text still becomes the
// output.
TEST_F(WalkTest, aContinuationPositionOutsideItsListEndsTheWalkAtOnce)
{
    const QVariantMap data{{continuationkey::qif, QVariantList{record(u"1/1/2024"_s, u"A"_s, u"1.00"_s)}},
                           {continuationkey::fileAsString, u"!Type:Bank\n"_s},
                           {continuationkey::currentTransactionIndex, qint64(7)},
                           {continuationkey::numberOfTransactionsAppended, qint64(-3)}};
    converter.continueWith(data, &output, end.callback());
    EXPECT_EQ(end.calls, 1);
    EXPECT_EQ(end.count, 0);
    EXPECT_EQ(output, u"!Type:Bank\n"_s);
}

// ---- the new-instruction dialogue opened from the confirmation ---------------------------------

TEST_F(WalkTest, cancelInTheNewInstructionDialogueOpenedFromTheConfirmationReturnsToIt)
{
    converter.mustConfirm = true;
    addInstruction(instructionFor(u"SHOP"_s, keys({{instr::category, u"Shop"_s}})));
    user.answerByDefault = false;
    user.addInstruction();
    user.cancel(Dialogue::NewInstruction);
    start({record(u"1/1/2024"_s, u"SHOP 1"_s, u"1.00"_s), record(u"1/2/2024"_s, u"SHOP 2"_s, u"2.00"_s)});
    user.answerAll();
    EXPECT_EQ(prompts.cancelSheets, 0);
    // A return to the confirmation is counted in shownAgain, apart from the list of first showings
    // in `shown`.
    EXPECT_EQ(user.confirmation.shownAgain, 1);
    EXPECT_EQ(converter.waiting(), Dialogue::Confirmation);
    EXPECT_EQ(user.newInstruction.shown.size(), 1);
    EXPECT_EQ(user.newInstruction.shown[0].newInstructionCancelButton.toolTip,
              newinstructiontext::cancelReturnsToConfirmationTip);

    // Opened again and left with Skip: the next record's new-instruction dialogue is its own,
    // and its Cancel asks how to stop instead of returning to a confirmation.
    prompts.answerCancel({CancelAnswer::Stop});
    // Skip here leaves the first record altogether, and SHOP 2 opens a confirmation of its own.
    // The queued Stop is not used until the last cancel, the only one of the three in this test
    // that asks.
    user.addInstruction();
    user.skip(Dialogue::NewInstruction);
    user.addInstruction();
    user.cancel(Dialogue::NewInstruction); // back to the second record's confirmation
    user.cancel(Dialogue::Confirmation);   // asks
    user.answerAll();
    EXPECT_EQ(user.confirmation.shownAgain, 2);
    EXPECT_EQ(prompts.cancelSheets, 1);
    EXPECT_EQ(end.count, 0);
}

// The walk remembers that the dialogue came from a confirmation, and Skip must clear that.
// Otherwise Cancel in the dialogue of OTHER, which no instruction matches, would return to the
// confirmation of SHOP 1, a record already left behind.
TEST_F(WalkTest, aSkipFromTheNewInstructionDialogueOfTheConfirmationDoesNotReturnToItLater)
{
    converter.mustConfirm = true;
    addInstruction(instructionFor(u"SHOP"_s, keys({{instr::category, u"Shop"_s}})));
    prompts.answerCancel({CancelAnswer::Stop});
    user.answerByDefault = false;
    user.addInstruction();
    user.skip(Dialogue::NewInstruction);
    user.cancel(Dialogue::NewInstruction); // the unmatched record's own dialogue
    start({record(u"1/1/2024"_s, u"SHOP 1"_s, u"1.00"_s), record(u"1/2/2024"_s, u"OTHER"_s, u"2.00"_s)});
    user.answerAll();
    EXPECT_EQ(user.confirmation.shownAgain, 0);
    EXPECT_EQ(prompts.cancelSheets, 1);
    EXPECT_EQ(end.calls, 1);
    // Entry 0 is the dialogue opened from the confirmation and entry 1 the one for OTHER. The tip
    // changes with what Cancel will do.
    EXPECT_EQ(user.newInstruction.shown[1].newInstructionCancelButton.toolTip,
              newinstructiontext::cancelStopsTip);
}

// The buttons' actions can be called with no dialogue waiting. They must then change nothing, and
// the two that return a result answer false.
TEST_F(WalkTest, actionsOutsideADialogueDoNothing)
{
    converter.skipTransaction();
    converter.back();
    converter.cancel();
    converter.skipRemaining();
    EXPECT_FALSE(converter.confirmOK({}));
    EXPECT_FALSE(converter.saveNewInstruction(NewInstructionInput()));
    EXPECT_EQ(end.calls, 0);
    walk({});
    // The walk over the empty list is already over. A late action must not report its end a second
    // time, so `calls` stays at 1.
    converter.skipRemaining();
    EXPECT_EQ(end.calls, 1);
}

// No instruction exists for the record, so the walk needs the new-instruction dialogue and has
// nobody to show it. It has to end and report this, since a walk left waiting could not receive an
// answer.
TEST_F(WalkTest, aWalkWithoutAPresenterForItsDialogueEndsAsStopped)
{
    converter.setNewInstructionPresenter(nullptr);
    setOptions({});
    start({record(u"1/1/2024"_s, u"A"_s, u"1.00"_s)});
    EXPECT_EQ(end.calls, 1);
    EXPECT_EQ(end.count, 0);
    EXPECT_FALSE(converter.walking());
}
