#pragma once

#include <QHash>
#include <QJsonObject>
#include <QLocalServer>
#include <QObject>

#include <functional>

class QLocalSocket;

namespace tallyfox::pagelamp {

// The viewer's end of its socket in the viewer folder: it answers the hello of a client that runs
// as this user, then the events reopen ("rapp") and quit ("quit") and the question what the viewer
// shows. Clients of other users are cut off before anything is read. Only the process that holds
// the viewer's lock listens, so a socket left by a viewer that is gone is replaced.
class ViewerService : public QObject {
    Q_OBJECT
public:
    explicit ViewerService(const QString& folder, QObject* parent = nullptr);

    bool listen();

    // What the events do; each is called after the answer has been sent.
    std::function<void()> reopen;
    std::function<void()> quit;
    std::function<QJsonObject()> showing;

private:
    void accept();
    void read(QLocalSocket* socket);
    void answer(QLocalSocket* socket, const QJsonObject& message);

    QString m_folder;
    QLocalServer m_server;
    struct Client {
        QByteArray buffer;
        bool greeted = false;
    };
    QHash<QLocalSocket*, Client> m_clients;
};

} // namespace tallyfox::pagelamp
