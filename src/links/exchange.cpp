#include "links/exchange.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include "links/siblings.h"

namespace qw {
namespace {

// Whether the process at the other end of a socket runs as this user. The socket's folder and
// mode already keep other users out; this holds even where a folder is shared.
bool peerIsThisUser(const QLocalSocket& socket) {
#ifdef SO_PEERCRED
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == ::getuid();
#else
    (void)socket;
    return true;
#endif
}

constexpr int kStartWaitMs = 20000;
constexpr int kConnectWaitMs = 200;

}  // namespace

// ---- Connection -----------------------------------------------------------------------------

TExchangeConnection::TExchangeConnection(QLocalSocket* socket, QObject* parent) : QObject(parent), socket_(socket) {
    socket_->setParent(this);
    connect(socket_, &QLocalSocket::readyRead, this, &TExchangeConnection::readFrames);
    connect(socket_, &QLocalSocket::disconnected, this, &TExchangeConnection::closed);
}

TExchangeConnection* TExchangeConnection::Connect(const QString& name, int msecs, QObject* parent) {
    auto* socket = new QLocalSocket;
    socket->connectToServer(name);
    if (!socket->waitForConnected(msecs) || !peerIsThisUser(*socket)) {
        delete socket;
        return nullptr;
    }
    return new TExchangeConnection(socket, parent);
}

bool TExchangeConnection::Send(const TExchangeRecord& record) {
    if (!IsOpen()) return false;
    const bytestring frame = EncodeFrame(record);
    return socket_->write(frame.data(), static_cast<qint64>(frame.size())) == static_cast<qint64>(frame.size());
}

bool TExchangeConnection::SendNow(const TExchangeRecord& record, int msecs) {
    if (!Send(record)) return false;
    const QDeadlineTimer deadline(msecs);
    while (socket_->bytesToWrite() > 0)
        if (!socket_->waitForBytesWritten(static_cast<int>(deadline.remainingTime()))) return false;
    return true;
}

bool TExchangeConnection::IsOpen() const { return socket_->state() == QLocalSocket::ConnectedState; }

void TExchangeConnection::Close() { socket_->disconnectFromServer(); }

void TExchangeConnection::ReadPending(int msecs) {
    if (socket_->bytesAvailable() == 0 && socket_->state() == QLocalSocket::ConnectedState)
        socket_->waitForReadyRead(msecs);
    if (socket_->bytesAvailable() > 0) readFrames();
}

void TExchangeConnection::readFrames() {
    const QByteArray bytes = socket_->readAll();
    reader_.Append(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    TExchangeRecord record;
    for (;;) {
        const TFrameReader::TStatus status = reader_.Next(record);
        if (status == TFrameReader::fs_incomplete) return;
        if (status == TFrameReader::fs_toobig) {
            socket_->abort();
            emit refused(QString::fromLatin1(kDatablockTooBigMessage));
            return;
        }
        TDecodedRecord decoded;
        if (!DecodeRecord(record, decoded)) {
            socket_->abort();
            emit refused(QStringLiteral("A message from another program could not be read and was ignored."));
            return;
        }
        emit received(decoded, record);
        // A receiver may have closed the connection while handling the record.
        if (!IsOpen()) return;
    }
}

// ---- Server ---------------------------------------------------------------------------------

TExchangeServer::TExchangeServer(QObject* parent) : QObject(parent), server_(new QLocalServer(this)) {
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &TExchangeServer::accept);
}

bool TExchangeServer::Listen(const QString& name) {
    // Someone still answers there: that tool keeps the name. (Listening with user-only access
    // puts a new socket in place of an old one, so this cannot be left to listen() itself.)
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(kConnectWaitMs)) return false;
    // A socket left behind by a tool that ended.
    QLocalServer::removeServer(name);
    return server_->listen(name);
}

void TExchangeServer::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* connection = new TExchangeConnection(socket, this);
        connect(connection, &TExchangeConnection::received, this,
                [this, connection](const TDecodedRecord& decoded, const TExchangeRecord&) {
                    emit received(connection, decoded);
                });
        connect(connection, &TExchangeConnection::refused, this, &TExchangeServer::refused);
        connect(connection, &TExchangeConnection::closed, connection, &QObject::deleteLater);
    }
}

// ---- Sending a block to a sibling -----------------------------------------------------------

bool SendBlockToSibling(int tool, std::string_view descriptor, std::string_view data, bool startIfMissing) {
    const QString name = SiblingServerName(tool);
    const TExchangeRecord record = BlockRecord(descriptor, data);
    const auto send = [&record](TExchangeConnection* connection) {
        const bool sent = connection->SendNow(record);
        delete connection;
        return sent;
    };
    if (TExchangeConnection* connection = TExchangeConnection::Connect(name, kConnectWaitMs)) return send(connection);
    if (!startIfMissing) return false;
    const QString path = FindSiblingPath(tool);
    if (path.isEmpty()) return false;
    qint64 pid = 0;
    // An argument list and no shell: the path is the program, nothing else.
    if (!QProcess::startDetached(path, {}, QFileInfo(path).absolutePath(), &pid)) return false;
    const QDeadlineTimer deadline(kStartWaitMs);
    while (!deadline.hasExpired()) {
        if (TExchangeConnection* connection = TExchangeConnection::Connect(name, kConnectWaitMs)) return send(connection);
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0) return false;  // it ended without answering
        QThread::msleep(100);
    }
    return false;
}

}  // namespace qw
