#pragma once

#include "HttpFraming.h"

#include <QByteArray>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>
#include <deque>
#include <map>

class QSslSocket;

namespace servicesim {

// Which requests a behaviour applies to.
enum class Target { EcoTraceLogin, EcoTraceOperation, ClassificationLogin, ClassificationQuery };

// How the next request of a target is answered.
struct Behaviour {
    enum class Kind {
        Ok,                          // the normal reply
        Slow,                        // the normal reply after delayMs
        Status,                      // status with {bodyKey: text}, or text as is when bodyKey is empty
        NotJson,                     // 200 with a body that is not JSON
        SuccessFalse,                // {"success":false,"msg":text}
        NoSuccess,                   // {"msg":text} without success
        SuccessText,                 // {"success":"true","msg":...}: success as text
        BarcodeWithoutPeso,          // barcode data without pesoCarcaca
        ClassificationCodeTrue,      // {"code":true,"message":text}
        ClassificationWithoutData,   // {"code":false,"message":"ok"}
    };
    Kind kind = Kind::Ok;
    int status = 500;
    QString bodyKey = QStringLiteral("error");
    QString text = QStringLiteral("Falha simulada");
    int delayMs = 2500;
};

// The logins the simulator accepts; the defaults are those of the demo database.
struct Credentials {
    QString cnpj = QStringLiteral("11222333000181");
    QString email = QStringLiteral("dif@velko-demo.com.br");
    QString password = QStringLiteral("demo-ecotrace");
    QString iaEmail = QStringLiteral("dif-ia@velko-demo.com.br");
    QString iaPassword = QStringLiteral("demo-ia");
};

// The EcoTrace traceability service and the carcass-classification API over
// HTTPS on one port. Logins hand out tokens; operations need a valid token.
// Every request is recorded; behaviours queued per target change the next
// replies. Thread-safe: the controlling calls may come from any thread.
class ServiceSimulator : public QObject {
    Q_OBJECT
public:
    ServiceSimulator(const QSslCertificate &certificate, const QSslKey &key, const Credentials &credentials = {},
                     QObject *parent = nullptr);
    ~ServiceSimulator() override;

    // Starts listening on the simulator's thread; port 0 picks a free one.
    bool listen(const QHostAddress &address, quint16 port);
    quint16 port() const;
    QString errorString() const;   // why the last listen failed

    // down: the listener is closed (connections are refused) until up again.
    void setDown(bool down);
    void enqueue(Target target, const Behaviour &behaviour, int times = 1);
    void setGrading(int id, const QString &name);
    // Appends every request, secrets masked, as a JSON line to the file
    // (created readable by its owner only); false with the reason when it cannot be opened.
    bool setRecordFile(const QString &path, QString *error = nullptr);
    void reset();   // behaviours and records
    QList<RecordedRequest> requests() const;
    QList<RecordedRequest> requestsTo(Target target) const;

    // Serves one parsed request (also used by the control port's tests).
    static Target targetOf(const RecordedRequest &r);

private:
    class Server;
    struct Connection;
    void onNewConnection(QSslSocket *socket);
    void onReadyRead(QSslSocket *socket);
    void handle(QSslSocket *socket, const RecordedRequest &r);
    void reply(QSslSocket *socket, int status, const QByteArray &body, const QByteArray &contentType = "application/json");
    Behaviour take(Target target);
    void record(const RecordedRequest &r);
    void doListen(bool *ok);
    void doClose();

    Server *m_server;
    QSslCertificate m_certificate;
    QSslKey m_key;
    Credentials m_credentials;
    QHostAddress m_address = QHostAddress::LocalHost;
    quint16 m_port = 0;
    QString m_listenError;

    mutable QMutex m_mutex;
    std::map<Target, std::deque<Behaviour>> m_behaviours;
    QList<RecordedRequest> m_requests;
    QSet<QString> m_ecoTokens;
    QSet<QString> m_iaTokens;
    int m_gradingId = 2;
    QString m_gradingName = QStringLiteral("Acabamento Mediano");
    QFile m_record;
    std::map<QSslSocket *, QByteArray> m_buffers;
};

} // namespace servicesim
