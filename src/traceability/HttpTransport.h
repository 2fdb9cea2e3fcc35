#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace traceability {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// Names the environment variable holding an extra CA file (PEM) trusted besides the system's.
inline constexpr const char *kCaFileVariable = "VELKO_CA_FILE";

// One HTTP request as it goes on the wire; header names are sent exactly as written.
struct HttpRequest {
    QByteArray method;
    QUrl url;
    HeaderList headers;
    QByteArray body;
};

// What came back. A reply that did not arrive whole (cut off, timed out, too
// large, unreadable) carries transportError, whatever its status line said.
struct HttpReply {
    int status = 0;
    QByteArray reason;        // the status line's reason phrase
    QByteArray body;
    QString transportError;   // empty when the reply arrived whole

    bool complete() const { return transportError.isEmpty(); }
    bool success() const { return complete() && status >= 200 && status <= 299; }
    // The status line as the client reports it: "HTTP/1.1 500 Internal Server Error".
    QString statusText() const;
};

// Bounds of one exchange. silenceMs is the longest wait for the next byte of
// the peer (any byte, status line and headers included); totalMs bounds the
// whole exchange however steadily the bytes trickle in.
struct HttpLimits {
    int connectMs = 1000;                          // TCP connect and TLS handshake
    int silenceMs = 1000;
    int totalMs = 10000;
    qint64 maxReplyBytes = 4 * 1024 * 1024;        // status line, headers and body
};

// Sends one request on a connection of its own and reads the reply, blocking
// the calling thread without running its event loop: no scanner, scale or
// timer handler of the caller runs in the middle of a request. The request is
// written exactly once; nothing is ever resent. Certificates are verified
// against the system CAs plus the file in VELKO_CA_FILE; a file that cannot
// be read fails the request. Failures of the connection itself (refused,
// unknown host, connect time-out) read "Socket Error: ...". A body without
// Content-Length or chunks ends with the connection: over TLS it is whole only
// when the service ended the session with close_notify; a connection that
// just closes (a TCP FIN or reset without it) leaves the reply incomplete.
HttpReply httpExchange(const HttpRequest &request, const HttpLimits &limits);

// An address without scheme and host goes to the scheme, host and port of origin.
QUrl resolveAddress(const QUrl &origin, const QString &address);

} // namespace traceability
