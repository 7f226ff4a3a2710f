#pragma once

#include "core/ports/Ports.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tallyfox::outputfile {

// The output file of a run: its QIF header, the old text kept when appending, the write that
// leaves the old file whole when it fails, and the choice of another file when it cannot be
// written.

// The header that QIF output begins with: with the option "append" on, the account header of
// the account named (its type from the account list; "Port" accounts take investment QIF);
// otherwise the type line of the input's account type (none for a type that is not known).
QString qifHeader(bool appendOption, const QString& accountName, qint64 accountType);

// The file a run writes to and how it was chosen.
struct Target {
    QString path;
    bool chosenInSavePanel = false; // a new file: whatever the file held is replaced
    bool append = false;            // the append switch is on
    // The old text stays in front (with the switch on, a file not chosen in the save panel):
    // delimited output, or QIF with the option "append".
    bool appendAllowed = false;
};

// How a write ended: the file written, or the message of what failed (the output's count and the
// system's reason in it).
struct Written {
    bool ok = false;
    QString path;
    QString failure;
};

// Writes `output` (its bytes, Mac OS Roman) to the target, after the text the file holds when appending.
// Never into the store or `inputPath`.
Written write(const Target& target, const QByteArray& output, qint64 count, const QString& inputPath);

// The output could not be written (`failure` says why): asks whether to save it in another file,
// and in which, until it is written there or the user discards it (nothing).
std::optional<QString> saveElsewhere(QString failure, const QByteArray& output, qint64 count,
                                     const QString& extension, const QString& proposedName,
                                     const QString& inputPath, Ports& ports);

} // namespace tallyfox::outputfile
