#pragma once

#include "core/ports/Ports.h"

#include <QString>
#include <QVariantMap>

#include <optional>

namespace tallyfox::continuationfile {

// Continuation files: the unfinished run kept as one keyed archive of its dictionary (the keys of
// namespace `continuation`), opened later to finish the run.

// Whether a dictionary holds a run that can be resumed: the transaction list, the saved output
// text and the position within the list, each of its kind, and the window's texts and switches
// (when present) of theirs.
bool isContinuation(const QVariantMap& data);

// The dictionary of the continuation file at `path`; nothing when it is no readable archive of a
// continuation.
std::optional<QVariantMap> read(const QString& path);

// How saving ended: saved or not, and the information alert that says so.
struct Saved {
    bool saved = false;
    QString title;
    QString text;
};

// Asks for a place in the save panel (a sheet over the main window, proposing `baseName`.qifk),
// writes the archive there, and asks again for another place when it cannot be written (never over
// the store or `inputPath`). A cancelled panel or giving up saves nothing.
Saved save(const QVariantMap& data, const QString& baseName, const QString& inputPath, Ports& ports);

} // namespace tallyfox::continuationfile
