/*
 * Exercises HttpClient over real TLS connections, checking both what the client returns or throws
 * and what the server recorded. One simulator serves nearly all tests: it is started once, and
 * init() restores it and the CA variable before each test, so a test may break either. HTTP error
 * statuses are expected as HttpStatusError and connection failures as TransportError. The last
 * test starts the simulator as a separate process and steers it through its control port.
 */
#include "SimulatorFixture.h"

#include "traceability/HttpClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

using namespace traceability;
using servicesim::Behaviour;
using servicesim::Target;

// The HTTPS client against the simulator: headers, method carried over,
// addresses resolved against the previous request, time-outs, certificates.
class TestHttpClient : public QObject {
    Q_OBJECT

private:
    // Must outlive the tests: its temporary folder holds the CA files that init() points the
    // client to, and the folder goes when the object does.
    std::unique_ptr<testing_support::TestCertificates> m_certs;
    std::unique_ptr<testing_support::RunningSimulator> m_server;

    // Uses default credentials, as the simulator does when it is built without any, so the login
    // is accepted. The output is the same on each call, which lets a test compare a recorded body
    // with a fresh one.
    QByteArray loginBody() const
    {
        const servicesim::Credentials c;
        return QJsonDocument(QJsonObject{{"cnpj", c.cnpj}, {"email", c.email}, {"password", c.password}})
            .toJson(QJsonDocument::Compact);
    }

    // Returns an empty string if the reply is not JSON or has no token, so callers check for that.
    // It replaces the client's headers, and it leaves the simulator as the previous request's
    // address, which later calls with a bare path depend on.
    QString login(HttpClient &client)
    {
        client.clearCustomHeaders();
        client.addCustomHeader("Cache-Control", "no-cache");
        client.addCustomHeader("Content-Type", "application/json");
        const QByteArray reply = client.post(m_server->baseUrl() + QStringLiteral("/Ecotrace/Autenticacao"), loginBody());
        return QJsonDocument::fromJson(reply).object().value(QLatin1String("token")).toString();
    }

private slots:
    void initTestCase()
    {
        m_certs = std::make_unique<testing_support::TestCertificates>();
        // A failure in initTestCase() makes Qt Test skip the test functions, so the rest can rely
        // on both objects.
        QVERIFY2(m_certs->ok(), qPrintable(m_certs->error()));
        m_server = std::make_unique<testing_support::RunningSimulator>(*m_certs);
        QVERIFY(m_server->port() != 0);
    }

    void init()
    {
        // Runs before each data row too, not just once per function. The reset also clears
        // recorded requests, so the counts in the tests start from zero.
        qputenv(kCaFileVariable, m_certs->caFile().toLocal8Bit());
        m_server->sim().reset();
        // Repeated here because a failed check returns from its test at once, before any clean-up
        // at the end of it.
        m_server->sim().setDown(false);
    }

    void cleanupTestCase()
    {
        m_server.reset();
        qunsetenv(kCaFileVariable);
    }

    void headersMethodAndPathResolution()
    {
        HttpClient client;
        const QString token = login(client);
        QVERIFY(!token.isEmpty());
        QCOMPARE(client.method(), QByteArray("POST"));

        // Custom headers stay on the client between requests; without this the login's would be
        // sent again.
        client.clearCustomHeaders();
        client.addCustomHeader("Cache-Control", "no-cache");
        // Spelled with a small t, unlike the login's header. HTTP ignores case in header names,
        // but the checks below require the name to arrive exactly as it was given.
        client.addCustomHeader("Content-type", "application/json");
        client.addCustomHeader("x-access-token", token.toUtf8());
        // A path alone goes to the scheme, host and port of the previous request.
        const QByteArray reply = client.post(QStringLiteral("/Ecotrace/EnviaClassificacaoAbate"), "{\"a\":1}");
        QCOMPARE(QJsonDocument::fromJson(reply).object().value(QLatin1String("success")).toBool(), true);

        const auto requests = m_server->sim().requests();
        // Index 0 is the login and index 1 the operation; a retry or an extra request by the
        // client would show up here.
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

        // A GET with a query string, still resolved against the previous request.
        client.get(QStringLiteral("/Ecotrace/SolicitaCodigoBarras?in_dt_abate=2024-03-07&in_nr_sequencial=15&in_nr_lote_abate=7-1&in_nr_lado=2"));
        QCOMPARE(client.method(), QByteArray("GET"));
        // The recorded path includes the query, so this also shows that the client sends the
        // parameters unchanged and in order.
        QCOMPARE(m_server->sim().requests().last().path,
                 QStringLiteral("/Ecotrace/SolicitaCodigoBarras?in_dt_abate=2024-03-07&in_nr_sequencial=15&in_nr_lote_abate=7-1&in_nr_lado=2"));
    }

    // The caller's thread is blocked while a request runs: its own events (a
    // scanner packet, a scale text, a timer) wait until the reply is in.
    void callerEventsWaitForTheReply()
    {
        HttpClient client;
        bool requestRunning = true;
        bool ranDuringRequest = false;
        bool ran = false;
        // The timer is due at once but fires only when this thread's event loop runs. If the
        // client span a nested loop while waiting, the lambda would run with requestRunning still
        // true and the last check would fail.
        QTimer::singleShot(0, [&] {
            ran = true;
            ranDuringRequest = requestRunning;
        });
        QVERIFY(!login(client).isEmpty());
        // Must precede QTRY_VERIFY, which runs the event loop and so lets the timer fire. That
        // wait also ensures the lambda is done before the locals it refers to go away.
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
        // An empty key stands for a raw body: the text itself is expected and not a JSON object.
        QTest::newRow("503 raw") << 503 << "" << QStringLiteral("Service Unavailable");
    }

    void errorStatusCarriesBody()
    {
        QFETCH(int, status);
        QFETCH(QString, bodyKey);
        QFETCH(QString, text);
        HttpClient client;
        const QString token = login(client);
        Behaviour b;
        b.kind = Behaviour::Kind::Status;
        b.status = status;
        b.bodyKey = bodyKey;
        b.text = text;
        // Queued for operations rather than logins, and consumed by the post below.
        m_server->sim().enqueue(Target::EcoTraceOperation, b);
        client.clearCustomHeaders();
        client.addCustomHeader("x-access-token", token.toUtf8());
        try {
            client.post(QStringLiteral("/Ecotrace/AtualizaPeso"), "{}");
            // Reached only if post() returns normally; QFAIL records the failure and leaves the
            // function.
            QFAIL("no error raised");
        } catch (const HttpStatusError &e) {
            QCOMPARE(e.status(), status);
            // For the 400 row the body must be an object whose "error" holds the text; for the 503
            // row the body is the text.
            if (bodyKey.isEmpty())
                QCOMPARE(QString::fromUtf8(e.body()), text);
            else
                QCOMPARE(QJsonDocument::fromJson(e.body()).object().value(bodyKey).toString(), text);
        }
    }

    void transportFailures_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("expected");   // regular expression over the message
        QTest::newRow("down") << "down" << "^Socket Error";
        QTest::newRow("slower than the read time-out") << "slow" << "^Read timed out\\.$";
        // The lookahead rejects messages that begin with "Socket Error", so a refused certificate
        // cannot pass as an unreachable server. One of the three words must then follow somewhere
        // in the message.
        QTest::newRow("unknown CA") << "other-ca" << "^(?!Socket Error).*(SSL|certificate|issuer)";
        QTest::newRow("system CAs only") << "no-ca" << "^(?!Socket Error).*(SSL|certificate|issuer)";
        // The message has to name the variable, so that the user learns which setting to correct.
        QTest::newRow("unreadable CA file") << "missing-ca" << "VELKO_CA_FILE";
    }

    void transportFailures()
    {
        QFETCH(QString, situation);
        QFETCH(QString, expected);
        HttpClient client;
        if (situation == QLatin1String("slow")) {
            Behaviour b;
            b.kind = Behaviour::Kind::Slow;
            // Has to stay above the client's default read time-out, since this test sets none;
            // with a shorter delay the login would succeed and reach QFAIL.
            b.delayMs = 2500;
            m_server->sim().enqueue(Target::EcoTraceLogin, b);
        } else if (situation == QLatin1String("down")) {
            m_server->sim().setDown(true);
        } else if (situation == QLatin1String("other-ca")) {
            // The variable changes after the client was constructed, so the row passes only if the
            // client looks at it later than that.
            qputenv(kCaFileVariable, m_certs->otherCaFile().toLocal8Bit());
        } else if (situation == QLatin1String("no-ca")) {
            qunsetenv(kCaFileVariable);
        } else if (situation == QLatin1String("missing-ca")) {
            qputenv(kCaFileVariable, QByteArray("/nonexistent/ca.pem"));
        }
        try {
            client.post(m_server->baseUrl() + QStringLiteral("/Ecotrace/Autenticacao"), loginBody());
            QFAIL("the request went through");
        } catch (const TransportError &e) {
            // Matching ignores case, so "Certificate" and "certificate" both satisfy the rows
            // above.
            QVERIFY2(QRegularExpression(expected, QRegularExpression::CaseInsensitiveOption).match(e.message()).hasMatch(),
                     qPrintable(e.message()));
        }
        // Refused certificates never let the request reach the service.
        if (situation != QLatin1String("slow"))
            QCOMPARE(m_server->sim().requests().size(), 0);
        m_server->sim().setDown(false);
    }

    // The executable with its control port, as the demo runs it.
    void simulatorExecutableAndControlPort()
    {
        QProcess proc;
        proc.setProgram(QStringLiteral(SERVICE_SIM_PATH));
        // Port 0 lets the system choose both ports, so parallel runs do not collide; the real
        // numbers are known only from the banner.
        proc.setArguments({QStringLiteral("--cert"), m_certs->certFile(), QStringLiteral("--key"), m_certs->keyFile(),
                           QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--control-port"), QStringLiteral("0")});
        proc.start();
        QVERIFY(proc.waitForStarted());
        QVERIFY(proc.waitForReadyRead(10000));
        const QString banner = QString::fromLocal8Bit(proc.readAllStandardOutput());
        // The first group is the HTTPS port and the second the control port, which speaks plain
        // HTTP.
        const auto m = QRegularExpression(QStringLiteral("https://127\\.0\\.0\\.1:(\\d+) \\(control http://127\\.0\\.0\\.1:(\\d+)\\)")).match(banner);
        QVERIFY2(m.hasMatch(), qPrintable(banner));
        const QString base = QStringLiteral("https://127.0.0.1:") + m.captured(1);
        const QUrl control(QStringLiteral("http://127.0.0.1:") + m.captured(2));

        HttpTransport t;
        // A null body selects GET and anything else POST, so "{}" posts while QByteArray() reads.
        // Error statuses come back as a value here, not as an exception, which is why the 400
        // below can be compared directly.
        auto ctl = [&](const QString &path, const QByteArray &body) {
            QUrl u = control;
            u.setPath(path);
            return t.send(body.isNull() ? "GET" : "POST", u, {{"Content-Type", "application/json"}}, body);
        };
        // Queues a single 401: the first login below uses it up, and the second gets the normal
        // reply.
        QCOMPARE(ctl(QStringLiteral("/behaviour"), R"({"target":"ecotrace-login","kind":"status","status":401,"bodyKey":"message","text":"Senha expirada"})").status, 200);
        QCOMPARE(ctl(QStringLiteral("/behaviour"), R"({"target":"nowhere","kind":"ok"})").status, 400);

        HttpClient client;
        try {
            client.post(base + QStringLiteral("/Ecotrace/Autenticacao"), loginBody());
            QFAIL("the queued status was not served");
        } catch (const HttpStatusError &e) {
            QCOMPARE(e.status(), 401);
            QCOMPARE(QJsonDocument::fromJson(e.body()).object().value(QLatin1String("message")).toString(), QStringLiteral("Senha expirada"));
        }
        QVERIFY(!client.post(base + QStringLiteral("/Ecotrace/Autenticacao"), loginBody()).isEmpty());

        const QJsonArray recorded = QJsonDocument::fromJson(ctl(QStringLiteral("/requests"), QByteArray()).body).array();
        // Two logins and nothing else: calls to the control port are not recorded.
        QCOMPARE(recorded.size(), 2);
        const QString body = recorded.at(0).toObject().value(QLatin1String("body")).toString();
        // The control port masks the password in what it lists, whereas the in-process requests()
        // used above returns the body unchanged.
        QVERIFY(body.contains(QLatin1String("\"password\":\"***\"")));
        QVERIFY(!body.contains(servicesim::Credentials().password));

        // Takes only the HTTPS side down; the control port must go on answering, or /up could not
        // be sent.
        QCOMPARE(ctl(QStringLiteral("/down"), "{}").status, 200);
        try {
            client.post(base + QStringLiteral("/Ecotrace/Autenticacao"), loginBody());
            QFAIL("down still answered");
        } catch (const TransportError &e) {
            QVERIFY2(e.message().startsWith(QLatin1String("Socket Error")), qPrintable(e.message()));
        }
        QCOMPARE(ctl(QStringLiteral("/up"), "{}").status, 200);
        // Uses the old base address again, so the service has to come back on the same port.
        QVERIFY(!client.post(base + QStringLiteral("/Ecotrace/Autenticacao"), loginBody()).isEmpty());
        // The simulator serves until it is stopped, so the test ends it and waits, leaving no
        // running process behind for the QProcess destructor.
        proc.kill();
        proc.waitForFinished();
    }
};

// Provides an application object without a GUI, so the tests run without a display while timers
// and QTRY_VERIFY still have an event loop.
QTEST_GUILESS_MAIN(TestHttpClient)
#include "test_httpclient.moc"
