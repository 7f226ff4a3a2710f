#pragma once

#include "help/ZuHelpExport.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

class QLocalSocket;

namespace tallyfox::helpviewer {

// What goes over the viewer's socket: one JSON object per line. The client opens with a hello,
// the viewer answers with its name and process number; after that the client sends events
// ("rapp" reopen, "quit") answered with a result code, or asks what the viewer shows.
namespace message {
inline constexpr int protocolVersion = 1;
inline const QString viewerName = QStringLiteral("Pagelamp");
inline const QString hello = QStringLiteral("hello");
inline const QString protocol = QStringLiteral("protocol");
inline const QString viewer = QStringLiteral("viewer");
inline const QString pid = QStringLiteral("pid");
inline const QString event = QStringLiteral("event");
inline const QString result = QStringLiteral("result");
inline const QString query = QStringLiteral("query");
inline const QString showing = QStringLiteral("showing");
// The answer to the query "showing".
inline const QString helpFolderPath = QStringLiteral("helpFolderPath");
inline const QString helpBookFolder = QStringLiteral("helpBookFolder");
inline const QString page = QStringLiteral("page");
inline const QString anchor = QStringLiteral("anchor");
inline const QString title = QStringLiteral("title");
} // namespace message

ZUHELP_EXPORT QByteArray encodeMessage(const QJsonObject& message);
// One line (without its line feed); nothing when it is not a JSON object.
ZUHELP_EXPORT std::optional<QJsonObject> decodeMessage(const QByteArray& line);

// The four-character code of an event ('rapp') and back.
ZUHELP_EXPORT QString eventName(quint32 eventID);
ZUHELP_EXPORT quint32 eventCode(const QString& name);

// Who is at the other end of a connected local socket, as the system tells it (not as the peer
// says): its process and user. Nothing where the system cannot tell.
struct PeerCredentials {
    qint64 pid = 0;
    quint32 uid = 0;
};
ZUHELP_EXPORT std::optional<PeerCredentials> peerCredentials(qintptr socketDescriptor);
ZUHELP_EXPORT quint32 currentUser();

// A connection to the running viewer of process number `pid`. It is made only when the socket
// in the viewer folder is this user's, the process listening on it is `pid` and runs as this
// user, and it answers the hello as the viewer; nothing else is ever sent before that.
class ZUHELP_EXPORT ViewerConnection {
public:
    static std::unique_ptr<ViewerConnection> open(const QString& folder, qint64 pid, int timeoutMs = 2000);
    ~ViewerConnection();
    ViewerConnection(const ViewerConnection&) = delete;
    ViewerConnection& operator=(const ViewerConnection&) = delete;

    // Sends one message and waits for the one-line answer; nothing when none came in time.
    std::optional<QJsonObject> request(const QJsonObject& message, int timeoutMs = 3000);

private:
    ViewerConnection();
    bool send(const QJsonObject& message);
    std::optional<QJsonObject> receive(int timeoutMs);

    std::unique_ptr<QLocalSocket> m_socket;
    QByteArray m_buffer;
};

} // namespace tallyfox::helpviewer
