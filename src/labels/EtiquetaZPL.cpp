/*
 * Prints labels by filling a ZPL template from the rows of a layout's data statement. ModeloZPL's
 * constructor reads and checks the layout, picks the template for the printer's resolution and
 * prepares the statement; imprime then binds one parameter list, fills the template once per row
 * and sends each result before starting the next. ImprimeEtiquetaZPL does both steps for a single
 * call, so a caller with many labels of one layout saves the repeated reading by keeping a
 * ModeloZPL. Bad input ends in an ErroEtiqueta.
 */
#include "ModeloZPL.h"

#include "EnviaTextoImpressora.h"
#include "ErroEtiqueta.h"
#include "PreenchimentoZPL.h"
#include "TParametrosEtiqueta.h"

#include "db/Query.h"
#include "shell/FormatoValor.h"
#include "shell/U_Global_Library.h"

#include <memory>

namespace labels {

namespace {

const QString kDataBase = QStringLiteral("Data_Base");

} // namespace

// A station without a row gets "1", which selects the 203 dpi template. A value found in the row
// is returned unchecked; the ModeloZPL constructor refuses it if it matches no entry of
// kResolucoes.
QString resolucaoImpressoraEstacao()
{
    db::Query q(kDataBase);
    q.setSql(QStringList{QStringLiteral(" select B.RESOLUCAO_IMPRESSORA_ZEBRA "),
                         QStringLiteral("   from velko_pcp.parametro_balanca b "),
                         QStringLiteral("  where b.codigo_empresa = :codigo_empresa "),
                         QStringLiteral("    and b.estacao = :estacao ")});
    const QVariant empresa = RetornaEmpresa();
    // A missing company is bound as a typed null, which equals nothing in SQL, so the query finds
    // no row and the default applies.
    if (empresa.isNull())
        q.paramByName(QStringLiteral("codigo_empresa")).setNull(db::ParamType::Integer);
    else
        q.paramByName(QStringLiteral("codigo_empresa")).setInteger(empresa.toLongLong());
    q.paramByName(QStringLiteral("estacao")).setString(RetornaNomeTerminal());
    q.open();
    if (q.isEmpty())
        return QStringLiteral("1");
    return q.fieldByName(QStringLiteral("RESOLUCAO_IMPRESSORA_ZEBRA")).asString();
}

namespace {

struct Resolucao {
    const char *codigo;
    const char *coluna;
    const char *nome;
};
constexpr Resolucao kResolucoes[] = {
    {"1", "LAYOUT_ETIQUETA", "203 dpi"},
    {"2", "LAYOUT_ETIQUETA_300dpi", "300 dpi"},
    {"3", "LAYOUT_ETIQUETA_600dpi", "600 dpi"},
};

// A code that selects no template would print nothing while the label counts
// as printed: it is refused, naming where it came from.
[[noreturn]] void recusaResolucao(const QString &codigo, bool daEstacao)
{
    QString texto = codigo.isEmpty() ? QStringLiteral("Resolução da impressora Zebra não informada")
                                     : QStringLiteral("Resolução da impressora Zebra \"%1\" desconhecida").arg(codigo);
    if (daEstacao)
        texto += QStringLiteral(" (RESOLUCAO_IMPRESSORA_ZEBRA da estação %1)").arg(RetornaNomeTerminal());
    throw ErroEtiqueta(texto + QStringLiteral(". Use 1 (203 dpi), 2 (300 dpi) ou 3 (600 dpi). Etiqueta não impressa."));
}

// Types and binds one parameter; false when the value does not fit the type.
bool vincula(db::Param &p, const TParametrosEtiqueta &e)
{
    const QVariant &v = e.valor;
    // A QVariant holding an invalid date is not itself null in Qt 6, so dates need their own test
    // to be bound as null.
    const bool nulo = !v.isValid() || v.isNull() ||
                      (v.typeId() == QMetaType::QDateTime && !v.toDateTime().isValid()) ||
                      (v.typeId() == QMetaType::QDate && !v.toDate().isValid());
    bool ok = true;
    switch (e.tipoDados) {
    case ftString:
        nulo ? p.setNull(db::ParamType::String) : p.setString(v.toString());
        return true;
    case ftInteger:
        if (nulo) {
            p.setNull(db::ParamType::Integer);
            return true;
        }
        p.setInteger(v.toLongLong(&ok));
        // The text "2.0" fails toLongLong but reads as the double 2.0, which equals its
        // truncation, so 2 is bound; "2.5" differs from 2 and is refused. The parameter may
        // already hold a value when false is returned, so the caller must not open the query then.
        if (!ok) {  // an integral float such as 2.0 is still an integer
            const double d = v.toDouble(&ok);
            ok = ok && d == double(qlonglong(d));
            if (ok)
                p.setInteger(qlonglong(d));
        }
        return ok;
    case ftFloat:
        if (nulo) {
            p.setNull(db::ParamType::Float);
            return true;
        }
        p.setFloat(v.toDouble(&ok));
        return ok;
    case ftDateTime: {
        if (nulo) {
            p.setNull(db::ParamType::DateTime);
            return true;
        }
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            return false;
        p.setDateTime(dt);
        return true;
    }
    // An entry without a declared type is refused even when its value is null.
    case ftUnknown:
        break;
    }
    return false;
}

} // namespace

// Each check throws, so an object that exists has a template that is not blank and a prepared
// statement. Only layouts with NOVO_LAYOUT = 1 are found; others are reported as not located.
ModeloZPL::ModeloZPL(double idLayout, const QString &sqlFixa, const QString &resolucao, bool resolucaoDaEstacao)
    : m_idLayout(idLayout), m_id(idLayoutTexto(idLayout))
{
    db::Query layout(kDataBase);
    layout.setSql(QStringList{
        QStringLiteral("SELECT L.SQL, L.LAYOUT_ETIQUETA, L.LAYOUT_ETIQUETA_300dpi, L.LAYOUT_ETIQUETA_600dpi "),
        QStringLiteral("  FROM VELKO_VEN.LAYOUT_EXP L "),
        QStringLiteral(" WHERE L.ID_LAYOUT_EXP = :ID_LAYOUT_EXP "),
        QStringLiteral("   AND L.NOVO_LAYOUT = 1 ")});
    layout.paramByName(QStringLiteral("ID_LAYOUT_EXP")).setFloat(idLayout);
    layout.open();
    if (layout.isEmpty())
        throw ErroEtiqueta(QStringLiteral("Layout Etiqueta (%1) não localizado. Por favor verifique.").arg(m_id));
    QString comando = layout.fieldByName(QStringLiteral("SQL")).asString();
    // The layout's own statement must be filled in even when sqlFixa replaces it further down.
    if (comando.trimmed().isEmpty())
        throw ErroEtiqueta(
            QStringLiteral("O campo Comando SQL do Layout Etiqueta (%1) está vazio. Por favor verifique.").arg(m_id));
    const Resolucao *resolucaoEscolhida = nullptr;
    for (const Resolucao &r : kResolucoes)
        if (resolucao == QLatin1String(r.codigo))
            resolucaoEscolhida = &r;
    if (!resolucaoEscolhida)
        recusaResolucao(resolucao, resolucaoDaEstacao);
    m_modelo = layout.field(layout.fieldIndex(QLatin1String(resolucaoEscolhida->coluna))).asString();
    if (m_modelo.trimmed().isEmpty())
        throw ErroEtiqueta(QStringLiteral("O campo Código ZPL %1 do Layout Etiqueta (%2) está vazio. Por favor verifique.")
                               .arg(QLatin1String(resolucaoEscolhida->nome), m_id));
    if (!sqlFixa.isEmpty())
        comando = sqlFixa;

    m_dados = std::make_unique<db::Query>(kDataBase);
    m_dados->setSql(comando);
    // The names returned here decide what imprime binds: each must be in the label's list, and
    // extra entries in the list are ignored.
    m_nomes = m_dados->prepare();
}

ModeloZPL::~ModeloZPL() = default;

bool ModeloZPL::imprime(const TParametrosEtiquetaList &lista, const QString &porta)
{
    db::Query &dados = *m_dados;
    // Closing first lets one object print label after label, also after an earlier call threw with
    // the query still open.
    dados.close();
    // All names are looked up before the first is bound, so the second loop can dereference
    // GetParam's result.
    for (const QString &nome : m_nomes)
        if (!lista.GetParam(nome))
            throw ErroEtiqueta(
                QStringLiteral("Parâmetro (%1) informado no SQL do Layout de Etiqueta (%2) não previsto na Rotina de Impressão")
                    .arg(nome, m_id));
    for (const QString &nome : m_nomes) {
        const TParametrosEtiqueta &entrada = *lista.GetParam(nome);
        if (!vincula(dados.paramByName(nome), entrada))
            throw ErroEtiqueta(QStringLiteral("Atenção Problemas no parâmetro %1 com valor %2 e tipo de dados %3")
                                   .arg(nome, shell::ValorComoTexto(entrada.valor))
                                   .arg(int(entrada.tipoDados)));
    }

    dados.open();
    // Each row is one label, sent at once: if the third row fails, the first two have already gone
    // out. No rows means nothing is sent, and the result is still true.
    for (dados.first(); !dados.eof(); dados.next()) {
        // Values as the station writes them (dates dd/mm/yyyy, numbers in the
        // workstation's format), command prefixes in them escaped.
        PreenchimentoZPL texto(m_modelo);
        for (int c = 0; c < dados.fieldCount(); ++c) {
            const db::Field campo = dados.field(c);
            const QString &nome = campo.def().displayName;
            const QString marca = QStringLiteral("<<") + nome + QStringLiteral(">>");
            // Values are converted only for marks the template contains. The column index goes
            // along so that a refused value can be traced to its column.
            if (texto.contem(marca))
                texto.substitui(marca, shell::ValorComoTexto(campo.value()), c);
            // One column can feed both marks: for a column X, <<X>> takes the formatted value and
            // <<UNICODE X>> takes what HexParaTexto makes of its 8-bit text.
            const QString marcaUnicode = QStringLiteral("<<UNICODE ") + nome + QStringLiteral(">>");
            if (texto.contem(marcaUnicode))
                texto.substitui(marcaUnicode, HexParaTexto(campo.asString().toLocal8Bit()), c);
        }
        QString etiqueta;
        int coluna = -1;
        // This runs before the send, so nothing of a refused label reaches the printer.
        if (!texto.codifica(etiqueta, coluna))
            throw ErroEtiqueta(QStringLiteral("O valor da coluna %1 tem ^ ou ~ fora de um campo de dados (^FD) do Layout Etiqueta "
                                              "(%2) e não pode ser impresso. Por favor verifique.")
                                   .arg(dados.field(coluna).def().displayName, m_id));
        EnviaTextoImpressora(etiqueta, porta);
        // Reached only when the send did not throw, and repeated for each row.
        SetarDataUtilizacaoLayout(kDataBase, m_idLayout);
    }
    dados.close();
    return true;
}

bool TParametrosEtiquetaList::ImprimeEtiquetaZPL(const QString &porta, const QString &sqlFixa, const QString &resolucao,
                                                 double idLayout)
{
    // The flag changes only the error text: a bad code from the station's record is reported with
    // the station's name.
    const bool daEstacao = resolucao.isEmpty();
    ModeloZPL modelo(idLayout, sqlFixa, daEstacao ? resolucaoImpressoraEstacao() : resolucao, daEstacao);
    return modelo.imprime(*this, porta);
}

} // namespace labels
