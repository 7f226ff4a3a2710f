// The proposal for a new transaction: the payee's stable leading words as the match text, and the
// category taught most for descriptions like it.
#include "core/rules/Proposal.h"

#include "core/rules/RuleKeys.h"

#include <gtest/gtest.h>

using namespace tallyfox;
using namespace tallyfox::proposal;
using namespace Qt::StringLiterals;

namespace {

TEST(Proposal, theMatchTextStopsBeforeWhatTheBankAppends)
{
    // The first word is kept, and the text ends at the latest before the next word that holds a
    // digit: "SHELL OIL 57442 03/14" gives "SHELL OIL". After "#9911" nothing more is taken,
    // although "PAYMENT" holds no digit.
    const std::pair<QString, QString> cases[] = {
        {u"STARBUCKS STORE 01234 SEATTLE WA"_s, u"STARBUCKS STORE"_s},
        {u"AMAZON MKTPLACE PMTS*2K4L31 AMZN.COM/BILL"_s, u"AMAZON MKTPLACE"_s},
        {u"CHECK 1234"_s, u"CHECK"_s},
        {u"7-ELEVEN 33021"_s, u"7-ELEVEN"_s}, // the first word is kept whatever it holds
        {u"  SHELL OIL 57442 03/14  "_s, u"SHELL OIL"_s},
        {u"TARGET #1234 MINNEAPOLIS"_s, u"TARGET"_s},
        {u"Whole Foods Market"_s, u"Whole Foods Market"_s},
        {u"#9911 PAYMENT"_s, u"#9911"_s},
        {QString(), QString()},
    };
    for (const auto& [description, expected] : cases)
        EXPECT_EQ(matchText(description), expected) << description.toStdString();
}

TEST(Proposal, theCategoryIsTheOneTaughtMostForSimilarDescriptions)
{
    // The entries overlap: "SHELL" occurs under both Auto:Fuel and Dining, so one shared word does
    // not settle the category. "SHELL OIL" shares two words with the first entry and one with
    // "SHELL BEACH CAFE", and gets Auto:Fuel.
    const QVariantList taught{
        QVariantMap{{instr::descriptionMatch, u"SHELL OIL"_s}, {instr::category, u"Auto:Fuel"_s}},
        QVariantMap{{instr::descriptionMatch, u"CHEVRON"_s},
                    {instr::newDescription, u"Chevron Gas"_s},
                    {instr::category, u"Auto:Fuel"_s}},
        QVariantMap{{instr::descriptionMatch, u"SHELL BEACH CAFE"_s}, {instr::category, u"Dining"_s}},
        QVariantMap{{instr::descriptionMatch, u"CORNER CAFE"_s}, {instr::category, u"Dining"_s}},
        QVariantMap{{instr::descriptionMatch, u"NO CATEGORY"_s}, {instr::category, QString()}},
    };
    const Proposer proposer(taught);
    struct Case {
        QString description;
        QString match;
        QString category;
    } cases[] = {
        {u"SHELL OIL 57442 HOUSTON"_s, u"SHELL OIL"_s, u"Auto:Fuel"_s},
        {u"BEACH CAFE 0042"_s, u"BEACH CAFE"_s, u"Dining"_s},
        {u"CHEVRON GAS 1234"_s, u"CHEVRON GAS"_s, u"Auto:Fuel"_s},
        {u"LIBRARY FINE"_s, u"LIBRARY FINE"_s, QString()}, // nothing like it was taught
        {u"NO CATEGORY 12"_s, u"NO CATEGORY"_s, QString()},
    };
    for (const Case& c : cases) {
        const Proposal proposed = proposer.propose(c.description);
        // The match text comes from the description itself, not from the taught entries: "BEACH
        // CAFE" is proposed although no entry has exactly that text.
        EXPECT_EQ(proposed.match, c.match) << c.description.toStdString();
        // An entry taught with an empty category adds no category, so "NO CATEGORY 12" ends like a
        // description that resembles nothing.
        EXPECT_EQ(proposed.category, c.category) << c.description.toStdString();
    }
    // With nothing taught the category is empty.
    EXPECT_EQ(Proposer({}).propose(u"SHELL OIL"_s).category, QString());
}

} // namespace
