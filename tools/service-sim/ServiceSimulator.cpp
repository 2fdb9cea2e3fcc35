/*
 * Plays two web services over one TLS port, telling them apart by path and headers, and answers
 * either normally or with a fault queued beforehand. A connection's bytes pass through
 * serveRequests; each request is recorded, then handle() takes the next queued behaviour for its
 * target and replies. A client has to log in first, since the other requests need a token issued
 * here. m_mutex guards the queues, tokens, grading, recorded requests and record file, while
 * opening and closing the port is passed to the object's own thread.
 */
#include "ServiceSimulator.h"
#include "OptionChecks.h"
#include "RequestMasking.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>

namespace servicesim {

// QTcpServer would create plain sockets, so this subclass makes a QSslSocket for each connection
// instead.
class ServiceSimulator::Server : public QTcpServer {
public:
    explicit Server(ServiceSimulator *owner) : QTcpServer(owner), m_owner(owner) {}

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QSslSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        // The socket goes straight to the owner and is not added to the pending connections, so
        // newConnection and nextPendingConnection are not used for this server.
        m_owner->onNewConnection(socket);
    }

private:
    ServiceSimulator *m_owner;
};

ServiceSimulator::ServiceSimulator(const QSslCertificate &certificate, const QSslKey &key, const Credentials &credentials,
                                   QObject *parent)
    : QObject(parent), m_server(new Server(this)), m_certificate(certificate), m_key(key), m_credentials(credentials)
{
}

ServiceSimulator::~ServiceSimulator() = default;

namespace {

// Runs f on the object's thread and waits for it.
template <typename F>
void onOwnerThread(QObject *o, F f)
{
    // A blocking queued call to the current thread would wait for itself forever, so f is called
    // directly there. From another thread, the object's thread must be running its event loop or
    // the caller never returns.
    if (QThread::currentThread() == o->thread())
        f();
    else
        QMetaObject::invokeMethod(o, f, Qt::BlockingQueuedConnection);
}

QByteArray json(const QJsonObject &o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); }

} // namespace

bool ServiceSimulator::listen(const QHostAddress &address, quint16 port)
{
    m_address = address;
    m_port = port;
    bool ok = false;
    // Capturing the local `ok` by reference works because onOwnerThread returns only after the
    // lambda has run.
    onOwnerThread(this, [this, &ok] { doListen(&ok); });
    return ok;
}

void ServiceSimulator::doListen(bool *ok)
{
    *ok = m_server->isListening() || m_server->listen(m_address, m_port);
    // The port actually bound replaces the one asked for. After a listen on port 0, going down and
    // up again therefore reopens the same port, and clients keep a valid address.
    if (*ok)
        m_port = m_server->serverPort();
    else
        m_listenError = m_server->errorString();
}

void ServiceSimulator::doClose()
{
    // close() only stops new connections. The open sockets are children of m_server, which is how
    // the loop below finds them.
    m_server->close();
    // Kept-alive connections go too, so the next request finds the port closed.
    for (QSslSocket *s : m_server->findChildren<QSslSocket *>())
        s->abort();
}

quint16 ServiceSimulator::port() const { return m_port; }

QString ServiceSimulator::errorString() const { return m_listenError; }

void ServiceSimulator::setDown(bool down)
{
    bool ok = true;
    onOwnerThread(this, [this, down, &ok] {
        if (down)
            doClose();
        else
            doListen(&ok);
    });
}

void ServiceSimulator::enqueue(Target target, const Behaviour &behaviour, int times)
{
    // Behaviours are used in the order they were queued, one per request; `times` 3 makes the next
    // three requests to this target behave alike.
    QMutexLocker lock(&m_mutex);
    for (int i = 0; i < times; ++i)
        m_behaviours[target].push_back(behaviour);
}

void ServiceSimulator::setGrading(int id, const QString &name)
{
    // Id and name change under one lock, so a query cannot be answered with the new id and the old
    // name.
    QMutexLocker lock(&m_mutex);
    m_gradingId = id;
    m_gradingName = name;
}

bool ServiceSimulator::setRecordFile(const QString &path, QString *error)
{
    // The lock keeps the file from being swapped while record() is writing a line to it.
    QMutexLocker lock(&m_mutex);
    m_record.close();
    // A new file is for the owner only (requests carry the plant's data); an
    // existing one keeps its mode, and only a regular file is taken.
    return openRecordFile(m_record, path, error);
}

void ServiceSimulator::reset()
{
    // Only queued behaviours and recorded requests are dropped. Issued tokens, the grading, the
    // record file and the state of the port stay as they are.
    QMutexLocker lock(&m_mutex);
    m_behaviours.clear();
    m_requests.clear();
}

QList<RecordedRequest> ServiceSimulator::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

QList<RecordedRequest> ServiceSimulator::requestsTo(Target target) const
{
    QList<RecordedRequest> out;
    // requests() locks, copies and unlocks, so the filtering runs on a snapshot, in order of
    // arrival.
    for (const RecordedRequest &r : requests())
        if (targetOf(r) == target)
            out.append(r);
    return out;
}

// The order of the tests decides. Login paths come first, whatever headers they carry; then a
// Bearer token marks a classification query; everything else counts as an operation, unknown paths
// included.
Target ServiceSimulator::targetOf(const RecordedRequest &r)
{
    const QString p = r.pathOnly();
    if (p.endsWith(QLatin1String("/Ecotrace/Autenticacao")))
        return Target::EcoTraceLogin;
    if (p.endsWith(QLatin1String("/auth/get-token")))
        return Target::ClassificationLogin;
    if (r.header("Authorization").startsWith("Bearer "))
        return Target::ClassificationQuery;
    return Target::EcoTraceOperation;
}

Behaviour ServiceSimulator::take(Target target)
{
    QMutexLocker lock(&m_mutex);
    auto &q = m_behaviours[target];
    // With nothing queued, a default Behaviour is returned.
    if (q.empty())
        return {};
    Behaviour b = q.front();
    q.pop_front();
    return b;
}

void ServiceSimulator::record(const RecordedRequest &r)
{
    QMutexLocker lock(&m_mutex);
    // Appending and writing under one lock keeps the file in the same order as the list. The list
    // holds the request as received; masking is applied only to what is written out.
    m_requests.append(r);
    if (!m_record.isOpen())
        return;
    // Compact JSON contains no raw line breaks, so each request takes exactly one line.
    m_record.write(json(maskedRequest(r)) + '\n');
    // Flushing after each request lets another process read the line while the simulator is still
    // running.
    m_record.flush();
}

void ServiceSimulator::onNewConnection(QSslSocket *socket)
{
    // Certificate, key and signal handlers must all be in place before startServerEncryption()
    // begins the handshake at the end.
    socket->setLocalCertificate(m_certificate);
    socket->setPrivateKey(m_key);
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);   // the server asks no client certificate
    connect(socket, &QSslSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    connect(socket, &QSslSocket::disconnected, this, [this, socket] {
        // The buffer is keyed by the socket's address, which a later socket may reuse, so it must
        // go now or old bytes would be taken for the start of a new request.
        m_buffers.erase(socket);
        socket->deleteLater();
    });
    // A failed handshake also arrives here and closes the connection.
    connect(socket, &QSslSocket::errorOccurred, this, [socket](QAbstractSocket::SocketError) { socket->close(); });
    socket->startServerEncryption();
}

void ServiceSimulator::onReadyRead(QSslSocket *socket)
{
    // Recording comes before the reply, so a test that has received its answer will find the
    // request in requests().
    serveRequests(socket, m_buffers[socket], [this, socket](const RecordedRequest &r) {
        record(r);
        handle(socket, r);
    });
}

void ServiceSimulator::reply(QSslSocket *socket, int status, const QByteArray &body, const QByteArray &contentType)
{
    // The client may have gone, or the port been taken down, while a slow answer was waiting; the
    // reply is then dropped.
    if (socket->state() == QAbstractSocket::ConnectedState)
        socket->write(httpResponse(status, body, contentType));
}

void ServiceSimulator::handle(QSslSocket *socket, const RecordedRequest &r)
{
    const Target target = targetOf(r);
    // The behaviour is taken when the request arrives, not when the answer is sent. Every request
    // uses one up, even if it is later refused for its credentials or token.
    const Behaviour b = take(target);

    // The lambda copies the request, target and behaviour because a slow answer runs after
    // handle() has returned.
    auto answer = [this, r, target, b](QSslSocket *s) {
        // These two kinds answer before any login or token check, so they work for every target
        // and for clients that are not logged in.
        switch (b.kind) {
        case Behaviour::Kind::Status: {
            QByteArray body;
            // With bodyKey "error" and text "x" the body is {"error":"x"}; with an empty bodyKey
            // it is the bare text, sent as text/plain.
            if (!b.bodyKey.isEmpty())
                body = json(QJsonObject{{b.bodyKey, b.text}});
            else
                body = b.text.toUtf8();
            reply(s, b.status, body, b.bodyKey.isEmpty() ? "text/plain" : "application/json");
            return;
        }
        case Behaviour::Kind::NotJson:
            reply(s, 200, "<html><body>" + b.text.toUtf8() + "</body></html>", "text/html");
            return;
        // The other kinds first pass the normal checks of their target. A kind that the target
        // does not look at ends in its ordinary success reply.
        default:
            break;
        }
        // A body that is not a JSON object gives an empty one, so each field then reads as an
        // empty string.
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        switch (target) {
        case Target::EcoTraceLogin: {
            QMutexLocker lock(&m_mutex);
            if (body.value(QLatin1String("cnpj")).toString() != m_credentials.cnpj
                || body.value(QLatin1String("email")).toString() != m_credentials.email
                || body.value(QLatin1String("password")).toString() != m_credentials.password) {
                // The lock is released before writing to the socket, so other threads do not wait
                // for the reply.
                lock.unlock();
                reply(s, 401, json(QJsonObject{{QStringLiteral("error"), QStringLiteral("Credenciais inválidas")}}));
                return;
            }
            const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
            // Each login adds a token and the earlier ones stay valid. Operations must send one of
            // them in x-access-token.
            m_ecoTokens.insert(token);
            lock.unlock();
            reply(s, 200, json(QJsonObject{{QStringLiteral("token"), token}}));
            return;
        }
        case Target::ClassificationLogin: {
            QMutexLocker lock(&m_mutex);
            if (body.value(QLatin1String("email")).toString() != m_credentials.iaEmail
                || body.value(QLatin1String("password")).toString() != m_credentials.iaPassword) {
                lock.unlock();
                reply(s, 401, json(QJsonObject{{QStringLiteral("message"), QStringLiteral("Invalid credentials")}}));
                return;
            }
            const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
            // The two services keep separate token sets, so a token from one login is refused by
            // the other service.
            m_iaTokens.insert(token);
            lock.unlock();
            reply(s, 200, json(QJsonObject{{QStringLiteral("token"), token}}));
            return;
        }
        case Target::ClassificationQuery: {
            QMutexLocker lock(&m_mutex);
            // "Bearer " is 7 characters long, and targetOf has already found it at the front:
            // "Bearer abc" gives "abc".
            const QString token = QString::fromLatin1(r.header("Authorization").mid(7));
            const bool valid = m_iaTokens.contains(token);
            // The grading is copied under the lock, as it may be changed from another thread while
            // the reply is built.
            const int gradingId = m_gradingId;
            const QString gradingName = m_gradingName;
            lock.unlock();
            // The token is checked before the queued kind, so a bad token gives 401 even when a
            // fault was asked for.
            if (!valid) {
                reply(s, 401, json(QJsonObject{{QStringLiteral("message"), QStringLiteral("Unauthorized")}}));
                return;
            }
            if (b.kind == Behaviour::Kind::ClassificationCodeTrue) {
                reply(s, 200, json(QJsonObject{{QStringLiteral("code"), true}, {QStringLiteral("message"), b.text}}));
                return;
            }
            if (b.kind == Behaviour::Kind::ClassificationWithoutData) {
                // The reply looks successful but has no "data", which tests how a client copes
                // with the missing part.
                reply(s, 200, json(QJsonObject{{QStringLiteral("code"), false}, {QStringLiteral("message"), QStringLiteral("ok")}}));
                return;
            }
            reply(s, 200,
                  json(QJsonObject{{QStringLiteral("code"), false},
                                   {QStringLiteral("message"), QStringLiteral("ok")},
                                   {QStringLiteral("data"), QJsonObject{{QStringLiteral("gradingId"), gradingId},
                                                                        {QStringLiteral("gradingName"), gradingName}}}}));
            return;
        }
        case Target::EcoTraceOperation: {
            QMutexLocker lock(&m_mutex);
            const bool valid = m_ecoTokens.contains(QString::fromLatin1(r.header("x-access-token")));
            lock.unlock();
            // As with the classification query, the token decides before the queued kind does.
            if (!valid) {
                reply(s, 401, json(QJsonObject{{QStringLiteral("error"), QStringLiteral("Token inválido")}}));
                return;
            }
            if (b.kind == Behaviour::Kind::SuccessFalse) {
                reply(s, 200, json(QJsonObject{{QStringLiteral("success"), false}, {QStringLiteral("msg"), b.text}}));
                return;
            }
            if (b.kind == Behaviour::Kind::NoSuccess) {
                reply(s, 200, json(QJsonObject{{QStringLiteral("msg"), b.text}}));
                return;
            }
            const QUrlQuery query(r.query());
            // A GET with in_nr_sequencial is treated as a carcass lookup, whatever its path; all
            // other operations get the short confirmation at the end.
            if (r.method == QLatin1String("GET") && query.hasQueryItem(QStringLiteral("in_nr_sequencial"))) {
                // The reply is built from the query: in_nr_sequencial 12 and in_nr_lado 1 give
                // cod_barra "7891234121". The weights are fixed. A number that is missing or
                // cannot be read becomes 0 through toInt().
                QJsonObject data{
                    {QStringLiteral("dt_abate"), query.queryItemValue(QStringLiteral("in_dt_abate")) + QStringLiteral("T10:00:00")},
                    {QStringLiteral("cod_barra"), QStringLiteral("7891234") + query.queryItemValue(QStringLiteral("in_nr_sequencial"))
                                                      + query.queryItemValue(QStringLiteral("in_nr_lado"))},
                    {QStringLiteral("nr_sequencial"), query.queryItemValue(QStringLiteral("in_nr_sequencial")).toInt()},
                    {QStringLiteral("nr_lote_abate"), query.queryItemValue(QStringLiteral("in_nr_lote_abate"))},
                    {QStringLiteral("tipo_selo"), QStringLiteral("A")},
                    {QStringLiteral("pesoVivo"), 480.5},
                    {QStringLiteral("pesoCarcaca"), 260.25},
                    {QStringLiteral("pesoPagadoria"), 255},
                    {QStringLiteral("nr_lado"), query.queryItemValue(QStringLiteral("in_nr_lado")).toInt()}};
                // The field is left out altogether rather than set to null or 0, and the reply
                // still reports success.
                if (b.kind == Behaviour::Kind::BarcodeWithoutPeso)
                    data.remove(QStringLiteral("pesoCarcaca"));
                reply(s, 200, json(QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("msg"), data}}));
                return;
            }
            QJsonObject ok{{QStringLiteral("msg"), QStringLiteral("Operação registrada")}};
            // SuccessText sends the string "true" where a boolean belongs, to show whether the
            // client checks the type.
            ok.insert(QStringLiteral("success"), b.kind == Behaviour::Kind::SuccessText ? QJsonValue(QStringLiteral("true"))
                                                                                        : QJsonValue(true));
            reply(s, 200, json(ok));
            return;
        }
        }
    };

    if (b.kind == Behaviour::Kind::Slow) {
        // The socket may be deleted during the delay; the QPointer then becomes null and the
        // answer is skipped. The timer does not block, so other connections are served meanwhile.
        QPointer<QSslSocket> guard(socket);
        QTimer::singleShot(b.delayMs, this, [guard, answer] {
            if (guard)
                answer(guard);
        });
    } else {
        answer(socket);
    }
}

} // namespace servicesim
