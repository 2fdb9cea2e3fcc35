// The sqlite3 C API alone: each statement prepared once (sqlite3_prepare_v3,
// persistent), then bound, stepped and reset. Sequences are taken as the
// suite takes them: on a connection of their own to the sequences file, each
// value committed at once, outside the caller's transaction.
#include "ConexaoBruta.h"

#include <QDir>
#include <map>
#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace bench_support {

namespace {

// Copies the connection's message into the exception, since sqlite3_errmsg tells only of the
// latest failed call; build it before any other call on the same connection.
std::runtime_error falha(sqlite3 *db, const char *onde)
{
    return std::runtime_error(std::string(onde) + ": " + sqlite3_errmsg(db));
}

// SQLITE_OPEN_CREATE is left out, so a missing file is an error and not a new, empty database.
sqlite3 *abreArquivo(const QString &arquivo)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(arquivo.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        throw falha(db, "open");
    // A lock held by another connection is waited for up to 15000 ms, that is 15 seconds, before a
    // call gives up as busy.
    sqlite3_busy_timeout(db, 15000);
    return db;
}

// The caller owns the statement and must finalize it. The text also names the failing place in the
// exception.
sqlite3_stmt *preparaEm(sqlite3 *db, const char *texto)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v3(db, texto, -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
        throw falha(db, texto);
    return st;
}

// Steps a statement without rows and resets it.
bool executa(sqlite3_stmt *st)
{
    // The code is kept before the reset, which readies the statement for its next run. A row
    // counts as failure here, just as an error does.
    const int rc = sqlite3_step(st);
    sqlite3_reset(st);
    return rc == SQLITE_DONE;
}

// piso_nextval('SCHEMA.NAME'): a value of the sequence, taken and committed on
// the sequences file's own connection with three statements prepared once.
struct Sequencias {
    sqlite3 *db = nullptr;
    sqlite3_stmt *inicio = nullptr, *avanca = nullptr, *fim = nullptr;

    explicit Sequencias(const QString &arquivo) : db(abreArquivo(arquivo))
    {
        inicio = preparaEm(db, "BEGIN IMMEDIATE");
        // Advancing and reading are one statement: from last_value 10 with increment_by 1 it
        // stores 11 and returns 11. An unknown name updates nothing and returns no row.
        avanca = preparaEm(db, "UPDATE suite_sequence SET last_value = last_value + increment_by WHERE name = ?1 "
                               "RETURNING last_value");
        fim = preparaEm(db, "COMMIT");
    }
    ~Sequencias()
    {
        for (sqlite3_stmt *st : {inicio, avanca, fim})
            sqlite3_finalize(st);
        sqlite3_close_v2(db);
    }

    // SQLite calls this while the outer statement is being stepped. The value is committed before
    // it is returned, so a later rollback in suite.db leaves a gap in the sequence.
    static void proximo(sqlite3_context *ctx, int, sqlite3_value **argv)
    {
        auto *s = static_cast<Sequencias *>(sqlite3_user_data(ctx));
        if (!executa(s->inicio)) {
            sqlite3_result_error(ctx, sqlite3_errmsg(s->db), -1);
            return;
        }
        sqlite3_bind_value(s->avanca, 1, argv[0]);
        // One step is enough: SQLite makes all the changes of an UPDATE with RETURNING before it
        // gives the first row. The value must be read before the reset, which ends that row.
        const bool achou = sqlite3_step(s->avanca) == SQLITE_ROW;
        const sqlite3_int64 valor = achou ? sqlite3_column_int64(s->avanca, 0) : 0;
        sqlite3_reset(s->avanca);
        // COMMIT is tried only when a row came. The rollback closes the transaction, so that the
        // next call can begin one.
        if (!achou || !executa(s->fim)) {
            sqlite3_exec(s->db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_result_error(ctx, "sequence", -1);
            return;
        }
        sqlite3_result_int64(ctx, valor);
    }
};

class SqliteBruto final : public ConexaoBruta {
public:
    explicit SqliteBruto(const QString &pasta)
        : m_db(abreArquivo(QDir(pasta).filePath(QStringLiteral("suite.db"))))
    {
        // What every session of the suite runs with.
        sqlite3_exec(m_db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
        m_sequencias = new Sequencias(QDir(pasta).filePath(QStringLiteral("sequences.seq")));
        // SQLite takes ownership of the Sequencias here: the last argument deletes it when the
        // connection closes, so the destructor below must not.
        sqlite3_create_function_v2(m_db, "piso_nextval", 1, SQLITE_UTF8, m_sequencias, &Sequencias::proximo, nullptr,
                                   nullptr, [](void *p) { delete static_cast<Sequencias *>(p); });
    }
    ~SqliteBruto() override
    {
        // Statements go first, because sqlite3_close_v2 puts off the real closing, and with it the
        // deletion of the Sequencias, while one is left.
        for (auto &[comando, st] : m_comandos)
            sqlite3_finalize(st);
        sqlite3_close_v2(m_db);
    }

    void prepara(int comando, const QByteArray &texto, int) override
    {
        // $1, $2... are ?1, ?2... here.
        QByteArray proprio = texto;
        // SQLite would number $4 by where it first appears, while ?4 is always the fourth value.
        // Only the mark changes, so $15 becomes ?15; a $ before a digit inside a literal would
        // change too.
        for (qsizetype i = 0; i + 1 < proprio.size(); ++i)
            if (proprio[i] == '$' && proprio[i + 1] >= '0' && proprio[i + 1] <= '9')
                proprio[i] = '?';
        m_comandos[comando] = preparaEm(m_db, proprio.constData());
    }

    void poe(int comando, std::vector<ValorBruto> valores) override
    {
        m_fila.push_back({comando, std::move(valores)});
    }

    // Runs the queue in order, each statement to its end before the next. Result k belongs to the
    // k-th poe since the last exchange and stays empty for a statement without rows.
    std::vector<LinhasBrutas> troca() override
    {
        std::vector<LinhasBrutas> out(m_fila.size());
        for (size_t k = 0; k < m_fila.size(); ++k) {
            sqlite3_stmt *st = m_comandos.at(m_fila[k].comando);
            // A reference, since texts are bound with SQLITE_STATIC: SQLite reads the bytes held
            // in m_fila, which must stay unchanged until the bindings are cleared.
            const std::vector<ValorBruto> &valores = m_fila[k].valores;
            for (size_t i = 0; i < valores.size(); ++i) {
                const int marca = int(i) + 1;
                if (const auto *inteiro = std::get_if<qint64>(&valores[i]))
                    sqlite3_bind_int64(st, marca, *inteiro);
                else if (const auto *numero = std::get_if<double>(&valores[i]))
                    sqlite3_bind_double(st, marca, *numero);
                else if (const auto *texto = std::get_if<QByteArray>(&valores[i]))
                    sqlite3_bind_text(st, marca, texto->constData(), int(texto->size()), SQLITE_STATIC);
                else
                    sqlite3_bind_null(st, marca);
            }
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                const int colunas = sqlite3_column_count(st);
                auto &linha = out[k].emplace_back();
                linha.reserve(size_t(colunas));
                for (int c = 0; c < colunas; ++c) {
                    if (sqlite3_column_type(st, c) == SQLITE_NULL) {
                        linha.push_back(std::nullopt);
                    } else {
                        // Values leave as text whatever their type, an integer 42 as "42". The
                        // length is asked after the text, as the conversion settles it.
                        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(st, c));
                        linha.push_back(QByteArray(p, sqlite3_column_bytes(st, c)));
                    }
                }
            }
            sqlite3_reset(st);
            sqlite3_clear_bindings(st);
            if (rc != SQLITE_DONE) {
                // The message is taken before the ROLLBACK, which could replace it.
                const std::runtime_error e = falha(m_db, sqlite3_sql(st));
                m_fila.clear();
                // Some errors make SQLite roll back by itself; autocommit is then on again and
                // there is nothing left to undo.
                if (!sqlite3_get_autocommit(m_db))
                    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
                throw e;
            }
        }
        m_fila.clear();
        return out;
    }

    // The dot stays inside one quoted identifier: the table's whole name is
    // "VELKO_PEC.LOTE_ABATE", not a table within a schema.
    QByteArray tabela(const char *qualificada) const override { return '"' + QByteArray(qualificada) + '"'; }
    QByteArray proximoValor(const char *sequencia) const override
    {
        return "piso_nextval('" + QByteArray(sequencia).toUpper() + "')";
    }
    QByteArray relogio() const override { return "datetime('now','localtime')"; }
    // The suite's user is the one the session opened with; no server keeps it.
    QByteArray usuario() const override { return "'BENCH'"; }
    QByteArray travaLinhas() const override { return {}; }
    // Takes the write lock before the first read, so no other connection can change what was read
    // before COMMIT; row locks would add nothing.
    QByteArray inicio() const override { return "BEGIN IMMEDIATE"; }

private:
    struct Envio {
        int comando;
        std::vector<ValorBruto> valores;
    };
    sqlite3 *m_db;
    Sequencias *m_sequencias = nullptr;
    std::map<int, sqlite3_stmt *> m_comandos;
    std::vector<Envio> m_fila;
};

} // namespace

std::unique_ptr<ConexaoBruta> abreSqliteBruto(const QString &pasta)
{
    return std::make_unique<SqliteBruto>(pasta);
}

} // namespace bench_support
