#pragma once

#include "help/ZuHelpExport.h"

#include <QByteArray>
#include <QString>
#include <QVariantMap>

// The help bridge: shows the application's help book in the help viewer, Pagelamp, a program of
// its own. The bridge never keeps a connection to the viewer: it leaves the request in the
// viewer's settings file (ViewerSettings) and then either starts the viewer or sends the running
// one an event over the viewer's socket, once it has made sure that the process named in the
// settings file is the viewer this user started (ViewerConnection). Main thread only.

namespace tallyfox {

// What the bridge knows of the running application's package. This platform has no bundle to
// ask, so the application describes itself once at start, before the first help request.
struct ZuHelpBundle {
    // The information property list; its "CFBundleHelpBookFolder" names the help book folder.
    QVariantMap infoDictionary;
    // The folder that holds the help book folder.
    QString resourcePath;
    // The application's icon as the bytes of an image file, for the viewer to show.
    QByteArray icon;
};

class ZUHELP_EXPORT ZuHelp {
public:
    // The shared instance, made on first use and kept until the process ends.
    static ZuHelp& sharedHelp();
    ZuHelp() = default;

    // Shows `path` (a page of the book; empty: the book decides) at `anchor` (may be empty).
    // Nothing is reported: a viewer that cannot be started or reached shows nothing.
    void showHelp(const QString& path, const QString& anchor);
    // Asks the viewer to quit when it shows this application's help book.
    void terminate();

    // The package description used from then on; the viewer is found beside the application
    // (see viewerPath).
    static void setMainBundle(const ZuHelpBundle& bundle);
    static const ZuHelpBundle& mainBundle();
    // The viewer program: PAGELAMP in the environment when set (tests), otherwise "Pagelamp"
    // in the running application's folder, where the build and the installation put it.
    static QString viewerPath();

    const QString& ourHelpBookFolder() const { return m_ourHelpBookFolder; }
    quint64 PSN() const { return m_psn; }

private:
    QString m_ourHelpBookFolder;
    quint64 m_psn = 0;
};

// The classic error codes of an event send, as SendAppleEventToApplication answers them.
inline constexpr qint16 noErr = 0;
inline constexpr qint16 procNotFound = -600;          // no viewer of this user with that number
inline constexpr qint16 connectionInvalid = -609;     // the viewer went away during the send
inline constexpr qint16 errAEEventNotHandled = -1708; // the viewer does not know the event
inline constexpr qint16 errAETimeout = -1712;         // the viewer did not answer in time

// Four-character event codes: reopen ('rapp') and quit ('quit').
inline constexpr quint32 fourCharCode(const char (&code)[5])
{
    return (quint32(quint8(code[0])) << 24) | (quint32(quint8(code[1])) << 16) |
           (quint32(quint8(code[2])) << 8) | quint32(quint8(code[3]));
}
inline constexpr quint32 kAEReopenApplication = fourCharCode("rapp");
inline constexpr quint32 kAEQuitApplication = fourCharCode("quit");

} // namespace tallyfox

extern "C" {
// Sends the event to the help viewer whose process number is `targetPSN` (high word, then low
// word: the process id). Nothing is sent unless that process is verified to be this user's
// viewer, listening on the viewer's socket; the answer is the error code of the send.
ZUHELP_EXPORT qint16 SendAppleEventToApplication(quint32 eventID, quint64 targetPSN);

ZUHELP_EXPORT extern const unsigned char ZuHelpVersionString[];
ZUHELP_EXPORT extern const double ZuHelpVersionNumber;
}
