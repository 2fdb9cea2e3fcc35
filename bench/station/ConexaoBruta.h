#pragma once

// A connection of its own to a suite database through the engine's client
// library alone (libpq, the sqlite3 C API): no Qt SQL, no data layer. What a
// benchmark compares the data layer with.
#include "suite/SuiteDatabase.h"

#include <QByteArray>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace bench_support {

// A parameter value: null, an integer, a number or a text.
using ValorBruto = std::variant<std::monostate, qint64, double, QByteArray>;

// The rows of one statement, each value as the engine's text (nullopt: null).
using LinhasBrutas = std::vector<std::vector<std::optional<QByteArray>>>;

class ConexaoBruta {
public:
    virtual ~ConexaoBruta() = default;

    // Prepares a statement once under a number of the caller's (0, 1, 2...).
    // Markers are written $1, $2... and tables and sequences as the engine
    // names them (see tabela and proximoValor).
    virtual void prepara(int comando, const QByteArray &texto, int parametros) = 0;
    // Queues a run of a prepared statement for the next troca.
    virtual void poe(int comando, std::vector<ValorBruto> valores) = 0;
    // Runs what was queued, in order, in one exchange with the server, and
    // returns each statement's rows; throws std::runtime_error on a failure.
    virtual std::vector<LinhasBrutas> troca() = 0;

    // How the engine names a schema-qualified table, a sequence's next
    // value, the server's clock, the session's user, the clause that locks
    // the rows read and the statement that opens a transaction.
    virtual QByteArray tabela(const char *qualificada) const = 0;
    virtual QByteArray proximoValor(const char *sequencia) const = 0;
    virtual QByteArray relogio() const = 0;
    virtual QByteArray usuario() const = 0;
    virtual QByteArray travaLinhas() const = 0;
    virtual QByteArray inicio() const = 0;

    // A connection to the suite database of the target.
    static std::unique_ptr<ConexaoBruta> abre(const suite::Target &alvo);
};

std::unique_ptr<ConexaoBruta> abrePostgresBruto(const QByteArray &conninfo);
std::unique_ptr<ConexaoBruta> abreSqliteBruto(const QString &pasta);

inline std::unique_ptr<ConexaoBruta> ConexaoBruta::abre(const suite::Target &alvo)
{
    if (alvo.engine == db::Engine::PostgreSQL)
        return abrePostgresBruto(alvo.pgConnInfo.toUtf8());
    return abreSqliteBruto(alvo.sqliteDir);
}

} // namespace bench_support
