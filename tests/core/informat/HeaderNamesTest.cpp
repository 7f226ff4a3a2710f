#include "core/informat/HeaderNames.h"

#include "core/app/StatusAlert.h"
#include "core/base/Clock.h"
#include "core/base/MacRoman.h"
#include "core/informat/FormatLearning.h"
#include "core/informat/Formats.h"
#include "core/prefs/ZuPrefs.h"
#include "support/LearningScripts.h"
#include "support/ScriptedFilePanels.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

#include <QDateTime>

#include <cstdio>

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;

namespace q = learning::question;

// The names of the five languages, as banks write them, with their letter case, accents,
// punctuation and units.
TEST(HeaderNamesTest, namesOfEachLanguageGiveTheirColumnsRole)
{
    const struct {
        QString name;
        std::optional<ColumnRole> role;
    } cases[] = {
        {u"Posting Date"_s, ColumnRole::date},
        {u"Payee"_s, ColumnRole::description},
        {u"Memo"_s, ColumnRole::memo},
        {u"Amount (EUR)"_s, ColumnRole::amount},
        {u"Withdrawal (-)"_s, ColumnRole::debit},
        {u"Deposit (+)"_s, ColumnRole::credit},
        {u"Check #"_s, ColumnRole::check},
        {u"CATEGORY"_s, ColumnRole::category},
        {u"Buchungstag"_s, ColumnRole::date},
        {u"Auftraggeber/Empfänger"_s, ColumnRole::description},
        {u"Soll"_s, ColumnRole::debit},
        {u"Haben"_s, ColumnRole::credit},
        {u"Libellé"_s, ColumnRole::description},
        {u"Débit"_s, ColumnRole::debit},
        {u"Crédit"_s, ColumnRole::credit},
        {u"Catégorie"_s, ColumnRole::category},
        {u"Naam / Omschrijving"_s, ColumnRole::description},
        {u"Af Bij"_s, ColumnRole::indicator},
        {u"Bedrag (EUR)"_s, ColumnRole::amount},
        {u"Fecha Operación"_s, ColumnRole::date},
        {u"Descripción"_s, ColumnRole::description},
        {u"Importe"_s, ColumnRole::amount},
        // Named, and none of the columns the questions ask for.
        {u"Running Balance"_s, ColumnRole::other},
        {u"Credit Card Number:"_s, ColumnRole::other},
        {u"Kontostand"_s, ColumnRole::other},
        // Not a header name.
        {u"Airplanes R Us"_s, std::nullopt},
        {u"1000.00"_s, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HeaderGuess::roleOfName(c.name), c.role) << c.name.toStdString();
}

// The session holds a file's bytes as Mac OS Roman: names written in UTF-8 or in Windows-1252
// are read in their own encoding.
TEST(HeaderNamesTest, namesAreReadInTheEncodingTheyWereWrittenIn)
{
    EXPECT_EQ(HeaderGuess::roleOfName(fromMacRoman("D\xc3\xa9"
                                                   "bit")),
              ColumnRole::debit); // UTF-8
    EXPECT_EQ(HeaderGuess::roleOfName(fromMacRoman("Cr\xe9"
                                                   "dit")),
              ColumnRole::credit);                                                     // Windows-1252
    EXPECT_EQ(HeaderGuess::roleOfName(fromMacRoman("W\xe4hrung")), ColumnRole::other); // Latin-1
}

TEST(HeaderNamesTest, aColumnOfDebitAndCreditMarksIsTheIndicatorUnlessTheAmountsAreSigned)
{
    const QStringList header{u"Date"_s, u"Amount"_s, u"Kind"_s};
    auto rows = [](const QString& firstAmount) {
        return TextTable{{u"3/1/2024"_s, firstAmount, u"DR"_s}, {u"3/2/2024"_s, u"4.00"_s, u"CR"_s}};
    };
    const HeaderGuess unsigned_ = HeaderGuess::read(header, rows(u"12.50"_s));
    EXPECT_EQ(unsigned_.column(ColumnRole::indicator), 2);
    EXPECT_EQ(unsigned_.debitMark(), u"DR"_s);
    EXPECT_EQ(unsigned_.debitMarkRow(), 0);
    EXPECT_EQ(unsigned_.creditMark(), u"CR"_s);
    EXPECT_EQ(unsigned_.creditMarkRow(), 1);
    // A signed amount says its direction itself; the marks beside it only repeat it.
    EXPECT_EQ(HeaderGuess::read(header, rows(u"-12.50"_s)).column(ColumnRole::indicator), std::nullopt);
}

// ---- The proposals on the corpus ----

namespace {

class Tally {
public:
    int right = 0;   // proposed, and what the user answers
    int wrong = 0;   // proposed, and the user answers otherwise
    int missed = 0;  // not proposed, though the user gives an answer
    int nothing = 0; // not proposed, and the user gives none (an absent column)
    QStringList wrongOnes;
};

bool isNothing(const LearningAnswer& answer)
{
    return (answer.kind == LearningAnswer::Kind::column && answer.column < 0) ||
           (answer.kind == LearningAnswer::Kind::text && answer.text.isEmpty()) ||
           answer.kind == LearningAnswer::Kind::ok;
}

} // namespace

class HeaderProposalsTest : public IsolatedTest {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        freshPrefs();
        clock::setNowForTesting(QDateTime(QDate(2024, 3, 15), QTime(10, 0)));
    }
};

// Every corpus CSV that begins with a header row is learned by a user who takes each proposal
// the header row gives and answers every other question himself. The proposals are counted
// against his answers; the figures are those of the README.
TEST_F(HeaderProposalsTest, headerRowsOfTheCorpusProposeMostAnswersAndFewWrongOnes)
{
    ScriptedPrompts user;
    ScriptedFilePanels panels;
    SessionStatusAlert status(user);
    Ports ports{user, panels, status};
    Tally tally;
    int files = 0;
    int matchTexts = 0;
    for (const LearningScript& script : headerRowScripts()) {
        SCOPED_TRACE(script.name);
        FormatLearning dialogue(ports, {[] { return true; }, {}, {}});
        const QByteArray sample = readFile(scriptPath(script));
        ASSERT_FALSE(sample.isEmpty());
        // The header row is proposed as the match text.
        dialogue.learnFromCString(sample.constData(), QString::fromUtf8(script.name));
        const TextSelection proposedMatch = dialogue.state().first.matchSelection;
        matchTexts += proposedMatch.length > 0;

        LearningScript taking = script;
        taking.match.clear();
        // Driven as learnWithScript drives it, with each proposal compared before the answer.
        dialogue.learnFromCString(sample.constData(), QString::fromUtf8(script.name));
        dialogue.selectType(script.typeTag);
        dialogue.setEuropeanDates(script.european);
        dialogue.ok1(proposedMatch,
                     selectionOf(dialogue.state().first.date, script.date, script.dateOccurrence));
        ASSERT_EQ(dialogue.state().window, LearningWindow::second);
        dialogue.selectSeparator(script.separatorTag);
        dialogue.setOneTransactionPerLine(script.oneTransactionPerLine);
        dialogue.ok2();
        ++files;
        for (int step = 0; step < 100 && dialogue.running(); ++step) {
            const QVariantMap question = dialogue.currentQuestion();
            const LearningAnswer answer = answerFor(dialogue, script.answers);
            const bool asks = question.contains(q::field) || question.contains(q::fieldMatch) ||
                              question.contains(q::yes) || question.contains(q::no);
            if (asks) {
                const LearningAnswer proposed = proposedAnswer(dialogue);
                if (isNothing(proposed)) {
                    ++(isNothing(answer) ? tally.nothing : tally.missed);

                } else if (proposed == answer) {
                    ++tally.right;
                } else {
                    ++tally.wrong;
                    tally.wrongOnes.append(QString::fromUtf8(script.name) + u": "_s +
                                           question.value(q::prompt).toString().left(60));
                }
            }
            giveAnswer(dialogue, answer);
        }
        EXPECT_FALSE(dialogue.running()) << "the questions did not end";
        const std::optional<InputFormatRecord> stored =
            Formats().formatForName(QString::fromUtf8(script.name));
        ASSERT_TRUE(stored) << "nothing stored";
        for (auto it = script.answers.cbegin(); it != script.answers.cend(); ++it)
            EXPECT_EQ(stored->value(it.key()), it.value()) << it.key().toStdString();
    }
    const int questions = tally.right + tally.wrong + tally.missed + tally.nothing;
    std::printf(
        "header rows: %d files, %d match texts proposed; %d questions: %d proposed rightly, %d wrongly, "
        "%d not proposed though answered, %d rightly not proposed (nothing to give)\n",
        files, matchTexts, questions, tally.right, tally.wrong, tally.missed, tally.nothing);
    for (const QString& wrong : std::as_const(tally.wrongOnes))
        std::printf("  wrong: %s\n", qPrintable(wrong));
    // Only the Lithuanian statement's names are in none of the five languages.
    EXPECT_EQ(matchTexts, files - 1);
    // As measured: 236 of the 258 questions that have an answer are answered rightly in
    // advance, 4 wrongly (a description column of two candidates twice, an investment's
    // description and a fund column).
    EXPECT_GE(tally.right, 236);
    EXPECT_LE(tally.wrong, 4);
}
