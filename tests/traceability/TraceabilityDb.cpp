/*
 * Fills the database with a fixed set of registrations and reads back two result tables as plain
 * structs, so that tests can compare rows without handling queries. Seeding inserts parents before
 * children: the API rows come before the resource rows that carry their ids. The readers order by
 * id, which makes a row's position in the returned list predictable.
 */
#include "TraceabilityDb.h"

#include "db/Query.h"

namespace testing_support {

namespace {

// Pairs values with placeholders by position in the list prepare() returns, not by name, so
// callers must keep the same order: value 0 goes to the first name. Too short a list binds an
// invalid QVariant for the rest, and surplus values are ignored.
void exec(const QString &sql, const QVariantList &values)
{
    db::Query q;
    q.setSql(sql);
    const QStringList names = q.prepare();
    for (int i = 0; i < names.size(); ++i)
        q.paramByName(names[i]).setValue(values.value(i));
    q.execSql();
}

} // namespace

void seedTraceability(const QString &baseUrl, const QString &password, const QString &iaPassword)
{
    exec(QStringLiteral("INSERT INTO VELKO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC) VALUES (:C, :R, :G)"),
         {1, QStringLiteral("Frigorífico Teste"), QStringLiteral("11.222.333/0001-81")});
    const QString api = QStringLiteral(
        "INSERT INTO VELKO_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, USUARIO, SENHA, URL) VALUES (:I, :N, :U, :S, :L)");
    exec(api, {1, QStringLiteral("Ecotrace"), QStringLiteral("dif@velko-demo.com.br"), password, baseUrl});
    // This URL extends the same base address, so one server can answer for both APIs and tell them
    // apart by the /ia prefix.
    exec(api, {7, QStringLiteral("CLASSIFICACAO"), QStringLiteral("dif-ia@velko-demo.com.br"), iaPassword,
               baseUrl + QStringLiteral("/ia")});
    const QString rec = QStringLiteral("INSERT INTO VELKO_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, "
                                       "NOME_RECURSO, STORED_PROCEDURE) VALUES (:I, :A, :N, :S)");
    // The full address is fixed at seeding time, so the server's port must be known before this
    // function is called.
    exec(rec, {11, 1, QStringLiteral("EnviaCorrelacionamentoAbate"), baseUrl + QStringLiteral("/Ecotrace/EnviaCorrelacionamentoAbate")});
    int id = 12;
    // The seven names take ids 12 to 18 in this order, so moving one changes the id its log rows
    // are expected under. The blanks around the path are stored with it: id 14 holds "
    // /Ecotrace/EscalaAbate  ", and code that builds an address from it has to cope with them.
    for (const char *nome : {"EnviaClassificacaoAbate", "SolicitaCodigoBarras", "EscalaAbate", "AtualizaPesoResgate",
                             "AtualizaPeso", "CancelaPeso", "CancelaPesoMorto"})
        exec(rec, {id++, 1, QLatin1String(nome), QStringLiteral("  /Ecotrace/%1  ").arg(QLatin1String(nome))});
    // The parent here is API 7, and the path leaves out /ia, which stands in that API's own URL.
    exec(rec, {21, 7, QStringLiteral("ConsultaSequencial"), QStringLiteral("/consulta-sequencial")});
    exec(QStringLiteral("INSERT INTO VELKO_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM) VALUES (:I)"), {501});
    exec(QStringLiteral("INSERT INTO VELKO_PEC.CARCACA_PESAGEM (ID_CARCACA_PESAGEM) VALUES (:I)"), {502});
}

QList<LogRow> logRows()
{
    db::Query q;
    q.setSql(QStringLiteral("SELECT ID_INTEGRACAO_RECURSO, IDENTIFICADOR, CHAVE, SITUACAO, JSON_ENVIO, JSON_RETORNO, "
                            "MENSAGEM_RETORNO, DATA_HORA FROM VELKO_MAT.INTEGRACAO_LOG ORDER BY ID_INTEGRACAO_LOG"));
    q.open();
    QList<LogRow> out;
    // An empty table ends the loop before its first pass, and the caller gets an empty list.
    for (q.first(); !q.eof(); q.next()) {
        LogRow r;
        r.recurso = q.fieldByName(QStringLiteral("ID_INTEGRACAO_RECURSO")).asInteger();
        r.identificador = q.fieldByName(QStringLiteral("IDENTIFICADOR")).asString();
        r.chave = q.fieldByName(QStringLiteral("CHAVE")).asInteger();
        r.situacao = q.fieldByName(QStringLiteral("SITUACAO")).asString();
        r.envio = q.fieldByName(QStringLiteral("JSON_ENVIO")).asString();
        r.retorno = q.fieldByName(QStringLiteral("JSON_RETORNO")).asString();
        r.mensagem = q.fieldByName(QStringLiteral("MENSAGEM_RETORNO")).asString();
        // The timestamp is passed on as text, so a test sees it in whatever form the query layer
        // gives it.
        r.dataHora = q.fieldByName(QStringLiteral("DATA_HORA")).asString();
        out.append(r);
    }
    return out;
}

QList<BarcodeRow> barcodeRows()
{
    db::Query q;
    // Sorted by weighing id, so a row for 501 comes before one for 502 whichever was written
    // first.
    q.setSql(QStringLiteral("SELECT ID_CARCACA_PESAGEM, CODIGO_BARRA, DATA_ABATE, SEQUENCIAL, NUMERO_LOTE_ABATE, TIPO_SELO, "
                            "PESO_VIVO, PESO_CARCACA, PESO_PAGADORIA, NUMERO_LADO FROM VELKO_PEC.CARCACA_PESAGEM_ECOTRACE "
                            "ORDER BY ID_CARCACA_PESAGEM"));
    q.open();
    QList<BarcodeRow> out;
    for (q.first(); !q.eof(); q.next()) {
        BarcodeRow r;
        r.idCarcacaPesagem = q.fieldByName(QStringLiteral("ID_CARCACA_PESAGEM")).asInteger();
        r.codigoBarra = q.fieldByName(QStringLiteral("CODIGO_BARRA")).asString();
        r.dataAbate = q.fieldByName(QStringLiteral("DATA_ABATE")).asString();
        r.sequencial = q.fieldByName(QStringLiteral("SEQUENCIAL")).asString();
        r.lote = q.fieldByName(QStringLiteral("NUMERO_LOTE_ABATE")).asString();
        r.tipoSelo = q.fieldByName(QStringLiteral("TIPO_SELO")).asString();
        r.pesoVivo = q.fieldByName(QStringLiteral("PESO_VIVO")).asFloat();
        // Each row read overwrites the struct's default of -1; that value remains only in a
        // BarcodeRow that was not filled here.
        r.pesoCarcaca = q.fieldByName(QStringLiteral("PESO_CARCACA")).asFloat();
        r.pesoPagadoria = q.fieldByName(QStringLiteral("PESO_PAGADORIA")).asFloat();
        r.lado = q.fieldByName(QStringLiteral("NUMERO_LADO")).asString();
        out.append(r);
    }
    return out;
}

} // namespace testing_support
