#pragma once

#include "ServicosEstacao.h"

#include <QStringList>

class DialogosEstacao;

// The station's services as the screen uses them: the automatic quality is
// asked of the classification service through the traceability client. The
// reports and the carcass label are only recorded here (pendentes) until the
// report statements and the label generator are wired in.
class ServicosEstacaoPadrao : public ServicosEstacao {
public:
    explicit ServicosEstacaoPadrao(DialogosEstacao &dialogos);

    bool consultaClassificacaoAutomatica(ModeloPesagemDIF &modelo, const QString &sequencia, int banda,
                                         const QDate &dataAbate) override;
    void enviaClassificacaoRastreabilidade(ModeloPesagemDIF &modelo, const QString &banda) override;
    void enviaPesoResgateRastreabilidade(ModeloPesagemDIF &modelo, const QVariant &idRegistroAbate,
                                         const QVariant &idLoteAbate) override;
    void imprimeEtiquetaCarcaca(ModeloPesagemDIF &modelo, const QString &banda, double idCarcacaPesagem) override;

    // Calls that reached the stand-ins, one line each.
    const QStringList &pendentes() const { return m_pendentes; }

private:
    DialogosEstacao &m_dialogos;
    QStringList m_pendentes;
};
