#pragma once

#include "HttpTransport.h"

#include <QDateTime>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace db {
class Database;
class Query;
}

namespace traceability {

class TFMXAutenticacao;
class TFMXRecursosAPI;
class MapaJSON;

// The traceability operation in progress; the log and the error texts depend on it.
enum class TIntegracao {
    tiCorrelacionamento,
    tiClassificacaoAbate,
    tiCodigoDeBarra,
    tiPesoResgate,
    tiEscalaAbate,
    tiCancelaPeso,
    tiCancelaPesoMorto,
    tiAtualizaPeso,
    tiConsultaSequencialIA,
};

// One service call going down: the operation, the address the registry
// holds for it, the method and the body (or the query string of a GET).
struct ServiceRequest {
    TIntegracao operation = TIntegracao::tiCorrelacionamento;
    QString resource;
    QByteArray method;
    QString body;
};

// A login's outcome: the token and the address the login went to, against
// which resource rows that hold only a path are resolved.
struct ServiceSession {
    QString token;
    QUrl origin;
};

// Client of the EcoTrace traceability service (token in "x-access-token") and
// of the carcass-classification API (bearer token). Short-lived: create, set
// IdApiIntegracao, CodigoEmpresaAutenticacao, then the database binding
// (DataBaseNameLog or SQLConexao), then Identificador, call one operation.
// Every exchange is logged in the suite's integration log. All calls block
// the calling thread. Each EcoTrace request may take 1000 ms to connect,
// 1000 ms of silence from the service and 10 s in all; each classification
// request 30 s, 30 s and 60 s. A reply over 4 MB is a failed attempt; the log
// keeps the first 64 KiB of a reply. Passwords and tokens never reach the log
// or an error text, and never go over plain HTTP unless the installation
// setting Servicos/PermiteHttpSemTls allows it (a test bench).
class TFMXEcoTrace {
public:
    // The address is read from the database at each request; both arguments are unused.
    TFMXEcoTrace(const QString &ABaseURL = QString(), int APorta = 0);
    ~TFMXEcoTrace();
    TFMXEcoTrace(const TFMXEcoTrace &) = delete;
    TFMXEcoTrace &operator=(const TFMXEcoTrace &) = delete;

    static HttpLimits limitesEcoTrace();
    static HttpLimits limitesClassificacao();
    // How much of a reply the integration log keeps, in characters.
    static constexpr int kPrefixoLog = 64 * 1024;

    // ---- properties ----
    // The last reply accepted.
    const QString &MSGRetorno() const { return FMSGRetorno; }
    const QString &DataBaseNameLog() const { return FDataBaseNameLog; }
    // Binds to the connection of that alias and builds the resource registry
    // for IdApiIntegracao (set it first).
    void setDataBaseNameLog(const QString &v);
    db::Database *SQLConexao() const { return FSQLConnection; }
    void setSQLConexao(db::Database *v);
    bool IsDBX() const { return FIsDBX; }
    void setIsDBX(bool v) { FIsDBX = v; }
    int CodigoEmpresaAutenticacao() const { return FCodigoEmpresaAutenticacao; }
    void setCodigoEmpresaAutenticacao(int v) { FCodigoEmpresaAutenticacao = v; }
    int IdApiIntegracao() const { return FIdApiIntegracao; }
    void setIdApiIntegracao(int v) { FIdApiIntegracao = v; }
    const QString &SeqCodBarras() const { return FSeqCodBarras; }
    void setSeqCodBarras(const QString &v) { FSeqCodBarras = v; }
    const QString &LoteCodBarras() const { return FLoteCodBarras; }
    void setLoteCodBarras(const QString &v) { FLoteCodBarras = v; }
    const QString &BandaCodBarras() const { return FBandaCodBarras; }
    void setBandaCodBarras(const QString &v) { FBandaCodBarras = v; }
    const QString &Identificador() const { return FIdentificador; }
    void setIdentificador(const QString &v) { FIdentificador = v; }
    const QString &JSONEnvio() const { return FJSONEnvio; }
    void setJSONEnvio(const QString &v) { FJSONEnvio = v; }
    bool verificaAPIECOTRace() const { return FVerificaAPIECOTRace; }
    void setverificaAPIECOTRace(bool v) { FVerificaAPIECOTRace = v; }
    // The operation last sent.
    TIntegracao Integracao() const { return FIntegracao; }
    TFMXRecursosAPI *RecursoAPI() const { return FRecursoAPI.get(); }
    // Bounds of the requests of this client (tests shorten them).
    void setLimites(const HttpLimits &ecoTrace, const HttpLimits &classificacao);

    // ---- tokens ----
    // EcoTrace login, up to three attempts, failures logged; empty when no reply came.
    QString AutenticacaoEcoTraceMETODO();
    // EcoTrace login, one attempt; throws on failure.
    QString AutenticacaoExceptionEcoTraceMETODO();
    // Classification API login, one attempt; throws on failure.
    QString AutenticacaoExceptionEcoTraceMETODO_IA();

    // ---- operations: true when at least one request was accepted ----
    bool EnviaCorrelacionamentoAbateEcotraceMETODO(db::Query *ADataSet);
    bool EnviaClassificaoAbateEcotraceMETODO(db::Query *ADataSet);
    bool SolicitaCodigoBarrasEcotraceMETODO(db::Query *ADataSet);
    bool AtualizaPesoResgateEcotraceMETODO(db::Query *ADataSet);
    bool AtualizaPesoEcotraceMETODO(db::Query *ADataSet);
    bool EscalaAbateEcotraceMETODO(db::Query *ADataSet, db::Query *ANotaFiscalDS);
    bool CancelaPesoEcotraceMETODO(db::Query *ADataSet);
    bool CancelaPesoMortoEcotraceMETODO();
    bool ConsultaSequencialMETODO_IA(const QDateTime &ADataAbate, const QString &ASequencia, int ABanda, QString &ARetorno);

    // ---- mechanics used by the operations (public for tests) ----
    // Writes one integration log record for the operation last sent; never throws.
    void GravaLogEcotrace(const QString &AEnvio, const QString &ARetorno);
    // {"msg":"M","success":false}, M escaped only where JSON requires it.
    static QString MontaJSONFalha(const QString &AMensagem);
    // "yyyy/mm/dd" to "dd/mm/yyyy".
    static QString FormataDataBrasileira(const QString &AData);
    // Query string of one barcode request object; also sets SeqCodBarras,
    // LoteCodBarras and BandaCodBarras, which identify the request in the log.
    void MontaParametrosCodigoBarras(const QString &AObjeto, QString &AParametros);

private:
    std::unique_ptr<TFMXAutenticacao> credenciais(int AIdApi) const;
    ServiceRequest requisicao(TIntegracao AOperacao, const QString &ACorpo);
    // Sends one request; the reply text when it is accepted, else throws the operator's text.
    QString envia(const ServiceRequest &ARequisicao, const ServiceSession &ASessao);
    QString EnviaRequisicaoHTTP(const ServiceRequest &ARequisicao, const ServiceSession &ASessao);
    QString EnviaRequisicaoREST(const ServiceRequest &ARequisicao, const QString &AToken);
    HttpReply enviaLogin(QUrl &AOrigem);
    ServiceSession sessaoEcoTrace();
    ServiceSession sessaoEcoTraceComTentativas();
    ServiceSession sessaoClassificacao();
    void GravaCodigoBarrasCarcaca(const QString &ARetorno, qint64 AIdCarcacaPesagem);
    void gravaLog(const QString &AEnvio, const QString &ARetorno, bool ACodigoBarras);

    // Up to three attempts of one operation, each with a fresh login; every
    // attempt is logged. The accepted reply, or nothing.
    std::optional<QString> tentativas(TIntegracao AOperacao, const QString &ACorpo,
                                      std::exception_ptr *ultimaFalha = nullptr);
    bool enviaRegistro(TIntegracao AOperacao, db::Query *ADataSet, const MapaJSON &AMapa, const QString &ARotina);
    QString aliasBanco() const;
    TFMXRecursosAPI &registro();

    QString FSeqCodBarras;
    QString FLoteCodBarras;
    QString FBandaCodBarras;
    QString FIdentificador;
    QString FMSGRetorno;
    QString FDataBaseNameLog;
    std::unique_ptr<TFMXRecursosAPI> FRecursoAPI;
    int FCodigoEmpresaAutenticacao = 0;
    int FIdApiIntegracao = 0;
    db::Database *FSQLConnection = nullptr;
    bool FIsDBX = false;
    TIntegracao FIntegracao = TIntegracao::tiCorrelacionamento;
    HttpLimits FLimitesEcoTrace = limitesEcoTrace();
    HttpLimits FLimitesClassificacao = limitesClassificacao();
    QString FJSONEnvio;
    bool FVerificaAPIECOTRace = false;
};

} // namespace traceability
