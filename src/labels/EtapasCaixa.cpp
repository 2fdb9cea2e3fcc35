// Box numbering, box-label validation and the box's stock records are not
// part of this version of the module yet. A job that needs one of them says so
// to the operator instead of pretending it was done.
#include "ErroEtiqueta.h"
#include "TGeraEtiquetaTesteira.h"
#include "TParametrosEtiqueta.h"

#include "db/Query.h"

namespace labels {

void TGeraEtiquetaTesteira::naoDisponivel(const QString &oQue)
{
    mostraErro(QStringLiteral("%1 ainda não está disponível nesta versão do módulo.").arg(oQue));
}

QString TGeraEtiquetaTesteira::GeraNumeroCaixa()
{
    naoDisponivel(QStringLiteral("A numeração de caixas"));
    throw AbortaEtiqueta();
}

void TGeraEtiquetaTesteira::ValidaEtiquetaTesteira()
{
    naoDisponivel(QStringLiteral("A validação de etiquetas de caixa"));
    validouEtq = false;
}

void TGeraEtiquetaTesteira::GravaLoteEntrada()
{
    naoDisponivel(QStringLiteral("A gravação do lote de entrada"));
    throw AbortaEtiqueta();
}

void TGeraEtiquetaTesteira::GravaLotesAbate()
{
    naoDisponivel(QStringLiteral("A gravação dos lotes de abate da caixa"));
    throw AbortaEtiqueta();
}

void TGeraEtiquetaTesteira::OcupaPrateleira()
{
    naoDisponivel(QStringLiteral("A ocupação de prateleiras"));
    throw AbortaEtiqueta();
}

void TGeraEtiquetaTesteira::CancelaLoteEntrada(const QString &)
{
    // Only a job that wrote stock records has something to reverse.
    if (etiqueta.atualizaPrateleira || etiqueta.geraLoteEntrada || etiqueta.reprocessamento == 1) {
        naoDisponivel(QStringLiteral("O cancelamento do lote de entrada"));
        throw AbortaEtiqueta();
    }
}

} // namespace labels
