// Writes a preference store for the PDF statement measure (pdf-statement.sh): the input format
// of the day-first statement that tests/pdf's generator writes (tallyfox-statement-pdf ... PAGES),
// as the learning dialogue stores it for that text: the date at the start of a line with dashes,
// the day first, the fields cut at runs of blanks, one transaction a line.
//
//   make_pdf_store --output STORE.prefs
#include "core/base/AppIdentity.h"
#include "core/informat/Formats.h"
#include "core/prefs/ZuPrefs.h"
#include "core/scan/FormatKeys.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace tallyfox;
using namespace Qt::StringLiterals;

namespace {

int fail(const QString& message)
{
    std::fprintf(stderr, "make_pdf_store: %s\n", qPrintable(message));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3 || args.at(1) != u"--output"_s)
        return fail(u"usage: make_pdf_store --output STORE.prefs"_s);

    QTemporaryDir home;
    if (!home.isValid())
        return fail(u"cannot make a temporary folder: "_s + home.errorString());
    qputenv("HOME", QFile::encodeName(home.path()));
    qunsetenv("XDG_CONFIG_HOME"); // the store follows HOME
    ZuPrefs prefs(applicationIdentifier());
    gPrefs = &prefs;
    Formats().addFormat({{informat::name, u"Knab PDF"_s},
                         {informat::formatType, formattype::bank},
                         {informat::match, u"Rekeningoverzicht"_s},
                         {informat::dateStart, u"\n"_s},
                         {informat::dateEnd, u"\t"_s},
                         {informat::dateDelimiter, u"-"_s},
                         {informat::dayBeforeMonth, true},
                         {informat::fields, fieldkind::multipleBlanks},
                         {informat::oneTransactionPerLine, true},
                         {informat::date, qint64(0)},
                         {informat::description, qint64(1)},
                         {informat::memo, qint64(2)},
                         {informat::credit, qint64(3)}});
    if (!gPrefs->synchronize())
        return fail(u"cannot write the store"_s);

    QFile written(gPrefs->prefsPath());
    if (!written.open(QIODevice::ReadOnly))
        return fail(u"cannot read back the store: "_s + written.errorString());
    QSaveFile output(args.at(2));
    if (!output.open(QIODevice::WriteOnly) || output.write(written.readAll()) < 0 || !output.commit())
        return fail(u"cannot write \""_s + args.at(2) + u"\": "_s + output.errorString());
    gPrefs = nullptr;
    return 0;
}
