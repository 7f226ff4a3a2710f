#pragma once

#include "help/ZuHelpExport.h"

#include <QString>

#include <optional>

namespace tallyfox::helpviewer {

// Where the help viewer and the bridge meet: a folder of this user's, private to them, that holds
// the viewer's settings file, its socket and its lock. It lies in the user's runtime folder
// (XDG_RUNTIME_DIR) when that folder is this user's own and closed to others; otherwise in a
// folder of its own under the system's temporary folder. The folder is made on first use with
// mode 0700 and is used only while it is a real folder (not a link), owned by this user and
// closed to everyone else; nothing at all when it is not.
ZUHELP_EXPORT std::optional<QString> viewerFolder();

// The three entries of the folder.
ZUHELP_EXPORT QString settingsPath(const QString& folder);
ZUHELP_EXPORT QString socketPath(const QString& folder);
ZUHELP_EXPORT QString lockPath(const QString& folder);

// Checks on what another process may have left: each looks at the entry itself (a symbolic link
// is never followed) and answers true only for the kind asked for, owned by this user.
// A folder must be closed to group and others; a file must not be writable by them.
ZUHELP_EXPORT bool isPrivateFolder(const QString& path);
ZUHELP_EXPORT bool isTrustedFile(const QString& path);
ZUHELP_EXPORT bool isOwnSocket(const QString& path);

} // namespace tallyfox::helpviewer
