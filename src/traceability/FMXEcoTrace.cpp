/*
 * Sends slaughter, weighing and barcode operations to the EcoTrace service, and sequence queries
 * to a classification service, as JSON or query strings over HTTP. A public operation looks up its
 * resource in the registry, builds the text from a dataset, and mostly hands it to tentativas,
 * which logs in, sends and logs up to three times. setDataBaseNameLog or setSQLConexao has to come
 * first, since each builds the registry that requisicao needs. The registry also remembers the
 * last resource looked up, and gravaLog takes its key from there, so lookups are placed before
 * logging on purpose. Credentials are checked for TLS before they are sent.
 */
#include "FMXEcoTrace.h"

#include "CredentialTransport.h"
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
// Logged as the "sent" text of a failed login in place of the real body, which holds the password.
const QString kEnvioLoginFalhou =
    QStringLiteral("Não foi possível autenticar o serviço. Verifique as credenciais cadastradas. ");

// Unreachable servers read the same for the operator whatever the transport said.
QString mensagemTransporte(const QString &mensagem)
{
    // The search ignores case and position, so "Socket Error # 10061" turns into the fixed text
    // while "timeout" passes unchanged.
    return mensagem.toUpper().contains(QLatin1String("SOCKET ERROR")) ? kSocketError : mensagem;
}

// Accepts a JSON object only; an array, broken text or empty text returns false and leaves out
// untouched.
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
    // What JsonValue classes as an integer prints without exponent or decimals; other numbers keep
    // up to 15 significant digits, so 12.50 becomes "12.5".
    case QJsonValue::Double: return JsonValue::fromQt(v).kind() == JsonValue::Kind::Integer
                                        ? QString::number(qint64(v.toDouble()))
                                        : QString::number(v.toDouble(), 'g', 15);
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Object: return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Array: return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    // An undefined value, which is what QJsonObject gives for an absent key, becomes empty text.
    // MontaParametrosCodigoBarras relies on this.
    default: return QString();
    }
}

// The message of an error body: "error", else "message", else "code"; empty when none.
QString mensagemDoCorpo(const QByteArray &corpo, bool comCodigo)
{
    QJsonObject o;
    if (!parseObjeto(corpo, o))
        return {};
    // The first key present decides: {"message":"a","code":7} gives "a". With comCodigo false the
    // search stops before "code", so {"code":7} gives an empty text and the caller falls back to
    // the raw body.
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
    // Needed for resource rows that hold a full address: they ignore the base altogether.
    if (!r.scheme().isEmpty() && !r.host().isEmpty())
        return r;
    // Slashes are removed on both sides before one is put back: "base/" and "/auth/get-token" give
    // "base/auth/get-token", as do "base" and "auth/get-token".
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
    // A body that is no object, or whose token is absent or not a string, throws instead of
    // passing on an empty token.
    if (!parseObjeto(resposta, o) || !o.value(QLatin1String("token")).isString())
        throw TraceabilityError(QStringLiteral("Token não encontrado no retorno da autenticação"));
    return o.value(QLatin1String("token")).toString();
}

// Which resource (by registry lookup and by its NOME_RECURSO) and method each
// operation uses, in the order of TIntegracao.
struct Operacao {
    TIntegracao integracao;
    // A pointer to the registry's lookup method, not its result: requisicao calls it each time, so
    // the address is read when it is needed.
    QString (TFMXRecursosAPI::*recurso)();
    // Used in the text for the operator only; it takes no part in the lookup.
    const char *nomeRecurso;
    const char *metodo;
};

// Indexed directly by the enum value, so a new operation needs its row at the same position as in
// TIntegracao.
constexpr Operacao kOperacoes[] = {
    {TIntegracao::tiCorrelacionamento, &TFMXRecursosAPI::EnviaCorrelacionamentoAbate, "EnviaCorrelacionamentoAbate", "POST"},
    {TIntegracao::tiClassificacaoAbate, &TFMXRecursosAPI::EnviaClassificacaoAbate, "EnviaClassificacaoAbate", "POST"},
    {TIntegracao::tiCodigoDeBarra, &TFMXRecursosAPI::SolicitaCodigoBarras, "SolicitaCodigoBarras", "GET"},
    {TIntegracao::tiPesoResgate, &TFMXRecursosAPI::AtualizaPesoResgate, "AtualizaPesoResgate", "POST"},
    {TIntegracao::tiEscalaAbate, &TFMXRecursosAPI::EscalaAbate, "EscalaAbate", "POST"},
    {TIntegracao::tiCancelaPeso, &TFMXRecursosAPI::CancelaPeso, "CancelaPeso", "POST"},
    {TIntegracao::tiCancelaPesoMorto, &TFMXRecursosAPI::CancelaPesoMorto, "CancelaPesoMorto", "POST"},
    {TIntegracao::tiAtualizaPeso, &TFMXRecursosAPI::AtualizaPeso, "AtualizaPeso", "POST"},
    {TIntegracao::tiConsultaSequencialIA, &TFMXRecursosAPI::ConsultaSequencialIA, "ConsultaSequencial", "GET"},
};
// Catches a forgotten row at compile time. Two swapped rows keep the count and are caught only by
// the assertion in operacao, in builds that have assertions on.
static_assert(std::size(kOperacoes) == size_t(TIntegracao::tiConsultaSequencialIA) + 1);

const Operacao &operacao(TIntegracao op)
{
    const Operacao &o = kOperacoes[size_t(op)];
    Q_ASSERT(o.integracao == op);
    return o;
}

// Where an address that receives credentials is registered, for the operator to correct it.
QString origemApi(int idApi)
{
    // ID 0 means the API was found by its name, so the message gives the name instead of a number.
    return idApi == 0 ? QStringLiteral("a URL da API ECOTRACE (VELKO_MAT.INTEGRACAO_API)")
                      : QStringLiteral("a URL da API de id %1 (VELKO_MAT.INTEGRACAO_API)").arg(idApi);
}

QString origemRecurso(TIntegracao op)
{
    return QStringLiteral("o endereço do recurso %1 (VELKO_MAT.INTEGRACAO_RECURSO)").arg(QLatin1String(operacao(op).nomeRecurso));
}

bool enderecoCompleto(const QString &endereco)
{
    // The same test by which juntaURL lets a resource stand alone; the senders use it to name the
    // registration that really supplied the address.
    const QUrl u(endereco);
    return !u.scheme().isEmpty() && !u.host().isEmpty();
}

// Values of a request go into the query string percent-encoded (a "&" or a
// blank inside a value cannot change the request).
QString valorConsulta(const QString &v) { return QString::fromLatin1(QUrl::toPercentEncoding(v)); }

} // namespace

HttpLimits TFMXEcoTrace::limitesEcoTrace() { return {1000, 1000, 10000, HttpLimits().maxReplyBytes}; }

// Grading a carcass may take longer than the EcoTrace client's one second.
HttpLimits TFMXEcoTrace::limitesClassificacao() { return {30000, 30000, 60000, HttpLimits().maxReplyBytes}; }

TFMXEcoTrace::TFMXEcoTrace(const QString &, int) {}

TFMXEcoTrace::~TFMXEcoTrace()
{
    // The registry is owned here and destroyed; the connection belongs to the caller and is only
    // forgotten.
    FRecursoAPI.reset();
    FSQLConnection = nullptr;
}

void TFMXEcoTrace::setLimites(const HttpLimits &ecoTrace, const HttpLimits &classificacao)
{
    // The first set applies to the EcoTrace login and EnviaRequisicaoHTTP, the second to
    // sessaoClassificacao and EnviaRequisicaoREST.
    FLimitesEcoTrace = ecoTrace;
    FLimitesClassificacao = classificacao;
}

void TFMXEcoTrace::setDataBaseNameLog(const QString &v)
{
    // The same name is skipped only when a registry exists, so a first call with an empty name
    // still builds one.
    if (v == FDataBaseNameLog && FRecursoAPI)
        return;
    FDataBaseNameLog = v;
    FRecursoAPI.reset();
    // The registry receives the FIdApiIntegracao in force at this moment.
    FRecursoAPI = std::make_unique<TFMXRecursosAPI>(v, QStringLiteral("ECOTRACE"), FIdApiIntegracao);
    FSQLConnection = nullptr;
    FIsDBX = false;
}

void TFMXEcoTrace::setSQLConexao(db::Database *v)
{
    // After setDataBaseNameLog the connection is null and the registry exists, so passing null
    // here returns early and keeps the database-name mode.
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
    // A null connection in connection mode gives an empty alias instead of a crash.
    if (FIsDBX)
        return FSQLConnection ? FSQLConnection->alias() : QString();
    return FDataBaseNameLog;
}

TFMXRecursosAPI &TFMXEcoTrace::registro()
{
    // Turns a call made before either database setter into a readable error instead of a null
    // dereference.
    if (!FRecursoAPI)
        throw TraceabilityError(QStringLiteral("Banco de dados da integração não informado"));
    return *FRecursoAPI;
}

// Read again for every login and request, so changes to the API rows take effect at once.
std::unique_ptr<TFMXAutenticacao> TFMXEcoTrace::credenciais(int AIdApi) const
{
    const QString nome = QStringLiteral("ECOTRACE");
    // Picks the constructor that matches the mode; in connection mode a null connection makes it
    // throw.
    if (FIsDBX)
        return std::make_unique<TFMXAutenticacao>(FSQLConnection, FCodigoEmpresaAutenticacao, nome, AIdApi);
    return std::make_unique<TFMXAutenticacao>(FDataBaseNameLog, FCodigoEmpresaAutenticacao, nome, AIdApi);
}

ServiceRequest TFMXEcoTrace::requisicao(TIntegracao AOperacao, const QString &ACorpo)
{
    const Operacao &o = operacao(AOperacao);
    // Runs the table's lookup method on the registry. For tiCancelaPeso it calls CancelaPeso() and
    // returns that address with "POST" and the given body. Several callers drop the result: they
    // want the lookup to fail early and the registry to point at the right resource for the log.
    return {AOperacao, (registro().*o.recurso)(), QByteArray(o.metodo), ACorpo};
}

// ---------------------------------------------------------------- tokens

// The EcoTrace login always uses the API named "ECOTRACE", whatever IdApiIntegracao holds.
HttpReply TFMXEcoTrace::enviaLogin(QUrl &AOrigem)
{
    const std::unique_ptr<TFMXAutenticacao> aut = credenciais(0);
    JsonValue corpo = JsonValue::object();
    corpo.insert(QStringLiteral("cnpj"), aut->CNPJ());
    corpo.insert(QStringLiteral("email"), aut->EMAIL());
    corpo.insert(QStringLiteral("password"), aut->SENHA());
    HttpRequest r;
    r.method = "POST";
    r.url = QUrl(aut->BASEURL() + QStringLiteral("/Ecotrace/Autenticacao"));
    // Has to stand before httpExchange, because the body carries the password; when it throws,
    // nothing has been sent and AOrigem is unchanged.
    exigeTlsParaCredenciais(r.url, origemApi(0), aut->BASEURL());
    r.headers = {{"Cache-Control", "no-cache"}, {"Content-Type", "application/json"}};
    r.body = corpo.toText().toUtf8();
    // Relative resource addresses are later resolved against this URL, so it is handed out even
    // when the exchange fails.
    AOrigem = r.url;
    return httpExchange(r, FLimitesEcoTrace);
}

ServiceSession TFMXEcoTrace::sessaoEcoTraceComTentativas()
{
    ServiceSession sessao;
    QByteArray retorno;
    // Up to three logins in a row with no pause. Transport errors, refused logins and exceptions
    // are each logged and lead to the next try; after the third the session is returned with an
    // empty token.
    for (int tentativa = 0; tentativa < 3; ++tentativa) {
        QString mensagem;
        try {
            const HttpReply r = enviaLogin(sessao.origin);
            if (r.success()) {
                retorno = r.body;
                break;
            }
            // The client's own text: the transport's failure or the status line.
            mensagem = r.complete() ? r.statusText() : mensagemTransporte(r.transportError);
        } catch (const std::exception &e) {
            mensagem = mensagemTransporte(messageOf(e));
        }
        gravaLog(kEnvioLoginFalhou,
                 QStringLiteral("{\"msg\": %1, \"success\": false}").arg(jsonString(mensagem, JsonEscaping::Required)), false);
    }
    // Outside the try block, so a successful reply without a usable token throws to the caller
    // instead of being tried again.
    if (!retorno.isEmpty())
        sessao.token = tokenDe(retorno);
    return sessao;
}

// Empty when the three logins failed; AutenticacaoExceptionEcoTraceMETODO throws in that case.
QString TFMXEcoTrace::AutenticacaoEcoTraceMETODO() { return sessaoEcoTraceComTentativas().token; }

ServiceSession TFMXEcoTrace::sessaoEcoTrace()
{
    // One login only, with failures thrown: tentativas and the barcode loop do the repeating and
    // the logging.
    ServiceSession sessao;
    const HttpReply r = enviaLogin(sessao.origin);
    // Tested before success, because an exchange that did not complete has only a transport error
    // to report, no server message.
    if (!r.complete())
        throw TraceabilityError(QStringLiteral("Autenticação falhou: ") + mensagemTransporte(r.transportError));
    if (!r.success()) {
        // "code" is left out here, so a body holding only a code is shown whole after the prefix.
        QString mensagem = mensagemDoCorpo(r.body, false);
        if (mensagem.isEmpty())
            mensagem = QStringLiteral("Autenticação falhou: ") + QString::fromUtf8(r.body);
        throw TraceabilityError(mensagem);
    }
    // An accepted login with an empty body yields an empty token and no exception.
    if (!r.body.isEmpty())
        sessao.token = tokenDe(r.body);
    return sessao;
}

QString TFMXEcoTrace::AutenticacaoExceptionEcoTraceMETODO() { return sessaoEcoTrace().token; }

ServiceSession TFMXEcoTrace::sessaoClassificacao()
{
    // Unlike enviaLogin, follows FIdApiIntegracao, so user, password and base URL all come from
    // that API row. The body has no CNPJ.
    const std::unique_ptr<TFMXAutenticacao> aut = credenciais(FIdApiIntegracao);
    JsonValue corpo = JsonValue::object();
    corpo.insert(QStringLiteral("email"), aut->EMAIL());
    corpo.insert(QStringLiteral("password"), aut->SENHA());
    HttpRequest pedido;
    pedido.method = "POST";
    pedido.url = juntaURL(aut->BASEURL(), QStringLiteral("/auth/get-token"));
    exigeTlsParaCredenciais(pedido.url, origemApi(FIdApiIntegracao), aut->BASEURL());
    pedido.headers = {{"Content-Type", "application/json"}};
    pedido.body = corpo.toText().toUtf8();
    const HttpReply r = httpExchange(pedido, FLimitesClassificacao);
    if (!r.complete())
        throw TraceabilityError(QStringLiteral("Autenticação falhou: ") + mensagemTransporte(r.transportError));
    // Only status 200 is accepted; a 201 is reported as a failure too.
    if (r.status != 200) {
        if (r.body.isEmpty())
            throw TraceabilityError(QStringLiteral("Autenticação falhou. Código: %1 Mensagem:  Erro desconhecido").arg(r.status));
        // Both values go into one arg call, which replaces the markers in a single pass: a "%1" or
        // "%2" inside the server's text stays as it is.
        throw TraceabilityError(
            QStringLiteral("Autenticação falhou. Código: %1 Mensagem: %2").arg(QString::number(r.status), mensagemREST(r.body)));
    }
    return {tokenDe(r.body), pedido.url};
}

QString TFMXEcoTrace::AutenticacaoExceptionEcoTraceMETODO_IA() { return sessaoClassificacao().token; }

// ---------------------------------------------------------------- senders

QString TFMXEcoTrace::envia(const ServiceRequest &ARequisicao, const ServiceSession &ASessao)
{
    // GravaLogEcotrace reads this later to decide whether its record is about a barcode.
    FIntegracao = ARequisicao.operation;
    // The sequence query uses a Bearer token and the base URL of its own API row, so it needs only
    // the token. The other operations also need the login URL to resolve their addresses.
    QString resposta = ARequisicao.operation == TIntegracao::tiConsultaSequencialIA
                           ? EnviaRequisicaoREST(ARequisicao, ASessao.token)
                           : EnviaRequisicaoHTTP(ARequisicao, ASessao);
    // Reached only when the sender returned, since failures throw; FMSGRetorno therefore holds the
    // last accepted reply.
    FMSGRetorno = resposta;
    return resposta;
}

// An address without scheme and host goes to the service the login just reached.
QString TFMXEcoTrace::EnviaRequisicaoHTTP(const ServiceRequest &ARequisicao, const ServiceSession &ASessao)
{
    HttpRequest pedido;
    pedido.method = ARequisicao.method;
    pedido.headers = {{"Cache-Control", "no-cache"}, {"Content-type", "application/json"},
                      {"x-access-token", ASessao.token.toUtf8()}};
    // For GET the body field holds the query string and moves into the URL, as in
    // "resource?in_nr_lado=1"; the request itself then has no body.
    if (pedido.method == "GET") {
        pedido.url = resolveAddress(ASessao.origin, ARequisicao.resource + u'?' + ARequisicao.body);
    } else {
        pedido.url = resolveAddress(ASessao.origin, ARequisicao.resource);
        pedido.body = ARequisicao.body.toUtf8();
    }
    // The token goes where the resource row says, or where the login went.
    if (enderecoCompleto(ARequisicao.resource))
        exigeTlsParaCredenciais(pedido.url, origemRecurso(ARequisicao.operation), ARequisicao.resource);
    else
        exigeTlsParaCredenciais(pedido.url, origemApi(0), ASessao.origin.adjusted(QUrl::RemovePath).toString());
    // The TLS check has to come before this call, as the headers already contain the token.
    const HttpReply r = httpExchange(pedido, FLimitesEcoTrace);
    if (r.success())
        return QString::fromUtf8(r.body);
    QString mensagem;
    // The operator sees, in this order, the transport error, the message found in the reply, or
    // the reply as it came.
    if (!r.complete()) {
        mensagem = mensagemTransporte(r.transportError);
    } else {
        mensagem = mensagemDoCorpo(r.body, true);
        if (mensagem.isEmpty())
            mensagem = QString::fromUtf8(r.body);
    }
    // Only the slaughter schedule gets the longer explanation, separated from the cause by a
    // carriage return.
    if (ARequisicao.operation == TIntegracao::tiEscalaAbate)
        mensagem = kPrefixoEscala + QChar(13) + mensagem;
    throw TraceabilityError(mensagem);
}

QString TFMXEcoTrace::EnviaRequisicaoREST(const ServiceRequest &ARequisicao, const QString &AToken)
{
    // Reads the row of the same API ID as sessaoClassificacao, so login and request share one base
    // URL unless the row changes in between.
    const std::unique_ptr<TFMXAutenticacao> aut = credenciais(FIdApiIntegracao);
    HttpRequest pedido;
    pedido.method = ARequisicao.method;
    pedido.headers = {{"Authorization", "Bearer " + AToken.toUtf8()}};
    if (pedido.method == "GET") {
        pedido.url = juntaURL(aut->BASEURL(), ARequisicao.resource + u'?' + ARequisicao.body);
    } else {
        pedido.url = juntaURL(aut->BASEURL(), ARequisicao.resource);
        pedido.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        pedido.body = ARequisicao.body.toUtf8();
    }
    // Decides only which registration the error names: the resource row when it holds a full
    // address, otherwise the API row. The address checked is the same in both cases.
    if (enderecoCompleto(ARequisicao.resource))
        exigeTlsParaCredenciais(pedido.url, origemRecurso(ARequisicao.operation), ARequisicao.resource);
    else
        exigeTlsParaCredenciais(pedido.url, origemApi(FIdApiIntegracao), aut->BASEURL());
    const HttpReply r = httpExchange(pedido, FLimitesClassificacao);
    if (!r.complete())
        throw TraceabilityError(mensagemTransporte(r.transportError));
    // As in sessaoClassificacao, only 200 passes; the text includes the resource so the operator
    // can tell which service answered.
    if (r.status != 200) {
        if (r.body.isEmpty())
            throw TraceabilityError(QStringLiteral("O Serviço (%1) falhou. Código: %2 Mensagem: Erro desconhecido")
                                        .arg(ARequisicao.resource, QString::number(r.status)));
        throw TraceabilityError(QStringLiteral("O Serviço (%1) falhou. Código: %2 Mensagem: %3")
                                    .arg(ARequisicao.resource, QString::number(r.status), mensagemREST(r.body)));
    }
    return QString::fromUtf8(r.body);
}

// ---------------------------------------------------------------- log

QString TFMXEcoTrace::MontaJSONFalha(const QString &AMensagem)
{
    // Builds the form that gravaLog reads as a failure: "timeout" gives
    // {"msg":"timeout","success":false}. jsonString supplies the quotes and the escaping, so a
    // message with quotes still parses.
    return QStringLiteral("{\"msg\":%1,\"success\":false}").arg(jsonString(AMensagem, JsonEscaping::Required));
}

void TFMXEcoTrace::GravaLogEcotrace(const QString &AEnvio, const QString &ARetorno)
{
    // The flag comes from the last request sent, not from the operation now running; code that
    // knows its case calls gravaLog directly.
    gravaLog(AEnvio, ARetorno, FIntegracao == TIntegracao::tiCodigoDeBarra);
}

void TFMXEcoTrace::gravaLog(const QString &AEnvio, const QString &ARetorno, bool ACodigoBarras)
{
    // A blank reply writes no record at all.
    if (ARetorno.trimmed().isEmpty())
        return;
    try {
        // The key of the last resource looked up, which is why callers run requisicao before they
        // log. It is 0 when there is no registry.
        const int chave = FRecursoAPI ? FRecursoAPI->ULTIMOIDINTEGRACAO() : 0;
        const QString dataHora = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy  HH:mm:ss"));
        QString mensagem;
        QString jsonRetorno;
        QString resultado;
        QJsonObject o;
        // For an object, "msg" comes first. Without it, connection mode logs the whole reply,
        // while database-name mode takes "error" or gives up.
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
            // An empty outcome counts as a failure.
            if (resultado.isEmpty())
                resultado = QStringLiteral("false");
        } else {
            // Text that is no JSON object is logged as a failure with the text as its message;
            // json_retorno then stays empty.
            mensagem = ARetorno;
            resultado = QStringLiteral("false");
        }
        // Compared as text, so the Boolean false and the string "false" both mean failure; the
        // callers write both forms.
        const bool executada = resultado != QLatin1String("false");
        QString identificador = FIdentificador;
        if (ACodigoBarras) {
            // Joins the labels left by MontaParametrosCodigoBarras, for example "Sequência: 12
            // Banda: 1 Lote: 34". They are valid only after that method has run for the current
            // record.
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
        // The same key fills both id_integracao_recurso and chave.
        q.paramByName(QStringLiteral("id_integracao_recurso")).setInteger(chave);
        q.paramByName(QStringLiteral("datahora")).setString(dataHora);
        q.paramByName(QStringLiteral("identificador")).setString(identificador);
        q.paramByName(QStringLiteral("chave")).setInteger(chave);
        q.paramByName(QStringLiteral("situacao")).setString(executada ? QStringLiteral("Executada")
                                                                      : QStringLiteral("Falha na Execução"));
        q.paramByName(QStringLiteral("json_envio")).setString(AEnvio);
        // A large reply keeps its beginning only.
        q.paramByName(QStringLiteral("json_retorno")).setString(jsonRetorno.left(kPrefixoLog));
        q.paramByName(QStringLiteral("mensagem_retorno")).setString(mensagem.left(kPrefixoLog));
        q.execSql();
    } catch (...) {
        // The log never stops an operation.
    }
}

// ---------------------------------------------------------------- attempts

std::optional<QString> TFMXEcoTrace::tentativas(TIntegracao AOperacao, const QString &ACorpo, std::exception_ptr *ultimaFalha)
{
    // The sequence query has its own service and login; the rest share the EcoTrace login.
    const bool classificacao = AOperacao == TIntegracao::tiConsultaSequencialIA;
    for (int tentativa = 0; tentativa < 3; ++tentativa) {
        try {
            // A new login for each attempt, so an expired or refused token is not used again.
            const ServiceSession sessao = classificacao ? sessaoClassificacao() : sessaoEcoTrace();
            // The resource is looked up again for every attempt: the log names the one sent.
            const QString resposta = envia(requisicao(AOperacao, ACorpo), sessao);
            // gravaLog swallows its own exceptions; otherwise a log failure would land in the
            // catch below and send an accepted request again.
            gravaLog(ACorpo, resposta, false);
            return resposta;
        } catch (const std::exception &e) {
            gravaLog(ACorpo, MontaJSONFalha(messageOf(e)), false);
            // Overwritten on each failure, so the caller gets the exception of the third attempt.
            if (ultimaFalha)
                *ultimaFalha = std::current_exception();
        }
    }
    // Reached only after three failures, each already logged.
    return std::nullopt;
}

// ---------------------------------------------------------------- operations

bool TFMXEcoTrace::EnviaCorrelacionamentoAbateEcotraceMETODO(db::Query *ADataSet)
{
    const QString envioFalha = QStringLiteral("Problema com a geração do JSON em EnviaCorrelacionamentoAbateMETODO");
    QString json;
    try {
        // Inside the try, unlike in the other operations: an unknown resource is logged and
        // returns false instead of throwing.
        requisicao(TIntegracao::tiCorrelacionamento, QString());
        GeraJSONRegistro(ADataSet, MapaCorrelacionamento(), json);
    } catch (const std::exception &e) {
        GravaLogEcotrace(envioFalha,
                         QStringLiteral("{\"msg\":%1,\"success\":\"false\"}").arg(jsonString(messageOf(e), JsonEscaping::Required)));
        return false;
    }
    if (json.isEmpty()) {
        GravaLogEcotrace(envioFalha, QStringLiteral("{\"msg\":\"Não foi possível gerar o JSON em EnviaCorrelacionamentoAbateMETODO.\","
                                                    "\"success\":\"false\"}"));
        return false;
    }
    std::exception_ptr falha;
    // Differs from the operations that return false: when all three attempts fail, the last
    // exception goes to the caller.
    if (tentativas(TIntegracao::tiCorrelacionamento, json, &falha))
        return true;
    // falha cannot be null here, because tentativas returns without a reply only after catching,
    // and storing, three exceptions.
    std::rethrow_exception(falha);
}

bool TFMXEcoTrace::EnviaClassificaoAbateEcotraceMETODO(db::Query *ADataSet)
{
    // Comes before the dataset test, so an unknown resource throws even when no dataset is given.
    requisicao(TIntegracao::tiClassificacaoAbate, QString());
    if (!ADataSet)
        return false;
    // True as soon as one record is accepted: with five records and one success the result is
    // true, and the log tells which failed.
    bool aceito = false;
    // From the current row on: the caller positions the dataset.
    while (ADataSet->isActive() && !ADataSet->eof()) {
        QString json;
        // Each row is a request of its own with up to three attempts. A failure in building the
        // JSON is not caught here and ends the loop with the remaining rows unsent.
        GeraJSONRegistro(ADataSet, MapaClassificacaoAbate(), json);
        if (tentativas(TIntegracao::tiClassificacaoAbate, json))
            aceito = true;
        ADataSet->next();
    }
    return aceito;
}

bool TFMXEcoTrace::enviaRegistro(TIntegracao AOperacao, db::Query *ADataSet, const MapaJSON &AMapa, const QString &ARotina)
{
    // Shared path of the operations that send one object. Lookup and JSON errors go to the caller
    // as exceptions; sending errors are logged by tentativas and become false.
    requisicao(AOperacao, QString());
    QString json;
    GeraJSONRegistro(ADataSet, AMapa, json);
    if (json.isEmpty()) {
        // ARotina serves only to name the operation in this record.
        GravaLogEcotrace(QStringLiteral("Problema com a geração do JSON em %1").arg(ARotina),
                         QStringLiteral("{\"msg\":\"Não foi possível gerar o JSON em %1.\",\"success\":false}").arg(ARotina));
        return false;
    }
    return tentativas(AOperacao, json).has_value();
}

bool TFMXEcoTrace::AtualizaPesoResgateEcotraceMETODO(db::Query *ADataSet)
{
    return enviaRegistro(TIntegracao::tiPesoResgate, ADataSet, MapaPesoResgate(), QStringLiteral("AtualizaPesoResgateMETODO"));
}

bool TFMXEcoTrace::AtualizaPesoEcotraceMETODO(db::Query *ADataSet)
{
    return enviaRegistro(TIntegracao::tiAtualizaPeso, ADataSet, MapaAtualizaPeso(), QStringLiteral("AtualizaPesoEcotraceMETODO"));
}

bool TFMXEcoTrace::CancelaPesoEcotraceMETODO(db::Query *ADataSet)
{
    // Must precede last(), which is called on the pointer.
    if (!ADataSet)
        throw TraceabilityError(QStringLiteral("CancelaPesoEcotraceMETODO: conjunto de dados não informado"));
    requisicao(TIntegracao::tiCancelaPeso, QString());
    // The cancellation concerns the last row, wherever the caller had left the dataset.
    ADataSet->last();
    QString json;
    GeraJSONRegistro(ADataSet, MapaCancelaPeso(), json);
    return tentativas(TIntegracao::tiCancelaPeso, json).has_value();
}

bool TFMXEcoTrace::EscalaAbateEcotraceMETODO(db::Query *ADataSet, db::Query *ANotaFiscalDS)
{
    if (!ADataSet || !ANotaFiscalDS)
        throw TraceabilityError(QStringLiteral("EscalaAbateEcotraceMETODO: conjunto de dados não informado"));
    requisicao(TIntegracao::tiEscalaAbate, QString());
    QString texto;
    // All rows go out as one JSON array in a single request, so the service receives the whole
    // schedule at once or nothing.
    ADataSet->first();
    while (!ADataSet->eof()) {
        QString notas;
        // Built again inside the loop, with the schedule already on its row, so a notes dataset
        // that follows that row supplies its own notes to each object.
        GeraJSONDataSet(ANotaFiscalDS, MapaNotasFiscais(), notas);
        QString objeto;
        GeraJSONRegistro(ADataSet, MapaEscalaAbate(), objeto, notas, true);
        // The comma goes before each object but the first: rows A and B give "A,B", sent as
        // "[A,B]".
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
    // A last row that produced no text leaves "A,"; the trailing comma would make the array
    // invalid JSON.
    if (texto.endsWith(u','))
        texto.chop(1);
    // The service wants the characters themselves, not \u escapes.
    const QString json = u'[' + TFMXUtils::ReplaceHexToString(texto) + u']';
    return tentativas(TIntegracao::tiEscalaAbate, json).has_value();
}

void TFMXEcoTrace::MontaParametrosCodigoBarras(const QString &AObjeto, QString &AParametros)
{
    requisicao(TIntegracao::tiCodigoDeBarra, QString());
    QJsonObject o;
    // Throws before the three label fields are touched, so they still describe the previous record
    // after a failure here.
    if (!parseObjeto(AObjeto.toUtf8(), o))
        throw TraceabilityError(QStringLiteral("Objeto de código de barras inválido"));
    // An absent key gives an empty value, and its parameter is still sent, as in "in_nr_lado=".
    auto valor = [&o](const char *chave) { return textoDe(o.value(QLatin1String(chave))); };
    const QString data = valor("in_dt_abate");
    const QString sequencial = valor("in_nr_sequencial");
    const QString lote = valor("in_nr_lote_abate");
    const QString lado = valor("in_nr_lado");
    // Only the values are encoded, not the names or separators: a lot "12/3" is sent as
    // "in_nr_lote_abate=12%2F3".
    AParametros = QStringLiteral("in_dt_abate=") + valorConsulta(data) + QStringLiteral("&in_nr_sequencial=")
                + valorConsulta(sequencial) + QStringLiteral("&in_nr_lote_abate=") + valorConsulta(lote)
                + QStringLiteral("&in_nr_lado=") + valorConsulta(lado);
    // Kept unencoded, with their labels and blanks, because gravaLog simply joins the three.
    FSeqCodBarras = QStringLiteral("Sequência: ") + sequencial;
    FLoteCodBarras = QStringLiteral(" Lote: ") + lote;
    FBandaCodBarras = QStringLiteral(" Banda: ") + lado;
}

QString TFMXEcoTrace::FormataDataBrasileira(const QString &AData)
{
    // Cuts by position, year first: "2024/03/15" gives "15/03/2024". The separators are not looked
    // at, but month and day need two digits.
    return AData.mid(8, 2) + u'/' + AData.mid(5, 2) + u'/' + AData.left(4);
}

void TFMXEcoTrace::GravaCodigoBarrasCarcaca(const QString &ARetorno, qint64 AIdCarcacaPesagem)
{
    // In connection mode the reply is neither checked nor stored, and the caller goes on as after
    // a successful save.
    if (FIsDBX)
        return;
    QJsonObject resposta;
    if (!parseObjeto(ARetorno.toUtf8(), resposta))
        throw TraceabilityError(QStringLiteral("Retorno do código de barras inválido"));
    QJsonObject dados;
    const QJsonValue msg = resposta.value(QLatin1String("msg"));
    // "msg" may be an object or a string that itself contains the object as JSON text; both lead
    // to the same fields.
    if (msg.isObject())
        dados = msg.toObject();
    else if (!msg.isString() || !parseObjeto(msg.toString().toUtf8(), dados))
        throw TraceabilityError(QStringLiteral("Retorno do código de barras sem dados"));
    // Each field read through here is required. An absent one throws before execSql, so no partial
    // row is inserted.
    auto texto = [&dados](const char *chave) {
        if (!dados.contains(QLatin1String(chave)))
            throw TraceabilityError(QStringLiteral("%1 não encontrado no retorno do código de barras").arg(QLatin1String(chave)));
        return textoDe(dados.value(QLatin1String(chave)));
    };
    QString dtAbate = texto("dt_abate");
    // The time is cut off first: "2024-03-15T00:00:00" becomes "2024-03-15", then "2024/03/15",
    // and is bound as "15/03/2024".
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
    // The only optional field: a reply without the carcass weight is stored with 0.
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
    // The log names the barcode request once its query has been built.
    bool consultaMontada = false;
    ADataSet->first();
    while (!ADataSet->eof()) {
        // Two levels of handling: the inner one repeats a row's request, the outer one ends the
        // whole operation when the JSON, the row's ID or the resource lookup fails.
        try {
            QString objeto;
            GeraJSONRegistro(ADataSet, MapaCodigoBarras(), objeto);
            const qint64 idCarcacaPesagem = ADataSet->fieldByName(QStringLiteral("ID_CARCACA_PESAGEM")).asInteger();
            // A row whose three attempts all fail does not stop the loop; the next row is still
            // tried.
            for (int tentativa = 0; tentativa < 3; ++tentativa) {
                QString parametros;
                std::optional<QString> resposta;
                try {
                    const ServiceSession sessao = sessaoEcoTrace();
                    // Sets the labels for the log, so it has to run before the flag below is
                    // raised.
                    MontaParametrosCodigoBarras(objeto, parametros);
                    consultaMontada = true;
                    resposta = envia(requisicao(TIntegracao::tiCodigoDeBarra, parametros), sessao);
                    // Stored before success is logged: if the insert fails, the attempt counts as
                    // failed and the barcode is requested again.
                    GravaCodigoBarrasCarcaca(*resposta, idCarcacaPesagem);
                    gravaLog(parametros, *resposta, true);
                    aceito = true;
                    break;
                } catch (const std::exception &e) {
                    // The failure record names the resource; an unknown one ends the operation.
                    requisicao(TIntegracao::tiCodigoDeBarra, QString());
                    // A filled resposta means the service answered and the trouble came
                    // afterwards, so the reply is logged as the sent text; otherwise the query is.
                    gravaLog(resposta ? *resposta : parametros, MontaJSONFalha(messageOf(e)), consultaMontada);
                }
            }
        } catch (const std::exception &e) {
            gravaLog(QStringLiteral("Ocorreu uma exceção na rotina de \"SolicitaCodigoBarrasEcotraceMETODO\". "),
                     MontaJSONFalha(messageOf(e)), consultaMontada);
            // Rows after this one are not requested; aceito keeps the successes already reached.
            break;
        }
        ADataSet->next();
    }
    return aceito;
}

bool TFMXEcoTrace::CancelaPesoMortoEcotraceMETODO()
{
    requisicao(TIntegracao::tiCancelaPesoMorto, QString());
    // Only the login is repeated. The cancellation is sent once, with an empty body, and an error
    // from it goes straight to the caller.
    const ServiceSession sessao = sessaoEcoTraceComTentativas();
    if (!sessao.token.isEmpty())
        envia(requisicao(TIntegracao::tiCancelaPesoMorto, QString()), sessao);
    else
        gravaLog(QStringLiteral("Problema com a geração do Token"), FMSGRetorno, false);
    return true;
}

bool TFMXEcoTrace::ConsultaSequencialMETODO_IA(const QDateTime &ADataAbate, const QString &ASequencia, int ABanda,
                                               QString &ARetorno)
{
    requisicao(TIntegracao::tiConsultaSequencialIA, QString());
    // Cleared before sending, so the caller never finds an older reply after false is returned.
    ARetorno.clear();
    // Sequence 12, side 1 and 15 March 2024 give "sequenceNr=12&sideNr=1&slaughterDt=2024-03-15".
    // Only the sequence is encoded, since the number and the date contain nothing that needs it.
    const QString consulta = QStringLiteral("sequenceNr=") + valorConsulta(ASequencia) + QStringLiteral("&sideNr=")
                           + QString::number(ABanda) + QStringLiteral("&slaughterDt=")
                           + ADataAbate.date().toString(QStringLiteral("yyyy-MM-dd"));
    const std::optional<QString> resposta = tentativas(TIntegracao::tiConsultaSequencialIA, consulta);
    if (resposta)
        ARetorno = *resposta;
    return resposta.has_value();
}

} // namespace traceability
