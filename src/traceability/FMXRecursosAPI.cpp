/*
 * Finds the address of each operation of one outside API in the database. Both constructors go
 * through montaConsulta, which prepares a single statement and binds the API to it. The public
 * lookups pass a fixed resource name to BuscaRecurso, which binds that name, runs the statement
 * and returns the address or throws. The id of the last resource is shared by the lookups, so it
 * must be read before another one runs.
 */
#include "FMXRecursosAPI.h"

#include "TraceabilityError.h"
#include "db/Database.h"
#include "db/Query.h"

namespace traceability {

TFMXRecursosAPI::TFMXRecursosAPI(const QString &ADBNAME, const QString &ANomeAPI, int AIDAPI)
    : FDBNAME(ADBNAME), FNOMEAPI(ANomeAPI), FIDAPI(AIDAPI)
{
    montaConsulta(ADBNAME, AIDAPI);
}

TFMXRecursosAPI::TFMXRecursosAPI(db::Database *ASQLConnection, const QString &ANomeAPI, int AIDAPI)
    : SQLConnection(ASQLConnection), IsDBX(true), FNOMEAPI(ANomeAPI), FIDAPI(AIDAPI)
{
    // Has to come before alias() is called on the pointer below.
    if (!ASQLConnection)
        throw TraceabilityError(QStringLiteral("Conexão não informada"));
    montaConsulta(ASQLConnection->alias(), AIDAPI);
}

TFMXRecursosAPI::~TFMXRecursosAPI()
{
    // The statement goes first, then the pointer is cleared; the connection itself is not deleted
    // here.
    FBuscaRecurso.reset();
    SQLConnection = nullptr;
}

void TFMXRecursosAPI::montaConsulta(const QString &alias, int AIDAPI)
{
    // The API name and id are bound, never written into the text.
    FBuscaRecurso = std::make_unique<db::Query>(alias);
    // Only one half is meant to match. With id 0 the test 0 = 0 holds and the first half searches
    // by name, ignoring case. With id 7 the test 0 = 7 fails, so the name is ignored and the
    // second half searches by id.
    FBuscaRecurso->setSql(QStringList{
        QStringLiteral("SELECT R.ID_INTEGRACAO_RECURSO, A.ID_INTEGRACAO_API, R.NOME_RECURSO, R.STORED_PROCEDURE"),
        QStringLiteral("  FROM VELKO_MAT.INTEGRACAO_RECURSO R"),
        QStringLiteral(" INNER JOIN VELKO_MAT.INTEGRACAO_API A ON R.ID_INTEGRACAO_API = A.ID_INTEGRACAO_API"),
        QStringLiteral(" WHERE Upper(A.NOME) = Upper(:NOME_API)"),
        QStringLiteral("   AND R.NOME_RECURSO = :NOME_RECURSO"),
        QStringLiteral("   AND 0 = :ID_API"),
        QStringLiteral(" UNION ALL "),
        QStringLiteral("SELECT R.ID_INTEGRACAO_RECURSO, A.ID_INTEGRACAO_API, R.NOME_RECURSO, R.STORED_PROCEDURE"),
        QStringLiteral("  FROM VELKO_MAT.INTEGRACAO_RECURSO R"),
        QStringLiteral(" INNER JOIN VELKO_MAT.INTEGRACAO_API A ON R.ID_INTEGRACAO_API = A.ID_INTEGRACAO_API"),
        QStringLiteral(" WHERE A.ID_INTEGRACAO_API = :ID_API"),
        QStringLiteral("   AND R.NOME_RECURSO = :NOME_RECURSO"),
    });
    // The two API parameters are bound once and stay for the life of the object; NOME_RECURSO is
    // left for each lookup to fill.
    FBuscaRecurso->prepare();
    FBuscaRecurso->paramByName(QStringLiteral("NOME_API")).setString(FNOMEAPI);
    FBuscaRecurso->paramByName(QStringLiteral("ID_API")).setInteger(AIDAPI);
}

QString TFMXRecursosAPI::BuscaRecurso(const QString &ANomeRecurso)
{
    QString endereco;
    // The statement is reused, so it is closed before a new name is bound.
    FBuscaRecurso->close();
    FBuscaRecurso->paramByName(QStringLiteral("NOME_RECURSO")).setString(ANomeRecurso);
    try {
        FBuscaRecurso->open();
        if (FBuscaRecurso->isEmpty()) {
            // Id 0 means no row was found. A row with a blank address still sets its own id,
            // although the lookup then throws.
            FULTIMOIDINTEGRACAO = 0;
        } else {
            FBuscaRecurso->first();
            FULTIMOIDINTEGRACAO = int(FBuscaRecurso->fieldByName(QStringLiteral("ID_INTEGRACAO_RECURSO")).asInteger());
            endereco = FBuscaRecurso->fieldByName(QStringLiteral("STORED_PROCEDURE")).asString().trimmed();
        }
    } catch (...) {
        // Closes the statement on failure too, so that the next lookup starts from a closed one.
        FBuscaRecurso->close();
        throw;
    }
    FBuscaRecurso->close();
    if (endereco.isEmpty())
        throw TraceabilityError(QStringLiteral("%1 , Recurso não encontrado/não cadastrado").arg(ANomeRecurso));
    return endereco;
}

QString TFMXRecursosAPI::EnviaCorrelacionamentoAbate() { return BuscaRecurso(QStringLiteral("EnviaCorrelacionamentoAbate")); }
QString TFMXRecursosAPI::EnviaClassificacaoAbate() { return BuscaRecurso(QStringLiteral("EnviaClassificacaoAbate")); }
QString TFMXRecursosAPI::SolicitaCodigoBarras() { return BuscaRecurso(QStringLiteral("SolicitaCodigoBarras")); }
QString TFMXRecursosAPI::EscalaAbate() { return BuscaRecurso(QStringLiteral("EscalaAbate")); }
QString TFMXRecursosAPI::AtualizaPesoResgate() { return BuscaRecurso(QStringLiteral("AtualizaPesoResgate")); }
QString TFMXRecursosAPI::AtualizaPeso() { return BuscaRecurso(QStringLiteral("AtualizaPeso")); }
QString TFMXRecursosAPI::CancelaPeso() { return BuscaRecurso(QStringLiteral("CancelaPeso")); }
QString TFMXRecursosAPI::CancelaPesoMorto() { return BuscaRecurso(QStringLiteral("CancelaPesoMorto")); }
// The registered resource name lacks the IA suffix of the method.
QString TFMXRecursosAPI::ConsultaSequencialIA() { return BuscaRecurso(QStringLiteral("ConsultaSequencial")); }

} // namespace traceability
