#pragma once

#include "ServiceSimulator.h"

#include <QTcpServer>

namespace servicesim {

// Plain HTTP on loopback that switches the simulator between requests:
//   POST /behaviour  {"target": "ecotrace-login" | "ecotrace-operation" | "classification-login" |
//                     "classification-query", "kind": "ok" | "slow" | "status" | "not-json" |
//                     "success-false" | "no-success" | "success-text" | "barcode-without-peso" |
//                     "classification-code-true" | "classification-without-data",
//                     "status": 500, "bodyKey": "error" | "message" | "code" | "", "text": "...",
//                     "delayMs": 2500, "times": 1}
//   POST /down, POST /up, POST /reset, POST /grading {"id": 2, "name": "..."}
//   GET /requests    the recorded requests (tokens and passwords masked)
// Values are checked: status 100 to 599, delayMs 0 to 600000, times 1 to 1000,
// texts as JSON strings; anything else is answered 400 with the reason.
class ControlServer : public QObject {
    Q_OBJECT
public:
    explicit ControlServer(ServiceSimulator *simulator, QObject *parent = nullptr);
    bool listen(quint16 port);
    quint16 port() const { return m_server.serverPort(); }
    QString errorString() const { return m_server.errorString(); }

    // Answers one control request: status and JSON body.
    std::pair<int, QByteArray> handle(const RecordedRequest &r);

private:
    ServiceSimulator *m_simulator;
    QTcpServer m_server;
};

bool targetFromName(const QString &name, Target &out);
bool kindFromName(const QString &name, Behaviour::Kind &out);

} // namespace servicesim
