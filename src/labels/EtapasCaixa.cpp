// Classic field layouts are not part of this version of the module yet. A job
// that needs one says so to the operator instead of pretending it was done.
#include "ErroEtiqueta.h"
#include "TGeraEtiquetaTesteira.h"
#include "TParametrosEtiqueta.h"

#include "db/Query.h"

namespace labels {

void TGeraEtiquetaTesteira::naoDisponivel(const QString &oQue)
{
    mostraErro(QStringLiteral("%1 ainda não está disponível nesta versão do módulo.").arg(oQue));
}

std::optional<bool> TGeraEtiquetaTesteira::ImprimeLayoutClassico(db::Query &, double idLayout)
{
    naoDisponivel(QStringLiteral("A impressão do Layout Etiqueta (%1), de campos fixos,").arg(idLayoutTexto(idLayout)));
    return std::nullopt;
}

} // namespace labels
