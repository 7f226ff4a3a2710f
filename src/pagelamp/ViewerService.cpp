/*
 * Serves the viewer's socket to clients of the same user. Each accepted socket has an entry in
 * m_clients with its unread bytes and whether it has greeted; read gathers bytes there, takes out
 * whole lines and answers them in order, and the disconnected handler drops the entry. The first
 * line must be a hello; later ones ask what is showing or name an event, which the reopen and quit
 * callbacks carry out.
 */
#include "pagelamp/ViewerService.h"

#include "help/ViewerFolder.h"
#include "help/ViewerProtocol.h"
#include "help/ZuHelp.h"

#include <QCoreApplication>
#include <QLocalSocket>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace tallyfox::pagelamp {

using namespace helpviewer;

ViewerService::ViewerService(const QString& folder, QObject* parent) : QObject(parent), m_folder(folder)
{
    // The option takes effect only if it is set before the server listens.
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &ViewerService::accept);
}

bool ViewerService::listen()
{
    const QString path = socketPath(m_folder);
    // An entry left by a viewer that crashed would make listen fail. A running viewer's entry
    // would be removed as well, so call this only when no other viewer is serving the folder.
    QLocalServer::removeServer(path);
    return m_server.listen(path);
}

void ViewerService::accept()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        const auto peer = peerCredentials(socket->socketDescriptor());
        if (!peer || peer->uid != currentUser()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        m_clients.insert(socket, Client());
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        // The socket itself is emitting this signal, so it must be deleted later, not here.
        connect(socket, &QLocalSocket::disconnected, this, [this, socket] {
            m_clients.remove(socket);
            socket->deleteLater();
        });
        // Bytes that arrived before readyRead was connected may raise no further signal, so they
        // are read now.
        read(socket);
    }
}

void ViewerService::answer(QLocalSocket* socket, const QJsonObject& message)
{
    socket->write(encodeMessage(message));
    socket->flush();
}

void ViewerService::read(QLocalSocket* socket)
{
    auto found = m_clients.find(socket);
    if (found == m_clients.end())
        return;
    found->buffer += socket->readAll();
    for (;;) {
        // abort can emit disconnected at once, which removes the entry this reference points to;
        // hence each abort below is followed by a return.
        Client& client = m_clients[socket];
        const qsizetype end = client.buffer.indexOf('\n');
        if (end < 0) {
            if (client.buffer.size() > 64 * 1024)
                socket->abort();
            return;
        }
        const auto request = decodeMessage(client.buffer.left(end));
        client.buffer.remove(0, end + 1);
        if (!request) {
            socket->abort();
            return;
        }
        if (!client.greeted) {
            // Only the presence of the hello key counts, not its value.
            if (!request->contains(message::hello)) {
                socket->abort();
                return;
            }
            client.greeted = true;
            answer(socket, {{message::viewer, message::viewerName},
                            {message::protocol, message::protocolVersion},
                            {message::pid, QCoreApplication::applicationPid()}});
            continue;
        }
        if (request->value(message::query).toString() == message::showing) {
            answer(socket, showing ? showing() : QJsonObject());
            continue;
        }
        // A missing event field reads as an empty text and gives code 0, so it is answered as not
        // handled, as is an event whose callback is not set.
        const quint32 event = eventCode(request->value(message::event).toString());
        std::function<void()> act;
        if (event == kAEReopenApplication)
            act = reopen;
        else if (event == kAEQuitApplication)
            act = quit;
        answer(socket, {{message::result, act ? noErr : errAEEventNotHandled}});
        // The answer leaves first; the event is handled from the event loop.
        if (act)
            QTimer::singleShot(0, this, act);
    }
}

} // namespace tallyfox::pagelamp
