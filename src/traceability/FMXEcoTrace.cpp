#include "FMXEcoTrace.h"

#include "FMXAutenticacao.h"
#include "FMXRecursosAPI.h"
#include "FMXUtils.h"
#include "JsonValue.h"
#include "MapeamentoJSON.h"
#include "TraceabilityError.h"
#include "db/Database.h"
#include "db/Query.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace traceability {

namespace {

const QString kSocketError = QStringLiteral("Socket Error - Servidor não Localizado");
const QString kPrefixoEscala = QStringLiteral(
    "Não foi possível fechar a Escala de Abate porque houve falha na comunicação! Por favor, contacte o Setor de TI!");
const QString kEnvioLoginFalhou =
    QStringLiteral("Não foi possível autenticar o serviço. Verifique as credenciais cadastradas. ");

// Unreachable servers read the same for the operator whatever the transport said.
QString mensagemTransporte(const QString &mensagem)
{
    return mensagem.toUpper().contains(QLatin1String("SOCKET ERROR")) ? kSocketError : mensagem;
}

bool parseObjeto(const QByteArray &texto, QJsonObject &out)
{
    QJsonParseError erro{};
    const QJsonDocument doc = QJsonDocument::fromJson(texto, &erro);
    if (erro.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    out = doc.object();
    return true;
}

// A member as plain text: strings as they are, Booleans "true"/"false",
// numbers in decimal, null "null", objects and arrays as compact JSON.
QString textoDe(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String: return v.toString();
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: return JsonValue::fromQt(v).kind() == JsonValue::Kind::Integer
                                        ? QString::number(qint64(v.toDouble()))
                                        : QString::number(v.toDouble(), 'g', 15);
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    default: return QString();
    }
}

// The message of an error body: "error", else "message", else "code"; empty when none.
QString mensagemDoCorpo(const QByteArray &corpo, bool comCodigo)
{
    QJsonObject o;
    if (!parseObjeto(corpo, o))
        return {};
    for (const char *chave : {"error", "message", "code"}) {
        if (!comCodigo && qstrcmp(chave, "code") == 0)
            break;
        if (o.contains(QLatin1String(chave)))
            return textoDe(o.value(QLatin1String(chave)));
    }
    return {};
}

// A REST reply's "message": the body itself when it is no JSON object with one.
QString mensagemREST(const QByteArray &corpo)
{
    QJsonObject o;
    if (parseObjeto(corpo, o) && o.contains(QLatin1String("message")))
        return textoDe(o.value(QLatin1String("message")));
    return QString::fromUtf8(corpo);
}

// Base URL and resource joined by one slash; a resource with scheme and host stands alone.
QUrl juntaURL(const QString &base, const QString &recurso)
{
    const QUrl r(recurso);
    if (!r.scheme().isEmpty() && !r.host().isEmpty())
        return r;
    QString b = base.trimmed();
    while (b.endsWith(u'/'))
        b.chop(1);
    QString p = recurso;
    while (p.startsWith(u'/'))
        p.remove(0, 1);
    return QUrl(b + u'/' + p);
}

QString tokenDe(const QByteArray &resposta)
{
    QJsonObject o;
    if (!parseObjeto(resposta, o) || !o.value(QLatin1String("token")).isString())
        throw TraceabilityError(QStringLiteral("Token não encontrado no retorno da autenticação"));
    return o.value(QLatin1String("token")).toString();
}

// Values of a request go into the query string percent-encoded (a "&" or a
// blank inside a value cannot change the request).
QString valorConsulta(const QString &v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); }

} // namespace

TFMXEcoTrace::TFMXEcoTrace(const QString &, int)
{
    FRestClient.transport().setConnectTimeout(1000);
    FRestClient.transport().setReadTimeout(1000);
    // The classification API's REST client keeps the REST client's usual 30 s:
    // grading a carcass may take longer than the EcoTrace client's one second.
    FRestTransport.setConnectTimeout(30000);
    FRestTransport.setReadTimeout(30000);
}

TFMXEcoTrace::~TFMXEcoTrace()
{
    FRecursoAPI.reset();
    FSQLConnection = nullptr;
}

void TFMXEcoTrace::setDataBaseNameLog(const QString &v)
{
    if (v == FDataBaseNameLog && FRecursoAPI)
        return;
    FDataBaseNameLog = v;
    FRecursoAPI.reset();
    FRecursoAPI = std::make_unique<TFMXRecursosAPI>(v, QStringLiteral("ECOTRACE"), FIdApiIntegracao);
    FSQLConnection = nullptr;
    FIsDBX = false;
}

void TFMXEcoTrace::setSQLConexao(db::Database *v)
{
    if (v == FSQLConnection && FRecursoAPI)
        return;
    FDataBaseNameLog.clear();
    FSQLConnection = v;
    FIsDBX = true;
    FRecursoAPI.reset();
    FRecursoAPI = std::make_unique<TFMXRecursosAPI>(v, QStringLiteral("ECOTRACE"), FIdApiIntegracao);
}

QString TFMXEcoTrace::aliasBanco() const
{
    if (FIsDBX)
        return FSQLConnection ? FSQLConnection->alias() : QString();
    return FDataBaseNameLog;
}

TFMXRecursosAPI &TFMXEcoTrace::registro()
{
    if (!FRecursoAPI)
        throw TraceabilityError(QStringLiteral("Banco de dados da integração não informado"));
    return *FRecursoAPI;
}

// ---------------------------------------------------------------- tokens

void TFMXEcoTrace::sendLogin(QString &ARetorno)
{
    FRestClient.clearCustomHeaders();
    FRestClient.addCustomHeader("Cache-Control", "no-cache");
    FRestClient.addCustomHeader("Content-Type", "application/json");
    std::unique_ptr<TFMXAutenticacao> aut =
        FIsDBX ? std::make_unique<TFMXAutenticacao>(FSQLConnection, FCodigoEmpresaAutenticacao, QStringLiteral("ECOTRACE"), 0)
               : std::make_unique<TFMXAutenticacao>(FDataBaseNameLog, FCodigoEmpresaAutenticacao, QStringLiteral("ECOTRACE"), 0);
    JsonValue corpo = JsonValue::object();
    corpo.insert(QStringLiteral("cnpj"), aut->CNPJ());
    corpo.insert(QStringLiteral("email"), aut->EMAIL());
    corpo.insert(QStringLiteral("password"), aut->SENHA());
    ARetorno = QString::fromUtf8(FRestClient.post(aut->BASEURL() + QStringLiteral("/Ecotrace/Autenticacao"), corpo.toText().toUtf8()));
}

QString TFMXEcoTrace::AutenticacaoEcoTraceMETODO()
{
    QString retorno;
    for (int tentativa = 0; tentativa < 3; ++tentativa) {
        QString mensagem;
        try {
            sendLogin(retorno);
            break;
        } catch (const HttpStatusError &e) {
            mensagem = mensagemDoCorpo(e.body(), false);
            if (mensagem.isEmpty())
                mensagem = QStringLiteral("HTTP %1").arg(e.status());
        } catch (const TransportError &e) {
            mensagem = mensagemTransporte(e.message());
        } catch (const std::exception &e) {
            mensagem = mensagemTransporte(messageOf(e));
        }
        retorno.clear();
        GravaLogEcotrace(kEnvioLoginFalhou,
                         QStringLiteral("{\"msg\": %1, \"success\": false}").arg(jsonString(mensagem)));
    }
    if (retorno.isEmpty())
        return {};
    return tokenDe(retorno.toUtf8());
}

QString TFMXEcoTrace::AutenticacaoExceptionEcoTraceMETODO()
{
    QString retorno;
    try {
        sendLogin(retorno);
    } catch (const HttpStatusError &e) {
        QString mensagem = mensagemDoCorpo(e.body(), false);
        if (mensagem.isEmpty())
            mensagem = QStringLiteral("Autenticação falhou: ") + QString::fromUtf8(e.body());
        throw TraceabilityError(mensagem);
    } catch (const TransportError &e) {
        throw TraceabilityError(QStringLiteral("Autenticação falhou: ") + mensagemTransporte(e.message()));
    }
    if (retorno.isEmpty())
        return {};
    return tokenDe(retorno.toUtf8());
}

QString TFMXEcoTrace::AutenticacaoExceptionEcoTraceMETODO_IA()
{
    FRestTransport.reset();
    std::unique_ptr<TFMXAutenticacao> aut =
        FIsDBX ? std::make_unique<TFMXAutenticacao>(FSQLConnection, FCodigoEmpresaAutenticacao, QStringLiteral("ECOTRACE"), FIdApiIntegracao)
               : std::make_unique<TFMXAutenticacao>(FDataBaseNameLog, FCodigoEmpresaAutenticacao, QStringLiteral("ECOTRACE"), FIdApiIntegracao);
    JsonValue corpo = JsonValue::object();
    corpo.insert(QStringLiteral("email"), aut->EMAIL());
    corpo.insert(QStringLiteral("password"), aut->SENHA());
    HttpTransport::Reply r;
    try {
        r = FRestTransport.send("POST", juntaURL(aut->BASEURL(), QStringLiteral("/auth/get-token")),
                                {{"Content-Type", "application/json"}}, corpo.toText().toUtf8());
    } catch (const TransportError &e) {
        throw TraceabilityError(QStringLiteral("Autenticação falhou: ") + mensagemTransporte(e.message()));
    }
    if (r.status != 200) {
        if (r.body.isEmpty())
            throw TraceabilityError(QStringLiteral("Autenticação falhou. Código: %1 Mensagem:  Erro desconhecido").arg(r.status));
        throw TraceabilityError(QStringLiteral("Autenticação falhou. Código: %1 Mensagem: %2").arg(r.status).arg(mensagemREST(r.body)));
    }
    return tokenDe(r.body);
}

// ---------------------------------------------------------------- senders

bool TFMXEcoTrace::EnviaRequisicaoHTTP(int AFormaToken, const QString &AToken, QString &ARetorno, const QString &ACorpo)
{
    FRestClient.clearCustomHeaders();
    FRestClient.addCustomHeader("Cache-Control", "no-cache");
    FRestClient.addCustomHeader("Content-type", "application/json");
    if (AFormaToken == 0)
        FRestClient.addCustomHeader("x-access-token", AToken.toUtf8());
    else if (AFormaToken == 1)
        FRestClient.addCustomHeader("Authorization", "Bearer " + AToken.toUtf8());
    const QByteArray corpo = ACorpo.toUtf8();
    QString mensagem;
    try {
        const QByteArray metodo = FRestClient.method();
        QByteArray resposta;
        if (metodo == "GET")
            resposta = FRestClient.get(FServico + u'?' + ACorpo);
        else if (metodo == "PUT")
            resposta = FRestClient.put(FServico, corpo);
        else
            resposta = FRestClient.post(FServico, corpo);
        ARetorno = QString::fromUtf8(resposta);
        return true;
    } catch (const HttpStatusError &e) {
        mensagem = mensagemDoCorpo(e.body(), true);
        if (mensagem.isEmpty())
            mensagem = QString::fromUtf8(e.body());
    } catch (const TransportError &e) {
        mensagem = mensagemTransporte(e.message());
    }
    if (FIntegracao == TIntegracao::tiEscalaAbate)
        mensagem = kPrefixoEscala + QChar(13) + mensagem;
    throw TraceabilityError(mensagem);
}

bool TFMXEcoTrace::EnviaRequisicaoREST(int AFormaToken, const QByteArray &AMetodo, QString &ARetorno, const QString &ACorpo,
                                       const QString &AToken)
{
    FRestTransport.reset();
    std::unique_ptr<TFMXAutenticacao> aut =
        FIsDBX ? std::make_unique<TFMXAutenticacao>(FSQLConnection, FCodigoEmpresaAutenticacao, QStringLiteral("ECOTRACE"), FIdApiIntegracao)
               : std::make_unique<TFMXAutenticacao>(FDataBaseNameLog, FCodigoEmpresaAutenticacao, QStringLiteral("ECOTRACE"), FIdApiIntegracao);
    HeaderList headers;
    if (AFormaToken == 0)
        headers.append(qMakePair(QByteArray("x-access-token"), AToken.toUtf8()));
    else
        headers.append(qMakePair(QByteArray("Authorization"), "Bearer " + AToken.toUtf8()));
    QByteArray corpo;
    QUrl url;
    if (AMetodo == "GET") {
        url = juntaURL(aut->BASEURL(), FServico + u'?' + ACorpo);
    } else {
        url = juntaURL(aut->BASEURL(), FServico);
        headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        corpo = ACorpo.toUtf8();
    }
    HttpTransport::Reply r;
    try {
        r = FRestTransport.send(AMetodo, url, headers, corpo);
    } catch (const TransportError &e) {
        throw TraceabilityError(mensagemTransporte(e.message()));
    }
    if (r.status != 200) {
        if (r.body.isEmpty())
            throw TraceabilityError(QStringLiteral("O Serviço (%1) falhou. Código: %2 Mensagem: Erro desconhecido").arg(FServico).arg(r.status));
        throw TraceabilityError(
            QStringLiteral("O Serviço (%1) falhou. Código: %2 Mensagem: %3").arg(FServico).arg(r.status).arg(mensagemREST(r.body)));
    }
    ARetorno = QString::fromUtf8(r.body);
    return true;
}

void TFMXEcoTrace::ExecutaServicoHTTP(const QString &AToken, const QString &AServico, const QString &ACorpo)
{
    SetServico(AServico);
    EnviaRequisicaoHTTP(0, AToken, FMSGRetorno, ACorpo);
}

void TFMXEcoTrace::ExecutaServicoREST(const QString &AToken, const QString &AServico, const QString &AConsulta)
{
    SetServico(AServico);
    EnviaRequisicaoREST(1, "GET", FMSGRetorno, AConsulta, AToken);
}

// ---------------------------------------------------------------- log

QString TFMXEcoTrace::MontaJSONFalha(const QString &AMensagem)
{
    JsonValue o = JsonValue::object();
    o.insert(QStringLiteral("msg"), AMensagem);
    o.insert(QStringLiteral("success"), false);
    return o.toText();
}

void TFMXEcoTrace::GravaLogEcotrace(const QString &AEnvio, const QString &ARetorno)
{
    if (ARetorno.trimmed().isEmpty())
        return;
    try {
        const int chave = FRecursoAPI ? FRecursoAPI->ULTIMOIDINTEGRACAO() : 0;
        const QString dataHora = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy  HH:mm:ss"));
        QString mensagem;
        QString jsonRetorno;
        QString resultado;
        QJsonObject o;
        if (parseObjeto(ARetorno.toUtf8(), o)) {
            if (o.contains(QLatin1String("msg")))
                mensagem = textoDe(o.value(QLatin1String("msg")));
            else if (FIsDBX)
                mensagem = ARetorno;
            else if (o.contains(QLatin1String("error")))
                mensagem = textoDe(o.value(QLatin1String("error")));
            else
                return;   // a reply with neither message writes no record
            if (!o.contains(QLatin1String("success")))
                return;   // nor does one without an outcome
            jsonRetorno = ARetorno;
            resultado = textoDe(o.value(QLatin1String("success")));
            if (resultado.isEmpty())
                resultado = QStringLiteral("false");
        } else {
            mensagem = ARetorno;
            resultado = QStringLiteral("false");
        }
        const bool executada = resultado != QLatin1String("false");
        QString identificador = FIdentificador;
        if (FIntegracao == TIntegracao::tiCodigoDeBarra) {
            identificador = FSeqCodBarras + FBandaCodBarras + FLoteCodBarras;
            if (executada)
                mensagem = QStringLiteral("Código Solicitado com Sucesso");
        }

        const QString alias = aliasBanco();
        db::Query q(alias);
        q.setSql(db::Database::byAlias(alias).dialect().callStatement(
            QStringLiteral("velko_mat.pkg_integracao_log.inserir_log_ecotrace"),
            QStringLiteral(":id_integracao_recurso, :datahora, :identificador, :chave, :situacao, :json_envio, "
                           ":json_retorno, :mensagem_retorno")));
        q.paramByName(QStringLiteral("id_integracao_recurso")).setInteger(chave);
        q.paramByName(QStringLiteral("datahora")).setString(dataHora);
        q.paramByName(QStringLiteral("identificador")).setString(identificador);
        q.paramByName(QStringLiteral("chave")).setInteger(chave);
        q.paramByName(QStringLiteral("situacao")).setString(executada ? QStringLiteral("Executada")
                                                                      : QStringLiteral("Falha na Execução"));
        q.paramByName(QStringLiteral("json_envio")).setString(AEnvio);
        q.paramByName(QStringLiteral("json_retorno")).setString(jsonRetorno);
        q.paramByName(QStringLiteral("mensagem_retorno")).setString(mensagem);
        q.execSql();
    } catch (...) {
        // The log never stops an operation.
    }
}

// ---------------------------------------------------------------- attempts

bool TFMXEcoTrace::tentativas(const QString &ARequisicao, const std::function<QString()> &login,
                              const std::function<void(const QString &)> &envia, std::exception_ptr *ultimaFalha)
{
    for (int tentativa = 0; tentativa < 3; ++tentativa) {
        try {
            const QString token = login();
            envia(token);
            GravaLogEcotrace(ARequisicao, FMSGRetorno);
            return true;
        } catch (const std::exception &e) {
            GravaLogEcotrace(ARequisicao, MontaJSONFalha(messageOf(e)));
            if (ultimaFalha)
                *ultimaFalha = std::current_exception();
        }
    }
    return false;
}

// ---------------------------------------------------------------- sending steps

void TFMXEcoTrace::ExecutaCorrelacionamento(const QString &AToken, const QString &AJSON)
{
    FIntegracao = TIntegracao::tiCorrelacionamento;
    ExecutaServicoHTTP(AToken, registro().EnviaCorrelacionamentoAbate(), AJSON);
}

void TFMXEcoTrace::ExecutaClassificacaoAbate(const QString &AToken, const QString &AJSON)
{
    FIntegracao = TIntegracao::tiClassificacaoAbate;
    ExecutaServicoHTTP(AToken, registro().EnviaClassificacaoAbate(), AJSON);
}

void TFMXEcoTrace::ExecutaCodigoBarras(const QString &AToken, const QString &AParametros)
{
    FIntegracao = TIntegracao::tiCodigoDeBarra;
    ExecutaServicoHTTP(AToken, registro().SolicitaCodigoBarras(), AParametros);
}

void TFMXEcoTrace::ExecutaPesoResgate(const QString &AToken, const QString &AJSON)
{
    FIntegracao = TIntegracao::tiPesoResgate;
    ExecutaServicoHTTP(AToken, registro().AtualizaPesoResgate(), AJSON);
}

void TFMXEcoTrace::ExecutaAtualizaPeso(const QString &AToken, const QString &AJSON)
{
    FIntegracao = TIntegracao::tiAtualizaPeso;
    ExecutaServicoHTTP(AToken, registro().AtualizaPeso(), AJSON);
}

void TFMXEcoTrace::ExecutaEscalaAbate(const QString &AToken, const QString &AJSON)
{
    FIntegracao = TIntegracao::tiEscalaAbate;
    ExecutaServicoHTTP(AToken, registro().EscalaAbate(), AJSON);
}

void TFMXEcoTrace::ExecutaCancelaPeso(const QString &AToken, const QString &AJSON)
{
    FIntegracao = TIntegracao::tiCancelaPeso;
    ExecutaServicoHTTP(AToken, registro().CancelaPeso(), AJSON);
}

void TFMXEcoTrace::ExecutaCancelaPesoMorto(const QString &AToken)
{
    FIntegracao = TIntegracao::tiCancelaPesoMorto;
    ExecutaServicoHTTP(AToken, registro().CancelaPesoMorto(), QString());
}

void TFMXEcoTrace::ExecutaConsultaSequencialIA(const QString &AToken, const QString &AConsulta)
{
    FIntegracao = TIntegracao::tiConsultaSequencialIA;
    ExecutaServicoREST(AToken, registro().ConsultaSequencialIA(), AConsulta);
}

// ---------------------------------------------------------------- operations

bool TFMXEcoTrace::EnviaCorrelacionamentoAbateEcotraceMETODO(db::Query *ADataSet)
{
    const QString envioFalha = QStringLiteral("Problema com a geração do JSON em EnviaCorrelacionamentoAbateMETODO");
    QString json;
    try {
        registro().EnviaCorrelacionamentoAbate();
        FRestClient.setMethod("POST");
        GeraJSONRegistro(ADataSet, MapaCorrelacionamento(), json);
    } catch (const std::exception &e) {
        JsonValue falha = JsonValue::object();
        falha.insert(QStringLiteral("msg"), messageOf(e));
        falha.insert(QStringLiteral("success"), QStringLiteral("false"));
        GravaLogEcotrace(envioFalha, falha.toText());
        return false;
    }
    if (json.isEmpty()) {
        GravaLogEcotrace(envioFalha, QStringLiteral("{\"msg\":\"Não foi possível gerar o JSON em EnviaCorrelacionamentoAbateMETODO.\","
                                                    "\"success\":\"false\"}"));
        return false;
    }
    std::exception_ptr falha;
    if (tentativas(json, [this] { return AutenticacaoExceptionEcoTraceMETODO(); },
                   [this, &json](const QString &token) { ExecutaCorrelacionamento(token, json); }, &falha))
        return true;
    std::rethrow_exception(falha);
}

bool TFMXEcoTrace::EnviaClassificaoAbateEcotraceMETODO(db::Query *ADataSet)
{
    registro().EnviaClassificacaoAbate();
    FRestClient.setMethod("POST");
    if (!ADataSet)
        return false;
    bool aceito = false;
    // From the current row on: the caller positions the dataset.
    while (ADataSet->isActive() && !ADataSet->eof()) {
        QString json;
        GeraJSONRegistro(ADataSet, MapaClassificacaoAbate(), json);
        if (tentativas(json, [this] { return AutenticacaoExceptionEcoTraceMETODO(); },
                       [this, &json](const QString &token) { ExecutaClassificacaoAbate(token, json); }))
            aceito = true;
        ADataSet->next();
    }
    return aceito;
}

bool TFMXEcoTrace::enviaRegistro(db::Query *ADataSet, const MapaJSON &AMapa, const QString &ARotina,
                                 const std::function<void(const QString &, const QString &)> &executa)
{
    QString json;
    GeraJSONRegistro(ADataSet, AMapa, json);
    if (json.isEmpty()) {
        GravaLogEcotrace(QStringLiteral("Problema com a geração do JSON em %1").arg(ARotina),
                         QStringLiteral("{\"msg\":\"Não foi possível gerar o JSON em %1.\",\"success\":false}").arg(ARotina));
        return false;
    }
    return tentativas(json, [this] { return AutenticacaoExceptionEcoTraceMETODO(); },
                      [&executa, &json](const QString &token) { executa(token, json); });
}

bool TFMXEcoTrace::AtualizaPesoResgateEcotraceMETODO(db::Query *ADataSet)
{
    registro().AtualizaPesoResgate();
    return enviaRegistro(ADataSet, MapaPesoResgate(), QStringLiteral("AtualizaPesoResgateMETODO"),
                         [this](const QString &token, const QString &json) { ExecutaPesoResgate(token, json); });
}

bool TFMXEcoTrace::AtualizaPesoEcotraceMETODO(db::Query *ADataSet)
{
    registro().AtualizaPeso();
    return enviaRegistro(ADataSet, MapaAtualizaPeso(), QStringLiteral("AtualizaPesoEcotraceMETODO"),
                         [this](const QString &token, const QString &json) { ExecutaAtualizaPeso(token, json); });
}

bool TFMXEcoTrace::CancelaPesoEcotraceMETODO(db::Query *ADataSet)
{
    if (!ADataSet)
        throw TraceabilityError(QStringLiteral("CancelaPesoEcotraceMETODO: conjunto de dados não informado"));
    registro().CancelaPeso();
    FRestClient.setMethod("POST");
    ADataSet->last();
    QString json;
    GeraJSONRegistro(ADataSet, MapaCancelaPeso(), json);
    return tentativas(json, [this] { return AutenticacaoExceptionEcoTraceMETODO(); },
                      [this, &json](const QString &token) { ExecutaCancelaPeso(token, json); });
}

bool TFMXEcoTrace::EscalaAbateEcotraceMETODO(db::Query *ADataSet, db::Query *ANotaFiscalDS)
{
    if (!ADataSet || !ANotaFiscalDS)
        throw TraceabilityError(QStringLiteral("EscalaAbateEcotraceMETODO: conjunto de dados não informado"));
    registro().EscalaAbate();
    QString texto;
    ADataSet->first();
    while (!ADataSet->eof()) {
        QString notas;
        GeraJSONDataSet(ANotaFiscalDS, MapaNotasFiscais(), notas);
        QString objeto;
        GeraJSONRegistro(ADataSet, MapaEscalaAbate(), objeto, notas, true);
        if (!texto.isEmpty())
            texto += u',';
        texto += objeto;
        ADataSet->next();
    }
    if (texto.isEmpty()) {
        GravaLogEcotrace(QStringLiteral("Problema com a geração do JSON em EscalaAbateEcotraceMETODO"),
                         QStringLiteral("{\"msg\":\"Não foi possível gerar o JSON em EscalaAbateEcotraceMETODO.\",\"success\":false}"));
        return false;
    }
    texto = texto.trimmed();
    if (texto.endsWith(u','))
        texto.chop(1);
    // The service wants the characters themselves, not \u escapes.
    const QString json = u'[' + TFMXUtils::ReplaceHexToString(texto) + u']';
    return tentativas(json, [this] { return AutenticacaoExceptionEcoTraceMETODO(); },
                      [this, &json](const QString &token) { ExecutaEscalaAbate(token, json); });
}

void TFMXEcoTrace::MontaParametrosCodigoBarras(const QString &AObjeto, QString &AParametros)
{
    registro().SolicitaCodigoBarras();
    QJsonObject o;
    if (!parseObjeto(AObjeto.toUtf8(), o))
        throw TraceabilityError(QStringLiteral("Objeto de código de barras inválido"));
    auto valor = [&o](const char *chave) { return textoDe(o.value(QLatin1String(chave))); };
    const QString data = valor("in_dt_abate");
    const QString sequencial = valor("in_nr_sequencial");
    const QString lote = valor("in_nr_lote_abate");
    const QString lado = valor("in_nr_lado");
    AParametros = QStringLiteral("in_dt_abate=") + valorConsulta(data) + QStringLiteral("&in_nr_sequencial=")
                + valorConsulta(sequencial) + QStringLiteral("&in_nr_lote_abate=") + valorConsulta(lote)
                + QStringLiteral("&in_nr_lado=") + valorConsulta(lado);
    FSeqCodBarras = QStringLiteral("Sequência: ") + sequencial;
    FLoteCodBarras = QStringLiteral(" Lote: ") + lote;
    FBandaCodBarras = QStringLiteral(" Banda: ") + lado;
}

QString TFMXEcoTrace::FormataDataBrasileira(const QString &AData)
{
    return AData.mid(8, 2) + u'/' + AData.mid(5, 2) + u'/' + AData.left(4);
}

void TFMXEcoTrace::GravaCodigoBarrasCarcaca(const QString &ARetorno, qint64 AIdCarcacaPesagem)
{
    if (FIsDBX)
        return;
    QJsonObject resposta;
    if (!parseObjeto(ARetorno.toUtf8(), resposta))
        throw TraceabilityError(QStringLiteral("Retorno do código de barras inválido"));
    QJsonObject dados;
    const QJsonValue msg = resposta.value(QLatin1String("msg"));
    if (msg.isObject())
        dados = msg.toObject();
    else if (!msg.isString() || !parseObjeto(msg.toString().toUtf8(), dados))
        throw TraceabilityError(QStringLiteral("Retorno do código de barras sem dados"));
    auto texto = [&dados](const char *chave) {
        if (!dados.contains(QLatin1String(chave)))
            throw TraceabilityError(QStringLiteral("%1 não encontrado no retorno do código de barras").arg(QLatin1String(chave)));
        return textoDe(dados.value(QLatin1String(chave)));
    };
    QString dtAbate = texto("dt_abate");
    const qsizetype t = dtAbate.indexOf(u'T');
    if (t >= 0)
        dtAbate.truncate(t);
    dtAbate.replace(u'-', u'/');

    db::Query q(aliasBanco());
    q.setSql(QStringList{
        QStringLiteral("INSERT INTO VELKO_PEC.CARCACA_PESAGEM_ECOTRACE(ID_CARCACA_PESAGEM, CODIGO_BARRA, DATA_ABATE, SEQUENCIAL, "
                       "NUMERO_LOTE_ABATE, TIPO_SELO,PESO_VIVO, PESO_CARCACA, PESO_PAGADORIA, NUMERO_LADO)"),
        QStringLiteral("VALUES (:ID_CARCACA_PESAGEM, :CODIGO_BARRA, :DATA_ABATE, :SEQUENCIAL, :NUMERO_LOTE_ABATE, "
                       ":TIPO_SELO,:PESO_VIVO, :PESO_CARCACA, :PESO_PAGADORIA, :NUMERO_LADO)"),
    });
    q.paramByName(QStringLiteral("ID_CARCACA_PESAGEM")).setInteger(AIdCarcacaPesagem);
    q.paramByName(QStringLiteral("CODIGO_BARRA")).setString(texto("cod_barra"));
    q.paramByName(QStringLiteral("DATA_ABATE")).setString(FormataDataBrasileira(dtAbate));
    q.paramByName(QStringLiteral("SEQUENCIAL")).setString(texto("nr_sequencial"));
    q.paramByName(QStringLiteral("NUMERO_LOTE_ABATE")).setString(texto("nr_lote_abate"));
    q.paramByName(QStringLiteral("TIPO_SELO")).setString(texto("tipo_selo"));
    q.paramByName(QStringLiteral("PESO_VIVO")).setString(texto("pesoVivo"));
    if (dados.contains(QLatin1String("pesoCarcaca")))
        q.paramByName(QStringLiteral("PESO_CARCACA")).setString(texto("pesoCarcaca"));
    else
        q.paramByName(QStringLiteral("PESO_CARCACA")).setFloat(0);
    q.paramByName(QStringLiteral("PESO_PAGADORIA")).setString(texto("pesoPagadoria"));
    q.paramByName(QStringLiteral("NUMERO_LADO")).setString(texto("nr_lado"));
    q.execSql();
}

bool TFMXEcoTrace::SolicitaCodigoBarrasEcotraceMETODO(db::Query *ADataSet)
{
    if (!ADataSet)
        throw TraceabilityError(QStringLiteral("SolicitaCodigoBarrasEcotraceMETODO: conjunto de dados não informado"));
    bool aceito = false;
    ADataSet->first();
    while (!ADataSet->eof()) {
        try {
            QString objeto;
            GeraJSONRegistro(ADataSet, MapaCodigoBarras(), objeto);
            const qint64 idCarcacaPesagem = ADataSet->fieldByName(QStringLiteral("ID_CARCACA_PESAGEM")).asInteger();
            for (int tentativa = 0; tentativa < 3; ++tentativa) {
                QString parametros;
                bool respondeu = false;
                try {
                    const QString token = AutenticacaoExceptionEcoTraceMETODO();
                    FRestClient.setMethod("GET");
                    MontaParametrosCodigoBarras(objeto, parametros);
                    ExecutaCodigoBarras(token, parametros);
                    respondeu = true;
                    GravaCodigoBarrasCarcaca(FMSGRetorno, idCarcacaPesagem);
                    GravaLogEcotrace(parametros, FMSGRetorno);
                    aceito = true;
                    break;
                } catch (const std::exception &e) {
                    // The failure record names the resource; an unknown one ends the operation.
                    registro().SolicitaCodigoBarras();
                    GravaLogEcotrace(respondeu ? FMSGRetorno : parametros, MontaJSONFalha(messageOf(e)));
                }
            }
        } catch (const std::exception &e) {
            GravaLogEcotrace(QStringLiteral("Ocorreu uma exceção na rotina de \"SolicitaCodigoBarrasEcotraceMETODO\". "),
                             MontaJSONFalha(messageOf(e)));
            break;
        }
        ADataSet->next();
    }
    return aceito;
}

bool TFMXEcoTrace::CancelaPesoMortoEcotraceMETODO()
{
    registro().CancelaPesoMorto();
    FRestClient.setMethod("POST");
    const QString token = AutenticacaoEcoTraceMETODO();
    if (!token.isEmpty())
        ExecutaCancelaPesoMorto(token);
    else
        GravaLogEcotrace(QStringLiteral("Problema com a geração do Token"), FMSGRetorno);
    return true;
}

bool TFMXEcoTrace::ConsultaSequencialMETODO_IA(const QDateTime &ADataAbate, const QString &ASequencia, int ABanda,
                                               QString &ARetorno)
{
    registro().ConsultaSequencialIA();
    ARetorno.clear();
    const QString consulta = QStringLiteral("sequenceNr=") + valorConsulta(ASequencia) + QStringLiteral("&sideNr=")
                           + QString::number(ABanda) + QStringLiteral("&slaughterDt=")
                           + ADataAbate.date().toString(QStringLiteral("yyyy-MM-dd"));
    const bool aceito = tentativas(consulta, [this] { return AutenticacaoExceptionEcoTraceMETODO_IA(); },
                                   [this, &consulta](const QString &token) { ExecutaConsultaSequencialIA(token, consulta); });
    if (aceito)
        ARetorno = FMSGRetorno;
    return aceito;
}

} // namespace traceability
