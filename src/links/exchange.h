// The channel between the family's tools: a local socket per running tool that only the same
// user can reach, carrying the records of exchangerecord.h one frame after another.
//
// A tool listens with a TExchangeServer; another tool connects, sends its records and may keep
// the connection open to get records back (an editing dialog sends its block back on the
// connection its block came on). Everything received is outside data: a frame that claims more
// than the limit or a record that does not decode ends that connection with a message, never
// the program.
#pragma once

#include <QLocalServer>
#include <QLocalSocket>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

#include "links/exchangerecord.h"

namespace qw {

// One connection to another tool.
class TExchangeConnection : public QObject {
    Q_OBJECT

public:
    // Takes over the socket (made its child).
    explicit TExchangeConnection(QLocalSocket* socket, QObject* parent = nullptr);

    // Connects to the tool answering under `name`; nullptr when none answers within `msecs`.
    static TExchangeConnection* Connect(const QString& name, int msecs, QObject* parent = nullptr);

    // Queues the record's frame; false when the connection is closed.
    bool Send(const TExchangeRecord& record);
    // Sends and waits until the frame has left (for a tool that closes right after sending).
    bool SendNow(const TExchangeRecord& record, int msecs = 5000);
    bool IsOpen() const;
    void Close();
    // Handles what has arrived but not been read yet (before giving up a connection whose
    // peer has ended).
    void ReadPending(int msecs = 100);

signals:
    // A decoded record (the decoded form and the record itself).
    void received(const qw::TDecodedRecord& decoded, const qw::TExchangeRecord& record);
    // The peer sent something that is not a record; the connection is closed.
    void refused(const QString& message);
    void closed();

private:
    void readFrames();

    QLocalSocket* socket_;
    TFrameReader reader_;
};

// The listening end of a tool.
class TExchangeServer : public QObject {
    Q_OBJECT

public:
    explicit TExchangeServer(QObject* parent = nullptr);

    // Listens under `name` with access for this user only. A socket left behind by a tool that
    // no longer runs is replaced; a name another running tool answers under is left to it
    // (false).
    bool Listen(const QString& name);
    QString Name() const { return server_->fullServerName(); }
    bool IsListening() const { return server_->isListening(); }

signals:
    // A record from a connected tool; `from` lives until that tool disconnects.
    void received(qw::TExchangeConnection* from, const qw::TDecodedRecord& decoded);
    void refused(const QString& message);

private:
    void accept();

    QLocalServer* server_;
};

// Sends a block to a running tool (command 1) and closes the connection. When none answers
// and `startIfMissing` is set, the tool's program is started and asked again until it answers
// (or has ended, or 20 seconds passed). True when a tool took the block.
bool SendBlockToSibling(int tool, std::string_view descriptor, std::string_view data, bool startIfMissing);

}  // namespace qw
