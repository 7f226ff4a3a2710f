// Writes a preference store for the comparison runs: the instructions of a generated list (one
// per line of a tab-separated file written by bench/generate.py), their categories, and the
// input format of the generated bank CSV, all through the stores the application itself uses.
//
//   make_store --instructions FILE.tsv --output STORE.prefs
//
// The store is built in a private home folder and then copied to STORE.prefs whole.
#include "core/base/AppIdentity.h"
#include "core/scan/FormatKeys.h"
#include "core/informat/Formats.h"
#include "core/prefs/KeyedArchive.h"
#include "core/prefs/ZuPrefs.h"
#include "core/rules/Amounts.h"
#include "core/rules/Categories.h"
#include "core/rules/Instructions.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <set>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

// The columns of the instruction file, in order.
enum Column { Match, NewDescription, Category, Amount, AmountDescription, AmountCategory, ColumnCount };
// Must stay in step with Column: the input's first line is compared with this list as a whole, and
// the fields are then read by Column index.
const QStringList header{u"descriptionMatch"_s, u"newDescription"_s,    u"category"_s,
                         u"amount"_s,           u"amountDescription"_s, u"amountCategory"_s};

// The name the batch converter is given with --input-format; its match text is the file's header.
const QString csvFormatName = u"Bench Bank CSV"_s;

// The indices 0, 1 and 2 are the positions in the match text "Date,Description,Amount". The single
// amount column is stored under the credit key, and no debit column is given.
InputFormatRecord csvFormat()
{
    return {{informat::name, csvFormatName},
            {informat::formatType, formattype::bank},
            {informat::match, u"Date,Description,Amount"_s},
            {informat::oneTransactionPerLine, true},
            {informat::fields, fieldkind::csv},
            {informat::dateDelimiter, datedelimiter::slash},
            {informat::dateStart, u"\n"_s},
            {informat::dateEnd, u","_s},
            {informat::date, qint64(0)},
            {informat::description, qint64(1)},
            {informat::credit, qint64(2)}};
}

// Returns 1 so that main can report an error and leave with a failing exit status in one
// statement.
int fail(const QString& message)
{
    std::fprintf(stderr, "make_store: %s\n", qPrintable(message));
    return 1;
}

struct Arguments {
    QString instructions;
    QString output;
};

// Takes the two options in either order; a repeated option overwrites its earlier value. An
// unknown word, an option without a value, or a path that is missing or empty gives nullopt, which
// main answers with the usage text.
std::optional<Arguments> parseArguments(const QStringList& args)
{
    Arguments parsed;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // The bound check comes first so that ++i can't run past the end. An option given last
        // with no value falls through to the nullopt branch.
        if (i + 1 < args.size() && arg == u"--instructions")
            parsed.instructions = args.at(++i);
        else if (i + 1 < args.size() && arg == u"--output")
            parsed.output = args.at(++i);
        else
            return std::nullopt;
    }
    if (parsed.instructions.isEmpty() || parsed.output.isEmpty())
        return std::nullopt;
    return parsed;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::optional<Arguments> args = parseArguments(app.arguments());
    if (!args)
        return fail(u"usage: make_store --instructions FILE.tsv --output STORE.prefs"_s);

    QFile input(args->instructions);
    if (!input.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(u"cannot read \""_s + args->instructions + u"\": "_s + input.errorString());
    // The generated files are plain ASCII.
    QStringList lines = QString::fromLatin1(input.readAll()).split(u'\n', Qt::SkipEmptyParts);
    // takeFirst also removes the header, so from here on lines holds instructions only and its
    // size is the number expected in the store. The isEmpty test must come first, as takeFirst
    // needs a non-empty list.
    if (lines.isEmpty() || lines.takeFirst().split(u'\t') != header)
        return fail(u"\""_s + args->instructions + u"\" does not begin with the instruction file's header"_s);

    // Declared before prefs, so the folder is removed only after the store object is gone.
    QTemporaryDir home;
    if (!home.isValid())
        return fail(u"cannot make a temporary folder: "_s + home.errorString());
    qputenv("HOME", QFile::encodeName(home.path()));
    qunsetenv("XDG_CONFIG_HOME"); // the store follows HOME
    ZuPrefs prefs(applicationIdentifier());
    gPrefs = &prefs;

    qsizetype variants = 0;
    {
        // One write at the end instead of one per record.
        ZuPrefs::WriteBatch batch(gPrefs);
        Instructions instructions;
        Categories categories;
        // Category names already handed to addCategory, so that a name shared by many instructions
        // is added once.
        std::set<QString> seen;
        for (qsizetype n = 0; n < lines.size(); ++n) {
            // Empty fields are kept here, unlike in the split into lines, so a row with no amount
            // still has six fields: "SHOP", a category and four empty strings.
            const QStringList fields = lines.at(n).split(u'\t');
            if (fields.size() != ColumnCount || fields.at(Match).isEmpty())
                return fail(u"line "_s + QString::number(n + 2) + u" of \""_s + args->instructions +
                            u"\" is not an instruction"_s);
            InstructionRecord rule{{instr::descriptionMatch, fields.at(Match)},
                                   {instr::newDescription, fields.at(NewDescription)},
                                   {instr::category, fields.at(Category)}};
            // The amount variant has to be in the rule before setInstruction receives it. Without
            // an amount, the variant's description is ignored, but its category is still added
            // below.
            if (!fields.at(Amount).isEmpty()) {
                Amounts::setAmount({{amt::amount, fields.at(Amount)},
                                    {amt::amountDescription, fields.at(AmountDescription)},
                                    {amt::amountCategory, fields.at(AmountCategory)}},
                                   rule);
                ++variants;
            }
            instructions.setInstruction(rule);
            // The order of the tests matters: an empty name is never recorded, and addCategory
            // runs only when insert reports a new name. A refusal ends the program with no output
            // written.
            for (const QString& category : {fields.at(Category), fields.at(AmountCategory)}) {
                if (!category.isEmpty() && seen.insert(category).second &&
                    !categories.addCategory(category, nullptr))
                    return fail(u"the category \""_s + category + u"\" was refused"_s);
            }
        }
        Formats().addFormat(csvFormat());
        // Instructions with equal match text don't add up to separate entries, so a lower count
        // reveals them: three lines of which two share their text would leave two instructions,
        // not three.
        if (Instructions().numberOfInstructions() != lines.size())
            return fail(u"two instructions of \""_s + args->instructions + u"\" have the same match text"_s);
    }
    // Comes after the block above, whose end closes the write batch, and before the file is read
    // back from disk.
    if (!gPrefs->synchronize())
        return fail(u"cannot write the store"_s);

    QFile written(gPrefs->prefsPath());
    if (!written.open(QIODevice::ReadOnly))
        return fail(u"cannot read back the store: "_s + written.errorString());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // open or write leaves an existing output file as it was.
    QSaveFile output(args->output);
    if (!output.open(QIODevice::WriteOnly) || output.write(written.readAll()) < 0 || !output.commit())
        return fail(u"cannot write \""_s + args->output + u"\": "_s + output.errorString());
    // What the converter will load must be what was stored.
    const std::optional<QVariant> reread = KeyedArchive::readFile(args->output);
    // Compares the decoded contents with the store in memory rather than comparing bytes. An
    // unreadable file gives nullopt and fails as well.
    if (!reread || reread->toMap() != gPrefs->prefs())
        return fail(u"\""_s + args->output + u"\" does not read back as the store that was written"_s);

    std::printf("%s: %lld instructions (%lld with an amount variant), input format \"%s\"\n",
                qPrintable(args->output), static_cast<long long>(lines.size()),
                static_cast<long long>(variants), qPrintable(csvFormatName));
    // prefs is local to main, so the global pointer is cleared before the object it points to is
    // destroyed.
    gPrefs = nullptr;
    return 0;
}
