/*
 * Exercises the blocking httpExchange call and resolveAddress over real loopback connections, so
 * headers, framing, time-outs and certificate checks are tested end to end. One in-process
 * simulator serves the well-formed traffic and is put back to a known state before each test
 * function and data row. Replies broken at the byte level come from a LoopbackPeer created for the
 * single exchange, with answerFor turning a row's situation name into raw bytes and a way of
 * closing. The outcomes tested are a complete reply, which may still carry an error status, and a
 * transport failure, recognised by its message text. The last test starts the simulator executable
 * as a child process and steers it through its control port.
 */
#include "LoopbackPeer.h"
#include "SimulatorFixture.h"

#include "traceability/HttpTransport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <QTest>

using namespace traceability;
using servicesim::Behaviour;
using servicesim::Target;

using testing_support::LoopbackPeer;

namespace {

HttpRequest request(const QByteArray &method, const QString &url, const HeaderList &headers, const QByteArray &body)
{
    HttpRequest r;
    r.method = method;
    r.url = QUrl(url);
    r.headers = headers;
    r.body = body;
    return r;
}

using Piece = LoopbackPeer::Piece;
using Then = LoopbackPeer::Then;

// What the misbehaving peer answers in each situation.
LoopbackPeer::Answer answerFor(const QString &situation)
{
    // Situations are matched by exact name, so a name used in misbehavingPeer_data has to be
    // spelled the same here. A name without a branch, such as "no reply", returns the default
    // Answer with no pieces, and that row expects the connection to end without a single byte of
    // reply.
    LoopbackPeer::Answer a;
    if (situation == QLatin1String("whole")) {
        a.pieces = {{LoopbackPeer::reply(200, "{\"ok\":1}"), 0}};
    } else if (situation == QLatin1String("cut body")) {
        // The body sent is 13 bytes long against 100 declared, and the "cut body" row expects
        // exactly those two numbers in the error text. Changing this literal means changing that
        // row as well.
        a.pieces = {{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"success\":tr", 0}};
    } else if (situation == QLatin1String("cut error body")) {
        a.pieces = {{"HTTP/1.1 500 Internal Server Error\r\nContent-Length: 50\r\n\r\n{\"error\":", 0}};
    } else if (situation == QLatin1String("chunked")) {
        // Two chunks of 5 and 6 bytes join to "hello world". The ";x=1" after the second size is a
        // chunk extension, which has to be skipped when the size is read and must not end up in
        // the body.
        a.pieces = {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6;x=1\r\n world\r\n0\r\n\r\n", 0}};
    } else if (situation == QLatin1String("cut chunked")) {
        // One complete chunk but no terminating zero-size chunk. The close falls on a chunk
        // boundary, so the missing last chunk is the sole sign that the body is incomplete.
        a.pieces = {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n", 0}};
    } else if (situation == QLatin1String("until close") || situation == QLatin1String("plain: until close")) {
        a.pieces = {{"HTTP/1.1 200 OK\r\n\r\nplain body", 0}};
    } else if (situation == QLatin1String("until close, dropped")) {
        a.pieces = {{"HTTP/1.1 200 OK\r\n\r\n{\"success\":tr", 0}};
        // The bytes stop in the middle of the JSON, and with no declared length nothing in the
        // HTTP framing shows it. The missing TLS close_notify is what tells this reply apart from
        // the "until close" one.
        a.then = Then::CloseWithoutNotify;
    } else if (situation == QLatin1String("HTTP/1.0 until close")) {
        a.pieces = {{"HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n{\"success\":true}", 0}};
    } else if (situation == QLatin1String("HTTP/1.0 until close, dropped")) {
        a.pieces = {{"HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n{\"success\":tr", 0}};
        a.then = Then::CloseWithoutNotify;
    } else if (situation == QLatin1String("transfer-coded until close, dropped")) {
        // A Transfer-Encoding other than chunked gives the body neither a length nor a last chunk,
        // so its end depends on the close just as if the header were absent.
        a.pieces = {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: identity\r\n\r\n{\"success\":tr", 0}};
        a.then = Then::CloseWithoutNotify;
    } else if (situation == QLatin1String("whole, dropped")) {
        a.pieces = {{LoopbackPeer::reply(200, "{\"ok\":1}"), 0}};
        a.then = Then::CloseWithoutNotify;
    } else if (situation == QLatin1String("chunked, dropped")) {
        a.pieces = {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\n\r\n", 0}};
        a.then = Then::CloseWithoutNotify;
    } else if (situation == QLatin1String("interim reply")) {
        // Both replies travel in one piece, so the final reply may already be in the buffer when
        // the interim one has been parsed. The bytes after the first blank line must be kept and
        // read as a new status line, giving 201 and "ok".
        a.pieces = {{"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\nok", 0}};
    } else if (situation == QLatin1String("negative length")) {
        a.pieces = {{"HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n", 0}};
        // Holding the connection open makes the header the one thing that can produce the expected
        // error. Waiting for a body or for a close would end in a read time-out instead, and the
        // row would fail.
        a.then = Then::HoldOpen;
    } else if (situation == QLatin1String("no HTTP")) {
        a.pieces = {{"SSH-2.0-OpenSSH_9.2\r\n\r\n", 0}};
    } else if (situation == QLatin1String("announced too large")) {
        a.pieces = {{"HTTP/1.1 200 OK\r\nContent-Length: 5000000\r\n\r\n", 0}};
        // No body byte follows, so the size limit has to be applied to the announced 5000000 bytes
        // as soon as the headers are read. Otherwise the row would end in a time-out.
        a.then = Then::HoldOpen;
    } else if (situation == QLatin1String("streamed too large")) {
        // Nothing declares a size here, so the limit has to be enforced while the body is being
        // received. 5 * 1024 * 1024 is 5242880 bytes, which is above 4 MB.
        a.pieces = {{"HTTP/1.1 200 OK\r\n\r\n" + QByteArray(5 * 1024 * 1024, 'x'), 0}};
    } else if (situation == QLatin1String("silent after headers")) {
        // Five of the ten declared bytes arrive and then nothing more, with the connection still
        // open. The silence limit, set to 300 ms in this row, is what ends the wait.
        a.pieces = {{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n01234", 0}};
        a.then = Then::HoldOpen;
    } else if (situation.startsWith(QLatin1String("trickle"))) {
        // Status line and headers a few bytes at a time, each gap shorter than the silence allowed.
        const QByteArray whole = LoopbackPeer::reply(200, "{\"ok\":1}");
        // Offsets 0, 4, ... 44 make twelve pieces of 4 bytes, and the append after the loop adds
        // whatever is left from byte 48 on. That gives thirteen pieces and about 1300 ms in all,
        // the figures the two trickle rows are built on.
        for (qsizetype i = 0; i < 48; i += 4)
            a.pieces.append({whole.mid(i, 4), 100});
        a.pieces.append({whole.mid(48), 100});
    }
    return a;
}

} // namespace

// The HTTPS transport against the simulator (headers, status bodies,
// time-outs, certificates) and against a loopback TLS peer that misbehaves.
class TestHttpTransport : public QObject {
    Q_OBJECT

private:
    // Declared before m_server, so it is destroyed after it. It also supplies the certificates for
    // each TLS peer and for the simulator executable, so it has to last for the whole run.
    std::unique_ptr<testing_support::TestCertificates> m_certs;
    std::unique_ptr<testing_support::RunningSimulator> m_server;

    // Built from default-constructed Credentials. QJsonObject keeps its keys sorted and the output
    // is compact, so repeated calls give identical bytes, which lets headersAndBodies compare the
    // recorded login body with a fresh call.
    QByteArray loginBody() const
    {
        const servicesim::Credentials c;
        return QJsonDocument(QJsonObject{{"cnpj", c.cnpj}, {"email", c.email}, {"password", c.password}})
            .toJson(QJsonDocument::Compact);
    }

    // An empty base means the in-process simulator, which must then be running.
    // simulatorExecutableAndControlPort passes the address of the child process instead.
    HttpRequest loginRequest(const QString &base = QString()) const
    {
        return request("POST", (base.isEmpty() ? m_server->baseUrl() : base) + QStringLiteral("/Ecotrace/Autenticacao"),
                       {{"Cache-Control", "no-cache"}, {"Content-Type", "application/json"}}, loginBody());
    }

    // Returns an empty string when the exchange fails, the body is not JSON or it has no "token",
    // because each parsing step falls back to an empty value. Callers that depend on the login
    // itself check for that. Each call also adds a request to the simulator's record, which counts
    // where a test compares the number of requests.
    QString login()
    {
        const HttpReply reply = httpExchange(loginRequest(), HttpLimits());
        return QJsonDocument::fromJson(reply.body).object().value(QLatin1String("token")).toString();
    }

private slots:
    // Qt Test runs none of the test functions if a check fails here, so the others may use m_certs
    // and m_server without testing them for null.
    void initTestCase()
    {
        m_certs = std::make_unique<testing_support::TestCertificates>();
        QVERIFY2(m_certs->ok(), qPrintable(m_certs->error()));
        m_server = std::make_unique<testing_support::RunningSimulator>(*m_certs);
        QVERIFY(m_server->port() != 0);
    }

    // Qt Test calls this before every test function and again before every data row.
    // transportFailures relies on it: its rows change or unset the CA variable, which is
    // process-wide, and the next row has to start with the right CA file and an empty request
    // record.
    void init()
    {
        qputenv(kCaFileVariable, m_certs->caFile().toLocal8Bit());
        m_server->sim().reset();
        m_server->sim().setDown(false);
    }

    void cleanupTestCase()
    {
        m_server.reset();
        qunsetenv(kCaFileVariable);
    }

    void headersAndBodies()
    {
        const QString token = login();
        QVERIFY(!token.isEmpty());

        // The lower-case "t" in "Content-type" is deliberate and differs from the login request.
        // The checks on the recorded requests below require each spelling to arrive unchanged, so
        // normalising header names here or in the transport would break them.
        const HeaderList opHeaders{{"Cache-Control", "no-cache"}, {"Content-type", "application/json"},
                                   {"x-access-token", token.toUtf8()}};
        const HttpReply reply = httpExchange(
            request("POST", m_server->baseUrl() + QStringLiteral("/Ecotrace/EnviaClassificacaoAbate"), opHeaders, "{\"a\":1}"),
            HttpLimits());
        QVERIFY2(reply.success(), qPrintable(reply.transportError));
        QCOMPARE(QJsonDocument::fromJson(reply.body).object().value(QLatin1String("success")).toBool(), true);

        // A local copy, so the references to its elements taken below stay valid while the GET
        // further down adds to the simulator's own record. The size of 2 stands for the login and
        // the operation, with nothing sent twice.
        const auto requests = m_server->sim().requests();
        QCOMPARE(requests.size(), 2);
        const auto &loginReq = requests[0];
        QCOMPARE(loginReq.method, QStringLiteral("POST"));
        QCOMPARE(loginReq.path, QStringLiteral("/Ecotrace/Autenticacao"));
        QVERIFY(loginReq.hasHeaderExactly("Content-Type"));
        QCOMPARE(loginReq.header("Cache-Control"), QByteArray("no-cache"));
        QCOMPARE(loginReq.body, loginBody());
        const auto &op = requests[1];
        QCOMPARE(op.method, QStringLiteral("POST"));
        QCOMPARE(op.path, QStringLiteral("/Ecotrace/EnviaClassificacaoAbate"));
        QVERIFY(op.hasHeaderExactly("Content-type"));
        QVERIFY(!op.hasHeaderExactly("Content-Type"));
        QCOMPARE(op.header("x-access-token"), token.toUtf8());
        QCOMPARE(op.body, QByteArray("{\"a\":1}"));

        // A GET with a query string and no body.
        const QString query = QStringLiteral("/Ecotrace/SolicitaCodigoBarras?in_dt_abate=2024-03-07&in_nr_sequencial=15&in_nr_lote_abate=7-1&in_nr_lado=2");
        QVERIFY(httpExchange(request("GET", m_server->baseUrl() + query, opHeaders, QByteArray()), HttpLimits()).success());
        QCOMPARE(m_server->sim().requests().last().method, QStringLiteral("GET"));
        QCOMPARE(m_server->sim().requests().last().path, query);
        QVERIFY(m_server->sim().requests().last().body.isEmpty());
    }

    void addressResolution_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("expected");
        QTest::newRow("path") << "/Ecotrace/AtualizaPeso" << "https://127.0.0.1:8443/Ecotrace/AtualizaPeso";
        // The path is taken from the root of the host, not from the folder of the login address.
        // Ordinary relative URL resolution against /Ecotrace/Autenticacao would give
        // /Ecotrace/Ecotrace/AtualizaPeso instead.
        QTest::newRow("path without slash") << "Ecotrace/AtualizaPeso" << "https://127.0.0.1:8443/Ecotrace/AtualizaPeso";
        QTest::newRow("path and query") << "/Ecotrace/SolicitaCodigoBarras?in_nr_lado=2"
                                        << "https://127.0.0.1:8443/Ecotrace/SolicitaCodigoBarras?in_nr_lado=2";
        QTest::newRow("full URL") << "https://other.example:9443/x" << "https://other.example:9443/x";
    }

    // A resource row holding only a path goes to the service the login reached.
    void addressResolution()
    {
        QFETCH(QString, address);
        QFETCH(QString, expected);
        QCOMPARE(resolveAddress(QUrl(QStringLiteral("https://127.0.0.1:8443/Ecotrace/Autenticacao")), address).toString(), expected);
    }

    // The caller's thread is blocked while a request runs: its own events (a
    // scanner packet, a scale text, a timer) wait until the reply is in.
    void callerEventsWaitForTheReply()
    {
        bool requestRunning = true;
        bool ranDuringRequest = false;
        bool ran = false;
        // A zero timer is due the next time this thread's event loop runs. If httpExchange ran a
        // nested event loop in this thread, the lambda would fire while requestRunning is still
        // true. When it blocks as intended, the timer waits for the event processing inside
        // QTRY_VERIFY, after the flag has been cleared.
        QTimer::singleShot(0, [&] {
            ran = true;
            ranDuringRequest = requestRunning;
        });
        QVERIFY(!login().isEmpty());
        requestRunning = false;
        QTRY_VERIFY(ran);
        QVERIFY(!ranDuringRequest);
    }

    void errorStatusCarriesBody_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("bodyKey");
        QTest::addColumn<QString>("text");
        QTest::newRow("400 error") << 400 << "error" << QStringLiteral("Lote inválido");
        QTest::newRow("500 message") << 500 << "message" << QStringLiteral("Erro interno");
        // An empty key means the text is the whole body and not a JSON field, so the test compares
        // the raw bytes decoded as UTF-8.
        QTest::newRow("503 raw") << 503 << "" << QStringLiteral("Service Unavailable");
    }

    void errorStatusCarriesBody()
    {
        QFETCH(int, status);
        QFETCH(QString, bodyKey);
        QFETCH(QString, text);
        const QString token = login();
        Behaviour b;
        b.kind = Behaviour::Kind::Status;
        b.status = status;
        b.bodyKey = bodyKey;
        b.text = text;
        // Queued for operations and not for logins, so it is the AtualizaPeso request that
        // receives the error status.
        m_server->sim().enqueue(Target::EcoTraceOperation, b);
        const HttpReply reply = httpExchange(request("POST", m_server->baseUrl() + QStringLiteral("/Ecotrace/AtualizaPeso"),
                                                     {{"x-access-token", token.toUtf8()}}, "{}"),
                                             HttpLimits());
        // complete() and success() answer different questions: a 400 that arrived whole is
        // complete but not successful. Callers need the distinction to read the service's own
        // error text from the body.
        QVERIFY2(reply.complete(), qPrintable(reply.transportError));
        QVERIFY(!reply.success());
        QCOMPARE(reply.status, status);
        if (bodyKey.isEmpty())
            QCOMPARE(QString::fromUtf8(reply.body), text);
        else
            QCOMPARE(QJsonDocument::fromJson(reply.body).object().value(bodyKey).toString(), text);
    }

    void transportFailures_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("expected");   // regular expression over the message
        QTest::newRow("down") << "down" << "^Socket Error";
        QTest::newRow("slower than the read time-out") << "slow" << "^Read timed out\\.$";
        // The lookahead rejects messages that start with "Socket Error", so a refused certificate
        // must be reported differently from a service that cannot be reached. The match ignores
        // case, as set in transportFailures.
        QTest::newRow("unknown CA") << "other-ca" << "^(?!Socket Error).*(SSL|certificate|issuer)";
        QTest::newRow("system CAs only") << "no-ca" << "^(?!Socket Error).*(SSL|certificate|issuer)";
        // The message has to name the environment variable, so that a wrong path is not mistaken
        // for an untrusted server.
        QTest::newRow("unreadable CA file") << "missing-ca" << "VELKO_CA_FILE";
    }

    void transportFailures()
    {
        QFETCH(QString, situation);
        QFETCH(QString, expected);
        if (situation == QLatin1String("slow")) {
            Behaviour b;
            b.kind = Behaviour::Kind::Slow;
            // The exchange below uses default HttpLimits, so this delay has to stay longer than
            // the default silence limit. If that limit were raised above 2500 ms, the reply would
            // arrive in time and the row would fail.
            b.delayMs = 2500;
            m_server->sim().enqueue(Target::EcoTraceLogin, b);
        } else if (situation == QLatin1String("down")) {
            m_server->sim().setDown(true);
        } else if (situation == QLatin1String("other-ca")) {
            qputenv(kCaFileVariable, m_certs->otherCaFile().toLocal8Bit());
        } else if (situation == QLatin1String("no-ca")) {
            qunsetenv(kCaFileVariable);
        } else if (situation == QLatin1String("missing-ca")) {
            qputenv(kCaFileVariable, QByteArray("/nonexistent/ca.pem"));
        }
        const HttpReply reply = httpExchange(loginRequest(), HttpLimits());
        QVERIFY2(!reply.complete(), "the request went through");
        QVERIFY2(QRegularExpression(expected, QRegularExpression::CaseInsensitiveOption).match(reply.transportError).hasMatch(),
                 qPrintable(reply.transportError));
        // Refused certificates never let the request reach the service.
        if (situation != QLatin1String("slow"))
            QCOMPARE(m_server->sim().requests().size(), 0);
        m_server->sim().setDown(false);
    }

    void misbehavingPeer_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("silenceMs");
        QTest::addColumn<int>("totalMs");
        QTest::addColumn<int>("status");       // of a reply that arrived whole
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");    // regular expression; empty: the reply arrived whole
        // The pattern has no end anchor. Rows that append a suffix also check the detail in
        // brackets, while rows using it alone accept any detail after this prefix.
        const QString cut = QStringLiteral("^Resposta incompleta: conexão encerrada pelo servidor antes do fim da resposta");
        const QString tooLarge = QStringLiteral("^Resposta maior que o limite de 4 MB\\.$");
        QTest::newRow("whole") << "whole" << 1000 << 10000 << 200 << QByteArray("{\"ok\":1}") << QString();
        QTest::newRow("chunked") << "chunked" << 1000 << 10000 << 200 << QByteArray("hello world") << QString();
        // A body without a declared length ends with the service's close_notify;
        // a connection that merely drops (a TCP FIN alone) may have cut it anywhere.
        QTest::newRow("until close") << "until close" << 1000 << 10000 << 200 << QByteArray("plain body") << QString();
        QTest::newRow("HTTP/1.0 until close") << "HTTP/1.0 until close" << 1000 << 10000 << 200
                                              << QByteArray("{\"success\":true}") << QString();
        // Status 0 and the empty body in the failure rows are placeholders: misbehavingPeer
        // compares those columns only when the error pattern is empty.
        QTest::newRow("until close, dropped") << "until close, dropped" << 1000 << 10000 << 0 << QByteArray()
                                              << cut + QStringLiteral(" \\(sem tamanho declarado e sem o aviso de "
                                                                      "encerramento do TLS\\)\\.$");
        QTest::newRow("HTTP/1.0 until close, dropped") << "HTTP/1.0 until close, dropped" << 1000 << 10000 << 0 << QByteArray()
                                                       << cut;
        QTest::newRow("transfer-coded until close, dropped") << "transfer-coded until close, dropped" << 1000 << 10000 << 0
                                                             << QByteArray() << cut;
        // A declared length or a last chunk ends the body whatever the close.
        QTest::newRow("whole, dropped") << "whole, dropped" << 1000 << 10000 << 200 << QByteArray("{\"ok\":1}") << QString();
        QTest::newRow("chunked, dropped") << "chunked, dropped" << 1000 << 10000 << 200 << QByteArray("ok") << QString();
        // Plain HTTP has no close_notify: there the close ends the body.
        QTest::newRow("plain: until close") << "plain: until close" << 1000 << 10000 << 200 << QByteArray("plain body")
                                            << QString();
        QTest::newRow("interim reply") << "interim reply" << 1000 << 10000 << 201 << QByteArray("ok") << QString();
        QTest::newRow("cut body") << "cut body" << 1000 << 10000 << 0 << QByteArray() << cut + QStringLiteral(" \\(13 de 100 bytes\\)\\.$");
        QTest::newRow("cut error body") << "cut error body" << 1000 << 10000 << 0 << QByteArray() << cut;
        QTest::newRow("cut chunked") << "cut chunked" << 1000 << 10000 << 0 << QByteArray() << cut;
        QTest::newRow("closed without reply") << "no reply" << 1000 << 10000 << 0 << QByteArray()
                                              << QStringLiteral("^Conexão encerrada pelo servidor sem resposta\\.$");
        QTest::newRow("negative length") << "negative length" << 1000 << 10000 << 0 << QByteArray()
                                         << QStringLiteral("^Resposta HTTP inválida: Content-Length \"-5\"\\.$");
        QTest::newRow("no HTTP") << "no HTTP" << 1000 << 10000 << 0 << QByteArray() << QStringLiteral("^Resposta HTTP inválida: linha de status");
        QTest::newRow("announced too large") << "announced too large" << 1000 << 10000 << 0 << QByteArray() << tooLarge;
        QTest::newRow("streamed too large") << "streamed too large" << 1000 << 10000 << 0 << QByteArray() << tooLarge;
        QTest::newRow("silent after headers") << "silent after headers" << 300 << 10000 << 0 << QByteArray()
                                              << QStringLiteral("^Read timed out\\.$");
        // Thirteen pieces 100 ms apart: longer in all than the silence allowed, never silent that long.
        QTest::newRow("trickle within silence") << "trickle" << 600 << 10000 << 200 << QByteArray("{\"ok\":1}") << QString();
        // The total of 500 ms is below the silence limit of 600 ms, and the pieces keep arriving,
        // so the overall limit is the one that ends the exchange. The message gives it in seconds,
        // 500 ms as "0.5 s".
        QTest::newRow("trickle past the total") << "trickle" << 600 << 500 << 0 << QByteArray()
                                                << QStringLiteral("^Tempo máximo da requisição esgotado \\(0\\.5 s\\)\\.$");
    }

    // A reply that does not arrive whole is a failure whatever its status line
    // said; the request is written once whatever the peer does.
    void misbehavingPeer()
    {
        QFETCH(QString, situation);
        QFETCH(int, silenceMs);
        QFETCH(int, totalMs);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        const LoopbackPeer::Answer answer = answerFor(situation);
        // The answer is captured by value and returned for every request, so a repeated request
        // would be answered like the first and would show up in the counts checked at the end.
        const LoopbackPeer::Responder responder = [answer](const LoopbackPeer::Request &, int) { return answer; };
        // The "plain: " prefix picks the constructor without certificates, giving a peer without
        // TLS. answerFor sends the same bytes for both "until close" names, so the transport is
        // the difference between those two rows.
        const std::unique_ptr<LoopbackPeer> owned = situation.startsWith(QLatin1String("plain: "))
                                                          ? std::make_unique<LoopbackPeer>(responder)
                                                          : std::make_unique<LoopbackPeer>(*m_certs, responder);
        LoopbackPeer &peer = *owned;
        HttpLimits limits;
        limits.silenceMs = silenceMs;
        limits.totalMs = totalMs;
        const HttpReply reply = httpExchange(
            request("POST", peer.baseUrl() + QStringLiteral("/Ecotrace/AtualizaPeso"), {{"Content-type", "application/json"}}, "{}"),
            limits);
        if (error.isEmpty()) {
            QVERIFY2(reply.complete(), qPrintable(reply.transportError));
            QCOMPARE(reply.status, status);
            QCOMPARE(reply.body, body);
        } else {
            QVERIFY(!reply.complete());
            QVERIFY(!reply.success());
            QVERIFY2(QRegularExpression(error).match(reply.transportError).hasMatch(), qPrintable(reply.transportError));
        }
        // The peer may record the request slightly after the exchange has returned, hence the
        // retrying comparison. The connection count then shows that a failed exchange was not
        // tried again over a second connection, which for a POST could repeat an operation the
        // service had already carried out.
        QTRY_COMPARE(peer.requests().size(), 1);
        QCOMPARE(peer.connections(), 1);
        QCOMPARE(peer.requests()[0].body, QByteArray("{}"));
    }

    // A value with a line break never adds a header of its own.
    void headerInjectionRefused()
    {
        LoopbackPeer peer(*m_certs, [](const LoopbackPeer::Request &, int) { return answerFor(QStringLiteral("whole")); });
        // If the value were written out as it stands, the CR LF would end the x-access-token line
        // and "X-Admin: 1" would be read as a separate header. The check has to come before
        // anything is sent, which is why the peer must have recorded no request.
        const HttpReply reply = httpExchange(request("POST", peer.baseUrl() + QStringLiteral("/x"),
                                                     {{"x-access-token", "abc\r\nX-Admin: 1"}}, "{}"),
                                             HttpLimits());
        QVERIFY(!reply.complete());
        QVERIFY2(reply.transportError.startsWith(QStringLiteral("Cabeçalho inválido")), qPrintable(reply.transportError));
        QCOMPARE(peer.requests().size(), 0);
    }

    // The executable with its control port, as the demo runs it.
    void simulatorExecutableAndControlPort()
    {
        QProcess proc;
        proc.setProgram(QStringLiteral(SERVICE_SIM_PATH));
        // Port 0 lets the system choose free ports, so the test does not collide with a simulator
        // that is already running. The real numbers are known only from the line the executable
        // prints, so the banner has to be read before any request can be built.
        proc.setArguments({QStringLiteral("--cert"), m_certs->certFile(), QStringLiteral("--key"), m_certs->keyFile(),
                           QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--control-port"), QStringLiteral("0")});
        proc.start();
        QVERIFY(proc.waitForStarted());
        QVERIFY(proc.waitForReadyRead(10000));
        const QString banner = QString::fromLocal8Bit(proc.readAllStandardOutput());
        // The first capture is the HTTPS service port and the second the plain HTTP control port.
        // Changing the wording of the executable's start-up line breaks this match.
        const auto m = QRegularExpression(QStringLiteral("https://127\\.0\\.0\\.1:(\\d+) \\(control http://127\\.0\\.0\\.1:(\\d+)\\)")).match(banner);
        QVERIFY2(m.hasMatch(), qPrintable(banner));
        const QString base = QStringLiteral("https://127.0.0.1:") + m.captured(1);
        const QUrl control(QStringLiteral("http://127.0.0.1:") + m.captured(2));

        // A null body selects GET and any other body POST, so QByteArray() reads from the control
        // port while "{}" issues a command. The calls go through httpExchange as well, which
        // covers its plain HTTP path.
        auto ctl = [&](const QString &path, const QByteArray &body) {
            QUrl u = control;
            u.setPath(path);
            HttpRequest r;
            r.method = body.isNull() ? "GET" : "POST";
            r.url = u;
            r.headers = {{"Content-Type", "application/json"}};
            r.body = body;
            return httpExchange(r, HttpLimits());
        };
        QCOMPARE(ctl(QStringLiteral("/behaviour"), R"({"target":"ecotrace-login","kind":"status","status":401,"bodyKey":"message","text":"Senha expirada"})").status, 200);
        QCOMPARE(ctl(QStringLiteral("/behaviour"), R"({"target":"nowhere","kind":"ok"})").status, 400);

        // The child process uses the certificate from m_certs, so the CA file set in init() is
        // enough for this login to reach it and receive the 401 queued above.
        const HttpReply refused = httpExchange(loginRequest(base), HttpLimits());
        QCOMPARE(refused.status, 401);
        QCOMPARE(QJsonDocument::fromJson(refused.body).object().value(QLatin1String("message")).toString(), QStringLiteral("Senha expirada"));
        QVERIFY(!httpExchange(loginRequest(base), HttpLimits()).body.isEmpty());

        const QJsonArray recorded = QJsonDocument::fromJson(ctl(QStringLiteral("/requests"), QByteArray()).body).array();
        // The two logins are recorded but the earlier calls to /behaviour are not. Another login
        // added before this point would change the count, and element 0 has to remain the refused
        // one.
        QCOMPARE(recorded.size(), 2);
        const QString body = recorded.at(0).toObject().value(QLatin1String("body")).toString();
        // The record returned by the control port must show the password masked. The exact text
        // without spaces matches because loginBody() writes compact JSON.
        QVERIFY(body.contains(QLatin1String("\"password\":\"***\"")));
        QVERIFY(!body.contains(servicesim::Credentials().password));

        // Taking the service down must leave the control port reachable, otherwise the /up call
        // below could not bring it back.
        QCOMPARE(ctl(QStringLiteral("/down"), "{}").status, 200);
        const HttpReply down = httpExchange(loginRequest(base), HttpLimits());
        QVERIFY2(down.transportError.startsWith(QLatin1String("Socket Error")), qPrintable(down.transportError));
        QCOMPARE(ctl(QStringLiteral("/up"), "{}").status, 200);
        QVERIFY(!httpExchange(loginRequest(base), HttpLimits()).body.isEmpty());
        proc.kill();
        proc.waitForFinished();
    }
};

// Creates a QCoreApplication without any GUI, which supplies the event handling that the timers
// and the QTRY checks need and lets the test run without a display.
QTEST_GUILESS_MAIN(TestHttpTransport)
#include "test_httptransport.moc"
