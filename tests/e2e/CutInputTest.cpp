// Downloads cut short: every QIF and OFX statement of the corpus, and the CSV exports whose
// input formats the tests learn, cut at every tenth of their length and read as the session
// reads them. What a cut file gives must be what the whole file gives up to the cut: the same
// transactions, field for field, each amount a number that the whole file holds, and every
// transaction the cut reaches into either whole or named as one that cannot be read. Nothing
// is converted into an amount or a transaction that is not in the input.
#include "CorpusStatements.h"
#include "core/bank/BankTestSupport.h"

#include "core/informat/Formats.h"
#include "core/scan/AmountText.h"
#include "support/ScriptedPrompts.h"

#include <QDir>
#include <QRegularExpression>

#include <set>

using namespace tallyfox;
using namespace tallyfox::test;
using namespace Qt::StringLiterals;

namespace {

// What a reader left: the records it could read, in order, and how many it named.
struct Read {
    QStringList records; // described
    QList<Decimal> amounts;
    qsizetype named = 0;
};

class CutInput : public BankTest {
protected:
    // The records of the list, their amounts as the walk normalises them.
    Read taken(qsizetype warnings)
    {
        Read read;
        read.named = warnings;
        for (qsizetype i = 0; i < converter.qif.size(); ++i) {
            QVariantMap record = transactioncodec::toDictionary(converter.qif, i);
            if (isErrorRecord(record)) {
                ++read.named;
                continue;
            }
            read.records.append(describe(record));
            const std::optional<QString> amount = converter.normalizeQIFAmountIn(record);
            const AmountText reading = AmountText::read(amount.value_or(QString()));
            EXPECT_TRUE(reading.isAmount()) << amount.value_or(QString()).toStdString();
            read.amounts.append(reading.value);
        }
        return read;
    }

    // The checks for one cut: the transactions read are the whole file's first ones, their
    // amounts are the whole file's, and with those named they account for every transaction
    // the cut reaches into (`started`).
    void expectTheWholeFilesUpToTheCut(const Read& cut, const Read& whole, qsizetype started,
                                       const QString& what)
    {
        ASSERT_LE(cut.records.size(), whole.records.size()) << what.toStdString();
        EXPECT_EQ(cut.records, whole.records.mid(0, cut.records.size())) << what.toStdString();
        const std::set<Decimal> amounts(whole.amounts.cbegin(), whole.amounts.cend());
        for (const Decimal& amount : cut.amounts)
            EXPECT_TRUE(amounts.count(amount))
                << what.toStdString() << ": " << amount.toString().toStdString();
        EXPECT_GE(cut.records.size() + cut.named, started) << what.toStdString();
        ++cuts;
        named += cut.named;
    }

    static QList<qsizetype> tenths(qsizetype size)
    {
        QList<qsizetype> points;
        for (int k = 1; k <= 9; ++k)
            points.append(size * k / 10);
        return points;
    }

    int cuts = 0;
    qsizetype named = 0; // transactions the cuts named, over all of them
};

TEST_F(CutInput, aCutQIFFileGivesTheWholeFilesTransactionsUpToTheCut)
{
    int files = 0;
    for (const QString& name : QDir(corpusPath(u"qif"_s)).entryList(QDir::Files, QDir::Name)) {
        const QString text = inputText(readFile(corpusPath(u"qif/"_s + name)));
        const IntakeQIF whole = qifAsTheIntakeLeavesIt(text);
        if (whole.kind != IntakeQIF::qif)
            continue;
        ASSERT_EQ(converter.fromQIFLines(whole.lines, everFrom, everTo), 0) << name.toStdString();
        const Read all = taken(0);
        ++files;
        for (const qsizetype at : tenths(text.size())) {
            // A cut inside the header leaves what the intake does not take for QIF.
            const IntakeQIF intake = qifAsTheIntakeLeavesIt(text.left(at));
            if (intake.kind != IntakeQIF::qif)
                continue;
            ASSERT_EQ(converter.fromQIFLines(intake.lines, everFrom, everTo), 0) << name.toStdString() << at;
            // Each "D" line begins a transaction in these files.
            const qsizetype started =
                std::count_if(intake.lines.cbegin(), intake.lines.cend(),
                              [](const QString& line) { return line.startsWith(u'D'); });
            expectTheWholeFilesUpToTheCut(taken(0), all, started, name + u" cut at "_s + QString::number(at));
        }
    }
    EXPECT_GE(files, 20);
    EXPECT_GE(cuts, 100);
    EXPECT_GT(named, 0);
    std::cout << "cut QIF files: " << cuts << " cuts, " << named << " transactions named\n";
}

TEST_F(CutInput, aCutOFXStatementGivesTheWholeStatementsTransactionsUpToTheCut)
{
    const QRegularExpression transactionTag(u"<\\s*STMTTRN\\s*>"_s,
                                            QRegularExpression::CaseInsensitiveOption);
    int files = 0;
    for (const QString& name : QDir(corpusPath(u"ofx"_s)).entryList(QDir::Files, QDir::Name)) {
        const QString text = inputText(readFile(corpusPath(u"ofx/"_s + name)));
        if (!text.contains(u"<BANKMSGSRSV"_s) && !text.contains(u"<CREDITCARDMSGSRSV"_s))
            continue;
        const bool whole = converter.fromOFX(text, everFrom, everTo);
        const Read all = taken(0);
        ++files;
        const qsizetype statementEnd = text.lastIndexOf(u"</OFX>"_s, -1, Qt::CaseInsensitive);
        for (const qsizetype at : tenths(text.size())) {
            const QString cut = text.left(at);
            // Said to be incomplete when the cut takes the statement's end.
            EXPECT_EQ(converter.fromOFX(cut, everFrom, everTo),
                      whole && statementEnd >= 0 && at >= statementEnd + 6)
                << name.toStdString() << " cut at " << at;
            // Every transaction tag gives a record, one that is read or one that is named.
            const Read read = taken(0);
            const qsizetype started = cut.count(transactionTag);
            EXPECT_EQ(read.records.size() + read.named, started) << name.toStdString() << " cut at " << at;
            expectTheWholeFilesUpToTheCut(read, all, started, name + u" cut at "_s + QString::number(at));
        }
    }
    EXPECT_GE(files, 60);
    EXPECT_GE(cuts, 500);
    EXPECT_GT(named, 0);
    std::cout << "cut OFX statements: " << cuts << " cuts, " << named << " transactions named\n";
}

TEST_F(CutInput, aCutExportGivesTheWholeExportsTransactionsUpToTheCut)
{
    // The fixture's prompts skip every transaction they show.
    for (const Statement& s : corpusStatements())
        learnFormat(s, readFile(corpusPath(u"csv/"_s + QLatin1StringView(s.corpus))));
    converter.setFormatters();
    for (const Statement& s : corpusStatements()) {
        const QByteArray bytes = readFile(corpusPath(u"csv/"_s + QLatin1StringView(s.corpus)));
        const std::optional<InputFormatRecord> format =
            Formats().formatForName(text(s.firstWindow, informat::name));
        ASSERT_TRUE(format) << s.name;
        // As the session hands the text over for a format whose dates begin after a line end.
        const QByteArray lead = text(*format, informat::dateStart) == u"\n"_s ? "\n" : "";
        auto read = [&](const QByteArray& input) {
            prompts.warnings.clear();
            EXPECT_TRUE(converter.fromFormattedText(QByteArray(lead + input).constData(), *format, everFrom,
                                                    everTo) ||
                        input.size() < bytes.size())
                << s.name;
            return taken(prompts.warnings.size());
        };
        const Read all = read(bytes);
        EXPECT_EQ(all.named, s.unreadable) << s.name;

        // Where each transaction's text ends in the input, as the engine cuts the whole text.
        Extract engine;
        const QByteArray copy = QByteArray(lead + bytes);
        ASSERT_TRUE(engine.parseTransactionsForCString(copy.constData(), *format) || all.records.isEmpty());
        QList<qsizetype> ends;
        qsizetype from = 0;
        for (const QByteArray& transaction : engine.transactionsAsLines()) {
            if (transaction.isEmpty())
                continue;
            const qsizetype at = copy.indexOf(transaction, from);
            ASSERT_GE(at, 0);
            from = at + transaction.size();
            ends.append(from - lead.size());
        }
        for (const qsizetype at : tenths(bytes.size())) {
            const Read cut = read(bytes.left(at));
            // The transactions before the cut are all there, read or named.
            const qsizetype complete =
                std::count_if(ends.cbegin(), ends.cend(), [at](qsizetype end) { return end < at; });
            expectTheWholeFilesUpToTheCut(cut, all, complete,
                                          QString::fromLatin1(s.name) + u" cut at "_s + QString::number(at));
        }
    }
    EXPECT_EQ(cuts, 9 * qsizetype(corpusStatements().size()));
    EXPECT_GT(named, 0);
    std::cout << "cut exports: " << cuts << " cuts, " << named << " transactions named\n";
}

} // namespace
