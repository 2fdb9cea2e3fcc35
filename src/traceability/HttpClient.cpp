/*
 * Sends HTTP requests that block the caller until the answer or a failure. HttpClient resolves the
 * address, remembers it for later relative ones and turns a status outside 200 to 299 into
 * HttpStatusError. HttpTransport carries out the exchange on a thread of its own, where the
 * network manager lives, while the caller waits. Failures that bring no HTTP status, and timeouts,
 * come back as TransportError.
 */
#include "HttpClient.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QThread>
#include <QTimer>
#include <exception>

namespace traceability {

namespace {

// Runs for each https request. The certificates of the file are added to the default ones and do
// not replace them. A file that is named but cannot be read, or holds no certificate, stops the
// request instead of falling back to the defaults.
QSslConfiguration tlsConfiguration()
{
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
    const QString caFile = qEnvironmentVariable(kCaFileVariable);
    if (!caFile.isEmpty()) {
        QFile f(caFile);
        if (!f.open(QIODevice::ReadOnly))
            throw TransportError(QStringLiteral("Arquivo de certificados %1 não pode ser lido: %2")
                                     .arg(QLatin1String(kCaFileVariable), caFile));
        const QList<QSslCertificate> certs = QSslCertificate::fromData(f.readAll(), QSsl::Pem);
        if (certs.isEmpty())
            throw TransportError(QStringLiteral("Arquivo de certificados %1 sem certificados: %2")
                                     .arg(QLatin1String(kCaFileVariable), caFile));
        conf.addCaCertificates(certs);
    }
    return conf;
}

// Failures of the connection itself read "Socket Error: ..." so callers can
// tell an unreachable server from other failures.
QString transportMessage(QNetworkReply::NetworkError error, const QString &text)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return QStringLiteral("Socket Error: ") + text;
    default:
        return text;
    }
}

} // namespace

template <typename F>
void HttpTransport::onNetworkThread(F f)
{
    // A blocking queued call from the network thread to itself would deadlock, so the work runs
    // directly.
    if (QThread::currentThread() == m_thread.get()) {
        f();
        return;
    }
    // An exception must not leave through Qt's event loop, so it is caught on the network thread
    // and thrown again on the caller's. Capturing by reference works because the caller stays
    // blocked until the lambda ends.
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        m_context,
        [&] {
            try {
                f();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

HttpTransport::HttpTransport() : m_thread(std::make_unique<QThread>())
{
    m_thread->setObjectName(QStringLiteral("velko-https"));
    m_thread->start();
    // Created without a parent, since moveToThread refuses an object that has one. It receives the
    // queued calls and owns the manager, which is built on the network thread so that it belongs
    // there.
    m_context = new QObject;
    m_context->moveToThread(m_thread.get());
    onNetworkThread([this] { m_manager = new QNetworkAccessManager(m_context); });
}

HttpTransport::~HttpTransport()
{
    // The manager and its connections go on the thread they belong to.
    onNetworkThread([this] { delete m_context; });
    // Only after the deletion: once the event loop has stopped, a blocking call to this thread
    // would never return.
    m_thread->quit();
    m_thread->wait();
}

void HttpTransport::reset()
{
    onNetworkThread([this] { m_manager->clearConnectionCache(); });
}

HttpTransport::Reply HttpTransport::send(const QByteArray &method, const QUrl &url, const HeaderList &headers,
                                         const QByteArray &body)
{
    Reply out;
    onNetworkThread([&] { out = exchange(method, url, headers, body); });
    return out;
}

HttpTransport::Reply HttpTransport::exchange(const QByteArray &method, const QUrl &url, const HeaderList &headers,
                                             const QByteArray &body)
{
    QNetworkRequest request(url);
    for (const auto &h : headers)
        request.setRawHeader(h.first, h.second);
    // HTTP/1.1 keeps the header names exactly as written.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    // A redirect is not followed; its 3xx status reaches HttpClient::request, which throws it as
    // HttpStatusError.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Turns off Qt's own transfer timeout, leaving the timer below in charge.
    request.setTransferTimeout(0);
    if (url.scheme() == QLatin1String("https"))
        request.setSslConfiguration(tlsConfiguration());

    QNetworkReply *reply = nullptr;
    if (method == "GET" && body.isEmpty())
        reply = m_manager->get(request);
    else
        reply = m_manager->sendCustomRequest(request, method, body);
    // Deletes the reply on every way out, including the throws. Being declared before the loop, it
    // is destroyed after it, when the connections made with the loop as context are already gone.
    std::unique_ptr<QNetworkReply> owner(reply);

    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    bool connected = false;
    bool timedOut = false;
    // The timer first runs with the connect timeout; each sign of life restarts it with the read
    // timeout, which therefore measures silence. With 1000 ms, data arriving at 900 ms moves the
    // deadline to 1900 ms.
    auto progress = [&] {
        connected = true;
        timer.start(m_readTimeoutMs);
    };
    QObject::connect(reply, &QNetworkReply::encrypted, &loop, progress);
    // A count of zero does not show that the server was reached, so it leaves the connect timeout
    // running.
    QObject::connect(reply, &QNetworkReply::uploadProgress, &loop, [&](qint64 sent, qint64) {
        if (sent > 0)
            progress();
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop, [&](qint64 received, qint64) {
        if (received > 0)
            progress();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &loop, progress);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        // Set before abort(), which makes the reply finish with a cancellation error; the flag
        // lets the code below report a timeout instead.
        timedOut = true;
        reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(m_connectTimeoutMs);
    // A reply that has already finished will not emit finished again, so the loop would wait for a
    // signal that has passed.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    timer.stop();

    if (timedOut)
        throw TransportError(connected ? QStringLiteral("Read timed out.") : QStringLiteral("Socket Error: Connection timed out."));
    // A status means the server answered, so 404 or 500 is returned as a reply even though Qt
    // reports it as an error.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid() || status.toInt() == 0)
        throw TransportError(transportMessage(reply->error(), reply->errorString()));
    Reply out;
    out.status = status.toInt();
    out.body = reply->readAll();
    return out;
}

QUrl HttpClient::resolve(const QString &address) const
{
    const QUrl url(address);
    if (!url.scheme().isEmpty() && !url.host().isEmpty())
        return url;
    // An address without scheme or host borrows them, and the port, from the last request:
    // "v1/peso?id=3" becomes path "/v1/peso" with query "id=3" on that server. If there is no host
    // to borrow, request() rejects the result.
    QUrl resolved = m_lastUrl;
    QString path = url.path();
    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    resolved.setPath(path);
    resolved.setQuery(url.query(QUrl::FullyEncoded));
    resolved.setFragment(QString());
    return resolved;
}

QByteArray HttpClient::get(const QString &address) { return request("GET", address, QByteArray()); }

QByteArray HttpClient::post(const QString &address, const QByteArray &body) { return request("POST", address, body); }

QByteArray HttpClient::put(const QString &address, const QByteArray &body) { return request("PUT", address, body); }

QByteArray HttpClient::request(const QByteArray &method, const QString &address, const QByteArray &body)
{
    const QUrl url = resolve(address);
    if (!url.isValid() || url.host().isEmpty())
        throw TransportError(QStringLiteral("Endereço inválido: %1").arg(address));
    // Stored before sending, so they describe the request even when it fails. A rejected address
    // leaves the previous values in place.
    m_method = method;
    m_lastUrl = url;
    const HttpTransport::Reply reply = m_transport.send(method, url, m_headers, body);
    if (reply.status < 200 || reply.status > 299)
        throw HttpStatusError(reply.status, reply.body);
    return reply.body;
}

} // namespace traceability
