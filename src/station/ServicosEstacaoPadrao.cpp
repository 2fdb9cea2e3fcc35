/*
 * Connects the station's workflow to the outside services: it asks the classification service for
 * a carcass's quality, reports committed registrations to the traceability service and starts
 * carcass label jobs. Its inputs come from the model's open queries, chiefly the company
 * parameters and the current carcass row, so the model must still stand on the right carcass when
 * these methods run. The reports share one pattern: build a client for the company, bind and open
 * a member query, hand the open query to the client, then close it on success and on failure
 * alike. The quality lookup and the resend turn failures into a false result, while the first-time
 * reports let exceptions through to the caller.
 */
#include "ServicosEstacaoPadrao.h"

#include "DialogosEstacao.h"
#include "ModeloPesagemDIF.h"
#include "LogEstacao.h"
#include "ReimpressaoEtiqueta.h"
#include "RelatoriosEmEspera.h"
#include "RelatoriosRastreabilidade.h"
#include "db/DatabaseError.h"
#include "labels/TEtiqueta.h"
#include "labels/TGeraEtiquetaTesteira.h"
#include "traceability/FMXAutenticacao.h"
#include "traceability/FMXEcoTrace.h"
#include "traceability/TraceabilityError.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <exception>
#include <stdexcept>

namespace station {

namespace {

// The class is no QObject, so the translation context is spelled out here. Translations are looked
// up under this exact string, and changing it would lose them.
QString tr(const char *texto) { return QCoreApplication::translate("station::ServicosEstacaoPadrao", texto); }

} // namespace

// Only a reference to the dialogs is kept, so they must outlive this object. The weighing screen
// passes itself while still under construction, which works because nothing is called on it here.
ServicosEstacaoPadrao::ServicosEstacaoPadrao(DialogosEstacao &dialogos) : m_dialogos(dialogos)
{
    // These limits apply to the report clients built through ClienteRelatorio. The quality lookup
    // creates its own client and does not receive them.
    m_limites.connectMs = 1000;
    m_limites.silenceMs = 1000;
    m_limites.totalMs = 1000;
}

// Works by side effect: on success the model's quality list stands on the row whose
// ID_CLASSIFICACAO equals the grade in the reply, and the caller reads the quality from there. A
// failure inside the try block is thrown to the one handler at the end, so message, closed list
// and false always go together.
bool ServicosEstacaoPadrao::consultaClassificacaoAutomatica(ModeloPesagemDIF &modelo, const QString &sequencia,
                                                             int banda, const QDate &dataAbate)
{
    db::Query &parametros = modelo.Q_ParametroCompraGado;
    const int idApi = int(parametros.fieldByName(QStringLiteral("ID_API_CLASS_AUTO_CARCACA")).asInteger());
    if (idApi == 0) {
        // Not configured: the carcass goes on without an automatic quality.
        m_dialogos.erro(tr("Atenção! Api Classificação Automatizada 2.0 não informada nos Parâmetros de Matéria-Prima - "
                           "Aba Abate - Rastreabilidade - Ponto de Controle"));
        return true;
    }
    const QString nomeApi = parametros.fieldByName(QStringLiteral("DESC_API_CLASS_AUTO_CARCACA")).asString();
    // The company whose parameters the station read.
    const int empresa = int(parametros.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asInteger());
    const QString alias = parametros.databaseAlias();
    try {
        traceability::TFMXAutenticacao credencial(alias, empresa, QStringLiteral("ECOTRACE"), idApi);
        bool portaOk = false;
        const int porta = credencial.PORTA().toInt(&portaOk);
        traceability::TFMXEcoTrace cliente(credencial.HOST(), portaOk ? porta : 0);
        cliente.setIdApiIntegracao(idApi);
        cliente.setCodigoEmpresaAutenticacao(empresa);
        cliente.setDataBaseNameLog(alias);
        cliente.setIdentificador(QStringLiteral("Data Abate %1 - Sequêncial %2 - Banda %3")
                                     .arg(dataAbate.toString(QStringLiteral("dd/MM/yyyy")), sequencia)
                                     .arg(banda));
        QString retorno;
        // The null QTime makes Qt use midnight, so the slaughter date goes out as the start of
        // that day.
        cliente.ConsultaSequencialMETODO_IA(QDateTime(dataAbate, QTime()), sequencia, banda, retorno);
        const QString prefixo = tr("Atenção! Falha ao obter a Qualidade Automática! Verifique a integração ")
                                + QString::number(idApi) + QStringLiteral(" - ") + nomeApi;
        if (retorno.isEmpty())
            throw std::runtime_error((prefixo + tr("Erro: Retorno vazio.")).toStdString());
        // Text that is not a JSON object gives an empty object here. It then has no "data" block
        // and ends in the error for that below, so malformed replies need no check of their own.
        const QJsonObject resposta = QJsonDocument::fromJson(retorno.toUtf8()).object();
        if (resposta.value(QLatin1String("code")).toBool(false))
            throw std::runtime_error(
                (prefixo + tr("Erro: ") + resposta.value(QLatin1String("message")).toString()).toStdString());
        if (!resposta.value(QLatin1String("data")).isObject())
            throw std::runtime_error((prefixo + tr("Erro: Bloco Data não encontrado.")).toStdString());
        const QJsonObject dados = resposta.value(QLatin1String("data")).toObject();
        // toInt gives 0 when gradingId is missing or is not a whole number. The lookup below then
        // searches for 0, and the message shows that 0 if no row matches.
        const int grau = dados.value(QLatin1String("gradingId")).toInt();
        db::Query &qualidade = modelo.Q_QualidadeCarcaca;
        if (!qualidade.locate({QStringLiteral("ID_CLASSIFICACAO")}, {grau}))
            throw std::runtime_error((tr("Atenção! Qualidade da carcaça não localizada! ") + QString::number(grau)
                                      + QStringLiteral(" - ") + dados.value(QLatin1String("gradingName")).toString())
                                         .toStdString());
        return true;
    } catch (const std::exception &e) {
        m_dialogos.erro(traceability::messageOf(e));
        // A closed list leaves no earlier carcass's quality to be read by mistake. The screen's
        // sincronizaCombo shows no selection for a list that is not active.
        modelo.Q_QualidadeCarcaca.close();
        return false;
    }
}

namespace {

// The traceability client for the reports, bound as the station binds it: the
// ECOTRACE registration of the company, logging on the station's connection.
struct ClienteRelatorio {
    // The declaration order matters: members are initialised in this order, and cliente is built
    // from credencial.HOST().
    traceability::TFMXAutenticacao credencial;
    traceability::TFMXEcoTrace cliente;

    // The registration is looked up with API id 0, where the quality lookup passes the id
    // configured in the parameters.
    ClienteRelatorio(const QString &alias, int empresa, const traceability::HttpLimits &limites)
        : credencial(alias, empresa, QStringLiteral("ECOTRACE"), 0), cliente(credencial.HOST(), porta(credencial))
    {
        cliente.setCodigoEmpresaAutenticacao(empresa);
        cliente.setDataBaseNameLog(alias);
        // Only the first set of limits comes from the caller; the second is the client class's own
        // for classification.
        cliente.setLimites(limites, traceability::TFMXEcoTrace::limitesClassificacao());
    }
    // The client reads its address from the registration at each request and
    // does not use the port: an address without one is no failure.
    static int porta(const traceability::TFMXAutenticacao &c)
    {
        bool ok = false;
        const int p = c.PORTA().toInt(&ok);
        return ok ? p : 0;
    }
};

int empresaDe(ModeloPesagemDIF &modelo)
{
    return int(modelo.Q_ParametroCompraGado.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asInteger());
}

// Reads the current row of Q_RegistroAbate, so the value belongs to whichever carcass the model
// stands on at the moment of the call.
QVariant daCarcaca(ModeloPesagemDIF &modelo, const char *coluna)
{
    return modelo.Q_RegistroAbate.fieldByName(QLatin1String(coluna)).value();
}

// The classification report of one carcass, every parameter bound but the half.
void preparaClassificacao(db::Query &q, const QString &alias, qlonglong lote, qlonglong registro, bool terminalDIF)
{
    // The same query object serves first reports and resends, so it is closed before its
    // connection and text are replaced.
    q.close();
    q.setDatabaseAlias(alias);
    q.setSql(relatorios::textoEnviaClassificacaoAbate());
    // The statement takes the lot in two separate parameters, and both must get the same value.
    q.paramByName(QStringLiteral("ID_LOTE_ABATE_1")).setInteger(lote);
    q.paramByName(QStringLiteral("ID_LOTE_ABATE_2")).setInteger(lote);
    q.paramByName(QStringLiteral("ID_REGISTRO_ABATE")).setInteger(registro);
    q.paramByName(QStringLiteral("DIF")).setInteger(terminalDIF ? 1 : 0);
}

// One half's report, under the identifier the log keeps for it; true when accepted.
bool enviaMetade(ClienteRelatorio &r, db::Query &q, int metade)
{
    // Reopening is what fetches the rows of the new half: with the other parameters kept, banda 1
    // and then banda 2 give the two reports of one carcass. The query is left open, and closing it
    // is the caller's task.
    q.close();
    q.paramByName(QStringLiteral("banda")).setInteger(metade);
    q.open();
    // Without rows there are no fields to build an identifier from, but the query still goes to
    // the client, which decides the result.
    if (!q.isEmpty())
        r.cliente.setIdentificador(QStringLiteral("Lote %1 - Sequêncial %2 - Banda %3")
                                       .arg(q.fieldByName(QStringLiteral("nr_lote_abate")).asString(),
                                            q.fieldByName(QStringLiteral("nr_sequencial")).asString(),
                                            q.fieldByName(QStringLiteral("nr_banda")).asString()));
    return r.cliente.EnviaClassificaoAbateEcotraceMETODO(&q);
}

} // namespace

// The place setting must be 1 before the moment setting counts at all. With "S" only half "B" gets
// a label, and with "C" the half makes no difference: "A" under "S" gives false, "A" under "C"
// gives true.
bool ServicosEstacaoPadrao::DeveImprimirEtiqueta(db::Query &parametroCompraGado, const QString &banda)
{
    if (parametroCompraGado.fieldByName(QStringLiteral("LOCAL_IMP_ETQ_RASTREABILIDADE")).asInteger() != 1)
        return false;
    const QString quando = parametroCompraGado.fieldByName(QStringLiteral("QUANDO_IMP_ETQ_CARCACA_ABATE")).asString();
    if (banda == QLatin1String("B") && quando == QLatin1String("S"))
        return true;
    return quando == QLatin1String("C");
}

// The halves go out in order, and an exception on half 1 means half 2 is not tried. The lambda
// drops the accepted flag, so the caller learns of a failure only through an exception.
void ServicosEstacaoPadrao::enviaClassificacaoRastreabilidade(ModeloPesagemDIF &modelo, const QString &banda,
                                                              bool terminalDIF)
{
    const QString alias = modelo.Q_ParametroCompraGado.databaseAlias();
    ClienteRelatorio r(alias, empresaDe(modelo), m_limites);
    db::Query &q = Q_EnviaClassificacaoAbate;
    preparaClassificacao(q, alias, daCarcaca(modelo, "ID_LOTE_ABATE").toLongLong(),
                         daCarcaca(modelo, "ID_REGISTRO_ABATE").toLongLong(), terminalDIF);
    auto envia = [&](int metade) { enviaMetade(r, q, metade); };
    try {
        // Half 1 for every registration, half 2 too when the second half was weighed.
        envia(1);
        if (banda == QLatin1String("B") || banda == QLatin1String("AB"))
            envia(2);
    } catch (...) {
        // The query is a member and outlives this call, so it must not stay open on a failed
        // report's rows. The bare throw then passes the original exception on unchanged.
        q.close();
        throw;
    }
    q.close();
}

void ServicosEstacaoPadrao::enviaPesoResgateRastreabilidade(ModeloPesagemDIF &modelo, const QVariant &idRegistroAbate,
                                                            const QVariant &idLoteAbate, bool terminalDIF)
{
    db::Query &parametros = modelo.Q_ParametroCompraGado;
    // Outside mode 2, or away from the DIF terminal, it returns before a client is built, so
    // nothing is queried or sent.
    if (parametros.fieldByName(QStringLiteral("MODO_CLASSIFICACAO_FINAL")).asInteger() != 2 || !terminalDIF)
        return;
    const QString alias = parametros.databaseAlias();
    ClienteRelatorio r(alias, empresaDe(modelo), m_limites);
    db::Query &q = Q_EnviaPesoResgate;
    q.close();
    q.setDatabaseAlias(alias);
    q.setSql(relatorios::textoEnviaPesoResgate());
    q.paramByName(QStringLiteral("id_registro_abate")).setInteger(idRegistroAbate.toLongLong());
    q.paramByName(QStringLiteral("id_lote_abate")).setInteger(idLoteAbate.toLongLong());
    try {
        q.open();
        // One opening holds the rows of both halves, so there is a single request for the carcass,
        // unlike the classification with one per half. The identifier is read from the first row.
        if (!q.isEmpty())
            r.cliente.setIdentificador(QStringLiteral("Lote %1 - Banda 1 e 2 - Sequência %2")
                                           .arg(q.fieldByName(QStringLiteral("NUMERO_LOTE")).asString(),
                                                q.fieldByName(QStringLiteral("SEQUENCIA")).asString()));
        r.cliente.AtualizaPesoResgateEcotraceMETODO(&q);
    } catch (...) {
        q.close();
        throw;
    }
    q.close();
}

void ServicosEstacaoPadrao::imprimeEtiquetaCarcaca(ModeloPesagemDIF &modelo, const QString &banda,
                                                   double idCarcacaPesagem)
{
    // An id of zero or less means there is no weighing to print for, and the company's rules are
    // then not looked at.
    if (idCarcacaPesagem <= 0 || !DeveImprimirEtiqueta(modelo.Q_ParametroCompraGado, banda))
        return;
    EtiquetaCarcaca etiqueta;
    etiqueta.banda = banda;
    etiqueta.idCarcacaPesagem = idCarcacaPesagem;
    etiqueta.dataAbate = daCarcaca(modelo, "DATA_ABATE");
    etiqueta.cracha = daCarcaca(modelo, "CRACHA").toString();
    criaEtiquetaCarcaca(modelo, etiqueta, false);
}

// Does not ask DeveImprimirEtiqueta: the operator's request prints whatever the company's rules
// say. Date, badge and half come from the given label, not from the carcass now in the model.
void ServicosEstacaoPadrao::reimprimeEtiquetaCarcaca(ModeloPesagemDIF &modelo, const EtiquetaCarcaca &etiqueta)
{
    if (etiqueta.idCarcacaPesagem <= 0)
        return;
    // The id is a double, and QDebug would write a large one in exponent form, 1234567 as
    // 1.23457e+06. The cast logs the whole number.
    qCInfo(logEstacao).noquote() << "label reprint: badge" << etiqueta.cracha << "half" << etiqueta.banda
                                 << "weighing" << qlonglong(etiqueta.idCarcacaPesagem);
    criaEtiquetaCarcaca(modelo, etiqueta, true);
}

void ServicosEstacaoPadrao::criaEtiquetaCarcaca(ModeloPesagemDIF &modelo, const EtiquetaCarcaca &etiqueta,
                                                bool reimpressao)
{
    db::Query &parametros = modelo.Q_ParametroCompraGado;
    labels::TEtiqueta e;
    e.imprimeTesteira = true;
    e.qtdEtiquetas = 1;
    e.numeroCaixa = QStringLiteral("ISENTO");
    e.idCarcacaPesagem = etiqueta.idCarcacaPesagem;
    e.codigoEmpresa = empresaDe(modelo);
    e.dataAbate = etiqueta.dataAbate;
    e.cracha = etiqueta.cracha;
    e.idLayoutImpressao = parametros.fieldByName(QStringLiteral("LAYOUT_ETIQUETA_CLASSIFICACAO")).asFloat();
    e.portaImpressora = parametros.fieldByName(QStringLiteral("PORTA_IMPRESSAO_ETQ_ABATE")).asString();
    // The label takes the half as a number: "A" gives 1, anything else gives 2, so "AB" is printed
    // as half 2.
    e.banda = etiqueta.banda == QLatin1String("A") ? 1 : 2;
    e.reimpressao = reimpressao ? 1 : 0;
    // The job's own session goes to the station's database.
    e.dataBaseName = parametros.databaseAlias();
    labels::TGeraEtiquetaTesteira::CriarEtq(e, false, m_interfaceEtiqueta);
}

// Lot, carcass and half come from the waiting report, so the model may already be on another
// carcass; only the connection and the company are read from it. Unlike the first report, the
// client is built inside the try block, so a failure to read the registration also counts as not
// sent.
bool ServicosEstacaoPadrao::reenviaClassificacao(ModeloPesagemDIF &modelo, const RelatorioEmEspera &relatorio,
                                                 bool terminalDIF)
{
    const QString alias = modelo.Q_ParametroCompraGado.databaseAlias();
    db::Query &q = Q_EnviaClassificacaoAbate;
    bool aceito = false;
    try {
        ClienteRelatorio r(alias, empresaDe(modelo), m_limites);
        preparaClassificacao(q, alias, relatorio.idLoteAbate, relatorio.idRegistroAbate, terminalDIF);
        aceito = enviaMetade(r, q, relatorio.banda);
    } catch (const std::exception &e) {
        // Closed before the kind of error is examined, so both ways out, the rethrow and the false
        // result, leave the query closed.
        q.close();
        // A lost suite server is the caller's to show; anything else is the
        // log's, and the report keeps its place.
        if (db::isConnectionLost(e))
            throw;
        qCWarning(logEstacao).noquote() << "report" << relatorio.identificador
                                        << "not sent again:" << traceability::messageOf(e);
        return false;
    }
    q.close();
    return aceito;
}

} // namespace station
