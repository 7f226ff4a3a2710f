// Real bank exports converted end to end without windows: an input format stored the way the
// learning dialogue stores it, the formatted-text reader, and the instruction walk with a user
// who accepts every confirmation and, for each description no instruction knows, makes an
// instruction that takes such transactions as they are. The output is compared with QIF
// written by hand from the input.
#include "CorpusStatements.h"
#include "core/bank/WalkTestSupport.h"

#include "core/base/MacRoman.h"
#include "core/informat/Extract.h"
#include "core/informat/Formats.h"
#include "core/prefs/Options.h"
#include "core/prefs/Settings.h"
#include "core/prefs/ZuPrefs.h"
#include "core/rules/Instructions.h"
#include "support/ScriptedPrompts.h"
#include "support/TestEnvironment.h"

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;

namespace {

// The records of a QIF text: the header, then each transaction up to and including its "^".
QStringList recordsOf(const QString& qif, QString* header)
{
    QStringList records;
    qsizetype start = qif.indexOf(u'\n') + 1;
    *header = qif.left(start);
    while (start < qif.size()) {
        const qsizetype end = qif.indexOf(u"^\n"_s, start);
        if (end < 0) {
            records.append(qif.mid(start));
            break;
        }
        records.append(qif.mid(start, end + 2 - start));
        start = end + 2;
    }
    return records;
}

} // namespace

class BankTextConversion : public IsolatedTest, public ::testing::WithParamInterface<Statement> {
protected:
    void SetUp() override
    {
        IsolatedTest::SetUp();
        freshPrefs();
        gPrefs->setObject(QVariant(QStringList()), options::listKey);
        gPrefs->setObject(settings::defaultDescriptionOutput, settings::descriptionOutput);
        gPrefs->setObject(settings::defaultMemoOutput, settings::memoOutput);
        gPrefs->setInteger(settings::defaultBccAmountsPrecision, settings::bccAmountsPrecision);
        gPrefs->synchronize();
    }

    // Reads and walks the input with the stored format, as the session does; answers the output.
    QString convert(const Statement& s, const QByteArray& input, WalkEnd& end)
    {
        const std::optional<InputFormatRecord> format =
            Formats().formatForName(text(s.firstWindow, informat::name));
        EXPECT_TRUE(format);
        if (!format)
            return {};
        BankingCreditCardQIF converter(prompts);
        FixedSession session;
        converter.setFormatters();
        converter.setHost(&session);
        ScriptedUser user(converter);
        const QByteArray bytes =
            text(*format, informat::dateStart) == u"\n"_s ? QByteArray("\n") + input : input;
        EXPECT_TRUE(converter.fromFormattedText(bytes.constData(), *format, everFrom, everTo));
        QString output = s.header;
        converter.processInstructionsAndAppendToString(&output, end.callback());
        user.answerAll();
        confirmations = user.confirmation.shown.size();
        newInstructions = user.newInstruction.shown.size();
        return output;
    }

    static inline const QDate everFrom{1900, 1, 1};
    static inline const QDate everTo{2099, 12, 31};
    qsizetype confirmations = 0;
    qsizetype newInstructions = 0;
    ScriptedPrompts prompts; // skips every transaction that cannot be read
};

TEST_P(BankTextConversion, everyTransactionReachesTheQIFAsDerivedByHand)
{
    const Statement& s = GetParam();
    const QByteArray input = readFile(corpusPath(u"csv/"_s + QLatin1StringView(s.corpus)));
    ASSERT_FALSE(input.isEmpty());
    learnFormat(s, input);
    freshPrefs(); // the format as stored in the file

    WalkEnd end;
    const QString output = convert(s, input, end);
    EXPECT_EQ(end.calls, 1);
    EXPECT_EQ(end.count, s.transactions);
    EXPECT_FALSE(end.continuation);
    EXPECT_EQ(confirmations, 0);
    if (s.transactions > 0) {
        EXPECT_GE(newInstructions, 1);
    }
    EXPECT_EQ(prompts.warnings.size(), s.unreadable);

    QString header;
    const QStringList written = recordsOf(output, &header);
    EXPECT_EQ(header, s.header);
    ASSERT_EQ(written.size(), s.transactions);

    QString expectedHeader;
    const QString expectedText =
        fromMacRoman(readFile(dataPath(u"e2e/"_s + QLatin1StringView(s.name) + u".qif"_s)));
    ASSERT_FALSE(expectedText.isEmpty()) << s.name;
    const QStringList expected = recordsOf(expectedText, &expectedHeader);
    EXPECT_EQ(expectedHeader, s.header);
    ASSERT_LE(expected.size(), written.size());
    for (qsizetype i = 0; i < expected.size(); ++i)
        EXPECT_EQ(written[i].toStdString(), expected[i].toStdString()) << s.name << " transaction " << i;
    if (!s.last.isEmpty()) {
        EXPECT_EQ(written.last().toStdString(), s.last.toStdString());
    }

    // The same file again, now that every description has its instruction and every
    // transaction is confirmed (and accepted as shown), gives the same output.
    gPrefs->setObject(QVariant(QStringList{options::textConfirmAllTransactions}), options::listKey);
    const qsizetype instructions = Instructions().numberOfInstructions();
    WalkEnd again;
    EXPECT_EQ(convert(s, input, again), output);
    EXPECT_EQ(again.count, s.transactions);
    EXPECT_EQ(confirmations, s.transactions);
    EXPECT_EQ(newInstructions, 0);
    EXPECT_EQ(Instructions().numberOfInstructions(), instructions);
}

INSTANTIATE_TEST_SUITE_P(CorpusStatements, BankTextConversion,
                         ::testing::ValuesIn(corpusStatements().begin(), corpusStatements().end()),
                         [](const ::testing::TestParamInfo<Statement>& info) {
                             QString name = QString::fromLatin1(info.param.name);
                             name.remove(u'-');
                             return name.toStdString();
                         });
