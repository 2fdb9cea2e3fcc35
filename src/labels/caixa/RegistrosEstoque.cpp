/*
 * Runs the stock steps of a box label through the free functions of namespace labels and turns
 * their exceptions into the job's outcome. Failures of the input lot or of the slaughter-lot links
 * go through falha, which ends in AbortaEtiqueta, while a failed shelf ends in a false result. The
 * undo relies on what the write steps recorded in the shared label, so the same TEtiqueta has to
 * serve both the writes and the cancellation. The second-copy methods write straight to the
 * database and let errors reach the caller.
 */
#include "RegistrosEstoque.h"

#include "EstoqueCaixa.h"

#include "db/Query.h"
#include "labels/ErroEtiqueta.h"
#include "labels/ParametroFlutuante.h"
#include "labels/TEtiqueta.h"

namespace labels {

// Keeps a reference to the label, not a copy, so the label must outlive this object.
RegistrosEstoque::RegistrosEstoque(TEtiqueta &etiqueta, const QString &alias, AvisoEtiqueta aviso)
    : m_etiqueta(etiqueta), m_alias(alias), m_aviso(std::move(aviso))
{
}

QString RegistrosEstoque::geraNumeroCaixa()
{
    return labels::geraNumeroCaixa(m_alias, m_etiqueta);
}

void RegistrosEstoque::gravaLoteEntrada()
{
    try {
        labels::gravaLoteEntrada(m_alias, m_etiqueta);
    } catch (const std::exception &erro) {
        falha(QStringLiteral("05-"), erro);
    }
}

void RegistrosEstoque::gravaLotesAbate()
{
    if (m_etiqueta.listaLoteAbate.isEmpty())
        return;
    try {
        labels::gravaLotesAbate(m_alias, m_etiqueta);
    } catch (const std::exception &erro) {
        falha(QStringLiteral("06-"), erro);
    }
}

bool RegistrosEstoque::ocupaPrateleira()
{
    try {
        labels::ocupaPrateleira(m_alias, m_etiqueta);
        return true;
    } catch (const std::exception &erro) {
        cancela(QStringLiteral("01-") + textoDoErro(erro));
        return false;
    }
}

void RegistrosEstoque::cancela(const QString &motivo)
{
    cancelaLoteEntrada(m_alias, m_etiqueta, motivo);
}

void RegistrosEstoque::marcaSegundaVia(int valor)
{
    db::Query q(m_alias);
    q.setSql(QStringList{QStringLiteral(" update /*PRG #8214*/ velko_pcp.lote_entrada "),
                         QStringLiteral("    set segunda_via = %1 ").arg(valor),
                         QStringLiteral("  where numero_caixa = :numero_caixa ")});
    // The flag is set by box number, whereas registraSegundaVia links its row by the input lot's
    // id.
    q.paramByName(QStringLiteral("numero_caixa")).setString(m_etiqueta.numeroCaixa);
    q.execSql();
}

void RegistrosEstoque::registraSegundaVia()
{
    db::Query q(m_alias);
    q.setSql(QStringList{QStringLiteral(" INSERT INTO VELKO_PCP.SEGUNDA_VIA ( "), QStringLiteral("    ID_LOTE_ENTRADA, "),
                         QStringLiteral("    ID_MOTIVO_SEGUNDA_VIA, "), QStringLiteral("    ESTACAO) "),
                         QStringLiteral(" VALUES ( "), QStringLiteral("    :ID_LOTE_ENTRADA,  "),
                         QStringLiteral("    :ID_MOTIVO_SEGUNDA_VIA, "), QStringLiteral("    :ESTACAO )")});
    flutuante(q.paramByName(QStringLiteral("ID_LOTE_ENTRADA")), m_etiqueta.idLoteEntrada);
    flutuante(q.paramByName(QStringLiteral("ID_MOTIVO_SEGUNDA_VIA")), m_etiqueta.idMotivoSegundaVia);
    q.paramByName(QStringLiteral("ESTACAO")).setString(m_etiqueta.nomeTerminal);
    q.execSql();
}

void RegistrosEstoque::falha(const QString &codigo, const std::exception &erro)
{
    const QString texto = textoDoErro(erro);
    // The message goes out before the undo, so the cause is shown even if the undo itself throws.
    m_aviso(QStringLiteral("Problemas ao gerar Etiqueta Testeira! \r") + texto, 12);
    cancela(codigo + texto);
    throw AbortaEtiqueta();
}

} // namespace labels
