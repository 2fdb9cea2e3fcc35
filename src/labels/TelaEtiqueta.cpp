// The generator's updates of the calling screen; each runs on the
// user-interface thread (see executaNaTela).
#include "InterfaceEtiqueta.h"
#include "TGeraEtiquetaTesteira.h"

#include "db/Query.h"

namespace labels {

namespace {

// Datasets of the screen are refreshed by closing and opening them again.
void reabre(db::Query *q)
{
    if (!q)
        return;
    // One try covers both calls, so a close that throws also skips the open.
    try {
        q->close();
        q->open();
    } catch (const std::exception &) {
        // A list that cannot be refreshed keeps the label job going.
    }
}

} // namespace

void TGeraEtiquetaTesteira::MostraMensagem()
{
    // The arguments are the fields mostraErro fills on the worker thread just before it hands this
    // call over.
    m_ui->mostraMensagem(mensagemSincronizada, tamanhoFonteMsg, disparaSomErro);
}

void TGeraEtiquetaTesteira::IniciaStatus()
{
    if (etiqueta.BarraStatus)
        m_ui->iniciaStatus(etiqueta.BarraStatus, QStringLiteral("Etiquetas : 1 de %1").arg(etiqueta.qtdEtiquetas));
}

void TGeraEtiquetaTesteira::IniciaBarraProgresso()
{
    if (etiqueta.BarraProgressao)
        m_ui->iniciaBarraProgresso(etiqueta.BarraProgressao, etiqueta.qtdEtiquetas);
}

void TGeraEtiquetaTesteira::AvancaBarraProgresso()
{
    if (etiqueta.BarraProgressao)
        m_ui->avancaBarraProgresso(etiqueta.BarraProgressao);
}

void TGeraEtiquetaTesteira::AtualizaStatusImpressas()
{
    // iteracaoEtiquetas is raised before the label is validated, so the number shown counts the
    // labels gone through, including one that failed validation or was not printed.
    if (etiqueta.BarraStatus)
        m_ui->atualizaStatus(etiqueta.BarraStatus, QStringLiteral("Etiquetas Impressas: %1 de %2")
                                                       .arg(etiqueta.iteracaoEtiquetas)
                                                       .arg(etiqueta.qtdEtiquetas));
}

void TGeraEtiquetaTesteira::AtualizaRastreabilidade()
{
    reabre(etiqueta.Q_Rastreabilidade);
}

void TGeraEtiquetaTesteira::AtualizaResumo()
{
    reabre(etiqueta.Q_Resumo);
}

bool TGeraEtiquetaTesteira::AtualizaBuscaPallet()
{
    db::Query *q = etiqueta.Q_BuscaPallet;
    if (!q)
        return true;
    // Closing has a try of its own because its failure does not matter here: the list is still
    // opened, and only that outcome decides the result.
    try {
        q->close();
    } catch (const std::exception &) {
    }
    try {
        q->open();
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

void TGeraEtiquetaTesteira::MostraProblemaPallet()
{
    m_ui->mostraMensagem(QStringLiteral("Problemas com a impressão da Etiqueta Pallet!"), 20, true);
}

void TGeraEtiquetaTesteira::AtualizaSaldoProducao()
{
    db::Query *q = etiqueta.Q_SaldoProducao;
    // A screen without a pallet list counts as refreshed, so atualizaTela goes on to the
    // production balance.
    if (!q)
        return;
    try {
        // The selected product has to be read before the close, which drops the current row. An
        // inactive or empty dataset gives an empty code, and then no row is searched for
        // afterwards.
        const QString produto = q->isActive() && !q->isEmpty()
                                    ? q->fieldByName(QStringLiteral("CODIGO_PRODUTO")).asString()
                                    : QString();
        q->close();
        q->open();
        // Puts the operator back on the product selected before the refresh, since opening the
        // dataset again loses the position.
        if (!produto.isEmpty())
            q->locate({QStringLiteral("CODIGO_PRODUTO")}, {produto});
        // A balance without rows is left closed, so at the next label isActive is false and no
        // product code is read from it.
        if (q->isEmpty())
            q->close();
    } catch (const std::exception &) {
    }
}

void TGeraEtiquetaTesteira::MostraConfirmacaoPesagem()
{
    if (etiqueta.pnlConfirmaPesagem)
        m_ui->mostraConfirmacao(etiqueta.pnlConfirmaPesagem);
}

void TGeraEtiquetaTesteira::OcultaConfirmacaoPesagem()
{
    if (etiqueta.pnlConfirmaPesagem)
        m_ui->ocultaConfirmacao(etiqueta.pnlConfirmaPesagem);
}

} // namespace labels
