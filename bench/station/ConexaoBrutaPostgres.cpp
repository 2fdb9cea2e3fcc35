// libpq alone: each statement prepared once (PQprepare), every run of an
// exchange sent in pipeline mode and one sync point closing it, so the
// statements queued between two troca calls cost one round trip.
#include "ConexaoBruta.h"

#include <QLocale>
#include <libpq-fe.h>
#include <stdexcept>
#include <string>

namespace bench_support {

namespace {

// Sends queued runs over one connection and turns the replies into rows of optional bytes. A
// statement has to be prepared under its number before an exchange runs it; queuing touches no
// network, and the exchange reads the results back in queue order, so entry k of the answer
// belongs to the k-th run queued. Failures reach the caller as std::runtime_error with libpq's
// message. The small text methods supply PostgreSQL's spelling for callers that build the
// statements.
std::runtime_error falha(PGconn *conn, const char *onde)
{
    return std::runtime_error(std::string(onde) + ": " + PQerrorMessage(conn));
}

class PostgresBruto final : public ConexaoBruta {
public:
    explicit PostgresBruto(const QByteArray &conninfo) : m_conn(PQconnectdb(conninfo.constData()))
    {
        if (PQstatus(m_conn) != CONNECTION_OK)
            throw falha(m_conn, "connect");
    }
    ~PostgresBruto() override { PQfinish(m_conn); }

    void prepara(int comando, const QByteArray &texto, int parametros) override
    {
        PGresult *r = PQprepare(m_conn, nome(comando).constData(), texto.constData(), parametros, nullptr);
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        // The message falha reads belongs to the connection, not to this result, so the result can
        // be freed before the throw.
        PQclear(r);
        if (!ok)
            throw falha(m_conn, texto.constData());
    }

    void poe(int comando, std::vector<ValorBruto> valores) override
    {
        m_fila.push_back({comando, std::move(valores)});
    }

    std::vector<LinhasBrutas> troca() override
    {
        if (PQenterPipelineMode(m_conn) != 1)
            throw falha(m_conn, "pipeline");
        std::vector<QByteArray> textos;
        for (const Envio &e : m_fila) {
            const size_t n = e.valores.size();
            // Sized before the loop takes pointers into it, so no element moves; the next run may
            // overwrite it, since libpq copies the values when it sends.
            textos.assign(n, QByteArray());
            std::vector<const char *> ptrs(n, nullptr);
            for (size_t i = 0; i < n; ++i) {
                const ValorBruto &v = e.valores[i];
                if (const auto *inteiro = std::get_if<qint64>(&v))
                    textos[i] = QByteArray::number(*inteiro);
                else if (const auto *numero = std::get_if<double>(&v))
                    textos[i] = QByteArray::number(*numero, 'g', QLocale::FloatingPointShortest);
                else if (const auto *texto = std::get_if<QByteArray>(&v))
                    textos[i] = *texto;
                else
                    continue;
                // A null value skips this line and leaves its pointer null, which libpq sends as
                // SQL NULL; an empty text still gets a pointer and stays an empty text.
                ptrs[i] = textos[i].constData();
            }
            if (!PQsendQueryPrepared(m_conn, nome(e.comando).constData(), int(n), ptrs.data(), nullptr, nullptr, 0))
                throw falha(m_conn, "send");
        }
        if (!PQpipelineSync(m_conn))
            throw falha(m_conn, "sync");
        std::vector<LinhasBrutas> out(m_fila.size());
        std::string erro;
        for (size_t k = 0; k < m_fila.size(); ++k) {
            PGresult *r = PQgetResult(m_conn);
            const ExecStatusType st = PQresultStatus(r);
            if (st == PGRES_TUPLES_OK) {
                const int linhas = PQntuples(r), colunas = PQnfields(r);
                out[k].resize(size_t(linhas));
                for (int l = 0; l < linhas; ++l) {
                    auto &linha = out[k][size_t(l)];
                    linha.reserve(size_t(colunas));
                    for (int c = 0; c < colunas; ++c)
                        linha.push_back(PQgetisnull(r, l, c) ? std::nullopt
                                                             : std::optional(QByteArray(PQgetvalue(r, l, c),
                                                                                        PQgetlength(r, l, c))));
                }
            } else if (st != PGRES_COMMAND_OK && erro.empty()) {
                // Only the first failure is kept: the runs queued after it come back as aborted
                // without a cause of their own, but are still read so that the results stay in
                // step.
                erro = r ? PQresultErrorMessage(r) : PQerrorMessage(m_conn);
            }
            PQclear(r);
            PQclear(PQgetResult(m_conn));  // the null that ends each statement's results
        }
        PQclear(PQgetResult(m_conn));  // the sync point
        // libpq leaves pipeline mode only when all results, the sync point's included, have been
        // read.
        PQexitPipelineMode(m_conn);
        m_fila.clear();
        if (!erro.empty()) {
            // PQexec is not allowed in pipeline mode, so this has to follow the exit; it ends a
            // transaction that a queued BEGIN left in the failed state.
            PQclear(PQexec(m_conn, "ROLLBACK"));
            throw std::runtime_error(erro);
        }
        return out;
    }

    QByteArray tabela(const char *qualificada) const override { return QByteArray(qualificada).toLower(); }
    QByteArray proximoValor(const char *sequencia) const override
    {
        return "nextval('" + QByteArray(sequencia).toLower() + "')";
    }
    // The (0) rounds to whole seconds, and the value carries no time zone.
    QByteArray relogio() const override { return "LOCALTIMESTAMP(0)"; }
    QByteArray usuario() const override { return "SESSION_USER"; }
    // Starts with a space so that it can be appended straight to a SELECT.
    QByteArray travaLinhas() const override { return " FOR UPDATE"; }
    QByteArray inicio() const override { return "BEGIN"; }

private:
    struct Envio {
        int comando;
        std::vector<ValorBruto> valores;
    };
    static QByteArray nome(int comando) { return "piso_" + QByteArray::number(comando); }

    PGconn *m_conn;
    std::vector<Envio> m_fila;
};

} // namespace

std::unique_ptr<ConexaoBruta> abrePostgresBruto(const QByteArray &conninfo)
{
    return std::make_unique<PostgresBruto>(conninfo);
}

} // namespace bench_support
