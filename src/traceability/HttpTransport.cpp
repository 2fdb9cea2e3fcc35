/*
 * Carries one HTTP/1.1 exchange over a fresh blocking socket, plain or TLS, and turns what arrives
 * into an HttpReply. httpExchange checks the request, connects, writes head and body, then feeds
 * received bytes to a ReplyReader until that reports completion or an error. The reader is a state
 * machine that keeps partial input between calls, so a reply may be split at any byte. Failures
 * come back as text in transportError rather than as exceptions. One deadline for connecting and
 * one for the whole exchange are shared by successive waits. resolveAddress stands apart and just
 * builds URLs.
 */
#include "HttpTransport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>

namespace traceability {

namespace {

// The system CAs plus the file named in VELKO_CA_FILE; the failure text when
// that file cannot be used.
QString loadTlsConfiguration(QSslConfiguration &conf)
{
    // The caller's conf is filled in place and the returned text is the verdict: empty means
    // usable. Starting from the default configuration keeps the system CAs, to which the file adds
    // its own.
    conf = QSslConfiguration::defaultConfiguration();
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QString caFile = qEnvironmentVariable(kCaFileVariable);
    if (caFile.isEmpty())
        return {};
    QFile f(caFile);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("Arquivo de certificados %1 não pode ser lido: %2").arg(QLatin1String(kCaFileVariable), caFile);
    const QList<QSslCertificate> certs = QSslCertificate::fromData(f.readAll(), QSsl::Pem);
    // fromData reports no parse error; a file without a readable PEM certificate just gives an
    // empty list, which would otherwise pass unnoticed.
    if (certs.isEmpty())
        return QStringLiteral("Arquivo de certificados %1 sem certificados: %2").arg(QLatin1String(kCaFileVariable), caFile);
    conf.addCaCertificates(certs);
    return {};
}

// CR and LF end a header line and would let a value start another one; NUL is refused along with
// them. An empty text passes.
bool safeHeaderText(const QByteArray &text)
{
    for (const char c : text)
        if (c == '\r' || c == '\n' || c == '\0')
            return false;
    return true;
}

// Status line, Host, the caller's headers in order, the body's length and
// "Connection: close": every request has a connection of its own.
QByteArray requestHead(const HttpRequest &request)
{
    const QUrl &url = request.url;
    // Path and query go out percent-encoded, so a space in the path becomes %20 and cannot split
    // the request line. The fragment is left out.
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray head = request.method + ' ' + target + " HTTP/1.1\r\n";
    head += "Host: " + url.adjusted(QUrl::RemoveUserInfo).authority(QUrl::FullyEncoded).toLatin1() + "\r\n";
    for (const auto &h : request.headers)
        head += h.first + ": " + h.second + "\r\n";
    // POST and PUT state their length even when it is 0, so the server knows that no body follows;
    // a GET without a body sends no length.
    if (!request.body.isEmpty() || request.method == "POST" || request.method == "PUT")
        head += "Content-Length: " + QByteArray::number(request.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    return head;
}

// Clamped at 0 because Qt's waitFor calls read -1 as waiting without limit.
int msLeft(const QDeadlineTimer &deadline) { return int(qMax<qint64>(0, deadline.remainingTime())); }

QString megabytes(qint64 bytes)
{
    // Three significant digits: 4194304 bytes give "4" and 1572864 give "1.5".
    return QString::number(double(bytes) / (1024.0 * 1024.0), 'g', 3);
}

// Reads one reply out of the bytes as they arrive: status line and headers,
// then a body framed by Content-Length, by chunks, or by the end of the
// connection.
class ReplyReader {
public:
    // A reply to HEAD may declare a Content-Length though no body follows, so the reader has to be
    // told about the method beforehand.
    ReplyReader(bool headRequest, qint64 maxBytes) : m_headRequest(headRequest), m_maxBytes(maxBytes) {}

    bool done() const { return m_step == Step::Done; }
    const QString &error() const { return m_error; }
    HttpReply &reply() { return m_reply; }

    void feed(const QByteArray &bytes)
    {
        // The limit counts raw bytes, chunk sizes and interim replies included, and is tested
        // before the bytes are stored, so memory stays bounded even for a body without a declared
        // length. Exactly maxBytes is still accepted.
        m_received += bytes.size();
        if (m_received > m_maxBytes) {
            fail(QStringLiteral("Resposta maior que o limite de %1 MB.").arg(megabytes(m_maxBytes)));
            return;
        }
        m_buffer += bytes;
        while (m_error.isEmpty() && !done() && advance()) {
        }
    }

    // The peer closed the connection. endOfData: the peer said it had sent
    // everything (TLS's close_notify); over plain HTTP nothing can say it.
    void closed(bool endOfData)
    {
        if (!m_error.isEmpty() || done())
            return;
        if (m_step == Step::Body && m_mode == Mode::UntilClose) {
            // A body without a length ends where the data ends; a connection
            // that merely dropped may have cut it anywhere.
            if (endOfData)
                m_step = Step::Done;
            else
                fail(QStringLiteral("Resposta incompleta: conexão encerrada pelo servidor antes do fim da resposta "
                                    "(sem tamanho declarado e sem o aviso de encerramento do TLS)."));
            return;
        }
        if (m_step == Step::Head && m_received == 0) {
            fail(QStringLiteral("Conexão encerrada pelo servidor sem resposta."));
            return;
        }
        QString detail;
        if (m_step == Step::Body && m_mode == Mode::Length)
            detail = QStringLiteral(" (%1 de %2 bytes)").arg(m_reply.body.size()).arg(m_length);
        fail(QStringLiteral("Resposta incompleta: conexão encerrada pelo servidor antes do fim da resposta%1.").arg(detail));
    }

private:
    enum class Step { Head, Body, Done };
    enum class Mode { None, Length, Chunked, UntilClose };
    enum class Chunk { Size, Data, DataEnd, Trailer };

    void fail(const QString &text)
    {
        // The first failure is kept, so a later one cannot hide the cause.
        if (m_error.isEmpty())
            m_error = text;
    }

    bool invalid(const QString &detail)
    {
        fail(QStringLiteral("Resposta HTTP inválida: %1.").arg(detail));
        return false;
    }

    // One step of parsing; false when more bytes are needed or parsing failed.
    bool advance()
    {
        if (m_step == Step::Head)
            return readHead();
        switch (m_mode) {
        case Mode::None:
            m_step = Step::Done;
            return false;
        case Mode::Length: {
            // Takes no more than the declared length: with length 10 and 7 bytes held, 3 come from
            // the buffer and any surplus is dropped. A length of 0 finishes here without further
            // input.
            const qint64 missing = m_length - m_reply.body.size();
            m_reply.body += m_buffer.left(missing);
            m_buffer.clear();
            if (m_reply.body.size() == m_length)
                m_step = Step::Done;
            return false;
        }
        // This mode cannot finish by itself; closed decides whether the collected body is whole.
        case Mode::UntilClose:
            m_reply.body += m_buffer;
            m_buffer.clear();
            return false;
        case Mode::Chunked:
            return readChunk();
        }
        return false;
    }

    bool readHead()
    {
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return false;
        const QList<QByteArray> lines = m_buffer.left(end).split('\n');
        // Removing the head with its blank line (4 bytes) leaves the buffer at the first body
        // byte, or at the next status line after an interim reply.
        m_buffer.remove(0, end + 4);

        const QByteArray statusLine = lines.first().trimmed();
        const QList<QByteArray> parts = statusLine.split(' ');
        bool ok = false;
        // With fewer than two parts ok stays false, and the condition below stops there before it
        // would touch parts[1].
        const int status = parts.size() >= 2 ? parts[1].toInt(&ok) : 0;
        if (!statusLine.startsWith("HTTP/1.") || !ok || parts[1].size() != 3 || status < 100)
            return invalid(QStringLiteral("linha de status \"%1\"").arg(QString::fromLatin1(statusLine.left(80))));
        if (status < 200)
            return true;   // an interim reply; the real one follows
        m_reply.status = status;
        // Skips version, code and two blanks: for "HTTP/1.1 404 Not Found" that is 8 + 3 + 2 = 13,
        // leaving "Not Found". Without a reason the result is empty.
        m_reply.reason = statusLine.mid(parts[0].size() + parts[1].size() + 2);

        // -1 stands for no Content-Length, which must stay distinct from a declared length of 0.
        qint64 length = -1;
        bool chunked = false;
        bool transferCoded = false;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                return invalid(QStringLiteral("cabeçalho \"%1\"").arg(QString::fromLatin1(line.left(80))));
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length") {
                // Digits are checked by hand because toLongLong also accepts a sign. A number too
                // large for 64 bits clears numeric in the conversion.
                bool numeric = !value.isEmpty();
                for (const char c : value)
                    numeric = numeric && c >= '0' && c <= '9';
                const qint64 n = numeric ? value.toLongLong(&numeric) : -1;
                // Repeated headers are tolerated when they agree; two different lengths would
                // leave the end of the body undecided.
                if (!numeric || (length >= 0 && n != length))
                    return invalid(QStringLiteral("Content-Length \"%1\"").arg(QString::fromLatin1(value.left(40))));
                length = n;
            } else if (name == "transfer-encoding") {
                transferCoded = true;
                // The last coding in the list frames the body: "gzip, chunked" is read as chunks,
                // whereas "gzip" alone runs to the close. The gzip coding itself is not undone
                // here.
                chunked = value.split(',').last().trimmed().toLower() == "chunked";
            }
        }
        m_step = Step::Body;
        // The order matters: these replies have no body whatever their headers say, and a transfer
        // coding outranks Content-Length.
        if (m_headRequest || status == 204 || status == 304)
            m_mode = Mode::None;
        else if (chunked)
            m_mode = Mode::Chunked;
        else if (transferCoded || length < 0)
            m_mode = Mode::UntilClose;
        else
            m_mode = Mode::Length;
        if (m_mode == Mode::Length) {
            // m_received - m_buffer.size() is what the heads took. With 250 bytes received and 50
            // still buffered, the total will be 200 + length, so an oversized reply is refused
            // before its body is awaited.
            if (m_received - m_buffer.size() + length > m_maxBytes) {
                fail(QStringLiteral("Resposta maior que o limite de %1 MB.").arg(megabytes(m_maxBytes)));
                return false;
            }
            m_length = length;
        }
        return true;
    }

    // Goes round Size, Data and DataEnd until a size of 0 leads to Trailer. The input 5 CRLF hello
    // CRLF 0 CRLF CRLF gives the body "hello". m_chunk and m_chunkLeft carry the position from one
    // feed to the next.
    bool readChunk()
    {
        switch (m_chunk) {
        case Chunk::Size: {
            const qsizetype end = m_buffer.indexOf("\r\n");
            if (end < 0)
                return false;
            QByteArray sizeText = m_buffer.left(end);
            m_buffer.remove(0, end + 2);
            // Whatever follows a semicolon is a chunk extension and is ignored; the size is
            // hexadecimal, so "1A;x=1" means 26 bytes.
            const qsizetype ext = sizeText.indexOf(';');
            if (ext >= 0)
                sizeText.truncate(ext);
            bool ok = false;
            const qint64 size = sizeText.trimmed().toLongLong(&ok, 16);
            if (!ok || size < 0)
                return invalid(QStringLiteral("tamanho de bloco \"%1\"").arg(QString::fromLatin1(sizeText.left(20))));
            m_chunkLeft = size;
            m_chunk = size == 0 ? Chunk::Trailer : Chunk::Data;
            return true;
        }
        case Chunk::Data: {
            const QByteArray part = m_buffer.left(m_chunkLeft);
            m_buffer.remove(0, part.size());
            m_reply.body += part;
            m_chunkLeft -= part.size();
            if (m_chunkLeft > 0)
                return false;
            m_chunk = Chunk::DataEnd;
            return true;
        }
        case Chunk::DataEnd:
            // A lone CR may be all that has arrived so far; judging it before both bytes are in
            // would reject a good reply.
            if (m_buffer.size() < 2)
                return false;
            if (!m_buffer.startsWith("\r\n"))
                return invalid(QStringLiteral("fim de bloco"));
            m_buffer.remove(0, 2);
            m_chunk = Chunk::Size;
            return true;
        // Trailer lines are skipped, not added to the reply; an empty line ends them and the
        // reply.
        case Chunk::Trailer: {
            const qsizetype end = m_buffer.indexOf("\r\n");
            if (end < 0)
                return false;
            m_buffer.remove(0, end + 2);
            if (end == 0)
                m_step = Step::Done;
            return true;
        }
        }
        return false;
    }

    bool m_headRequest;
    qint64 m_maxBytes;
    // Raw bytes taken in so far, those already parsed included, so it does not shrink with
    // m_buffer.
    qint64 m_received = 0;
    QByteArray m_buffer;
    Step m_step = Step::Head;
    Mode m_mode = Mode::None;
    Chunk m_chunk = Chunk::Size;
    qint64 m_length = 0;
    qint64 m_chunkLeft = 0;
    HttpReply m_reply;
    QString m_error;
};

HttpReply failure(const QString &text)
{
    HttpReply r;
    r.transportError = text;
    return r;
}

QString socketFailure(const QAbstractSocket &socket)
{
    if (socket.error() == QAbstractSocket::SocketTimeoutError)
        return QStringLiteral("Socket Error: Connection timed out.");
    return QStringLiteral("Socket Error: ") + socket.errorString();
}

} // namespace

QString HttpReply::statusText() const
{
    // The two-argument arg fills both places in one pass, so a "%1" inside the reason is left
    // alone. trimmed removes the blank that an empty reason leaves, giving "HTTP/1.1 204".
    return QStringLiteral("HTTP/1.1 %1 %2").arg(QString::number(status), QString::fromLatin1(reason)).trimmed();
}

HttpReply httpExchange(const HttpRequest &request, const HttpLimits &limits)
{
    const QUrl &url = request.url;
    const QString scheme = url.scheme().toLower();
    const bool tls = scheme == QLatin1String("https");
    if (!url.isValid() || url.host().isEmpty() || (!tls && scheme != QLatin1String("http")))
        return failure(QStringLiteral("Endereço inválido: %1").arg(url.toString()));
    // A value with a line break would add headers of its own (a token comes from a reply).
    for (const auto &h : request.headers)
        if (!safeHeaderText(h.first) || !safeHeaderText(h.second) || h.first.contains(':'))
            return failure(QStringLiteral("Cabeçalho inválido na requisição: %1").arg(QString::fromLatin1(h.first.left(40))));
    if (!safeHeaderText(request.method) || request.method.contains(' '))
        return failure(QStringLiteral("Método inválido na requisição"));

    const QDeadlineTimer total(limits.totalMs);
    // TCP connect and TLS handshake draw on this one deadline, itself capped by the total: with
    // connectMs 1000 and 300 ms spent on TCP, the handshake has 700 left.
    const QDeadlineTimer connectDeadline(qMin(limits.connectMs, msLeft(total)));
    QSslSocket socket;
    // Whether the service ended its TLS session with close_notify: only then
    // did it send all it meant to. QSslSocket tells it from a bare TCP close
    // only by the text of the remote-close error it reports first (taken
    // through the socket's own translation, so a translated build matches);
    // the transport's tests close both ways and hold it to that.
    bool closeNotify = false;
    if (tls) {
        // Attached before connecting, so a close during the handshake is seen too. The lambda runs
        // inside the waitFor calls below, on this thread.
        const QString tlsClosed = QSslSocket::tr("The TLS/SSL connection has been closed");
        QObject::connect(&socket, &QAbstractSocket::errorOccurred, &socket,
                         [&socket, &closeNotify, tlsClosed](QAbstractSocket::SocketError e) {
                             if (e == QAbstractSocket::RemoteHostClosedError && socket.errorString() == tlsClosed)
                                 closeNotify = true;
                         });
    }
    const quint16 port = quint16(url.port(tls ? 443 : 80));
    if (tls) {
        QSslConfiguration conf;
        const QString caError = loadTlsConfiguration(conf);
        if (!caError.isEmpty())
            return failure(caError);
        socket.setSslConfiguration(conf);
        socket.connectToHostEncrypted(url.host(), port);
    } else {
        socket.connectToHost(url.host(), port);
    }
    if (!socket.waitForConnected(msLeft(connectDeadline)))
        return failure(socketFailure(socket));
    if (tls && !socket.waitForEncrypted(msLeft(connectDeadline))) {
        // A refused certificate is no socket failure: the server was reached.
        if (socket.error() == QAbstractSocket::SslHandshakeFailedError)
            return failure(socket.errorString());
        return failure(socketFailure(socket));
    }

    const QString totalExpired = QStringLiteral("Tempo máximo da requisição esgotado (%1 s).")
                                     .arg(QString::number(limits.totalMs / 1000.0, 'g', 3));
    socket.write(requestHead(request));
    socket.write(request.body);
    // write has queued the data; with no event loop running, the waits here drive the sending.
    // Progress restarts the silence limit while the total keeps running down.
    while (socket.bytesToWrite() > 0) {
        // The shorter bound decides and also names the failure: with silenceMs 1000 and 300 ms of
        // the total left, wait is 300 and an expiry is reported as the total's.
        const int wait = qMin(limits.silenceMs, msLeft(total));
        if (!socket.waitForBytesWritten(wait)) {
            if (socket.error() == QAbstractSocket::SocketTimeoutError)
                return failure(wait < limits.silenceMs ? totalExpired : QStringLiteral("Write timed out."));
            return failure(socketFailure(socket));
        }
    }

    ReplyReader reader(request.method == "HEAD", limits.maxReplyBytes);
    while (!reader.done() && reader.error().isEmpty()) {
        // Buffered data is consumed before the connection state is looked at, since the last bytes
        // and the close can arrive together.
        if (socket.bytesAvailable() > 0) {
            reader.feed(socket.readAll());
            continue;
        }
        if (socket.state() != QAbstractSocket::ConnectedState || closeNotify) {
            // Over plain HTTP a close counts as the end of data, so a body without a length is
            // accepted there.
            reader.closed(closeNotify || !tls);
            break;
        }
        // Silence is what times out: every byte that arrives restarts the wait.
        const int wait = qMin(limits.silenceMs, msLeft(total));
        if (socket.waitForReadyRead(wait))
            continue;
        if (socket.bytesAvailable() > 0)
            continue;
        if (socket.error() == QAbstractSocket::SocketTimeoutError)
            return failure(wait < limits.silenceMs ? totalExpired : QStringLiteral("Read timed out."));
        // A close noticed during the wait is for the reader to judge: it may be the proper end of
        // the reply.
        if (socket.error() == QAbstractSocket::RemoteHostClosedError || socket.state() != QAbstractSocket::ConnectedState) {
            reader.closed(closeNotify || !tls);
            break;
        }
        return failure(socketFailure(socket));
    }
    socket.abort();
    // A partial status and body stay behind in the reader; the caller gets the error text with
    // status 0.
    if (!reader.error().isEmpty())
        return failure(reader.error());
    return reader.reply();
}

QUrl resolveAddress(const QUrl &origin, const QString &address)
{
    const QUrl url(address);
    if (!url.scheme().isEmpty() && !url.host().isEmpty())
        return url;
    // Starts as a copy of origin, so scheme, host and port stay. The paths are not merged: "b?x=1"
    // against an origin path "/a/c" becomes "/b?x=1".
    QUrl resolved = origin;
    QString path = url.path();
    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    resolved.setPath(path);
    // Replaced even when the address has no query, or origin's own would leak into the request.
    resolved.setQuery(url.query(QUrl::FullyEncoded));
    resolved.setFragment(QString());
    return resolved;
}

} // namespace traceability
