// How good the proposals are on real statements: for each bank and card file of the corpus with
// at least 20 transactions, instructions are taught from its first half (the payee's match text
// and, where the file gives one, its category), and a proposal is made for each transaction of
// the second half that no taught instruction matches. A payee is the description's first word.
// Printed per file and in all:
//   category: of the unmatched transactions whose payee the first half taught with a category,
//             how many got that category proposed;
//   match:    of the later transactions of an unmatched transaction's payee (after it in the
//             second half), how many its proposed match text matches (prefix, letter case aside).
//
//   measure_proposals CORPUS_FOLDER
#include "core/bank/BankingCreditCardQIF.h"
#include "core/base/MacRoman.h"
#include "core/ports/Prompts.h"
#include "core/prefs/ZuPrefs.h"
#include "core/rules/AccountType.h"
#include "core/rules/Proposal.h"
#include "core/rules/RuleKeys.h"
#include "core/session/Intake.h"
#include "core/session/RunSettings.h"

#include "BenchPrompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QTextStream>

#include <cstdio>
#include <memory>
#include <variant>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

struct Read {
    QString description;
    QString category;
};

std::vector<Read> readStatement(const QString& path, Prompts& prompts)
{
    std::vector<Read> read;
    Input input;
    if (intake::readFile(path, input))
        return read;
    intake::Result classified = intake::classify(input, prompts);
    const intake::Classification* classification = std::get_if<intake::Classification>(&classified);
    if (!classification || classification->kind == intake::Classification::Kind::Text ||
        classification->accountType == InvestmentType)
        return read;
    BankingCreditCardQIF bank(prompts);
    bank.setFormatters();
    if (classification->kind == intake::Classification::Kind::QIF)
        bank.fromQIFLines(input.lines, runsettings::distantPast, runsettings::distantFuture,
                          input.skippedLines);
    else
        bank.fromOFX(input.text(), runsettings::distantPast, runsettings::distantFuture);
    for (const Transaction& t : bank.qif) {
        if (!t.isError())
            read.push_back({bank.qif.text(t.description).trimmed(), bank.qif.text(t.category)});
    }
    return read;
}

QString payeeOf(const QString& description)
{
    return description.section(u' ', 0, 0, QString::SectionSkipEmpty).toCaseFolded();
}

struct Counts {
    qint64 categoryAsked = 0, categoryRight = 0;
    qint64 laterTransactions = 0, laterMatched = 0;
    qint64 unmatched = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: measure_proposals CORPUS_FOLDER\n");
        return 2;
    }
    std::unique_ptr<ZuPrefs> store = ZuPrefs::inMemory({});
    gPrefs = store.get();
    tallyfox::bench::DefaultAnswers prompts;
    QTextStream out(stdout);
    Counts all;
    const QDir corpus(QString::fromLocal8Bit(argv[1]));
    out << "file\ttransactions\tunmatched\tcategory right/asked\tlater matched/later\n";
    for (const QString& kind : {u"ofx"_s, u"qif"_s}) {
        for (const QString& name : QDir(corpus.filePath(kind)).entryList(QDir::Files, QDir::Name)) {
            const std::vector<Read> read = readStatement(corpus.filePath(kind + u'/' + name), prompts);
            if (read.size() < 20)
                continue;
            const std::size_t half = read.size() / 2;
            QVariantList taught;
            QHash<QString, QString> taughtCategory;
            QStringList matches;
            for (std::size_t i = 0; i < half; ++i) {
                const QString match = proposal::matchText(read[i].description);
                if (match.isEmpty() || matches.contains(match, Qt::CaseInsensitive))
                    continue;
                matches.append(match);
                taught.append(
                    QVariantMap{{instr::descriptionMatch, match}, {instr::category, read[i].category}});
                if (!read[i].category.isEmpty())
                    taughtCategory.insert(payeeOf(read[i].description), read[i].category);
            }
            const proposal::Proposer proposer(taught);
            Counts file;
            for (std::size_t i = half; i < read.size(); ++i) {
                const QString& description = read[i].description;
                const bool matched =
                    std::any_of(matches.cbegin(), matches.cend(), [&description](const QString& m) {
                        return description.startsWith(m, Qt::CaseInsensitive);
                    });
                if (matched)
                    continue;
                ++file.unmatched;
                const proposal::Proposal proposed = proposer.propose(description);
                const QString payee = payeeOf(description);
                if (const auto found = taughtCategory.constFind(payee); found != taughtCategory.constEnd()) {
                    ++file.categoryAsked;
                    file.categoryRight += proposed.category == *found ? 1 : 0;
                }
                for (std::size_t j = i + 1; j < read.size(); ++j) {
                    if (payeeOf(read[j].description) != payee)
                        continue;
                    ++file.laterTransactions;
                    file.laterMatched +=
                        read[j].description.startsWith(proposed.match, Qt::CaseInsensitive) ? 1 : 0;
                }
            }
            out << kind << u'/' << name << '\t' << read.size() << '\t' << file.unmatched << '\t'
                << file.categoryRight << '/' << file.categoryAsked << '\t' << file.laterMatched << '/'
                << file.laterTransactions << '\n';
            all.unmatched += file.unmatched;
            all.categoryAsked += file.categoryAsked;
            all.categoryRight += file.categoryRight;
            all.laterTransactions += file.laterTransactions;
            all.laterMatched += file.laterMatched;
        }
    }
    out << "all\t\t" << all.unmatched << '\t' << all.categoryRight << '/' << all.categoryAsked << '\t'
        << all.laterMatched << '/' << all.laterTransactions << '\n';
    gPrefs = nullptr;
    return 0;
}
