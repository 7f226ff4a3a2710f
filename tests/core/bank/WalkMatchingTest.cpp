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
