/*
 * Carries JSON messages, one per line, over a local socket and ties the client's end to one known
 * process. open checks the folder and the socket entry, connects, compares the system's word on
 * the peer with the expected process and user, and only then says hello; the caller gets a
 * connection only when the answer fits. request then pairs one send with one receive, which keeps
 * bytes beyond the first line in m_buffer. The encoding, event code and peer functions hold no
 * state.
 */
#include "help/ViewerProtocol.h"

#include "help/ViewerFolder.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QLocalSocket>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>
#if defined(Q_OS_MACOS)
#include <sys/un.h>
#endif

using namespace Qt::StringLiterals;

namespace tallyfox::helpviewer {

QByteArray encodeMessage(const QJsonObject& message)
{
    // Compact output has no line breaks and JSON escapes a line feed inside a text, so the one
    // added here is the only one and can end the message.
    return QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<QJsonObject> decodeMessage(const QByteArray& line)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// The highest byte comes first: 0x72617070 gives "rapp". Latin-1 maps each byte to one character,
// so eventCode gets the same number back.
QString eventName(quint32 eventID)
{
    QByteArray code(4, '\0');
    for (int i = 0; i < 4; ++i)
        code[i] = char((eventID >> (8 * (3 - i))) & 0xff);
    return QString::fromLatin1(code);
}

quint32 eventCode(const QString& name)
{
    const QByteArray code = name.toLatin1();
    // A text of another length, the empty one included, gives 0, which is neither of the two event
    // codes.
    if (code.size() != 4)
        return 0;
    quint32 value = 0;
    // The cast to quint8 matters where char is signed: a byte such as 0xE9 would otherwise widen
    // to a negative number and overwrite the bytes already gathered.
    for (char c : code)
        value = (value << 8) | quint8(c);
    return value;
}

quint32 currentUser()
{
    return quint32(::geteuid());
}

std::optional<PeerCredentials> peerCredentials(qintptr socketDescriptor)
{
    if (socketDescriptor < 0)
        return std::nullopt;
#if defined(Q_OS_LINUX)
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return std::nullopt;
    return PeerCredentials{qint64(credentials.pid), quint32(credentials.uid)};
#elif defined(Q_OS_MACOS)
    // getpeereid tells the user but not the process, so the process number takes a second query,
    // and both must succeed.
    uid_t uid = 0;
    gid_t gid = 0;
    if (::getpeereid(int(socketDescriptor), &uid, &gid) != 0)
        return std::nullopt;
    pid_t pid = 0;
    socklen_t length = sizeof pid;
    if (::getsockopt(int(socketDescriptor), SOL_LOCAL, LOCAL_PEERPID, &pid, &length) != 0)
        return std::nullopt;
    return PeerCredentials{qint64(pid), quint32(uid)};
#else
    // Without the system's word on the peer, no viewer is trusted.
    return std::nullopt;
#endif
}

ViewerConnection::ViewerConnection() : m_socket(std::make_unique<QLocalSocket>()) {}

ViewerConnection::~ViewerConnection()
{
    // Bytes still queued get up to 500 ms to leave. The state is tested again because the
    // disconnect may finish at once, and then there is nothing to wait for.
    if (m_socket->state() != QLocalSocket::UnconnectedState) {
        m_socket->disconnectFromServer();
        if (m_socket->state() != QLocalSocket::UnconnectedState)
            m_socket->waitForDisconnected(500);
    }
}

std::unique_ptr<ViewerConnection> ViewerConnection::open(const QString& folder, qint64 pid, int timeoutMs)
{
    if (pid <= 0 || !isPrivateFolder(folder))
        return nullptr;
    const QString path = socketPath(folder);
    if (!isOwnSocket(path))
        return nullptr;
    // The constructor is private, so make_unique cannot call it. Each early return below destroys
    // the connection and with it the socket.
    std::unique_ptr<ViewerConnection> connection(new ViewerConnection());
    QLocalSocket& socket = *connection->m_socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(timeoutMs))
        return nullptr;
    // The process named in the settings file must be the one listening here: a number that has
    // gone stale, or that names some other program, gets nothing.
    const auto peer = peerCredentials(socket.socketDescriptor());
    if (!peer || peer->pid != pid || peer->uid != currentUser())
        return nullptr;
    // A missing process number reads as 0, which never equals pid because pid is above 0 here.
    const auto answer = connection->request(
        QJsonObject{{message::hello, u"ZuHelp"_s}, {message::protocol, message::protocolVersion}}, timeoutMs);
    if (!answer || answer->value(message::viewer).toString() != message::viewerName ||
        answer->value(message::pid).toInteger() != pid)
        return nullptr;
    return connection;
}

bool ViewerConnection::send(const QJsonObject& message)
{
    if (m_socket->state() != QLocalSocket::ConnectedState)
        return false;
    m_socket->write(encodeMessage(message));
    // waitForBytesWritten also returns false when nothing was left to write, so an empty queue
    // counts as sent.
    return m_socket->waitForBytesWritten(1000) || m_socket->bytesToWrite() == 0;
}

std::optional<QJsonObject> ViewerConnection::receive(int timeoutMs)
{
    // One deadline covers the whole wait, so a peer that sends its bytes in small pieces cannot
    // stretch it.
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // The buffer is searched before the socket's state is tested, so a line that came in just
        // before the peer closed is still returned.
        const qsizetype end = m_buffer.indexOf('\n');
        if (end >= 0) {
            const QByteArray line = m_buffer.left(end);
            m_buffer.remove(0, end + 1);
            return decodeMessage(line);
        }
        // An answer is a short line; a peer that sends more without a line feed is not the viewer.
        if (m_buffer.size() > 64 * 1024 || deadline.hasExpired() ||
            m_socket->state() != QLocalSocket::ConnectedState)
            return std::nullopt;
        // The floor of 1 ms covers a remainder that has dropped to 0 since the test above.
        m_socket->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
        m_buffer += m_socket->readAll();
    }
}

std::optional<QJsonObject> ViewerConnection::request(const QJsonObject& message, int timeoutMs)
{
    if (!send(message))
        return std::nullopt;
    return receive(timeoutMs);
}

} // namespace tallyfox::helpviewer
