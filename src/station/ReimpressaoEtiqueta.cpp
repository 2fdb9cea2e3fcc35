/*
 * Picks the label a reprint makes again by walking the weighings that abreUltimoPeso leaves in the
 * model's shared Q_UltimoPeso, stopping at the first half that passes the label rule and reading
 * its carcass with a separate query.
 */
#include "ReimpressaoEtiqueta.h"

#include "ModeloPesagemDIF.h"
#include "ServicosEstacaoPadrao.h"

namespace station {

namespace reimpressao {

std::optional<EtiquetaCarcaca> ultimaEtiqueta(ModeloPesagemDIF &modelo, const QDate &dataAbate,
                                              const QString &nomeTerminal)
{
    // The company's parameters must be open already: they are not opened here, and without a row
    // of them there is no rule to ask, so no label is returned.
    db::Query &parametros = modelo.Q_ParametroCompraGado;
    if (!parametros.isActive() || parametros.isEmpty())
        return std::nullopt;
    // Newest weighing first; the rules may ask for half B's label only.
    modelo.abreUltimoPeso(dataAbate, nomeTerminal);
    db::Query &ultimas = modelo.Q_UltimoPeso;
    for (ultimas.first(); !ultimas.eof(); ultimas.next()) {
        const QString banda = ultimas.fieldByName(QStringLiteral("BANDA")).asString();
        if (!ServicosEstacaoPadrao::DeveImprimirEtiqueta(parametros, banda))
            continue;
        EtiquetaCarcaca e;
        e.banda = banda;
        e.idCarcacaPesagem = ultimas.fieldByName(QStringLiteral("ID_CARCACA_PESAGEM")).asFloat();
        e.idRegistroAbate = ultimas.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).value();
        db::Query carcaca(modelo.alias());
        carcaca.setSql(QStringLiteral("SELECT R.CRACHA, R.DATA_ABATE FROM VELKO_PEC.REGISTRO_ABATE R "
                                      "WHERE R.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE"));
        carcaca.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setFloat(e.idRegistroAbate.toDouble());
        carcaca.open();
        // A half whose carcass row is gone ends the search with no label. Going on to an older
        // half would reprint the label of another carcass.
        if (carcaca.isEmpty())
            return std::nullopt;
        e.cracha = carcaca.fieldByName(QStringLiteral("CRACHA")).asString();
        e.dataAbate = carcaca.fieldByName(QStringLiteral("DATA_ABATE")).value();
        return e;
    }
    return std::nullopt;
}

} // namespace reimpressao

} // namespace station
