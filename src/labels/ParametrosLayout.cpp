// The values a new-kind layout's statement can ask for, by parameter name.
#include "ParametrosLayout.h"

#include "TEtiqueta.h"
#include "TParametrosEtiqueta.h"

#include "db/Query.h"
#include "shell/U_Global_Library.h"

#include <QSet>
#include <functional>

namespace labels {

namespace {

// One value the table can supply: the parameter's name, its type, the kind of job it applies to
// and a function that works out the value. Keeping a function instead of the value means that an
// entry nobody asks for costs nothing, which matters for the entries that query the database.
struct Entrada {
    const char *nome;
    TTipoDados tipo;
    enum Condicao { Sempre, NaoInterna, Interna } condicao;
    std::function<QVariant()> valor;
};

// A missing date becomes a null variant that still has the date-time type. Wrapping the invalid
// QDateTime itself would give a variant that does not report itself as null in Qt 6.
QVariant data(const QDateTime &dt)
{
    return dt.isValid() ? QVariant(dt) : QVariant(QMetaType(QMetaType::QDateTime));
}

} // namespace

void montaParametrosLayout(const TEtiqueta &e, int quantidadeEtiquetasInternas, const QStringList &declarados,
                           TParametrosEtiquetaList &lista)
{
    // Names are compared in upper case, so a statement that declares :peso finds PESO. A name
    // declared twice collapses into one entry of the set and is added once.
    QSet<QString> nomes;
    for (const QString &n : declarados)
        nomes.insert(n.toUpper());

    // The company of the label's production line when it has one, otherwise the company stored in
    // the label. Both CODIGO_EMPRESA and the EMPRESA of ordinary labels use it, and the look-up
    // runs again for each of them that is declared.
    auto empresa = [&e]() -> QVariant {
        if (e.idLinhaProducao != 0)
            return RetornaValorCampo(QStringLiteral("VELKO_PCP.LINHA_PRODUCAO"), QStringLiteral("CODIGO_EMPRESA"),
                                     QStringLiteral("ID_LINHA_PRODUCAO"), QString(), QVariant(e.idLinhaProducao));
        return e.codigoEmpresa;
    };
    // The functions capture e and the label count by reference, so the table must not outlive this
    // call. EMPRESA stands here twice with opposite conditions: an ordinary label gets the company
    // as a float, an internal one the product code as a string. Since the conditions exclude each
    // other, at most one of the two is added. A new entry that reuses a name needs the same care.
    const Entrada tabela[] = {
        {"ID_LOTE_ENTRADA", ftFloat, Entrada::Sempre, [&] { return e.idLoteEntrada; }},
        {"NUMERO_CAIXA", ftString, Entrada::Sempre, [&] { return QVariant(e.numeroCaixa); }},
        {"ID_IDIOMA", ftFloat, Entrada::Sempre, [&] { return e.idIdioma; }},
        {"MAQUINA", ftString, Entrada::Sempre,
         [] {
             // The terminal name is upper-cased to match upper(ESTACAO), so the spelling of either
             // side does not matter.
             return RetornaValorCampo(QStringLiteral("VELKO_PCP.PARAMETRO_BALANCA"), QStringLiteral("ID_PARAMETRO_BALANCA"),
                                      QStringLiteral("upper(ESTACAO)"), QString(), RetornaNomeTerminal().toUpper());
         }},
        {"DATA_IMPRESSA", ftDateTime, Entrada::Sempre, [&] { return data(e.dataImpressa); }},
        {"DATA_PRODUCAO", ftDateTime, Entrada::Sempre, [&] { return data(e.dataProducao); }},
        {"DATA", ftDateTime, Entrada::Sempre, [&] { return data(e.dataProducao); }},
        {"PESO", ftFloat, Entrada::Sempre, [&] { return QVariant(e.pesoLiquido); }},
        {"NUMERO_LOTE", ftFloat, Entrada::Sempre, [&] { return QVariant(e.numeroLote); }},
        {"DATA_VALIDADE", ftDateTime, Entrada::Sempre, [&] { return data(e.dataValidade); }},
        {"QUANTIDADE", ftFloat, Entrada::Sempre, [&] { return QVariant(e.qtdPC); }},
        {"CODIGO_PRODUTO", ftString, Entrada::Sempre, [&] { return QVariant(e.codigoProduto); }},
        {"TARA_CAIXA", ftFloat, Entrada::Sempre, [&] { return QVariant(e.taraCaixa); }},
        {"TARA_EMBALAGEM", ftFloat, Entrada::Sempre, [&] { return QVariant(e.taraEmbalagem); }},
        {"PESO_BRUTO", ftFloat, Entrada::Sempre, [&] { return QVariant(e.pesoBruto); }},
        {"PESO_LIQUIDO", ftFloat, Entrada::Sempre, [&] { return QVariant(e.pesoLiquido); }},
        {"SEQUENCIAL_PRODUTO", ftFloat, Entrada::Sempre, [&] { return QVariant(e.sequencialProduto); }},
        {"CODIGO_EMPRESA", ftFloat, Entrada::Sempre, empresa},
        {"EMPRESA", ftFloat, Entrada::NaoInterna, empresa},
        {"CLIENTE", ftFloat, Entrada::Sempre, [&] { return e.codigoCliente; }},
        {"CODIGO_FABRICA", ftString, Entrada::Sempre, [&] { return QVariant(e.codigoFabricaCodBar); }},
        {"PRODUTO_SIMILAR", ftString, Entrada::Sempre, [&] { return e.codigoProdutoSimilar; }},
        {"SEQUENCIAL_PRODUTO_SIMILAR", ftFloat, Entrada::Sempre, [&] { return e.sequencialProdutoSimilar; }},
        {"ID_CARCACA_PESAGEM", ftFloat, Entrada::Sempre, [&] { return e.idCarcacaPesagem; }},
        {"CRACHA", ftString, Entrada::Sempre, [&] { return QVariant(e.cracha); }},
        {"DATA_ABATE", ftDateTime, Entrada::Sempre, [&] { return e.dataAbate; }},
        {"EMPRESA_CONECTADA", ftFloat, Entrada::Sempre, [] { return RetornaEmpresa(); }},
        {"ID_PALLET", ftFloat, Entrada::Sempre, [&] { return e.idPallet; }},
        {"ID_GANCHEIRA", ftFloat, Entrada::Sempre, [&] { return e.idGancheira; }},
        {"BANDA", ftInteger, Entrada::Sempre, [&] { return QVariant(e.banda); }},
        {"RASTREABILIDADE", ftString, Entrada::Sempre, [&] { return QVariant(e.rastreabilidade); }},
        {"ID_TABELA_PCP", ftFloat, Entrada::Sempre, [&] { return e.idTabelaPcp; }},
        {"ID_ITEM_TABELA_PCP", ftFloat, Entrada::Sempre, [&] { return e.idItemTabelaPcp; }},
        {"REPRESENTANTE", ftInteger, Entrada::Interna, [&] { return QVariant(quantidadeEtiquetasInternas); }},
        {"QUANTIDADE_ETIQUETAS", ftInteger, Entrada::Interna, [&] { return QVariant(quantidadeEtiquetasInternas); }},
        {"EMPRESA", ftString, Entrada::Interna, [&] { return QVariant(e.codigoProduto); }},
        {"CODIGO_BARRA", ftString, Entrada::Interna, [&] { return QVariant(e.codigoBarrasEtiquetaInterna); }},
    };
    // Values reach lista in the order of this table, not in the order in which the statement
    // declares them.
    for (const Entrada &item : tabela) {
        // The set holds upper-cased names and this test respects case, so a table name written
        // with a lower-case letter would never match.
        if (!nomes.contains(QLatin1String(item.nome)))
            continue;
        if ((item.condicao == Entrada::Interna && !e.etiquetaInterna) ||
            (item.condicao == Entrada::NaoInterna && e.etiquetaInterna))
            continue;
        // The value is computed only here, after both tests have passed, so a look-up runs only
        // for a parameter that is declared and applies to this job.
        lista.Add(QLatin1String(item.nome), item.tipo, item.valor());
    }

    // Extra parameters of an internal job come after the table: a name the
    // table already supplies keeps the table's value.
    if (db::Query *extras = e.Q_ParametrosAdicionais) {
        // The result set is rewound first, so it can be read again for a later label whatever row
        // it was left on. Unlike the table's entries, these are added without checking declarados,
        // with their names as the rows spell them, and as text.
        for (extras->first(); !extras->eof(); extras->next())
            lista.Add(extras->fieldByName(QStringLiteral("parametro")).asString(), ftString,
                      extras->fieldByName(QStringLiteral("valor")).asString());
    }
}

} // namespace labels
