#pragma once

#include "HttpClient.h"

#include <QDateTime>
#include <QString>
#include <exception>
#include <functional>
#include <memory>

namespace db {
class Database;
class Query;
}

namespace traceability {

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

// Client of the EcoTrace traceability service (token in "x-access-token") and
// of the carcass-classification API (bearer token). Short-lived: create, set
// IdApiIntegracao, CodigoEmpresaAutenticacao, then the database binding
// (DataBaseNameLog or SQLConexao), then Identificador, call one operation.
// Every exchange is logged in the suite's integration log. All calls block
// the calling thread; each EcoTrace request is bounded by 1000 ms connect and
// read time-outs, each classification request by the REST client's 30 s.
// Passwords and tokens never reach the log or an error text.
class TFMXEcoTrace {
public:
    // The address is read from the database at each request; both arguments are unused.
    TFMXEcoTrace(const QString &ABaseURL = QString(), int APorta = 0);
    ~TFMXEcoTrace();
    TFMXEcoTrace(const TFMXEcoTrace &) = delete;
    TFMXEcoTrace &operator=(const TFMXEcoTrace &) = delete;

    // ---- properties ----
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
    TIntegracao Integracao() const { return FIntegracao; }
    TFMXRecursosAPI *RecursoAPI() const { return FRecursoAPI.get(); }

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
    // Writes one integration log record; never throws.
    void GravaLogEcotrace(const QString &AEnvio, const QString &ARetorno);
    // {"msg":"M","success":false} as valid JSON.
    static QString MontaJSONFalha(const QString &AMensagem);
    // "yyyy/mm/dd" to "dd/mm/yyyy".
    static QString FormataDataBrasileira(const QString &AData);
    // Query string of one barcode request object; also sets SeqCodBarras,
    // LoteCodBarras and BandaCodBarras, which identify the request in the log.
    void MontaParametrosCodigoBarras(const QString &AObjeto, QString &AParametros);

    HttpClient &httpClient() { return FRestClient; }
    HttpTransport &restTransport() { return FRestTransport; }

private:
    bool EnviaRequisicaoHTTP(int AFormaToken, const QString &AToken, QString &ARetorno, const QString &ACorpo);
    bool EnviaRequisicaoREST(int AFormaToken, const QByteArray &AMetodo, QString &ARetorno, const QString &ACorpo,
                             const QString &AToken);
    void ExecutaServicoHTTP(const QString &AToken, const QString &AServico, const QString &ACorpo);
    void ExecutaServicoREST(const QString &AToken, const QString &AServico, const QString &AConsulta);
    void SetServico(const QString &v) { FServico = v; }

    void ExecutaCorrelacionamento(const QString &AToken, const QString &AJSON);
    void ExecutaClassificacaoAbate(const QString &AToken, const QString &AJSON);
    void ExecutaCodigoBarras(const QString &AToken, const QString &AParametros);
    void ExecutaPesoResgate(const QString &AToken, const QString &AJSON);
    void ExecutaAtualizaPeso(const QString &AToken, const QString &AJSON);
    void ExecutaEscalaAbate(const QString &AToken, const QString &AJSON);
    void ExecutaCancelaPeso(const QString &AToken, const QString &AJSON);
    void ExecutaCancelaPesoMorto(const QString &AToken);
    void ExecutaConsultaSequencialIA(const QString &AToken, const QString &AConsulta);
    void GravaCodigoBarrasCarcaca(const QString &ARetorno, qint64 AIdCarcacaPesagem);

    // Up to three attempts, each with a fresh token; every attempt is logged.
    bool tentativas(const QString &ARequisicao, const std::function<QString()> &login,
                    const std::function<void(const QString &)> &envia, std::exception_ptr *ultimaFalha = nullptr);
    bool enviaRegistro(db::Query *ADataSet, const MapaJSON &AMapa, const QString &ARotina,
                       const std::function<void(const QString &, const QString &)> &executa);
    void sendLogin(QString &ARetorno);
    QString aliasBanco() const;
    TFMXRecursosAPI &registro();

    QString FSeqCodBarras;
    QString FLoteCodBarras;
    QString FBandaCodBarras;
    QString FIdentificador;
    HttpClient FRestClient;
    QString FMSGRetorno;
    QString FServico;
    QString FDataBaseNameLog;
    std::unique_ptr<TFMXRecursosAPI> FRecursoAPI;
    int FCodigoEmpresaAutenticacao = 0;
    int FIdApiIntegracao = 0;
    db::Database *FSQLConnection = nullptr;
    bool FIsDBX = false;
    TIntegracao FIntegracao = TIntegracao::tiCorrelacionamento;
    HttpTransport FRestTransport;   // the classification API's REST client
    QString FJSONEnvio;
    bool FVerificaAPIECOTRace = false;
};

} // namespace traceability
