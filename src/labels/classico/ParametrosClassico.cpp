// The values a classic layout's data statement can ask for, by parameter name.
#include "ParametrosClassico.h"

#include "db/Query.h"
#include "labels/ParametroFlutuante.h"
#include "labels/TEtiqueta.h"
#include "shell/U_Global_Library.h"

#include <functional>

namespace labels {

namespace {

void texto(db::Param &p, const QVariant &v)
{
    // A missing value is bound as a null with its type stated, so the parameter is set either way.
    if (!v.isValid() || v.isNull())
        p.setNull(db::ParamType::String);
    else
        p.setString(v.toString());
}

// Keeps the time of day, and a plain date counts from the start of its day. A value that is no
// valid date becomes a typed null instead of an error.
void dataHora(db::Param &p, const QVariant &v)
{
    const QDateTime dt = v.typeId() == QMetaType::QDate ? v.toDate().startOfDay() : v.toDateTime();
    if (!dt.isValid())
        p.setNull(db::ParamType::DateTime);
    else
        p.setDateTime(dt);
}

// Drops the time of day: 10 March 14:30 is bound as 10 March. dataHora() is the one to use when
// the statement needs the time.
void data(db::Param &p, const QDateTime &v)
{
    if (!v.isValid())
        p.setNull(db::ParamType::Date);
    else
        p.setDate(v.date());
}

} // namespace

// Must run after the statement's text is set and before it is opened. The printing code later
// copies the values bound here into the layout's select and lists them in its message when no row
// is found.
void vinculaParametrosClassico(const TEtiqueta &e, db::Query &dados)
{
    // The company of the production line comes first. The label's own company is used when there
    // is no line (id 0) or when the lookup gives null or only blanks. CODIGO_EMPRESA and EMPRESA
    // share this rule.
    auto empresa = [&e](db::Param &p) {
        QVariant v;
        if (e.idLinhaProducao != 0)
            v = RetornaValorCampo(QStringLiteral("VELKO_PCP.LINHA_PRODUCAO"), QStringLiteral("CODIGO_EMPRESA"),
                                  QStringLiteral("ID_LINHA_PRODUCAO"), QString(), QVariant(e.idLinhaProducao));
        flutuante(p, v.isNull() || v.toString().trimmed().isEmpty() ? e.codigoEmpresa : v);
    };
    using Vincula = std::function<void(db::Param &)>;
    // Each name is paired with a function and not with a ready value, so the lookups behind
    // MAQUINA, the company names and EMPRESA_CONECTADA run only for a statement that asks for
    // them. The functions hold references to the label and must not outlive this call. A new
    // parameter needs just one more row.
    const std::pair<const char *, Vincula> tabela[] = {
        {"ID_LOTE_ENTRADA", [&](db::Param &p) { flutuante(p, e.idLoteEntrada); }},
        {"NUMERO_CAIXA", [&](db::Param &p) { texto(p, e.numeroCaixa); }},
        {"ID_IDIOMA", [&](db::Param &p) { flutuante(p, e.idIdioma); }},
        {"MAQUINA",
         [](db::Param &p) {
             // Both sides are in upper case, so the station is found however its name was typed.
             // What is bound is the id of its scale parameters, as text.
             texto(p, RetornaValorCampo(QStringLiteral("VELKO_PCP.PARAMETRO_BALANCA"), QStringLiteral("ID_PARAMETRO_BALANCA"),
                                        QStringLiteral("upper(ESTACAO)"), QString(), RetornaNomeTerminal().toUpper()));
         }},
        {"DATA_IMPRESSA", [&](db::Param &p) { dataHora(p, e.dataImpressa); }},
        {"DATA_PRODUCAO", [&](db::Param &p) { dataHora(p, e.dataProducao); }},
        {"PESO", [&](db::Param &p) { p.setFloat(e.pesoLiquido); }},
        {"NUMERO_LOTE", [&](db::Param &p) { p.setFloat(e.numeroLote); }},
        {"DATA_VALIDADE", [&](db::Param &p) { data(p, e.dataValidade); }},
        {"QUANTIDADE", [&](db::Param &p) { p.setFloat(e.qtdPC); }},
        {"CODIGO_PRODUTO", [&](db::Param &p) { texto(p, e.codigoProduto); }},
        {"TARA_CAIXA", [&](db::Param &p) { p.setFloat(e.taraCaixa); }},
        {"TARA_EMBALAGEM", [&](db::Param &p) { p.setFloat(e.taraEmbalagem); }},
        {"PESO_BRUTO", [&](db::Param &p) { p.setFloat(e.pesoBruto); }},
        {"PESO_LIQUIDO", [&](db::Param &p) { p.setFloat(e.pesoLiquido); }},
        {"SEQUENCIAL_PRODUTO", [&](db::Param &p) { p.setFloat(e.sequencialProduto); }},
        {"CODIGO_EMPRESA", empresa},
        {"EMPRESA", empresa},
        {"CLIENTE", [&](db::Param &p) { flutuante(p, e.codigoCliente); }},
        {"CODIGO_FABRICA", [&](db::Param &p) { texto(p, e.codigoFabricaCodBar); }},
        {"PRODUTO_SIMILAR", [&](db::Param &p) { p.setString(e.codigoProdutoSimilar.toString()); }},
        {"SEQUENCIAL_PRODUTO_SIMILAR", [&](db::Param &p) { flutuante(p, e.sequencialProdutoSimilar); }},
        {"ID_CARCACA_PESAGEM", [&](db::Param &p) { flutuante(p, e.idCarcacaPesagem); }},
        {"CRACHA", [&](db::Param &p) { texto(p, e.cracha); }},
        {"DATA_ABATE", [&](db::Param &p) { dataHora(p, e.dataAbate); }},
        {"EMPRESA_CONECTADA", [](db::Param &p) { flutuante(p, RetornaEmpresa()); }},
        {"ID_PALLET", [&](db::Param &p) { flutuante(p, e.idPallet); }},
        {"ID_GANCHEIRA", [&](db::Param &p) { flutuante(p, e.idGancheira); }},
        {"BANDA", [&](db::Param &p) { p.setInteger(e.banda); }},
    };
    // A name the statement declares outside this table stays without a value.
    db::ParamList &parametros = dados.params();
    // Goes through the table and not the statement's parameters: a statement may use any part of
    // the table, and a name it does not use is skipped.
    for (const auto &[nome, vincula] : tabela)
        if (db::Param *p = parametros.find(QLatin1String(nome)))
            vincula(*p);
}

} // namespace labels
