/*
 * Runs a scripted HTTP/1.1 server on its own thread, so a test can put a client in front of
 * replies that are delayed, cut short or left hanging. A constructor starts the thread and returns
 * once the port is known; run() then takes connections one at a time and hands each to serve(),
 * which collects a request, records it under the mutex and plays back the pieces the responder
 * returns. The responder is called on the peer's thread, so whatever it captures is shared with
 * the test's thread. The destructor raises the stop flag that the accept and read loops poll.
 */
#include "LoopbackPeer.h"

#include "SimulatorFixture.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSslSocket>
#include <QTcpServer>
#include <sys/socket.h>

namespace testing_support {

namespace {

// Hands out accepted descriptors, so each connection can become a TLS socket.
class DescriptorServer : public QTcpServer {
public:
    QList<qintptr> accepted;

protected:
    void incomingConnection(qintptr descriptor) override { accepted.append(descriptor); }
};

// Everything written so far is with the kernel: plain bytes and their TLS records.
bool flush(QSslSocket &socket)
{
    // On a TLS socket, bytes leave the plain count when they are encrypted and then sit in the
    // encrypted one, so both must reach zero.
    while (socket.bytesToWrite() > 0 || socket.encryptedBytesToWrite() > 0)
        if (!socket.waitForBytesWritten(1000))
            return false;
    return true;
}

} // namespace

LoopbackPeer::LoopbackPeer(const TestCertificates &certs, Responder responder)
    : m_responder(std::move(responder)), m_tls(true)
{
    QFile cert(certs.certFile());
    QFile key(certs.keyFile());
    if (cert.open(QIODevice::ReadOnly))
        m_certificate = QSslCertificate(&cert, QSsl::Pem);
    if (key.open(QIODevice::ReadOnly))
        m_key = QSslKey(&key, QSsl::Rsa, QSsl::Pem);
    // The certificate and key are filled in before the thread starts, so run() can read them
    // without a lock.
    start();
    m_ready.acquire();
}

LoopbackPeer::LoopbackPeer(Responder responder) : m_responder(std::move(responder))
{
    start();
    m_ready.acquire();
}

LoopbackPeer::~LoopbackPeer()
{
    // The flag comes first, since run() leaves its loop only on it; the wait keeps the members
    // alive while the thread still uses them.
    m_stop = true;
    wait(10000);
}

QList<LoopbackPeer::Request> LoopbackPeer::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

QList<LoopbackPeer::Request> LoopbackPeer::requestsTo(const QByteArray &pathPrefix) const
{
    // Filters the copy that requests() returns, so the mutex is not held here. The prefix "/a"
    // matches "/a?x=1" and also "/ab".
    QList<Request> out;
    for (const Request &r : requests())
        if (r.path.startsWith(pathPrefix))
            out.append(r);
    return out;
}

QByteArray LoopbackPeer::reply(int status, const QByteArray &body, const QByteArray &reason)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nContent-Type: application/json\r\nContent-Length: "
         + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

void LoopbackPeer::run()
{
    DescriptorServer server;
    server.listen(QHostAddress::LocalHost, 0);
    m_port = server.serverPort();
    // Released only after the port is stored: the constructor blocked in acquire() may then hand
    // it out.
    m_ready.release();
    while (!stopping()) {
        if (server.accepted.isEmpty() && !server.waitForNewConnection(20))
            continue;
        if (server.accepted.isEmpty())
            continue;
        QSslSocket socket;
        socket.setSocketDescriptor(server.accepted.takeFirst());
        // Counted before the handshake, so a client that refuses the certificate still raises
        // connections().
        const int connection = ++m_connections;
        if (m_tls) {
            socket.setLocalCertificate(m_certificate);
            socket.setPrivateKey(m_key);
            socket.startServerEncryption();
            if (!socket.waitForEncrypted(5000))
                continue;   // the client refused the certificate or went away
        }
        serve(socket, connection);
    }
}

// Reads requests off one connection and answers each as the responder says.
void LoopbackPeer::serve(QSslSocket &socket, int connection)
{
    QByteArray buffer;
    int onConnection = 0;
    // One budget of ten seconds for the whole connection; a further request does not restart it.
    const QDeadlineTimer idle(10000);
    while (!stopping() && !idle.hasExpired()) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        qint64 length = 0;
        if (end >= 0) {
            // Splitting at the newline leaves a carriage return on each line, which trimmed()
            // removes: "Content-Length: 7\r" gives 7. The 15 is the length of the header name with
            // its colon.
            for (const QByteArray &line : buffer.left(end).split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
        }
        // With the blank line found at 60 and a length of 7, the request is complete at 71 bytes;
        // until then the loop reads on.
        if (end < 0 || buffer.size() < end + 4 + length) {
            if (socket.state() != QAbstractSocket::ConnectedState)
                return;
            socket.waitForReadyRead(20);
            buffer += socket.readAll();
            continue;
        }
        Request r;
        const QList<QByteArray> first = buffer.left(buffer.indexOf("\r\n")).split(' ');
        r.method = first.value(0);
        r.path = first.value(1);
        r.body = buffer.mid(end + 4, length);
        r.connection = connection;
        r.onConnection = ++onConnection;
        // Removes this request alone; bytes of a following one stay buffered for the next round.
        buffer.remove(0, end + 4 + length);
        int countForPath = 0;
        {
            // The request is appended before counting, so the first one for a path gets 1. The
            // lock ends before the responder runs, which may therefore call requests() itself.
            QMutexLocker lock(&m_mutex);
            m_requests.append(r);
            for (const Request &earlier : m_requests)
                countForPath += earlier.path == r.path ? 1 : 0;
        }
        const Answer answer = m_responder(r, countForPath);
        for (const Piece &p : answer.pieces) {
            if (p.delayMs > 0)
                QThread::msleep(ulong(p.delayMs));
            socket.write(p.bytes);
            // Sends each piece before the next delay starts; otherwise several could reach the
            // client together.
            flush(socket);
            if (socket.state() != QAbstractSocket::ConnectedState)
                return;
        }
        if (answer.then == Then::CloseWithoutNotify && !answer.pieces.isEmpty()) {
            // The FIN goes out after the last record; no close_notify precedes it.
            ::shutdown(int(socket.socketDescriptor()), SHUT_WR);
            while (!stopping() && socket.state() == QAbstractSocket::ConnectedState && !idle.hasExpired())
                socket.waitForReadyRead(20);
            socket.abort();
            return;
        }
        if (answer.pieces.isEmpty() || answer.then == Then::Close) {
            socket.disconnectFromHost();
            // The disconnect may already be complete, and waitForDisconnected() must not be called
            // on an unconnected socket.
            if (socket.state() != QAbstractSocket::UnconnectedState)
                socket.waitForDisconnected(1000);
            return;
        }
        // KeepAlive matches none of these branches and goes round for the next request on the same
        // socket.
        if (answer.then == Then::HoldOpen) {
            // Silent until the client gives up and closes.
            while (!stopping() && socket.state() == QAbstractSocket::ConnectedState && !idle.hasExpired())
                socket.waitForReadyRead(20);
            return;
        }
    }
}

} // namespace testing_support
