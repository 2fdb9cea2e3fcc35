/*
 * Runs SQL text on an open SQLite connection through the C API and hands back typed rows. A call
 * to run finds or prepares a statement, and execute then binds the values, steps through the rows
 * and resets the cursor; exec bypasses all that for plain text without parameters. Prepared
 * statements belong to the connection, so handle() checks that the driver is still open before the
 * raw pointer is used. SQLite errors met while preparing or stepping go through fail, which reads
 * the connection's last error and therefore must come before another call on that connection.
 */
#include "SqliteEngineSession.h"

#include "DatabaseError.h"
#include "HotPath.h"
#include "SqliteDialect.h"

#include <sqlite3.h>

namespace db {

namespace {

// The field type a declared column type stands for; the order follows
// SQLite's own affinity rules.
FieldType declaredType(const char *decl)
{
    // SQLite has no declared type for an expression such as COUNT(*) and returns null here.
    if (!decl)
        return FieldType::Unknown;
    const QByteArray t = QByteArray(decl).toUpper();
    // The tests look for substrings, so the longer names come first: BIGINT also contains INT and
    // would otherwise end as Integer.
    if (t.contains("BIGINT") || t.contains("INT8"))
        return FieldType::LargeInt;
    if (t.contains("INT"))
        return FieldType::Integer;
    if (t.contains("BOOL"))
        return FieldType::Boolean;
    if (t.contains("TEXT") || t.contains("CLOB"))
        return FieldType::Memo;
    if (t.contains("CHAR"))
        return FieldType::String;
    if (t.contains("BLOB"))
        return FieldType::Blob;
    // Must precede the DATE test, because DATETIME contains DATE and would lose its time part.
    if (t.contains("TIMESTAMP") || t.contains("DATETIME"))
        return FieldType::DateTime;
    if (t.contains("DATE"))
        return FieldType::Date;
    if (t.contains("REAL") || t.contains("FLOA") || t.contains("DOUB") || t.contains("NUM") || t.contains("DEC"))
        return FieldType::Float;
    return FieldType::Unknown;
}

std::shared_ptr<const std::vector<ResultColumn>> columnsOf(sqlite3_stmt *st)
{
    auto cols = std::make_shared<std::vector<ResultColumn>>(size_t(sqlite3_column_count(st)));
    for (int c = 0; c < int(cols->size()); ++c) {
        ResultColumn &col = (*cols)[size_t(c)];
        // The name as the engine gives it (an alias or a column's name, quotes
        // already taken off): a statement around this one refers to the column
        // by it. Cutting it (at a dot, or its double quotes) would name no column.
        col.name = QString(reinterpret_cast<const QChar *>(sqlite3_column_name16(st, c)));
        col.key = nameKey(col.name);
        col.declared = declaredType(sqlite3_column_decltype(st, c));
    }
    // Needs the complete list: whether a name is unique depends on the columns after it as well.
    ResultColumn::markUniqueNames(*cols);
    return cols;
}

// A null of the column's type, as the dataset keeps it.
QVariant nullOf(FieldType t)
{
    // The three integer kinds share qlonglong, the type columnValue gives a stored integer, so a
    // column's nulls and values agree.
    switch (t) {
    case FieldType::Integer:
    case FieldType::LargeInt:
    case FieldType::Boolean: return QVariant(QMetaType::fromType<qlonglong>());
    case FieldType::Float: return QVariant(QMetaType::fromType<double>());
    case FieldType::String:
    case FieldType::Memo: return QVariant(QMetaType::fromType<QString>());
    case FieldType::Date: return QVariant(QMetaType::fromType<QDate>());
    case FieldType::DateTime: return QVariant(QMetaType::fromType<QDateTime>());
    case FieldType::Blob: return QVariant(QMetaType::fromType<QByteArray>());
    default: return QVariant();
    }
}

// Goes by the storage class of this one value, since SQLite lets rows of the same column differ in
// it; the declared type only decides which null is returned.
QVariant columnValue(sqlite3_stmt *st, int c, FieldType declared)
{
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, c)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, c));
    case SQLITE_TEXT: {
        // The order matters: sqlite3_column_text16 converts the value to UTF-16 first, and
        // sqlite3_column_bytes16 then gives its length in bytes. Five characters of the basic
        // plane are 10 bytes, and 10 / 2 gives QString its length of 5. The text is copied because
        // SQLite's buffer lasts only until the next step or reset.
        const auto *text = static_cast<const QChar *>(sqlite3_column_text16(st, c));
        return QVariant(QString(text, sqlite3_column_bytes16(st, c) / int(sizeof(QChar))));
    }
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(st, c));
        return QVariant(QByteArray(data, sqlite3_column_bytes(st, c)));
    }
    default:
        return nullOf(declared);
    }
}

[[noreturn, gnu::cold]] void bindFailed(int index, int rc)
{
    throw DatabaseError(QStringLiteral("Parameter %1 could not be bound: %2").arg(index).arg(QString::fromUtf8(sqlite3_errstr(rc))),
                        QString::number(rc));
}

void bind(sqlite3_stmt *st, int index, const QVariant &v)
{
    int rc = SQLITE_OK;
    if (v.isNull()) {
        rc = sqlite3_bind_null(st, index);
    } else {
        switch (v.metaType().id()) {
        case QMetaType::LongLong: rc = sqlite3_bind_int64(st, index, v.toLongLong()); break;
        case QMetaType::Double: rc = sqlite3_bind_double(st, index, v.toDouble()); break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            // SQLITE_TRANSIENT makes SQLite take its own copy before returning; b is gone by the
            // time the statement is stepped.
            rc = sqlite3_bind_blob64(st, index, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QString s = v.toString();
            rc = sqlite3_bind_text16(st, index, s.utf16(), int(s.size() * qsizetype(sizeof(QChar))), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        bindFailed(index, rc);
}

} // namespace

SqliteEngineSession::SqliteEngineSession(const QSqlDatabase &session, const Dialect &dialect)
    : m_dialect(dialect), m_driver(session.driver()), m_db(SqliteDialect::handleOf(session)),
      m_cache([](Entry &e) { sqlite3_finalize(e.stmt); })
{
}

SqliteEngineSession::~SqliteEngineSession()
{
    // QPointer turns null when the driver is deleted, and isOpen covers one that was closed but
    // still exists. This has to happen in the body, since m_cache, with its finalizer, is
    // destroyed right after it.
    if (!m_driver || !m_driver->isOpen())
        m_cache.forget();  // the connection went first and took its statements
}

inline sqlite3 *SqliteEngineSession::handle()
{
    if (!m_driver || !m_driver->isOpen())
        throw DatabaseError(QStringLiteral("The database session is closed"));
    return m_db;
}

bool SqliteEngineSession::transactionOpen()
{
    // Autocommit is off from BEGIN to COMMIT or ROLLBACK. Asking the engine also accounts for a
    // transaction begun through exec and for one SQLite rolled back by itself after an error.
    return sqlite3_get_autocommit(handle()) == 0;
}

void SqliteEngineSession::fail(const QString &text)
{
    const int code = sqlite3_extended_errcode(m_db);
    DatabaseError::Kind kind = DatabaseError::Kind::Statement;
    // The low byte of an extended code is its primary code: SQLITE_IOERR_WRITE is 778, and 778 &
    // 0xff gives 10, SQLITE_IOERR. The exception still carries the full 778.
    switch (code & 0xff) {
    case SQLITE_FULL: kind = DatabaseError::Kind::StorageFull; break;
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM: kind = DatabaseError::Kind::StorageReadOnly; break;
    case SQLITE_IOERR:
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: kind = DatabaseError::Kind::StorageFailure; break;
    default: break;
    }
    throw DatabaseError(failure(QString::fromUtf8(sqlite3_errmsg(m_db)), text), QString::number(code), kind);
}

sqlite3_stmt *SqliteEngineSession::prepare(const QString &text)
{
    sqlite3_stmt *st = nullptr;
    const void *tail = nullptr;
    if (sqlite3_prepare16_v3(handle(), text.utf16(), int(text.size() * qsizetype(sizeof(QChar))),
                             SQLITE_PREPARE_PERSISTENT, &st, &tail) != SQLITE_OK) {
        // On failure st is null and finalizing it does nothing, so the error that fail reads is
        // still that of the prepare.
        sqlite3_finalize(st);
        fail(text);
    }
    if (tail) {
        const auto *rest = static_cast<const QChar *>(tail);
        // The tail points into the text just past the first statement. For "SELECT 1; SELECT 2"
        // that is position 9 of 18, so " SELECT 2" remains and the text is refused; mere blanks
        // pass.
        const QStringView after(rest, text.constData() + text.size() - rest);
        if (!after.trimmed().isEmpty()) {
            sqlite3_finalize(st);
            throw DatabaseError(failure(QStringLiteral("Only one statement can run at a time"), text));
        }
    }
    if (!st)  // only blanks or comments
        throw DatabaseError(failure(QStringLiteral("The statement is empty"), text));
    return st;
}

SqliteEngineSession::Entry SqliteEngineSession::prepareEntry(const QString &text)
{
    Entry e;
    e.stmt = prepare(text);
    e.columns = columnsOf(e.stmt);
    e.parameters = sqlite3_bind_parameter_count(e.stmt);
    e.readOnly = sqlite3_stmt_readonly(e.stmt) != 0;
    return e;
}

VELKO_HOT_PATH void SqliteEngineSession::run(const StatementText &statement, const std::vector<BindValue> &values, bool keep,
                                             StatementResult &out)
{
    const QString &text = statement.text();
    // A statement run once is freed on every way out.
    struct Finalize {
        sqlite3_stmt *st = nullptr;
        ~Finalize()
        {
            if (st)
                sqlite3_finalize(st);
        }
    } once;
    Entry onceEntry;
    Entry *entry;
    if (keep) [[likely]] {
        // The entry is used in place, not copied, so a column list that execute renews stays with
        // the kept statement.
        entry = m_cache.find(statement);
        if (!entry)
            entry = &m_cache.add(statement, prepareEntry(text), kKeepLimit);
    } else {
        onceEntry = prepareEntry(text);
        // Handed over before execute runs. The cursor's reset happens inside execute, so it
        // precedes this finalize even when an exception passes through.
        once.st = onceEntry.stmt;
        entry = &onceEntry;
    }
    execute(*entry, text, values, out);
}

[[gnu::always_inline]] inline void SqliteEngineSession::execute(Entry &entry, const QString &text, const std::vector<BindValue> &values,
                                                 StatementResult &out)
{
    sqlite3 *db = handle();
    sqlite3_stmt *st = entry.stmt;
    // The cursor is released on every way out, so it never holds a read lock
    // past this call.
    struct Reset {
        sqlite3_stmt *st;
        ~Reset() { sqlite3_reset(st); }
    } reset{st};

    // A reset keeps the old bindings, so a kept statement given too few values would silently
    // reuse those of its previous run.
    if (entry.parameters != int(values.size())) [[unlikely]]
        wrongParameterCount(entry, text, values.size());
    // Numbers and texts are bound as they are held; everything else (dates,
    // bytes) as the dialect gives it.
    for (size_t i = 0; i < values.size(); ++i) {
        const BindValue &v = values[i];
        // SQLite numbers parameters from 1, the vector from 0.
        const int index = int(i) + 1;
        int rc;
        switch (v.kind()) {
        case BindValue::Kind::Integer: rc = sqlite3_bind_int64(st, index, v.integer()); break;
        case BindValue::Kind::Float: rc = sqlite3_bind_double(st, index, v.number()); break;
        case BindValue::Kind::Text: {
            const QString &s = v.text();
            checkSurrogates(s, v.name(), text);
            rc = sqlite3_bind_text16(st, index, s.constData(), int(s.size() * qsizetype(sizeof(QChar))), SQLITE_TRANSIENT);
            break;
        }
        case BindValue::Kind::Null: rc = sqlite3_bind_null(st, index); break;
        // bindOther throws on its own failures and leaves rc unset, hence the continue past the
        // check.
        default: bindOther(st, index, v, text); continue;
        }
        if (rc != SQLITE_OK) [[unlikely]]
            bindFailed(index, rc);
    }

    // A statement without columns (a write) never gains any when it is
    // prepared again; one with columns may after a change of the schema.
    if (!entry.columns->empty() && sqlite3_column_count(st) != int(entry.columns->size())) [[unlikely]]
        entry.columns = columnsOf(st);
    // Compares the pointers, not the lists. Renewed columns come as a new list, so results of
    // earlier runs keep the one they were read with.
    if (out.columns != entry.columns)
        out.columns = entry.columns;
    out.rows.clear();
    out.affected = 0;
    // A write or an empty query normally reports SQLITE_DONE at once and leaves no rows. If a
    // later step fails, fail throws and the rows read so far stay in out.
    int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW)
        rc = readRows(st, *entry.columns, out);
    if (rc != SQLITE_DONE) [[unlikely]]
        fail(text);
    // The connection remembers the count of its last write: a SELECT after an UPDATE of 5 rows
    // would otherwise report 5.
    if (!entry.readOnly)
        out.affected = sqlite3_changes64(db);
}

int SqliteEngineSession::readRows(sqlite3_stmt *st, const std::vector<ResultColumn> &cols, StatementResult &out)
{
    int rc;
    // The caller has already stepped onto the first row, so it is read before the next step;
    // stepping first would lose it.
    do {
        std::vector<QVariant> &row = out.rows.emplace_back();
        row.reserve(cols.size());
        for (int c = 0; c < int(cols.size()); ++c)
            row.push_back(columnValue(st, c, cols[size_t(c)].declared));
    } while ((rc = sqlite3_step(st)) == SQLITE_ROW);
    return rc;
}

void SqliteEngineSession::wrongParameterCount(const Entry &entry, const QString &text, size_t given)
{
    throw DatabaseError(failure(QStringLiteral("The statement takes %1 parameters, %2 given").arg(entry.parameters).arg(given),
                                text));
}

void SqliteEngineSession::bindOther(sqlite3_stmt *st, int index, const BindValue &v, const QString &text)
{
    const QVariant d = m_dialect.toDriver(v);
    // A value the dialect turned into text gets the same surrogate check as one held as text from
    // the start.
    if (d.metaType().id() == QMetaType::QString)
        checkSurrogates(d.toString(), v.name(), text);
    bind(st, index, d);
}

void SqliteEngineSession::exec(const QString &text)
{
    // Unlike run, sqlite3_exec accepts several statements in one text and stops at the first that
    // fails; rows they produce are discarded, as no callback is given.
    if (sqlite3_exec(handle(), text.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(text);
}

} // namespace db
