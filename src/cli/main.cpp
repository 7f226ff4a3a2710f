// tallyfox-convert: converts statements with the user's Tallyfox store, without windows.
#include "cli/BatchConverter.h"
#include "cli/BatchOptions.h"
#include "core/base/AppIdentity.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace tallyfox;

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(u"tallyfox-convert"_s);
    QCoreApplication::setApplicationVersion(applicationVersion());
    QTextStream out(stdout);
    QTextStream err(stderr);

    const batch::ParsedCommandLine parsed = batch::parseCommandLine(QCoreApplication::arguments());
    switch (parsed.action) {
    case batch::ParsedCommandLine::Action::Help:
        out << batch::helpText();
        return batch::exitDone;
    case batch::ParsedCommandLine::Action::Version:
        out << u"tallyfox-convert "_s << applicationVersion() << Qt::endl;
        return batch::exitDone;
    case batch::ParsedCommandLine::Action::Error:
        err << u"tallyfox-convert: "_s << parsed.error << Qt::endl
            << u"Try 'tallyfox-convert --help' for more information."_s << Qt::endl;
        return batch::exitBadInput;
    case batch::ParsedCommandLine::Action::Convert:
        break;
    }
    // A large run's records take about as long to free as they took to build, and the system
    // takes the process's memory back at once when it ends: the converter, with its store and
    // its last session, is left for it (kept reachable, so that leak checkers see no leak).
    static batch::BatchConverter* converter = nullptr;
    converter = new batch::BatchConverter(parsed.options, out, err);
    return converter->run();
}
