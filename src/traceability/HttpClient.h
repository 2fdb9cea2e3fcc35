#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <memory>
#include <stdexcept>

class QNetworkAccessManager;
class QObject;
class QThread;

namespace traceability {

// An HTTP status outside 2xx, with the error body as it came.
class HttpStatusError : public std::runtime_error {
public:
    HttpStatusError(int status, QByteArray body)
        : std::runtime_error("HTTP status " + std::to_string(status)), m_status(status), m_body(std::move(body)) {}
    int status() const { return m_status; }
    const QByteArray &body() const { return m_body; }

private:
    int m_status;
    QByteArray m_body;
};

// A request that got no HTTP reply. Failures of the connection itself (refused,
// unknown host, connect time-out, dropped) carry a text starting "Socket Error".
class TransportError : public std::runtime_error {
public:
    explicit TransportError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

// Names the environment variable holding an extra CA file (PEM) trusted besides the system's.
inline constexpr const char *kCaFileVariable = "VELKO_CA_FILE";

// A blocking HTTPS client. Each request waits at most connectTimeoutMs to
// connect (TCP and TLS) and readTimeoutMs between data. The exchange runs on
// the transport's own network thread while the calling thread waits without
// handling its events, so no scanner, scale or timer handler of the caller
// runs in the middle of a request. Certificates are always verified against
// the system CAs plus the file in VELKO_CA_FILE; a file that cannot be read
// fails the request.
class HttpTransport {
public:
    HttpTransport();
    ~HttpTransport();
    HttpTransport(const HttpTransport &) = delete;
    HttpTransport &operator=(const HttpTransport &) = delete;

    void setConnectTimeout(int ms) { m_connectTimeoutMs = ms; }
    void setReadTimeout(int ms) { m_readTimeoutMs = ms; }
    int connectTimeout() const { return m_connectTimeoutMs; }
    int readTimeout() const { return m_readTimeoutMs; }

    struct Reply {
        int status = 0;
        QByteArray body;
    };
    // Any status is returned; throws TransportError when there is no reply.
    Reply send(const QByteArray &method, const QUrl &url, const HeaderList &headers, const QByteArray &body);
    // Drops kept-alive connections.
    void reset();

private:
    Reply exchange(const QByteArray &method, const QUrl &url, const HeaderList &headers, const QByteArray &body);
    // Runs f on the network thread and waits for it; exceptions come back to the caller.
    template <typename F>
    void onNetworkThread(F f);

    std::unique_ptr<QThread> m_thread;
    QObject *m_context = nullptr;                 // lives on m_thread, owns the manager
    QNetworkAccessManager *m_manager = nullptr;
    int m_connectTimeoutMs = 1000;
    int m_readTimeoutMs = 1000;
};

// The traceability service's client: custom headers, a request method that
// stays as the last request left it, and addresses without scheme and host
// resolved against the previous request. Statuses outside 2xx throw HttpStatusError.
class HttpClient {
public:
    HttpClient() = default;

    HttpTransport &transport() { return m_transport; }
    HeaderList &customHeaders() { return m_headers; }
    void clearCustomHeaders() { m_headers.clear(); }
    void addCustomHeader(const QByteArray &name, const QByteArray &value) { m_headers.append({name, value}); }

    const QByteArray &method() const { return m_method; }
    void setMethod(const QByteArray &method) { m_method = method; }
    const QUrl &lastUrl() const { return m_lastUrl; }

    QByteArray get(const QString &address);
    QByteArray post(const QString &address, const QByteArray &body);
    QByteArray put(const QString &address, const QByteArray &body);

    // The address as it will be requested.
    QUrl resolve(const QString &address) const;

private:
    QByteArray request(const QByteArray &method, const QString &address, const QByteArray &body);

    HttpTransport m_transport;
    HeaderList m_headers;
    QByteArray m_method = "GET";
    QUrl m_lastUrl;
};

} // namespace traceability
