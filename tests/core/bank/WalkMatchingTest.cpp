// The walk matches each record against lists of thousands of instructions; above a few dozen
// instructions the instruction store looks the beginnings of the text up in an index of the
// list instead of walking it. These cases hold it to the rule stated for matching: the first
// instruction in list order whose match string begins the text without regard to case, or the
// longest such one, and a changed list counting for the very next match.
#include "WalkFixture.h"

#include <QRandomGenerator>

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;

namespace {

// The rule, written out plainly.
std::optional<qsizetype> expectedMatch(const QVariantList& list, const QString& text, const QString& with,
                                       bool longest)
{
    std::optional<qsizetype> best;
    qsizetype bestLength = 0;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QVariantMap record = list.at(i).toMap();
        if (!record.contains(with))
            continue;
        const QString match = record.value(with).toString();
        if (text.isEmpty()) {
            if (match.isEmpty())
                return i;
            continue;
        }
        if (!text.startsWith(match, Qt::CaseInsensitive))
            continue;
        if (!longest)
            return i;
        if (match.size() > bestLength) {
            best = i;
            bestLength = match.size();
        }
    }
    return best;
}

const QStringList pieces{u"AMAZON"_s,      u"amazon"_s,  u"Amazon Mktp"_s, u"ÄPFEL"_s,      u"äpfel markt"_s,
                         u"Straße"_s,      u"STRASSE"_s, u"𐐀DESERET"_s,    u"𐐨deseret x"_s, u"SHELL"_s,
                         u"SHELL OIL 1"_s, u"CAFÉ"_s,    u"café bar"_s,    u""_s,           u"Z"_s};

QString randomText(QRandomGenerator& random)
{
    QString text = pieces.at(random.bounded(int(pieces.size())));
    if (random.bounded(2))
        text += u' ' + QString::number(random.bounded(100));
    return text;
}

} // namespace

class WalkMatchingTest : public WalkTest {};

TEST_F(WalkMatchingTest, aLargeListMatchesAsTheRuleSays)
{
    QRandomGenerator random(11);
    for (int round = 0; round < 6; ++round) {
        QVariantList list;
        const int size = 64 + random.bounded(400);
        for (int i = 0; i < size; ++i) {
            const int kind = random.bounded(10);
            if (kind == 0) {
                list.append(u"not a record"_s);
                continue;
            }
            const QString key = kind < 7 ? instr::descriptionMatch : instr::categoryMatch;
            InstructionRecord record{{key, randomText(random)}, {instr::category, QString::number(i)}};
            if (kind == 9)
                record = {{instr::category, u"no match key"_s}};
            list.append(record);
        }
        // As the store keeps them: in order without regard to case (some cases test an
        // unsorted list too, which the store never holds but the rule still covers).
        if (round % 2 == 0) {
            std::stable_sort(list.begin(), list.end(), [](const QVariant& a, const QVariant& b) {
                return QString::compare(Instructions::matchString(a.toMap()),
                                        Instructions::matchString(b.toMap()), Qt::CaseInsensitive) < 0;
            });
        }
        Instructions().setInstructionsArray(list);
        for (const bool longest : {false, true}) {
            setOptions(longest ? QStringList{options::longestInstructionMatch} : QStringList());
            for (int t = 0; t < 300; ++t) {
                const QString text = randomText(random) + (random.bounded(2) ? u" 7 STORE"_s : QString());
                for (const QString& with : {instr::descriptionMatch, instr::categoryMatch}) {
                    const std::optional<qsizetype> expected = expectedMatch(list, text, with, longest);
                    const std::optional<InstructionRecord> found =
                        Instructions().instructionMatching(text, with);
                    ASSERT_EQ(found.has_value(), expected.has_value())
                        << text.toStdString() << " round " << round << " longest " << longest;
                    if (expected) {
                        EXPECT_EQ(*found, list.at(*expected).toMap())
                            << text.toStdString() << " round " << round;
                    }
                }
            }
        }
    }
}

TEST_F(WalkMatchingTest, aNewInstructionCountsForTheNextMatchInALargeList)
{
    QVariantList list;
    for (int i = 0; i < 500; ++i)
        list.append(instructionFor(u"PAYEE "_s + QString::number(10000 + i), {{instr::category, u"Old"_s}}));
    Instructions().setInstructionsArray(list);
    EXPECT_FALSE(Instructions().instructionMatching(u"ACME STORE"_s, instr::descriptionMatch));
    addInstruction(instructionFor(u"acme"_s, {{instr::category, u"New"_s}}));
    const std::optional<InstructionRecord> found =
        Instructions().instructionMatching(u"ACME STORE"_s, instr::descriptionMatch);
    ASSERT_TRUE(found);
    EXPECT_EQ(text(*found, instr::category), u"New"_s);
    Instructions().removeInstruction(*found);
    EXPECT_FALSE(Instructions().instructionMatching(u"ACME STORE"_s, instr::descriptionMatch));

    // The walk over such a list: every record matched, none stopped.
    walk({record(u"1/5/2024"_s, u"PAYEE 10042 SEATTLE"_s, u"-1.00"_s),
          record(u"1/6/2024"_s, u"payee 10499"_s, u"-2.00"_s)});
    EXPECT_EQ(end.count, 2);
    EXPECT_TRUE(user.newInstruction.shown.isEmpty());
}

TEST_F(WalkMatchingTest, anInstructionChangedDuringTheWalkIsWhatTheNextRecordGets)
{
    // The walk reads each instruction of a large list once and keeps what it read while the
    // list stays as it is: a change made while a dialogue is open counts for the next record,
    // whether the changed instruction keeps its place in the list or moves.
    QVariantList list;
    for (int i = 0; i < 200; ++i)
        list.append(
            instructionFor(u"PAYEE "_s + QString::number(10000 + i), {{instr::category, u"Payees"_s}}));
    Instructions().setInstructionsArray(list);
    const auto cafe = [](const QString& category, const QString& variantDescription) {
        InstructionRecord rule = instructionFor(u"CAFE"_s, keys({{instr::category, category}}));
        rule.insert(instr::amounts,
                    QVariantList{QVariantMap{{amt::amount, u"-4.00"_s},
                                             {amt::amountDescription, variantDescription},
                                             {amt::amountCategory, QString(category + u":Drinks"_s)}}});
        return rule;
    };
    addInstruction(cafe(u"Old"_s, u"Coffee"_s));
    addInstruction(instructionFor(
        u"CHECK"_s, keys({{instr::category, u"Bills"_s}, {instr::categoryConfirm, ruleFlagOn}})));
    const qsizetype size = Instructions().numberOfInstructions();
    // In the confirmation: changed where it stands, the list as long as before.
    user.confirmTyping([&cafe, size](ConfirmationInput&) {
        Instructions().setInstruction(cafe(u"New"_s, u"Tea"_s));
        EXPECT_EQ(Instructions().numberOfInstructions(), size);
    });
    // In the new-instruction dialogue: changed again, and moved by the instructions added before it.
    user.saveTyping([&cafe](NewInstructionInput& typed) {
        typed.descriptionMatchText = u"NEW SHOP"_s;
        typed.categoryText = u"Shop"_s;
        Instructions().setInstruction(cafe(u"Newer"_s, u"Juice"_s));
        EXPECT_EQ(Instructions().setInstruction(instructionFor(u"AAA"_s, keys({{instr::category, u"A"_s}}))),
                  0);
    });
    walk({record(u"1/5/2024"_s, u"CAFE 1"_s, u"-4.00"_s), record(u"1/6/2024"_s, u"CAFE 2"_s, u"-5.00"_s),
          record(u"1/7/2024"_s, u"CHECK 1"_s, u"-9.00"_s), record(u"1/8/2024"_s, u"CAFE 3"_s, u"-4.00"_s),
          record(u"1/9/2024"_s, u"CAFE 4"_s, u"-5.00"_s), record(u"1/10/2024"_s, u"NEW SHOP 1"_s, u"-1.00"_s),
          record(u"1/11/2024"_s, u"CAFE 5"_s, u"-4.00"_s),
          record(u"1/12/2024"_s, u"new shop 2"_s, u"-2.00"_s),
          record(u"1/13/2024"_s, u"PAYEE 10199 X"_s, u"-3.00"_s)});
    EXPECT_TRUE(user.scriptDone());
    EXPECT_EQ(user.confirmation.shown.size(), 1);
    EXPECT_EQ(user.newInstruction.shown.size(), 1);
    EXPECT_EQ(output, qifText({{u"1/5/2024"_s, u"Coffee"_s, u""_s, u"-4.00"_s, {}, u"Old:Drinks"_s},
                               {u"1/6/2024"_s, u"CAFE 2"_s, u""_s, u"-5.00"_s, {}, u"Old"_s},
                               {u"1/7/2024"_s, u"CHECK 1"_s, u""_s, u"-9.00"_s, {}, u"Bills"_s},
                               {u"1/8/2024"_s, u"Tea"_s, u""_s, u"-4.00"_s, {}, u"New:Drinks"_s},
                               {u"1/9/2024"_s, u"CAFE 4"_s, u""_s, u"-5.00"_s, {}, u"New"_s},
                               {u"1/10/2024"_s, u"NEW SHOP 1"_s, u""_s, u"-1.00"_s, {}, u"Shop"_s},
                               {u"1/11/2024"_s, u"Juice"_s, u""_s, u"-4.00"_s, {}, u"Newer:Drinks"_s},
                               {u"1/12/2024"_s, u"new shop 2"_s, u""_s, u"-2.00"_s, {}, u"Shop"_s},
                               {u"1/13/2024"_s, u"PAYEE 10199 X"_s, u""_s, u"-3.00"_s, {}, u"Payees"_s}}));
}
