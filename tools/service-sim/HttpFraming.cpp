/*
 * Cuts HTTP/1.1 requests out of a byte stream and builds the replies, for both TLS and plain
 * sockets. serveRequests adds new bytes to a buffer the caller keeps per connection and calls
 * takeHttpRequest until no complete request is left; each one goes to the caller's handler. A
 * request stays in the buffer until its head and body have both arrived. Malformed input ends the
 * connection, because the start of the next request can no longer be found.
 */
#include "HttpFraming.h"

#include <QAbstractSocket>
#include <QJsonDocument>
#include <QJsonObject>
#include <map>

namespace servicesim {

// When a header is repeated, the first one wins.
QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

// Case matters here, unlike in header(), so a check can tell "X-Access-Token" from
// "x-access-token".
bool RecordedRequest::hasHeaderExactly(const QByteArray &name) const
{
    for (const auto &h : headers)
        if (h.first == name)
            return true;
    return false;
}

// A path without "?" and one ending in "?" both give an empty query.
QString RecordedRequest::query() const
{
    const qsizetype q = path.indexOf(u'?');
    return q < 0 ? QString() : path.mid(q + 1);
}

QString RecordedRequest::pathOnly() const
{
    const qsizetype q = path.indexOf(u'?');
    return q < 0 ? path : path.left(q);
}

namespace {

// RFC 9110 token characters (method and header names).
bool isToken(const QByteArray &s)
{
    if (s.isEmpty())
        return false;
    for (const char c : s) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')
                     || QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
        if (!ok)
            return false;
    }
    return true;
}

bool isVisible(const QByteArray &s)
{
    if (s.isEmpty())
        return false;
    // The cast is needed because char may be signed: without it bytes from 0x80 up would be
    // negative and count as control characters. They are accepted here.
    for (const char c : s)
        if (uchar(c) <= 0x20 || uchar(c) == 0x7F)
            return false;
    return true;
}

bool isDigits(const QByteArray &s)
{
    if (s.isEmpty())
        return false;
    for (const char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

Framing takeHttpRequest(QByteArray &buffer, RecordedRequest &out, QString *error)
{
    auto malformed = [error](const char *why) {
        if (error)
            *error = QString::fromLatin1(why);
        return Framing::Malformed;
    };
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    // Every line of the head ends with CR LF: a lone CR or LF is refused at
    // once rather than guessed at or waited on.
    const qsizetype headBytes = end < 0 ? buffer.size() : end + 2;
    for (qsizetype i = 0; i < headBytes; ++i) {
        const char c = buffer[i];
        // A CR that is the last byte received is let through, since its LF may still be on the
        // way.
        if ((c == '\n' && (i == 0 || buffer[i - 1] != '\r')) || (c == '\r' && i + 1 < buffer.size() && buffer[i + 1] != '\n'))
            return malformed("line not ended by CR LF");
    }
    if (end < 0) {
        // Without this limit a head that never ends would let the buffer grow for as long as the
        // peer sends.
        if (buffer.size() > kMaxHeaderBytes)
            return malformed("request head too large");
        return Framing::Incomplete;
    }
    if (end + 4 > kMaxHeaderBytes)
        return malformed("request head too large");
    // left(end) drops the final CR LF, so after the split each line except the last still carries
    // its CR. That is why the CR is chopped conditionally below.
    const QList<QByteArray> lines = buffer.left(end).split('\n');

    const QList<QByteArray> start = lines[0].chopped(lines.size() > 1 ? 1 : 0).split(' ');
    // Two spaces in a row produce an empty fourth part, so the size check refuses them.
    if (start.size() != 3 || !isToken(start[0]) || !isVisible(start[1]) || !start[2].startsWith("HTTP/1."))
        return malformed("bad request line");
    RecordedRequest r;
    r.method = QString::fromLatin1(start[0]);
    r.path = QString::fromLatin1(start[1]);

    bool haveLength = false;
    qint64 length = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = i + 1 == lines.size() ? lines[i] : lines[i].chopped(1);
        const qsizetype colon = line.indexOf(':');
        // A colon at position 0 gives an empty name, which isToken refuses. "Host : x" fails too,
        // because a space is not a token character.
        const QByteArray name = colon > 0 ? line.left(colon) : QByteArray();
        if (!isToken(name))   // also refuses folded continuation lines
            return malformed("bad header line");
        const QByteArray value = line.mid(colon + 1).trimmed();
        r.headers.append({name, value});
        if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0)
            return malformed("Transfer-Encoding is not supported");
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            // The digit check refuses signs, as in "+5", and twelve digits always fit a qint64, so
            // the conversion cannot overflow.
            bool ok = isDigits(value) && value.size() <= 12;
            const qint64 v = ok ? value.toLongLong(&ok) : -1;
            if (!ok || v > kMaxBodyBytes)
                return malformed("bad Content-Length");
            // A repeated Content-Length is accepted only if it gives the same number; otherwise
            // the end of the body would be ambiguous.
            if (haveLength && v != length)
                return malformed("conflicting Content-Length");
            haveLength = true;
            length = v;
        }
    }
    // Nothing has been removed yet, so the next call parses the head again with more body bytes
    // behind it.
    if (buffer.size() < end + 4 + length)
        return Framing::Incomplete;
    r.body = buffer.mid(end + 4, length);
    // Bytes after the body belong to the next request and stay in the buffer. `out` is written
    // only here, so it is untouched by the other results.
    buffer.remove(0, end + 4 + length);
    out = r;
    return Framing::Complete;
}

QByteArray httpResponse(int status, const QByteArray &body, const QByteArray &contentType, bool close)
{
    static const std::map<int, const char *> reasons{{200, "OK"},           {400, "Bad Request"},
                                                     {401, "Unauthorized"}, {403, "Forbidden"},
                                                     {404, "Not Found"},    {500, "Internal Server Error"},
                                                     {502, "Bad Gateway"},  {503, "Service Unavailable"}};
    const auto it = reasons.find(status);
    // A status without a listed reason still gets a valid status line, for example "HTTP/1.1 418
    // Status".
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + (it == reasons.end() ? "Status" : it->second) + "\r\n";
    out += "Content-Type: " + contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += close ? "Connection: close\r\n\r\n" : "Connection: keep-alive\r\n\r\n";
    out += body;
    return out;
}

QByteArray badRequestResponse(const QString &reason)
{
    return httpResponse(400, QJsonDocument(QJsonObject{{QStringLiteral("error"), reason}}).toJson(QJsonDocument::Compact),
                        "application/json", true);
}

void serveRequests(QAbstractSocket *socket, QByteArray &buffer, const std::function<void(const RecordedRequest &)> &handle)
{
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;   // closing after a malformed request
    buffer += socket->readAll();
    RecordedRequest r;
    QString why;
    // One read can hold several requests, or the end of one and the start of the next, so the loop
    // runs until a request is incomplete.
    for (;;) {
        const Framing f = takeHttpRequest(buffer, r, &why);
        if (f == Framing::Incomplete)
            return;
        if (f == Framing::Malformed) {
            buffer.clear();
            socket->write(badRequestResponse(why));
            // disconnectFromHost() lets the written reply go out before it closes; abort() would
            // discard it.
            socket->disconnectFromHost();
            return;
        }
        handle(r);
    }
}

} // namespace servicesim
