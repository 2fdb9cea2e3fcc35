#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <functional>

class QAbstractSocket;

namespace servicesim {

// One request as it arrived: header names exactly as sent.
struct RecordedRequest {
    QString method;
    QString path;    // with the query string, as sent
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    QByteArray header(const QByteArray &name) const;   // case ignored; empty when missing
    bool hasHeaderExactly(const QByteArray &name) const;
    QString query() const;
    QString pathOnly() const;
};

// Limits of what the simulators take from a peer; more is malformed.
inline constexpr qsizetype kMaxHeaderBytes = 64 * 1024;
inline constexpr qsizetype kMaxBodyBytes = 8 * 1024 * 1024;

enum class Framing {
    Incomplete,   // wait for more bytes
    Complete,     // one request taken off the buffer
    Malformed,    // answer 400 and close the connection: the stream cannot be resynchronised
};

// Takes one HTTP/1.1 request off the front of `buffer`. Every line ends with
// CR LF; the body is framed only by a Content-Length of decimal digits up to
// kMaxBodyBytes (chunked bodies are not taken). Malformed gives the reason.
Framing takeHttpRequest(QByteArray &buffer, RecordedRequest &out, QString *error = nullptr);

QByteArray httpResponse(int status, const QByteArray &body, const QByteArray &contentType, bool close = false);

// The 400 reply to a malformed request, which also announces the close.
QByteArray badRequestResponse(const QString &reason);

// Reads what the socket has into `buffer` and hands every complete request to
// `handle`, in order. A malformed request is answered 400 and the connection
// closed; whatever else the peer sends is not read.
void serveRequests(QAbstractSocket *socket, QByteArray &buffer, const std::function<void(const RecordedRequest &)> &handle);

} // namespace servicesim
