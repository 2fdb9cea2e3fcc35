#include "SqliteDialect.h"

#include "DatabaseError.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <sqlite3.h>
#include <vector>

namespace db {

namespace {

QMutex g_hooksMutex;
std::vector<SqliteDialect::SessionHook> &hooks()
{
    static std::vector<SqliteDialect::SessionHook> h;
    return h;
}

void exec(QSqlDatabase &session, const QString &sql)
{
    QSqlQuery q(session);
    if (!q.exec(sql))
        throw DatabaseError(q.lastError().text(), q.lastError().nativeErrorCode());
}

// The connection suite_nextval takes its values on: one per session, on the
// sequence file only. A value is taken and committed at once, outside the
// caller's transaction (as a server sequence does), so a value is never handed
// out twice and two sessions never wait on each other's open transactions.
struct SequenceConnection {
    sqlite3 *db = nullptr;
    ~SequenceConnection()
    {
        if (db)
            sqlite3_close_v2(db);
    }
};

// One step of a sequence on the given connection; false with the message when it fails.
bool advanceSequence(sqlite3 *db, const QString &name, sqlite3_int64 &value, QByteArray &error)
{
    sqlite3_stmt *st = nullptr;
    const char *upd = "UPDATE suite_sequence SET last_value = last_value + increment_by WHERE name = ?1 "
                      "RETURNING last_value";
    bool ok = false;
    if (sqlite3_prepare_v2(db, upd, -1, &st, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db);
    } else {
        const QByteArray utf8 = name.toUtf8();
        sqlite3_bind_text(st, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            value = sqlite3_column_int64(st, 0);
            ok = true;
        } else if (rc == SQLITE_DONE) {
            error = QStringLiteral("sequence %1 does not exist").arg(name).toUtf8();
        } else {
            error = sqlite3_errmsg(db);
        }
    }
    sqlite3_finalize(st);
    return ok;
}

// suite_nextval('SCHEMA.NAME'): the sequence table lives in the main database.
void nextvalFn(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    if (argc != 1 || sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_error(ctx, "suite_nextval needs a sequence name", -1);
        return;
    }
    const QString name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0]))).toUpper();
    auto *seq = static_cast<SequenceConnection *>(sqlite3_user_data(ctx));
    sqlite3 *caller = sqlite3_context_db_handle(ctx);
    sqlite3_int64 value = 0;
    QByteArray error;
    const char *file = sqlite3_db_filename(caller, "main");
    if (!file || !*file) {
        // A database in memory has no other sessions: the caller's own connection serves.
        if (!advanceSequence(caller, name, value, error)) {
            sqlite3_result_error(ctx, error.constData(), int(error.size()));
            return;
        }
        sqlite3_result_int64(ctx, value);
        return;
    }
    if (!seq->db) {
        const char *file = sqlite3_db_filename(caller, "main");
        if (!file || !*file) {
            sqlite3_result_error(ctx, "suite_nextval needs a main database file", -1);
            return;
        }
        const QByteArray path = SqliteDialect::sequenceFile(QString::fromUtf8(file)).toUtf8();
        if (sqlite3_open_v2(path.constData(), &seq->db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_result_error(ctx, seq->db ? sqlite3_errmsg(seq->db) : "cannot open the sequence table", -1);
            sqlite3_close_v2(seq->db);
            seq->db = nullptr;
            return;
        }
        sqlite3_busy_timeout(seq->db, 15000);
    }
    sqlite3 *db = seq->db;
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_result_error(ctx, sqlite3_errmsg(db), -1);
        sqlite3_result_error_code(ctx, sqlite3_extended_errcode(db));
        return;
    }
    bool ok = advanceSequence(db, name, value, error);
    if (ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        ok = false;
        error = sqlite3_errmsg(db);
    }
    if (!ok) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_result_error(ctx, error.constData(), int(error.size()));
        return;
    }
    sqlite3_result_int64(ctx, value);
}

// suite_user(): the session's user, set when the session opened.
void userFn(sqlite3_context *ctx, int, sqlite3_value **)
{
    const auto *user = static_cast<const QByteArray *>(sqlite3_user_data(ctx));
    sqlite3_result_text(ctx, user->constData(), int(user->size()), SQLITE_TRANSIENT);
}

// upper() and lower() over the whole of Unicode, as the suite's server folds
// case; SQLite's own fold only the ASCII letters ("três" stays "TRêS").
void caseFn(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(argv[0])));
    const bool toUpper = sqlite3_user_data(ctx) != nullptr;
    const QByteArray folded = (toUpper ? text.toUpper() : text.toLower()).toUtf8();
    sqlite3_result_text(ctx, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

// Suite files run in WAL mode: a session's open transaction that has read a
// file does not keep another session (the label thread, another station) from
// writing it. Each file's commit stays atomic; a commit that spans several
// files is atomic per file. An older file is moved to WAL when nobody else has
// it open at the moment; otherwise it stays as it is.
void ensureWal(QSqlDatabase &session, const QString &schema)
{
    QSqlQuery q(session);
    if (!q.exec(QStringLiteral("PRAGMA %1.journal_mode").arg(schema)) || !q.next())
        return;
    const QString mode = q.value(0).toString();
    q.finish();
    if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0 || mode.compare(QLatin1String("memory"), Qt::CaseInsensitive) == 0)
        return;
    exec(session, QStringLiteral("PRAGMA busy_timeout = 0"));
    q.exec(QStringLiteral("PRAGMA %1.journal_mode = WAL").arg(schema));
}

} // namespace

QString SqliteDialect::serverClock() const
{
    return QStringLiteral("datetime('now','localtime')");
}

QString SqliteDialect::sessionUser() const
{
    return QStringLiteral("suite_user()");
}

QString SqliteDialect::truncDate(const QString &expr) const
{
    return QStringLiteral("date(%1)").arg(expr);
}

QString SqliteDialect::nextValue(const QString &sequence) const
{
    checkIdentifier(sequence);
    return QStringLiteral("suite_nextval('%1')").arg(sequence.toUpper());
}

QString SqliteDialect::routineName(const QString &qualifiedName) const
{
    checkIdentifier(qualifiedName);
    return qualifiedName.toLower().replace(u'.', u'_');
}

FieldType SqliteDialect::declaredType(const QSqlQuery &q, int column) const
{
    const QVariant h = q.result() ? q.result()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3_stmt*") != 0)
        return FieldType::Unknown;
    sqlite3_stmt *stmt = *static_cast<sqlite3_stmt *const *>(h.data());
    if (!stmt)
        return FieldType::Unknown;
    const char *decl = sqlite3_column_decltype(stmt, column);
    if (!decl)
        return FieldType::Unknown;
    const QByteArray t = QByteArray(decl).toUpper();
    // The order follows SQLite's own affinity rules.
    if (t.contains("INT"))
        return FieldType::Integer;
    if (t.contains("TEXT") || t.contains("CLOB"))
        return FieldType::Memo;
    if (t.contains("CHAR"))
        return FieldType::String;
    if (t.contains("BLOB"))
        return FieldType::Blob;
    if (t.contains("TIMESTAMP") || t.contains("DATETIME"))
        return FieldType::DateTime;
    if (t.contains("DATE"))
        return FieldType::Date;
    if (t.contains("REAL") || t.contains("FLOA") || t.contains("DOUB") || t.contains("NUM") || t.contains("DEC"))
        return FieldType::Float;
    return FieldType::Unknown;
}

QVariant SqliteDialect::fromDriver(const QVariant &v, FieldType declared) const
{
    if (v.isNull() || v.metaType().id() != QMetaType::QString)
        return v;
    // Texts stay texts; only date columns and expressions are read as dates,
    // and only in the exact shapes this layer writes.
    if (declared != FieldType::Unknown && declared != FieldType::Date && declared != FieldType::DateTime)
        return v;
    const QString s = v.toString();
    if (s.size() == 10 && s.at(4) == u'-' && s.at(7) == u'-') {
        const QDate d = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            return declared == FieldType::DateTime ? QVariant(d.startOfDay()) : QVariant(d);
    } else if (s.size() == 19 && s.at(4) == u'-' && s.at(7) == u'-' && s.at(10) == u' ' && s.at(13) == u':') {
        const QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (dt.isValid())
            return dt;
    }
    return v;
}

QString SqliteDialect::sequenceFile(const QString &mainFile)
{
    return QFileInfo(mainFile).absoluteDir().filePath(QStringLiteral("sequences.seq"));
}

sqlite3 *SqliteDialect::handleOf(const QSqlDatabase &session)
{
    const QVariant h = session.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        throw DatabaseError(QStringLiteral("Not an SQLite session"));
    return *static_cast<sqlite3 *const *>(h.data());
}

void SqliteDialect::addSessionHook(SessionHook hook)
{
    QMutexLocker lock(&g_hooksMutex);
    hooks().push_back(std::move(hook));
}

void SqliteDialect::initSession(QSqlDatabase &session) const
{
    exec(session, QStringLiteral("PRAGMA foreign_keys = ON"));
    ensureWal(session, QStringLiteral("main"));
    // Every other database file in the main file's folder is a schema.
    const QFileInfo mainFile(session.databaseName());
    const QDir dir = mainFile.absoluteDir();
    const QStringList files = dir.entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name);
    for (const QString &f : files) {
        if (f == mainFile.fileName())
            continue;
        const QString schema = QFileInfo(f).completeBaseName();
        static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        if (!ident.match(schema).hasMatch())
            continue;
        QSqlQuery q(session);
        q.prepare(QStringLiteral("ATTACH DATABASE ? AS %1").arg(schema));
        q.addBindValue(dir.absoluteFilePath(f));
        if (!q.exec())
            throw DatabaseError(q.lastError().text(), q.lastError().nativeErrorCode());
        ensureWal(session, schema);
    }
    exec(session, QStringLiteral("PRAGMA busy_timeout = 15000"));
    // LIKE tells letter case apart, as on the suite's server.
    exec(session, QStringLiteral("PRAGMA case_sensitive_like = ON"));

    sqlite3 *h = handleOf(session);
    QString user = session.userName();
    if (user.isEmpty())
        user = qEnvironmentVariable("USER", QStringLiteral("VELKO"));
    // The byte array lives as long as the function: SQLite frees it with the connection.
    auto *userData = new QByteArray(user.toUpper().toUtf8());
    sqlite3_create_function_v2(h, "suite_user", 0, SQLITE_UTF8, userData, userFn, nullptr, nullptr,
                               [](void *p) { delete static_cast<QByteArray *>(p); });
    static int upperTag = 1;
    sqlite3_create_function_v2(h, "upper", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, &upperTag, caseFn, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(h, "lower", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, caseFn, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(h, "suite_nextval", 1, SQLITE_UTF8, new SequenceConnection, nextvalFn, nullptr, nullptr,
                               [](void *p) { delete static_cast<SequenceConnection *>(p); });

    std::vector<SessionHook> copy;
    {
        QMutexLocker lock(&g_hooksMutex);
        copy = hooks();
    }
    for (const SessionHook &hook : copy)
        hook(h, session);
}

} // namespace db
