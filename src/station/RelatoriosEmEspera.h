#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace station {

class ModeloPesagemDIF;
class ServicosEstacao;

// One classification report of a half that the traceability service has not
// accepted: the integration log shows it failed and nothing accepted since.
struct RelatorioEmEspera {
    qlonglong idRegistroAbate = 0;
    qlonglong idLoteAbate = 0;
    int banda = 1;                // the report's half, 1 or 2
    QString identificador;        // as the log keeps it
    qint64 falha = 0;             // its newest failed record in the log
};

// The terminal's reports waiting for the service, read from the integration
// log: those of carcasses the terminal weighed on the slaughter date that
// failed today, oldest first. Sending them again goes one by one in that
// order and reads the log again before each, so a report the service has
// accepted meanwhile (from this or another station) is never sent twice; it
// stops at the first the service refuses, which keeps its place.
class RelatoriosEmEspera {
public:
    RelatoriosEmEspera(ModeloPesagemDIF &modelo, ServicosEstacao &servicos);

    QList<RelatorioEmEspera> procura(const QDate &dataAbate, const QString &nomeTerminal, const QDate &hoje);
    int conta(const QDate &dataAbate, const QString &nomeTerminal, const QDate &hoje)
    {
        return int(procura(dataAbate, nomeTerminal, hoje).size());
    }

    struct Reenvio {
        int aceitos = 0;      // sent again and accepted
        int jaAceitos = 0;    // found accepted meanwhile, not sent
        int restantes = 0;    // still waiting (the service refused one)
    };
    // terminalDIF: the reports go as the DIF terminal's.
    Reenvio reenvia(const QDate &dataAbate, const QString &nomeTerminal, const QDate &hoje, bool terminalDIF);

    // The log shows the report accepted after its failure.
    bool aceito(const RelatorioEmEspera &r);

private:
    // The day's first log record: the log only grows, so the day's failures
    // are read by key from it on instead of the whole log at every count.
    qint64 primeiroDoDia(const QDate &hoje);

    ModeloPesagemDIF &m_modelo;
    ServicosEstacao &m_servicos;
    QDate m_dia;                  // the day m_primeiroDoDia was found for
    qint64 m_primeiroDoDia = 0;
};

} // namespace station
