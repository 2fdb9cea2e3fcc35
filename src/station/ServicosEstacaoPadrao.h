#pragma once

#include "ServicosEstacao.h"
#include "db/Query.h"
#include "traceability/HttpTransport.h"

namespace labels {
class InterfaceEtiqueta;
}

namespace station {

class DialogosEstacao;

// The station's services as the screen uses them: the automatic quality is
// asked of the classification service and the registrations are reported to
// the traceability service, both through the traceability client (which logs
// every exchange); the carcass label is handed to the label generator.
class ServicosEstacaoPadrao : public ServicosEstacao {
public:
    explicit ServicosEstacaoPadrao(DialogosEstacao &dialogos);

    bool consultaClassificacaoAutomatica(ModeloPesagemDIF &modelo, const QString &sequencia, int banda,
                                         const QDate &dataAbate) override;
    void enviaClassificacaoRastreabilidade(ModeloPesagemDIF &modelo, const QString &banda, bool terminalDIF) override;
    void enviaPesoResgateRastreabilidade(ModeloPesagemDIF &modelo, const QVariant &idRegistroAbate,
                                         const QVariant &idLoteAbate, bool terminalDIF) override;
    void imprimeEtiquetaCarcaca(ModeloPesagemDIF &modelo, const QString &banda, double idCarcacaPesagem) override;
    void reimprimeEtiquetaCarcaca(ModeloPesagemDIF &modelo, const EtiquetaCarcaca &etiqueta) override;
    bool reenviaClassificacao(ModeloPesagemDIF &modelo, const RelatorioEmEspera &relatorio, bool terminalDIF) override;

    // Whether the label rules of the company's parameters (the model's
    // Q_ParametroCompraGado) ask for a carcass label for this half.
    static bool DeveImprimirEtiqueta(db::Query &parametroCompraGado, const QString &banda);

    // Bounds of each exchange with the traceability service. By default every
    // exchange (a login or a report) ends within a second, so a report that
    // fails holds the station for three attempts of at most two exchanges.
    void setLimitesRastreabilidade(const traceability::HttpLimits &limites) { m_limites = limites; }
    // The screen side of the label jobs started here (null: the module's).
    void setInterfaceEtiqueta(labels::InterfaceEtiqueta *ui) { m_interfaceEtiqueta = ui; }

    // The two report statements, open while their rows are being sent.
    db::Query Q_EnviaClassificacaoAbate;
    db::Query Q_EnviaPesoResgate;

private:
    // The carcass label job, the same for a first print and a reprint.
    void criaEtiquetaCarcaca(ModeloPesagemDIF &modelo, const EtiquetaCarcaca &etiqueta, bool reimpressao);

    DialogosEstacao &m_dialogos;
    traceability::HttpLimits m_limites;
    labels::InterfaceEtiqueta *m_interfaceEtiqueta = nullptr;
};

} // namespace station
