#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

namespace station {

class ModeloPesagemDIF;
struct EtiquetaCarcaca;
struct RelatorioEmEspera;

// What the station hands to the services beyond its own tables: the automatic
// quality lookup during identification, and after a registration is committed
// the traceability reports and the carcass label. A report that fails throws;
// the registration then shows its failure but stays committed.
class ServicosEstacao {
public:
    virtual ~ServicosEstacao() = default;

    // Positions the quality list of the model on the service's grade and
    // returns true; on failure shows its own message, clears the quality and
    // returns false (the identification then stops).
    virtual bool consultaClassificacaoAutomatica(ModeloPesagemDIF &modelo, const QString &sequencia, int banda,
                                                 const QDate &dataAbate) = 0;
    // The classification of the carcass current in the model: half 1, and half
    // 2 as well for "B" and "AB". terminalDIF: the station is the DIF terminal.
    virtual void enviaClassificacaoRastreabilidade(ModeloPesagemDIF &modelo, const QString &banda,
                                                   bool terminalDIF) = 0;
    // The weight of both halves, in the company's mode that reports it.
    virtual void enviaPesoResgateRastreabilidade(ModeloPesagemDIF &modelo, const QVariant &idRegistroAbate,
                                                 const QVariant &idLoteAbate, bool terminalDIF) = 0;
    // Starts the carcass label job when the company's rules ask for one; does not wait for it.
    virtual void imprimeEtiquetaCarcaca(ModeloPesagemDIF &modelo, const QString &banda, double idCarcacaPesagem) = 0;

    // The operator's own actions. Starts the same label job again for a label
    // printed before, marked as a reprint; does not wait for it.
    virtual void reimprimeEtiquetaCarcaca(ModeloPesagemDIF &, const EtiquetaCarcaca &) {}
    // Sends one half's classification report again; true when the service
    // accepted it (a refusal is in the integration log, not thrown; a lost
    // suite server is).
    virtual bool reenviaClassificacao(ModeloPesagemDIF &, const RelatorioEmEspera &, bool /*terminalDIF*/)
    {
        return false;
    }
};

} // namespace station
