#include "SqliteDialect.h"

#include "DatabaseError.h"
#include "SqliteDecimalMod.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QReadWriteLock>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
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
        const QString seqFile = SqliteDialect::sequenceFile(QString::fromUtf8(file));
        const QByteArray path = seqFile.toUtf8();
        if (sqlite3_open_v2(path.constData(), &seq->db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            const QByteArray msg = QStringLiteral("Cannot open the sequences file %1: %2")
                                       .arg(seqFile, QString::fromUtf8(seq->db ? sqlite3_errmsg(seq->db) : "out of memory"))
                                       .toUtf8();
            sqlite3_result_error(ctx, msg.constData(), int(msg.size()));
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

// The suite file runs in WAL mode: a session's open transaction does not keep
// another session (the label thread, another station) from reading, and
// readers do not hold up a commit. A file in another mode is moved to WAL when
// nobody else has it open at the moment; otherwise it stays as it is.
void ensureWal(QSqlDatabase &session)
{
    QSqlQuery q(session);
    if (!q.exec(QStringLiteral("PRAGMA main.journal_mode")) || !q.next())
        return;
    const QString mode = q.value(0).toString();
    q.finish();
    if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0 || mode.compare(QLatin1String("memory"), Qt::CaseInsensitive) == 0)
        return;
    exec(session, QStringLiteral("PRAGMA busy_timeout = 0"));
    q.exec(QStringLiteral("PRAGMA main.journal_mode = WAL"));
}

int pragmaValue(QSqlDatabase &session, const QString &file, const char *pragma)
{
    QSqlQuery q(session);
    if (!q.exec(QStringLiteral("PRAGMA main.") + QLatin1String(pragma)) || !q.next())
        throw DatabaseError(QStringLiteral("%1: %2").arg(file, q.lastError().databaseText()),
                            q.lastError().nativeErrorCode());
    return q.value(0).toInt();
}

// The sequences file is checked as the main file is, before a session uses the
// suite: an SQLite file that holds the sequences' table, opened without
// creating anything. Without this a broken one would be found only at the
// first value taken, in the middle of the operator's work.
void checkSequenceFile(const QString &sequences, const QString &file)
{
    const QFileInfo info(sequences);
    if (!info.isFile())
        throw DatabaseError(QStringLiteral("The sequences file %1 of the suite database %2 is missing").arg(sequences, file));
    if (info.size() == 0)
        throw DatabaseError(QStringLiteral("%1 is empty: not the sequences file of a suite database").arg(sequences));
    sqlite3 *h = nullptr;
    QString why;
    if (sqlite3_open_v2(sequences.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(h, 15000);
        sqlite3_stmt *st = nullptr;
        const char *sql = "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'suite_sequence'";
        if (sqlite3_prepare_v2(h, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            if (sqlite3_column_int(st, 0) != 1)
                why = QStringLiteral("holds no sequences");
        } else {
            why = QString::fromUtf8(sqlite3_errmsg(h));
        }
        sqlite3_finalize(st);
    } else {
        why = QString::fromUtf8(h ? sqlite3_errmsg(h) : "out of memory");
    }
    sqlite3_close_v2(h);
    if (!why.isEmpty())
        throw DatabaseError(QStringLiteral("%1: %2: not the sequences file of a suite database").arg(sequences, why));
}

// A file is used only when it is a suite database of this layout; anything
// else is refused naming the file, before any statement could write to it.
void checkSuiteFile(QSqlDatabase &session, const QString &file)
{
    // The first read of the header: an unreadable file fails here, named.
    const int applicationId = pragmaValue(session, file, "application_id");
    if (applicationId == SqliteDialect::kApplicationId) {
        const int layout = pragmaValue(session, file, "user_version");
        if (layout != SqliteDialect::kLayoutVersion)
            throw DatabaseError(QStringLiteral("%1 is a suite database of layout %2, which this version cannot open "
                                               "(it opens layout %3)")
                                    .arg(file)
                                    .arg(layout)
                                    .arg(SqliteDialect::kLayoutVersion));
        checkSequenceFile(SqliteDialect::sequenceFile(file), file);
        return;
    }
    if (applicationId == 0 && pragmaValue(session, file, "page_count") == 0)
        throw DatabaseError(QStringLiteral("%1 is empty: not a suite database").arg(file));
    const QDir dir = QFileInfo(file).absoluteDir();
    if (applicationId == 0 && !dir.entryList({QStringLiteral("velko*.db")}, QDir::Files).isEmpty())
        throw DatabaseError(QStringLiteral("%1 is a suite database of the older layout (one file per schema), which "
                                           "this version does not open; create the suite database again "
                                           "(suitedb create) in an empty folder")
                                .arg(file));
    throw DatabaseError(QStringLiteral("%1 is not a suite database").arg(file));
}

// ------------------------------------------------------- schema-qualified names

QReadWriteLock g_schemasLock;
QSet<QString> &schemas()
{
    static QSet<QString> s;
    return s;
}

bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

// Index after a quoted run that opens at i; a doubled closing quote stays inside.
qsizetype skipQuoted(const QString &sql, qsizetype i, QChar close)
{
    const qsizetype n = sql.size();
    ++i;
    while (i < n) {
        if (sql.at(i) == close) {
            if (close != u']' && i + 1 < n && sql.at(i + 1) == close) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return n;
}

// Mapped statement texts by their text.
constexpr qsizetype kMappedTextsKept = 4096;
QReadWriteLock g_mappedLock;
QHash<QString, QString> &mappedTexts()
{
    static QHash<QString, QString> m;
    return m;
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

namespace {

// The number written with n digits at s[i], or -1 when one is not a digit.
int digitos(const QString &s, qsizetype i, int n)
{
    int r = 0;
    for (int k = 0; k < n; ++k) {
        const char16_t c = s.at(i + k).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        r = r * 10 + (c - u'0');
    }
    return r;
}

// "yyyy-MM-dd" at the start of s; invalid when it is not one. Read digit by
// digit: a station list brings back a few hundred dates, and the general
// format parser made reading them the larger part of the list's cost.
QDate dataNoInicio(const QString &s)
{
    if (s.at(4) != u'-' || s.at(7) != u'-')
        return {};
    return QDate(digitos(s, 0, 4), digitos(s, 5, 2), digitos(s, 8, 2));
}

} // namespace

QVariant SqliteDialect::fromDriver(const QVariant &v, FieldType declared) const
{
    if (v.isNull() || v.metaType().id() != QMetaType::QString)
        return v;
    // Texts stay texts; only date columns and expressions are read as dates,
    // and only in the exact shapes this layer writes.
    if (declared != FieldType::Unknown && declared != FieldType::Date && declared != FieldType::DateTime)
        return v;
    const QString s = v.toString();
    if (s.size() == 10) {
        const QDate d = dataNoInicio(s);
        if (d.isValid())
            return declared == FieldType::DateTime ? QVariant(d.startOfDay()) : QVariant(d);
    } else if (s.size() == 19 && s.at(10) == u' ' && s.at(13) == u':' && s.at(16) == u':') {
        const QDate d = dataNoInicio(s);
        const QTime t(digitos(s, 11, 2), digitos(s, 14, 2), digitos(s, 17, 2));
        if (d.isValid() && t.isValid()) {
            const QDateTime dt(d, t);
            if (dt.isValid())
                return dt;
        }
    }
    return v;
}

QString SqliteDialect::sequenceFile(const QString &mainFile)
{
    return QFileInfo(mainFile).absoluteDir().filePath(QStringLiteral("sequences.seq"));
}

SqliteDialect::OpenTarget SqliteDialect::existingFile(const QString &file, const QString &options)
{
    if (file.isEmpty() || file == QLatin1String(":memory:") || file.startsWith(QLatin1String("file:")))
        return {file, options};
    const QString uri = QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(file, "/")) +
                        QStringLiteral("?mode=rw");
    return {uri, options.isEmpty() ? QStringLiteral("QSQLITE_OPEN_URI") : options + QStringLiteral(";QSQLITE_OPEN_URI")};
}

QString SqliteDialect::mapNames(const QString &sql)
{
    QSet<QString> known;
    {
        QReadLocker lock(&g_schemasLock);
        known = schemas();
    }
    QString out;
    out.reserve(sql.size() + 32);
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        qsizetype next = i + 1;
        if (c == u'\'' || c == u'"' || c == u'`') {
            next = skipQuoted(sql, i, c);
        } else if (c == u'[') {
            next = skipQuoted(sql, i, u']');
        } else if (c == u'-' && i + 1 < n && sql.at(i + 1) == u'-') {
            const qsizetype end = sql.indexOf(u'\n', i);
            next = end < 0 ? n : end;
        } else if (c == u'/' && i + 1 < n && sql.at(i + 1) == u'*') {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            next = end < 0 ? n : end + 2;
        } else if (isNameStart(c) || c.isDigit()) {
            next = i + 1;
            while (next < n && isNameChar(sql.at(next)))
                ++next;
            // A name after a dot is the second part of another name; a number is no name.
            const bool firstPart = !c.isDigit() && (i == 0 || sql.at(i - 1) != u'.');
            if (firstPart && next + 1 < n && sql.at(next) == u'.' && isNameStart(sql.at(next + 1))
                && known.contains(sql.mid(i, next - i).toUpper())) {
                qsizetype end = next + 2;
                while (end < n && isNameChar(sql.at(end)))
                    ++end;
                out += u'"';
                out += QStringView(sql).mid(i, end - i);
                out += u'"';
                i = end;
                continue;
            }
        }
        out += QStringView(sql).mid(i, next - i);
        i = next;
    }
    return out;
}

QString SqliteDialect::mapStatementText(const QString &text) const
{
    {
        QReadLocker read(&g_mappedLock);
        const auto it = mappedTexts().constFind(text);
        if (it != mappedTexts().cend())
            return it.value();
    }
    const QString mapped = mapNames(text);
    QWriteLocker write(&g_mappedLock);
    // Texts built with values in them would grow the cache without end.
    if (mappedTexts().size() >= kMappedTextsKept)
        mappedTexts().clear();
    mappedTexts().insert(text, mapped);
    return mapped;
}

void SqliteDialect::addSchemas(const QStringList &names)
{
    {
        QWriteLocker lock(&g_schemasLock);
        const qsizetype before = schemas().size();
        for (const QString &name : names)
            schemas().insert(name.toUpper());
        if (schemas().size() == before)
            return;
    }
    QWriteLocker lock(&g_mappedLock);
    mappedTexts().clear();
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
    const char *file = sqlite3_db_filename(handleOf(session), "main");
    if (file && *file)
        checkSuiteFile(session, QString::fromUtf8(file));
    exec(session, QStringLiteral("PRAGMA foreign_keys = ON"));
    ensureWal(session);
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
    registerDecimalMod(h);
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
