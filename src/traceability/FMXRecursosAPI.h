#pragma once

#include <QString>
#include <memory>

namespace db {
class Database;
class Query;
}

namespace traceability {

// The operation addresses of one outside API. Each lookup returns the trimmed
// address stored for a resource name and remembers the resource's id.
class TFMXRecursosAPI {
public:
    // AIDAPI 0 binds the registry to the API named ANomeAPI, any other value to that id.
    TFMXRecursosAPI(const QString &ADBNAME, const QString &ANomeAPI, int AIDAPI);
    TFMXRecursosAPI(db::Database *ASQLConnection, const QString &ANomeAPI, int AIDAPI);
    ~TFMXRecursosAPI();
    TFMXRecursosAPI(const TFMXRecursosAPI &) = delete;
    TFMXRecursosAPI &operator=(const TFMXRecursosAPI &) = delete;

    const QString &DBNAME() const { return FDBNAME; }
    void setDBNAME(const QString &v) { FDBNAME = v; }
    const QString &NOMEAPI() const { return FNOMEAPI; }
    void setNOMEAPI(const QString &v) { FNOMEAPI = v; }
    int ULTIMOIDINTEGRACAO() const { return FULTIMOIDINTEGRACAO; }
    void setULTIMOIDINTEGRACAO(int v) { FULTIMOIDINTEGRACAO = v; }
    db::Database *SQLConnection = nullptr;
    bool IsDBX = false;

    // Throw "<name> , Recurso não encontrado/não cadastrado" when there is no address.
    QString EnviaCorrelacionamentoAbate();
    QString EnviaClassificacaoAbate();
    QString SolicitaCodigoBarras();
    QString EscalaAbate();
    QString AtualizaPesoResgate();
    QString AtualizaPeso();
    QString CancelaPeso();
    QString CancelaPesoMorto();
    QString ConsultaSequencialIA();

private:
    QString BuscaRecurso(const QString &ANomeRecurso);
    void montaConsulta(const QString &alias, int AIDAPI);

    QString FDBNAME;
    QString FNOMEAPI;
    int FIDAPI = 0;
    int FULTIMOIDINTEGRACAO = 0;
    std::unique_ptr<db::Query> FBuscaRecurso;   // one statement, prepared once, for every lookup
};

} // namespace traceability
