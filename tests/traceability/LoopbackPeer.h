#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>

class QSslSocket;

namespace testing_support {

class TestCertificates;

// An HTTPS peer on a loopback port that misbehaves on purpose: it cuts
// replies, trickles them, goes silent, drops connections with or without
// TLS's close_notify. It runs on its own thread with blocking sockets and
// records every request it reads. Without certificates it speaks plain HTTP
// (for the client's refusal to send credentials there).
class LoopbackPeer : public QThread {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        QByteArray body;
        int connection = 0;   // 1 for the first connection accepted
        int onConnection = 0; // 1 for the first request read on that connection
    };
    // Bytes written after waiting delayMs.
    struct Piece {
        QByteArray bytes;
        int delayMs = 0;
    };
    enum class Then {
        Close,               // TLS close_notify, then the TCP FIN
        CloseWithoutNotify,  // the TCP FIN alone: the connection dropped, not ended by the peer's TLS
        KeepAlive,
        HoldOpen,
    };
    struct Answer {
        QList<Piece> pieces;   // none: the connection closes without a reply
        Then then = Then::Close;
    };
    using Responder = std::function<Answer(const Request &request, int countForPath)>;

    // HTTPS with the throw-away server certificate (the client trusts its CA through VELKO_CA_FILE).
    LoopbackPeer(const TestCertificates &certs, Responder responder);
    // Plain HTTP.
    explicit LoopbackPeer(Responder responder);
    ~LoopbackPeer() override;

    quint16 port() const { return m_port; }
    QString baseUrl() const
    {
        return QStringLiteral("%1://127.0.0.1:%2").arg(m_tls ? QLatin1String("https") : QLatin1String("http")).arg(m_port);
    }
    QList<Request> requests() const;
    QList<Request> requestsTo(const QByteArray &pathPrefix) const;
    int connections() const { return m_connections; }

    // A whole reply with Content-Length.
    static QByteArray reply(int status, const QByteArray &body, const QByteArray &reason = "OK");

protected:
    void run() override;

private:
    void serve(QSslSocket &socket, int connection);
    bool stopping() const { return m_stop.load(); }

    Responder m_responder;
    bool m_tls = false;
    QSslCertificate m_certificate;
    QSslKey m_key;
    QSemaphore m_ready;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    mutable QMutex m_mutex;
    QList<Request> m_requests;
};

} // namespace testing_support
