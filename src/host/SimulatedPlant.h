#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <memory>

class QProcess;
namespace db {
class Database;
}

// The plant around the station, made of the project's simulators: the scale
// (scale-sim, TCP), the badge scanner (scanner-sim, a pseudo-terminal), the
// traceability and classification services (service-sim, HTTPS with a
// throw-away certificate authority) and the label printer (printer-sim, a
// device node). Each runs as its own process, started here and stopped with
// this object; what they print when ready tells where they are.
class SimulatedPlant : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString toolsDir;       // the build's tools folder (scale-sim/scale-sim, ...)
        QString certScript;     // make-demo-cert.sh
        QString workDir;        // logs, records, certificates, the printer's device node
        double timeScale = 1.0; // scale script seconds per real second (see scale-sim --time-scale)
        QString scaleSteps;     // a looping scale script; empty: steps are typed by scale()
    };

    explicit SimulatedPlant(Options options, QObject *parent = nullptr);
    ~SimulatedPlant() override;

    // Starts the four simulators; false with the reason when one cannot start.
    bool start(QString *error);
    void stop();

    // Points the terminal's scale, scanner, the company's label printer and
    // the service addresses of the suite database at the simulators. Only for
    // a demo suite (suiteDeDemonstracao).
    void pointTerminalAt(db::Database &banco, const QString &terminal, int empresa) const;
    // Whether the suite was made for demonstrations (suitedb create --demo).
    static bool suiteDeDemonstracao(db::Database &banco);

    quint16 scalePort() const { return m_scalePort; }
    const QString &scannerDevice() const { return m_scannerDevice; }
    const QString &printerDevice() const { return m_printerDevice; }
    const QString &serviceUrl() const { return m_serviceUrl; }
    // service-sim's control port (HTTP on 127.0.0.1: make the services fail, slow down, answer oddly).
    quint16 serviceControlPort() const { return m_controlPort; }
    QString caFile() const;
    QString serviceRecord() const;
    QString labelRecord() const;

    // Live control.
    void scanBadge(const QString &badge);
    void scale(const QString &steps);
    bool setServiceDown(bool down, QString *error = nullptr);
    // Labels the printer has received so far (ZPL ^XA counted per job).
    int labelsPrinted() const { return m_labels; }

private:
    QProcess *launch(const QString &name, const QStringList &arguments, const QString &readyPrefix, QString *readyLine,
                     QString *error);
    QString tool(const QString &name) const;

    Options m_options;
    QHash<QString, QProcess *> m_processes;
    quint16 m_scalePort = 0;
    quint16 m_controlPort = 0;
    QString m_scannerDevice;
    QString m_printerDevice;
    QString m_serviceUrl;
    int m_labels = 0;
};
