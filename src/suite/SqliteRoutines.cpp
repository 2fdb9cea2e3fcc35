/*
 * Gives a SQLite connection the stored routines that the suite's SQL calls, as C++ functions under
 * flattened package names. registerSqliteRoutines walks the kRoutines table and ties each function
 * to one SessionState, which plays the part of package variables: setters store into it and
 * getters read it back. Routines that touch tables go through Runner, which executes on the
 * calling connection and turns an SQLite error into the function's own error. A routine with
 * nothing to return gives NULL, and after a Runner failure it must leave the result alone.
 */
#include "SqliteRoutines.h"

#include "db/SqliteDialect.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QString>
#include <QVariant>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace suite {

namespace {

// One problem noted by registraInconsistencia and waiting for gravaInconsistencia. The values stay
// as they were passed; the user is added only when the row is written.
struct Inconsistencia {
    QVariant codigoEmpresa, data, chave, especie, documento, descricaoErro;
};

// Values that live as long as the connection's functions and are never written to a table from
// here, apart from the queued inconsistencias. A QVariant not yet set is invalid and reaches SQL
// as NULL.
struct SessionState {
    QVariant empresa;
    QString tela;
    QVariant cancelandoImpressao;
    QVariant motivoNaoImpressao;
    std::vector<Inconsistencia> inconsistencias;
};

// The user data points to a heap-allocated shared_ptr, not to the SessionState itself, hence the
// two dereferences. This must match what registerSqliteRoutines passes.
SessionState &state(sqlite3_context *ctx)
{
    return **static_cast<std::shared_ptr<SessionState> *>(sqlite3_user_data(ctx));
}

// Copies an SQLite value into a QVariant, for function arguments and result columns alike. NULL
// becomes an invalid QVariant, and a blob takes the default branch and is read as UTF-8 text.
QVariant argValue(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(v));
    case SQLITE_NULL:
        return QVariant();
    default:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)),
                                          sqlite3_value_bytes(v)));
    }
}

void setResult(sqlite3_context *ctx, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) {
        sqlite3_result_null(ctx);
        return;
    }
    switch (v.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        sqlite3_result_int64(ctx, v.toLongLong());
        return;
    case QMetaType::Double: {
        const double d = v.toDouble();
        // A whole number held as a double goes back as an integer, so 3.0 is returned as 3 while
        // 2.5 stays a real.
        if (d == double(qint64(d)))
            sqlite3_result_int64(ctx, qint64(d));
        else
            sqlite3_result_double(ctx, d);
        return;
    }
    default: {
        const QByteArray utf8 = v.toString().toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the text at once, which is needed because utf8 dies
        // at the end of this block.
        sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    }
}

// Mirrors setResult for statement parameters, whose index starts at 1. Doubles are bound as they
// are, without the change to integer.
void bind(sqlite3_stmt *st, int index, const QVariant &v)
{
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(st, index);
        return;
    }
    switch (v.metaType().id()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        sqlite3_bind_int64(st, index, v.toLongLong());
        return;
    case QMetaType::Double:
        sqlite3_bind_double(st, index, v.toDouble());
        return;
    default: {
        const QByteArray utf8 = v.toString().toUtf8();
        sqlite3_bind_text(st, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    }
}

// Runs one statement on the caller's connection (inside the caller's
// transaction); returns its rows. Errors go to the function's result.
struct Runner {
    sqlite3_context *ctx;
    // Stays set after the first error, so later run calls do nothing. Callers test it before they
    // set a result, since a result set afterwards would replace the error.
    bool failed = false;

    // Values are bound by position: args[0] is ?1, args[1] is ?2. After an error in mid-run the
    // rows read so far are still returned, so an empty or short list alone does not tell success
    // from failure.
    std::vector<std::vector<QVariant>> run(const char *sql, const std::vector<QVariant> &args = {})
    {
        std::vector<std::vector<QVariant>> rows;
        if (failed)
            return rows;
        sqlite3 *db = sqlite3_context_db_handle(ctx);
        sqlite3_stmt *st = nullptr;
        // The SQL in these routines uses schema-qualified names such as velko_pcp.X, which the
        // dialect has to map to the suite file's tables before SQLite can prepare it.
        const QByteArray text = db::SqliteDialect().mapStatementText(QString::fromUtf8(sql)).toUtf8();
        if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK) {
            fail(db);
            return rows;
        }
        for (size_t i = 0; i < args.size(); ++i)
            bind(st, int(i + 1), args[i]);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            std::vector<QVariant> row;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                row.push_back(argValue(sqlite3_column_value(st, c)));
            rows.push_back(std::move(row));
        }
        // Any end other than SQLITE_DONE is an error, and the statement is finalized in both
        // cases. A failed prepare above leaves st null, so nothing needs finalizing there.
        if (rc != SQLITE_DONE)
            fail(db);
        sqlite3_finalize(st);
        return rows;
    }

    // First column of the first row. No row, a NULL and an error all give a null value, so check
    // failed to tell the error apart.
    QVariant scalar(const char *sql, const std::vector<QVariant> &args = {})
    {
        const auto rows = run(sql, args);
        return rows.empty() || rows.front().empty() ? QVariant() : rows.front().front();
    }

    void fail(sqlite3 *db)
    {
        failed = true;
        // The message must be set before the code: sqlite3_result_error resets the code to
        // SQLITE_ERROR, which would hide, for example, a constraint error.
        sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
        sqlite3_result_error_code(ctx, sqlite3_errcode(db));
    }
};

// Accepts numbers and numeric text and rounds to the nearest integer: "12" gives 12 and 2.6 gives
// 3. Text that is not a number gives null instead of an error.
QVariant integerOrNull(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? QVariant(qlonglong(qRound64(d))) : QVariant();
}

// ---------------------------------------------------------------- VELKO

void setNlsParameters(sqlite3_context *ctx, int, sqlite3_value **)
{
    // Does nothing with the session; it lets SQL that calls this routine run on SQLite.
    sqlite3_result_null(ctx);
}

void setEmpresa(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    state(ctx).empresa = integerOrNull(argValue(argv[0]));
    sqlite3_result_null(ctx);
}

void getEmpresa(sqlite3_context *ctx, int, sqlite3_value **)
{
    setResult(ctx, state(ctx).empresa);
}

void setTela(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Trimmed and upper-cased because permissao compares it with upper(P.TELA). NULL becomes an
    // empty text, which getTela hands back as NULL.
    state(ctx).tela = argValue(argv[0]).toString().trimmed().toUpper();
    sqlite3_result_null(ctx);
}

void getTela(sqlite3_context *ctx, int, sqlite3_value **)
{
    const QString &t = state(ctx).tela;
    setResult(ctx, t.isEmpty() ? QVariant() : QVariant(t));
}

// Reads one permission flag for the current user and screen; Column picks the query, 0 for insert,
// 1 for update and 2 for delete. The result is NULL when no row applies.
template <int Column>
void permissao(sqlite3_context *ctx, int, sqlite3_value **)
{
    static const char *const sql[] = {
        "SELECT NO_INSERT FROM velko_rh.PERMISSAO_TELA P",
        "SELECT NO_UPDATE FROM velko_rh.PERMISSAO_TELA P",
        "SELECT NO_DELETE FROM velko_rh.PERMISSAO_TELA P",
    };
    // False sorts before true, so a row for the exact screen wins over one for '*', and only then
    // does the exact user win over '*'. With one row for (user, '*') and another for ('*',
    // screen), the second decides.
    const QByteArray text = QByteArray(sql[Column]) +
                            " WHERE upper(P.USUARIO) IN (suite_user(), '*')"
                            "   AND upper(P.TELA) IN (?1, '*')"
                            " ORDER BY (P.TELA = '*'), (P.USUARIO = '*') LIMIT 1";
    // Without a screen '*' is bound, so only the rows for all screens can match.
    const QString &tela = state(ctx).tela;
    Runner r{ctx};
    const QVariant v = r.scalar(text.constData(), {tela.isEmpty() ? QStringLiteral("*") : tela});
    if (!r.failed)
        setResult(ctx, integerOrNull(v));
}

// Turns a raw database error into the text for the user. The patterns are tried in ORDEM order,
// ignoring case, and the first match wins, so narrow patterns need a lower ORDEM than broad ones.
// Text that no pattern matches comes back unchanged.
void mensagemErro(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const QVariant arg = argValue(argv[0]);
    if (arg.isNull()) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString text = arg.toString();
    Runner r{ctx};
    const auto rows = r.run("SELECT PADRAO, MENSAGEM FROM velko.MENSAGEM_ERRO_PADRAO ORDER BY ORDEM");
    if (r.failed)
        return;
    for (const auto &row : rows) {
        const QRegularExpression re(row[0].toString(), QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = re.match(text);
        if (m.hasMatch()) {
            QString out = row[1].toString();
            // %1 receives the first capture group. With the pattern "FK_(\w+)" and the message "Em
            // uso: %1", an error holding FK_ITEM gives "Em uso: ITEM"; a pattern without a group
            // leaves the place empty.
            out.replace(QLatin1String("%1"), m.captured(1));
            setResult(ctx, out);
            return;
        }
    }
    setResult(ctx, text);
}

// ------------------------------------------------------------ VELKO_FIS

void registraInconsistencia(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Only queues the entry in memory; the table is not touched until gravaInconsistencia runs.
    state(ctx).inconsistencias.push_back({argValue(argv[0]), argValue(argv[1]), argValue(argv[2]),
                                          argValue(argv[3]), argValue(argv[4]), argValue(argv[5])});
    sqlite3_result_null(ctx);
}

// Writes the queued entries in the order they were registered. An entry leaves the queue only
// after its insert succeeded, so on an error that entry and those behind it stay queued for
// another call.
void gravaInconsistencia(sqlite3_context *ctx, int, sqlite3_value **)
{
    auto &pending = state(ctx).inconsistencias;
    Runner r{ctx};
    while (!pending.empty() && !r.failed) {
        // This reference points into the vector and is invalid once erase has run, so the erase
        // comes last in the loop.
        const Inconsistencia &i = pending.front();
        r.run("INSERT INTO velko_fis.INCONSISTENCIA_CONTABILIZACAO "
              "(CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO, USUARIO) "
              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, suite_user())",
              {i.codigoEmpresa, i.data, i.chave, i.especie, i.documento, i.descricaoErro});
        if (!r.failed)
            pending.erase(pending.begin());
    }
    if (!r.failed)
        sqlite3_result_null(ctx);
}

void zeraInconsistencia(sqlite3_context *ctx, int, sqlite3_value **)
{
    // Empties the queue as well as the table, or a later gravaInconsistencia would write the old
    // entries again. Only the current user's rows are deleted.
    state(ctx).inconsistencias.clear();
    Runner r{ctx};
    r.run("DELETE FROM velko_fis.INCONSISTENCIA_CONTABILIZACAO WHERE USUARIO = suite_user()");
    if (!r.failed)
        sqlite3_result_null(ctx);
}

// ------------------------------------------------------------ VELKO_VEN

void setarDataUtilizacao(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // An id without a row updates nothing and is not an error.
    Runner r{ctx};
    r.run("UPDATE velko_ven.LAYOUT_EXP SET DATA_UTILIZACAO = datetime('now', 'localtime') WHERE ID_LAYOUT_EXP = ?1",
          {argValue(argv[0])});
    if (!r.failed)
        sqlite3_result_null(ctx);
}

// ------------------------------------------------------------ VELKO_PCP

void situacaoTabelaPcp(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // Derives the state from the latest event, with the higher id deciding between equal times.
    // After I, P and R the last one is R, so the state is "Iniciada"; no event, or an unknown
    // code, gives "Não Iniciada".
    Runner r{ctx};
    const QVariant evento = r.scalar("SELECT H.EVENTO FROM velko_pcp.HISTORICO_HORAS_TABELA_PCP H "
                                     "WHERE H.ID_TABELA_PCP = ?1 "
                                     "ORDER BY H.DATA_HORA DESC, H.ID_HISTORICO_HORAS_TABELA_PCP DESC LIMIT 1",
                                     {argValue(argv[0])});
    if (r.failed)
        return;
    const QString e = evento.toString();
    QString situacao = QStringLiteral("Não Iniciada");
    if (e == QLatin1String("I") || e == QLatin1String("R"))
        situacao = QStringLiteral("Iniciada");
    else if (e == QLatin1String("P"))
        situacao = QStringLiteral("Pausada");
    else if (e == QLatin1String("F"))
        situacao = QStringLiteral("Finalizada");
    setResult(ctx, situacao);
}

void setCancelandoImpressao(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    state(ctx).cancelandoImpressao = integerOrNull(argValue(argv[0]));
    sqlite3_result_null(ctx);
}

void getCancelandoImpressao(sqlite3_context *ctx, int, sqlite3_value **)
{
    setResult(ctx, state(ctx).cancelandoImpressao);
}

void setMotivoNaoImpressao(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    const QVariant v = argValue(argv[0]);
    // Empty text is stored as null, so the getter returns NULL both for an emptied reason and for
    // one never set.
    state(ctx).motivoNaoImpressao = v.isNull() || v.toString().isEmpty() ? QVariant() : QVariant(v.toString());
    sqlite3_result_null(ctx);
}

void getMotivoNaoImpressao(sqlite3_context *ctx, int, sqlite3_value **)
{
    setResult(ctx, state(ctx).motivoNaoImpressao);
}

// The date arrives as bound: a date, a date-time or a text holding one.
QVariant dateOnly(const QVariant &v)
{
    if (v.isNull())
        return v;
    const QString s = v.toString().trimmed();
    // Keeps the first ten characters, so "yyyy-MM-dd HH:mm:ss" is cut to "yyyy-MM-dd". Shorter
    // values pass unchanged.
    return s.size() >= 10 ? QVariant(s.left(10)) : v;
}

void contaCorrenteIncluir(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    std::vector<QVariant> args;
    // The 17 here must agree with the count in kRoutines and with the placeholders ?1 to ?17; a
    // new argument changes all three.
    for (int i = 0; i < 17; ++i)
        args.push_back(argValue(argv[i]));
    // Index 9 is bound as ?10, which is DATA_MOVIMENTO, so the column gets a date without its
    // time.
    args[9] = dateOnly(args[9]);
    Runner r{ctx};
    r.run("INSERT INTO velko_pcp.CONTA_CORRENTE_LOTE "
          "(ID_CONTA_CORRENTE_LOTE, ID_LOTE_ENTRADA, ID_NOTA_FISCAL, ID_ITEM_NOTA_FISCAL, ID_ORDEM_VENDA, "
          " SEQUENCIAL_PEDIDO, ID_ROMANEIO, SEQUENCIAL_PRODUTO, CODIGO_ALMOXARIFADO, NUMERO_CAIXA, "
          " DATA_MOVIMENTO, PESO, ID_LOTE_ORIGEM, TIPO_MOVIMENTO, ESPECIE_MOVIMENTO, OBSERVACAO, "
          " ENTRADA_SAIDA, QUANTIDADE, DATA_CRIACAO, USUARIO_CRIACAO) "
          "VALUES (suite_nextval('VELKO_PCP.SQ_CONTA_CORRENTE_LOTE'), ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, "
          "        ?11, ?12, ?13, ?14, ?15, ?16, ?17, datetime('now', 'localtime'), suite_user())",
          args);
    if (!r.failed)
        sqlite3_result_null(ctx);
}

// ------------------------------------------------------------ VELKO_MAT

// datahora arrives as the workstation wrote it ("dd/mm/yyyy  hh:mm:ss"); a text
// that cannot be read is logged with the server clock instead.
QVariant logTimestamp(const QVariant &v)
{
    // simplified() reduces the two spaces between date and time to one, as the formats expect.
    const QString s = v.toString().simplified();
    // Formats are tried in order, day before month. "7/3/2030 8:05:09" lacks the two-digit day of
    // the first, fits the second and becomes "2030-03-07 08:05:09".
    for (const char *format : {"dd/MM/yyyy HH:mm:ss", "d/M/yyyy H:mm:ss", "dd/MM/yyyy HH:mm", "yyyy-MM-dd HH:mm:ss",
                               "yyyy-MM-ddTHH:mm:ss"}) {
        const QDateTime dt = QDateTime::fromString(s, QString::fromLatin1(format));
        if (dt.isValid())
            return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return QVariant();
}

void inserirLogEcotrace(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    std::vector<QVariant> args;
    for (int i = 0; i < 8; ++i)
        args.push_back(argValue(argv[i]));
    // Index 1 is bound as ?2. An unreadable time comes back invalid, is bound as NULL and lets
    // coalesce take the local clock.
    args[1] = logTimestamp(args[1]);
    Runner r{ctx};
    r.run("INSERT INTO velko_mat.INTEGRACAO_LOG "
          "(ID_INTEGRACAO_LOG, ID_INTEGRACAO_RECURSO, DATA_HORA, IDENTIFICADOR, CHAVE, SITUACAO, "
          " JSON_ENVIO, JSON_RETORNO, MENSAGEM_RETORNO, USUARIO, DATA_REGISTRO) "
          "VALUES (suite_nextval('VELKO_MAT.SQ_INTEGRACAO_LOG'), ?1, coalesce(?2, datetime('now', 'localtime')), "
          "        ?3, ?4, ?5, ?6, ?7, ?8, suite_user(), datetime('now', 'localtime'))",
          args);
    if (!r.failed)
        sqlite3_result_null(ctx);
}

using Fn = void (*)(sqlite3_context *, int, sqlite3_value **);

// SQLite checks the argument count before it calls fn, so the functions index argv without testing
// argc.
struct Routine {
    const char *name;
    int args;
    Fn fn;
};

const Routine kRoutines[] = {
    {"velko_set_nls_parameters", 0, setNlsParameters},
    {"velko_pkg_velko_set_empresa", 1, setEmpresa},
    {"velko_pkg_velko_get_empresa", 0, getEmpresa},
    {"velko_pkg_velko_set_tela", 1, setTela},
    {"velko_pkg_velko_get_tela", 0, getTela},
    {"velko_pkg_velko_get_no_insert", 0, permissao<0>},
    {"velko_pkg_velko_get_no_update", 0, permissao<1>},
    {"velko_pkg_velko_get_no_delete", 0, permissao<2>},
    {"velko_pkg_erro_mensagem_erro", 1, mensagemErro},
    {"velko_fis_pkg_inconsistencia_contabil_registra_inconsistencia", 6, registraInconsistencia},
    {"velko_fis_pkg_inconsistencia_contabil_grava_inconsistencia", 0, gravaInconsistencia},
    {"velko_fis_pkg_inconsistencia_contabil_zera_inconsistencia", 0, zeraInconsistencia},
    {"velko_ven_pkg_layout_exp_setar_data_utilizacao", 1, setarDataUtilizacao},
    {"velko_pcp_pkg_historico_horas_tabela_pcp_situacao_tabela_pcp", 1, situacaoTabelaPcp},
    {"velko_pcp_pkg_lote_entrada_set_cancelando_impressao", 1, setCancelandoImpressao},
    {"velko_pcp_pkg_lote_entrada_get_cancelando_impressao", 0, getCancelandoImpressao},
    {"velko_pcp_pkg_lote_entrada_set_motivo_nao_impressao", 1, setMotivoNaoImpressao},
    {"velko_pcp_pkg_lote_entrada_get_motivo_nao_impressao", 0, getMotivoNaoImpressao},
    {"velko_pcp_pkg_conta_corrente_lote_incluir", 17, contaCorrenteIncluir},
    {"velko_mat_pkg_integracao_log_inserir_log_ecotrace", 8, inserirLogEcotrace},
};

} // namespace

void registerSqliteRoutines(sqlite3 *handle)
{
    // One state for each call of this function, so values set through one connection's functions
    // are not seen through another's.
    auto shared = std::make_shared<SessionState>();
    for (const Routine &r : kRoutines) {
        // Each function owns its own heap copy of the shared_ptr, which SQLite deletes through the
        // last callback when the function is replaced or the connection closes; the state goes
        // with the last copy. The functions must not be flagged SQLITE_DETERMINISTIC: they read or
        // change state, and SQLite could then reuse an earlier result.
        sqlite3_create_function_v2(handle, r.name, r.args, SQLITE_UTF8, new std::shared_ptr<SessionState>(shared), r.fn,
                                   nullptr, nullptr,
                                   [](void *p) { delete static_cast<std::shared_ptr<SessionState> *>(p); });
    }
}

} // namespace suite
