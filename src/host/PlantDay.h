#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class QWidget;
class SimulatedPlant;
namespace db {
class Database;
}

// A scripted day at the DIF station, driven like an operator would: badges
// scanned, carcass halves placed on the scale and taken off, occurrences
// typed for some halves, one reversal, the traceability service down for a
// while in the middle. It works through the station's real widgets (found by
// their object names) and the simulators only, answers the station's
// questions, and watches the database through the host's own session.
class PlantDay : public QObject {
    Q_OBJECT
public:
    struct Options {
        int carcasses = 6;          // both halves of each are weighed
        int outageCarcass = 2;      // the service is down while this carcass is weighed (0-based; -1: never)
        int reversalCarcass = 3;    // after this carcass's second half, that half is reversed (-1: never)
        double timeScale = 0.25;    // as given to the scale simulator
        QString screenshot;         // PNG of the station in the middle of the day (empty: none)
        // A command (program and arguments) that restarts the suite's server,
        // run as this carcass's first half goes on the scale (empty: none).
        QStringList suiteOutage;
        int suiteOutageCarcass = 1;
    };

    struct Summary {
        int halvesRegistered = 0;   // still registered at the end of the day
        int halvesReversed = 0;
        int labelsPrinted = 0;
        int reportsSent = 0;        // reports the integration log shows as delivered
        int reportsFailed = 0;      // reports the integration log shows as failed and never delivered
        int suiteOutages = 0;       // times the station lost the suite's server
        qint64 suiteDownMs = 0;     // how long it was without it, in all
        int halvesInDatabase = -1;  // halves of the day's carcasses the suite holds at the end
        int labelsReprinted = 0;    // the operator's reprints of the terminal's last label
        int reportsResent = 0;      // reports that failed while the service was down, accepted when sent again
        QStringList notices;        // what the station said while the service was down
        QStringList errors;         // anything else that went wrong
        QString toJson() const;
        QString toText() const;
    };

    PlantDay(SimulatedPlant &plant, db::Database &banco, Options options, QObject *parent = nullptr);

    // Runs the day on the open station screen; true when it ran to its end.
    bool run(Summary &summary);

signals:
    // One line per carcass as soon as both its halves are done: badge, each
    // half's registered net weight (or what became of it), the labels
    // printed so far and the carcass's reports delivered or failed.
    void progresso(const QString &linha);

private:
    struct Carcaca {
        QString id;
        QString cracha;
    };
    QList<Carcaca> carcacasEmEspera(int quantas);
    bool metadeRegistrada(const QString &id, bool bandaB);
    double pesoRegistrado(const QString &id, bool bandaB);
    // The first column of a statement on one carcass (:id), null when there is no row.
    QVariant valorDaCarcaca(const QString &sql, const QString &id);
    // The first column of a statement with at most one parameter (a text or a whole number);
    // null when there is no row or the suite's server cannot be reached
    // (the station reopens the session the day watches through).
    QVariant primeiroValor(const QString &sql, const QString &parametro = {}, const QVariant &valor = {});
    bool espera(const std::function<bool()> &condicao, int ms);
    void pausa(int ms);
    void respondeDialogos();
    int relatoriosEnviados(qint64 desde);
    // Halves whose report the log shows delivered (a report may be logged more than once).
    int relatoriosEntregues(qint64 desde);
    qint64 ultimoLog();
    int relatoriosFalhos(qint64 desde);
    // The operator's actions after the day's weighings: the last label
    // printed again and the reports waiting for the service sent again.
    void reimprimeUltima(Summary &summary);
    void reenviaEmEspera(Summary &summary);

    SimulatedPlant &m_plant;
    db::Database &m_banco;
    Options m_options;
    QWidget *m_tela = nullptr;
    bool m_servicoFora = false;
    qint64 m_logInicio = 0;   // the integration log's last record before the day
    QStringList m_avisosServico;
    QStringList m_erros;
};
