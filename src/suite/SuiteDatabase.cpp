#include "SuiteDatabase.h"

#include "DemoData.h"
#include "SchemaScript.h"
#include "SqliteRoutines.h"
#include "TerminalName.h"
#include "db/DatabaseError.h"
#include "db/SqliteDialect.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sqlite3.h>
#include <unistd.h>
#include <vector>

namespace suite {

namespace {

const QString kMainFile = QStringLiteral("suite.db");

// libpq connection string: key=value pairs (values may be single-quoted with
// backslash escapes) or a postgresql:// URI.
QMap<QString, QString> parseConnInfo(const QString &conninfo)
{
    QMap<QString, QString> out;
    const QString s = conninfo.trimmed();
    if (s.startsWith(QLatin1String("postgres://")) || s.startsWith(QLatin1String("postgresql://"))) {
        const QUrl url(s);
        if (!url.host().isEmpty())
            out[QStringLiteral("host")] = url.host();
        if (url.port() > 0)
            out[QStringLiteral("port")] = QString::number(url.port());
        if (!url.userName().isEmpty())
            out[QStringLiteral("user")] = url.userName();
        if (!url.password().isEmpty())
            out[QStringLiteral("password")] = url.password();
        const QString path = url.path().mid(1);
        if (!path.isEmpty())
            out[QStringLiteral("dbname")] = path;
        const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
        for (const auto &[k, v] : items)
            out[k] = v;
        return out;
    }
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        while (i < n && s.at(i).isSpace())
            ++i;
        if (i >= n)
            break;
        const qsizetype eq = s.indexOf(u'=', i);
        if (eq < 0)
            throw db::DatabaseError(QStringLiteral("Invalid connection string near \"%1\"").arg(s.mid(i)));
        const QString key = s.mid(i, eq - i).trimmed();
        i = eq + 1;
        while (i < n && s.at(i).isSpace())
            ++i;
        QString value;
        if (i < n && s.at(i) == u'\'') {
            ++i;
            while (i < n && s.at(i) != u'\'') {
                if (s.at(i) == u'\\' && i + 1 < n)
                    ++i;
                value += s.at(i++);
            }
            if (i >= n)
                throw db::DatabaseError(QStringLiteral("Unterminated quoted value in connection string"));
            ++i;
        } else {
            while (i < n && !s.at(i).isSpace()) {
                if (s.at(i) == u'\\' && i + 1 < n)
                    ++i;
                value += s.at(i++);
            }
        }
        out[key] = value;
    }
    return out;
}

// An own Qt connection to the target, removed again when it goes away.
class PgConnection {
public:
    explicit PgConnection(const db::ConnectionSettings &s)
    {
        static QAtomicInteger<int> counter;
        m_name = QStringLiteral("velko_suite_%1").arg(++counter);
        QSqlDatabase db = db::addConnection(s, m_name);
        if (!db.open()) {
            m_error = db.lastError();
            m_ok = false;
        }
    }
    ~PgConnection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    bool ok() const { return m_ok; }
    const QSqlError &error() const { return m_error; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

    void exec(const QString &sql) const
    {
        QSqlQuery q(db());
        if (!q.exec(sql))
            throw db::DatabaseError(q.lastError().text(), q.lastError().nativeErrorCode());
    }
    QVariant scalar(const QString &sql) const
    {
        QSqlQuery q(db());
        if (!q.exec(sql))
            throw db::DatabaseError(q.lastError().text(), q.lastError().nativeErrorCode());
        return q.next() ? q.value(0) : QVariant();
    }

private:
    QString m_name;
    bool m_ok = true;
    QSqlError m_error;
};

bool missingDatabase(const QSqlError &e)
{
    return e.text().contains(QLatin1String("does not exist")) && e.text().contains(QLatin1String("database"));
}

bool pgSuiteExists(const PgConnection &c)
{
    return c.scalar(QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname IN "
                                   "('velko', 'velko_pec', 'velko_pcp', 'velko_mat', 'velko_ven', 'velko_fis', 'velko_rh')"))
               .toInt() > 0;
}

QString demoTerminal(const CreateOptions &o)
{
    return o.terminalName.trimmed().isEmpty() ? nomeTerminalLocal() : o.terminalName;
}

QDate demoDate(const CreateOptions &o)
{
    return o.date.isValid() ? o.date : QDate::currentDate();
}

// ------------------------------------------------------------------ SQLite

void sqliteExec(sqlite3 *h, const QString &sql)
{
    char *err = nullptr;
    if (sqlite3_exec(h, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(err ? err : sqlite3_errmsg(h));
        sqlite3_free(err);
        throw db::DatabaseError(msg, QString::number(sqlite3_extended_errcode(h)));
    }
}

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Only the owner may read the suite's files: they hold the outside services'
// passwords. SQLite gives the file's log and shared-memory files the same mode.
void createPrivateFile(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        throw db::DatabaseError(QStringLiteral("Cannot create %1: %2").arg(path, errnoText()));
    ::close(fd);
}

// Makes what was written to a file or folder survive a power cut before the rename relies on it.
void syncToDisk(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const QString why = errnoText();
        if (fd >= 0)
            ::close(fd);
        throw db::DatabaseError(QStringLiteral("Cannot write %1 to disk: %2").arg(path, why));
    }
    ::close(fd);
}

// Removes a file with its journal, log and shared-memory files; throws when one stays.
void removeWithCompanions(const QString &path)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"}) {
        const QString f = path + QLatin1String(suffix);
        if (QFileInfo::exists(f) && !QFile::remove(f))
            throw db::DatabaseError(QStringLiteral("Cannot remove %1").arg(f));
    }
}

void putInPlace(const QString &from, const QString &to)
{
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw db::DatabaseError(QStringLiteral("Cannot put %1 in place: %2").arg(to, errnoText()));
}

void createSqlite(const Target &target, const CreateOptions &options)
{
    if (target.sqliteDir.trimmed().isEmpty())
        throw db::DatabaseError(QStringLiteral("No folder given for the SQLite suite database"));
    db::SqliteDialect::addSchemas(schemaNames());
    const QDir dir(QDir(target.sqliteDir).absolutePath());
    const QString mainFile = dir.absoluteFilePath(kMainFile);
    const QString seqFile = db::SqliteDialect::sequenceFile(mainFile);
    if (QFileInfo::exists(mainFile))
        throw db::DatabaseError(
            QStringLiteral("A suite database already exists in %1 (%2)").arg(dir.path(), QFileInfo(mainFile).fileName()));
    if (!dir.exists()) {
        if (!QDir().mkpath(dir.path()))
            throw db::DatabaseError(QStringLiteral("Cannot create the folder %1").arg(dir.path()));
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Built under temporary names and renamed when complete, the main file
    // last: a creation cut short leaves no suite database behind, and the next
    // one starts afresh. Logs left beside the final names would be read as the
    // new files' own, so they go first.
    const QString buildMain = mainFile + QStringLiteral(".creating");
    const QString buildSeq = seqFile + QStringLiteral(".creating");
    removeWithCompanions(buildMain);
    removeWithCompanions(buildSeq);
    for (const char *suffix : {"-journal", "-wal", "-shm"}) {
        for (const QString &f : {mainFile + QLatin1String(suffix), seqFile + QLatin1String(suffix)})
            if (QFileInfo::exists(f) && !QFile::remove(f))
                throw db::DatabaseError(QStringLiteral("Cannot remove %1, left from an earlier database").arg(f));
    }

    sqlite3 *h = nullptr;
    try {
        createPrivateFile(buildMain);
        createPrivateFile(buildSeq);
        if (sqlite3_open_v2(buildMain.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw db::DatabaseError(QStringLiteral("Cannot create %1: %2").arg(mainFile, QString::fromUtf8(sqlite3_errmsg(h))));
        QString seqPath = buildSeq;
        seqPath.replace(u'\'', QLatin1String("''"));
        // One file for every schema, in WAL mode: a session's open transaction
        // does not block another session's reads, and a commit over several
        // schemas is one commit of one file. The sequences live apart: their
        // values are committed on a connection of their own.
        sqliteExec(h, QStringLiteral("PRAGMA main.application_id = %1;\nPRAGMA main.user_version = %2;\n"
                                     "PRAGMA main.journal_mode = WAL;\nPRAGMA main.synchronous = OFF;\n"
                                     "ATTACH DATABASE '%3' AS seq;\nPRAGMA seq.synchronous = OFF;\n"
                                     "PRAGMA foreign_keys = ON;\n")
                          .arg(db::SqliteDialect::kApplicationId)
                          .arg(db::SqliteDialect::kLayoutVersion)
                          .arg(seqPath));
        // The functions the triggers and demo statements may call.
        registerSqliteRoutines(h);
        QString script = QStringLiteral("BEGIN;\n") + schemaScript(db::Engine::SQLite) + routinesScript(db::Engine::SQLite);
        if (options.demo)
            script += demoScript(db::Engine::SQLite, demoDate(options), demoTerminal(options));
        script += QStringLiteral("COMMIT;\n");
        try {
            sqliteExec(h, db::SqliteDialect::mapNames(script));
        } catch (...) {
            sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        if (sqlite3_close(h) != SQLITE_OK)
            throw db::DatabaseError(QStringLiteral("Cannot close %1: %2").arg(buildMain, QString::fromUtf8(sqlite3_errmsg(h))));
        h = nullptr;
        syncToDisk(buildSeq);
        syncToDisk(buildMain);
        putInPlace(buildSeq, seqFile);
        putInPlace(buildMain, mainFile);
        syncToDisk(dir.path());
    } catch (...) {
        if (h)
            sqlite3_close_v2(h);
        for (const QString &f : {buildMain, buildSeq}) {
            try {
                removeWithCompanions(f);
            } catch (const db::DatabaseError &) {
                // The original failure is the one to report.
            }
        }
        throw;
    }
}

// -------------------------------------------------------------- PostgreSQL

void fillPostgres(const db::ConnectionSettings &settings, const CreateOptions &options)
{
    PgConnection c(settings);
    if (!c.ok())
        throw db::DatabaseError(c.error().text(), c.error().nativeErrorCode());
    if (pgSuiteExists(c))
        throw db::DatabaseError(
            QStringLiteral("A suite database already exists in PostgreSQL database %1").arg(settings.databaseName));
    QSqlDatabase db = c.db();
    if (!db.transaction())
        throw db::DatabaseError(db.lastError().text(), db.lastError().nativeErrorCode());
    try {
        // The whole schema in a few round trips.
        c.exec(schemaScript(db::Engine::PostgreSQL));
        c.exec(routinesScript(db::Engine::PostgreSQL));
        if (options.demo)
            c.exec(demoScript(db::Engine::PostgreSQL, demoDate(options), demoTerminal(options)));
        if (!db.commit())
            throw db::DatabaseError(db.lastError().text(), db.lastError().nativeErrorCode());
    } catch (...) {
        db.rollback();
        throw;
    }
    // Statistics of what was just loaded: without them the planner takes
    // every table for nearly empty and joins the station's lists row by row.
    c.exec(QStringLiteral("ANALYZE"));
}

void createPostgres(const Target &target, const CreateOptions &options)
{
    const db::ConnectionSettings settings = connectionSettings(target);
    if (settings.databaseName.isEmpty())
        throw db::DatabaseError(QStringLiteral("No dbname in the PostgreSQL connection string"));
    db::ConnectionSettings admin = settings;
    admin.databaseName = QStringLiteral("postgres");
    bool createdHere = false;
    {
        PgConnection probe(settings);
        if (!probe.ok()) {
            if (!missingDatabase(probe.error()))
                throw db::DatabaseError(probe.error().text(), probe.error().nativeErrorCode());
            // A database that does not exist yet is created on the server's maintenance database.
            static const QRegularExpression ident(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
            if (!ident.match(settings.databaseName).hasMatch())
                throw db::DatabaseError(probe.error().text(), probe.error().nativeErrorCode());
            PgConnection a(admin);
            if (!a.ok())
                throw db::DatabaseError(a.error().text(), a.error().nativeErrorCode());
            a.exec(QStringLiteral("CREATE DATABASE %1").arg(settings.databaseName));
            createdHere = true;
        }
    }
    try {
        fillPostgres(settings, options);
    } catch (...) {
        // A database made for this suite goes again with the failure.
        if (createdHere) {
            try {
                PgConnection a(admin);
                if (a.ok())
                    a.exec(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(settings.databaseName));
            } catch (const db::DatabaseError &) {
                // The original failure is the one to report.
            }
        }
        throw;
    }
}

// ----------------------------------------------------------------- upgrade

// What a layout adds to the one before it. Statements name the suite's tables
// as the schema does; on SQLite a sequence is a row of the sequences file.
struct Passo {
    int layout;
    const char *oQue;
    QStringList colunas;   // "SCHEMA.TABLE COLUMN TYPE" (types of the schema description)
    QStringList sequencias;
};

const std::vector<Passo> &passos()
{
    static const std::vector<Passo> p{
        {3, "the order of the DIF weighings (CARCACA_PESAGEM.ORDEM_PESAGEM1/2, SQ_ORDEM_PESAGEM)",
         {QStringLiteral("VELKO_PEC.CARCACA_PESAGEM ORDEM_PESAGEM1 NUMBER"),
          QStringLiteral("VELKO_PEC.CARCACA_PESAGEM ORDEM_PESAGEM2 NUMBER")},
         {QStringLiteral("VELKO_PEC.SQ_ORDEM_PESAGEM")}},
    };
    return p;
}

QStringList upgradeSqlite(const Target &target)
{
    const QDir dir(target.sqliteDir);
    const QString mainFile = dir.absoluteFilePath(kMainFile);
    const QString seqFile = db::SqliteDialect::sequenceFile(mainFile);
    for (const QString &f : {mainFile, seqFile})
        if (!QFileInfo(f).isFile())
            throw db::DatabaseError(QStringLiteral("%1 is missing: there is no suite database to upgrade").arg(f));
    sqlite3 *h = nullptr;
    QStringList feito;
    try {
        if (sqlite3_open_v2(mainFile.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw db::DatabaseError(QStringLiteral("Cannot open %1: %2").arg(mainFile, QString::fromUtf8(sqlite3_errmsg(h))));
        sqlite3_busy_timeout(h, 15000);
        const auto pragma = [h](const char *nome) {
            sqlite3_stmt *st = nullptr;
            int v = -1;
            if (sqlite3_prepare_v2(h, QByteArray("PRAGMA main.").append(nome).constData(), -1, &st, nullptr) == SQLITE_OK
                && sqlite3_step(st) == SQLITE_ROW)
                v = sqlite3_column_int(st, 0);
            sqlite3_finalize(st);
            return v;
        };
        if (pragma("application_id") != db::SqliteDialect::kApplicationId)
            throw db::DatabaseError(QStringLiteral("%1 is not a suite database").arg(mainFile));
        const int de = pragma("user_version");
        if (de > db::SqliteDialect::kLayoutVersion || de < passos().front().layout - 1)
            throw db::DatabaseError(QStringLiteral("%1 is a suite database of layout %2, which this version cannot "
                                                   "upgrade (it opens layout %3)")
                                        .arg(mainFile)
                                        .arg(de)
                                        .arg(db::SqliteDialect::kLayoutVersion));
        QString seqPath = seqFile;
        seqPath.replace(u'\'', QLatin1String("''"));
        sqliteExec(h, QStringLiteral("ATTACH DATABASE '%1' AS seq").arg(seqPath));
        for (const Passo &p : passos()) {
            if (p.layout <= de)
                continue;
            // The sequences first and idempotent: the two files do not commit
            // as one, and a step cut short is simply run again.
            QString script = QStringLiteral("BEGIN IMMEDIATE;\n");
            for (const QString &sq : p.sequencias)
                script += QStringLiteral("INSERT OR IGNORE INTO seq.suite_sequence (name, last_value, increment_by) "
                                         "VALUES ('%1', 0, 1);\n")
                              .arg(sq.toUpper());
            for (const QString &c : p.colunas) {
                const QStringList partes = c.split(u' ');
                script += db::SqliteDialect::mapNames(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3;\n")
                                                          .arg(partes[0], partes[1],
                                                               columnType(partes[2], db::Engine::SQLite)));
            }
            script += QStringLiteral("PRAGMA main.user_version = %1;\nCOMMIT;\n").arg(p.layout);
            try {
                sqliteExec(h, script);
            } catch (...) {
                sqlite3_exec(h, "ROLLBACK", nullptr, nullptr, nullptr);
                throw;
            }
            feito << QStringLiteral("layout %1: %2").arg(p.layout).arg(QLatin1String(p.oQue));
        }
        sqlite3_close_v2(h);
    } catch (...) {
        if (h)
            sqlite3_close_v2(h);
        throw;
    }
    return feito;
}

QStringList upgradePostgres(const Target &target)
{
    PgConnection c(connectionSettings(target));
    if (!c.ok())
        throw db::DatabaseError(c.error().text(), c.error().nativeErrorCode());
    if (!pgSuiteExists(c))
        throw db::DatabaseError(QStringLiteral("There is no suite database to upgrade in PostgreSQL database %1")
                                    .arg(connectionSettings(target).databaseName));
    QStringList feito;
    QSqlDatabase db = c.db();
    for (const Passo &p : passos()) {
        bool faltava = false;
        for (const QString &col : p.colunas) {
            const QStringList partes = col.split(u'.').join(u' ').split(u' ');
            faltava = faltava
                      || c.scalar(QStringLiteral("SELECT count(*) FROM information_schema.columns WHERE table_schema = '%1' "
                                                 "AND table_name = '%2' AND column_name = '%3'")
                                      .arg(partes[0].toLower(), partes[1].toLower(), partes[2].toLower()))
                                 .toInt() == 0;
        }
        for (const QString &sq : p.sequencias) {
            const QStringList partes = sq.toLower().split(u'.');
            faltava = faltava
                      || c.scalar(QStringLiteral("SELECT count(*) FROM information_schema.sequences WHERE "
                                                 "sequence_schema = '%1' AND sequence_name = '%2'")
                                      .arg(partes[0], partes[1]))
                                 .toInt() == 0;
        }
        if (!faltava)
            continue;
        if (!db.transaction())
            throw db::DatabaseError(db.lastError().text(), db.lastError().nativeErrorCode());
        try {
            for (const QString &sq : p.sequencias)
                c.exec(QStringLiteral("CREATE SEQUENCE IF NOT EXISTS %1").arg(sq));
            for (const QString &col : p.colunas) {
                const QStringList partes = col.split(u' ');
                c.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN IF NOT EXISTS %2 %3")
                           .arg(partes[0], partes[1], columnType(partes[2], db::Engine::PostgreSQL)));
            }
            if (!db.commit())
                throw db::DatabaseError(db.lastError().text(), db.lastError().nativeErrorCode());
        } catch (...) {
            db.rollback();
            throw;
        }
        feito << QStringLiteral("layout %1: %2").arg(p.layout).arg(QLatin1String(p.oQue));
    }
    return feito;
}

} // namespace

QStringList upgrade(const Target &target)
{
    return target.engine == db::Engine::SQLite ? upgradeSqlite(target) : upgradePostgres(target);
}

void create(const Target &target, const CreateOptions &options)
{
    if (target.engine == db::Engine::SQLite)
        createSqlite(target, options);
    else
        createPostgres(target, options);
}

bool exists(const Target &target)
{
    if (target.engine == db::Engine::SQLite)
        return QFileInfo::exists(QDir(target.sqliteDir).absoluteFilePath(kMainFile));
    PgConnection c(connectionSettings(target));
    if (!c.ok()) {
        if (missingDatabase(c.error()))
            return false;
        throw db::DatabaseError(c.error().text(), c.error().nativeErrorCode());
    }
    return pgSuiteExists(c);
}

db::ConnectionSettings connectionSettings(const Target &target)
{
    db::ConnectionSettings s;
    if (target.engine == db::Engine::SQLite) {
        s.driver = QStringLiteral("QSQLITE");
        s.databaseName = QDir(target.sqliteDir).absoluteFilePath(kMainFile);
        return s;
    }
    s.driver = QStringLiteral("QPSQL");
    QMap<QString, QString> kv = parseConnInfo(target.pgConnInfo);
    s.host = kv.take(QStringLiteral("host"));
    s.databaseName = kv.take(QStringLiteral("dbname"));
    s.user = kv.take(QStringLiteral("user"));
    s.password = kv.take(QStringLiteral("password"));
    const QString port = kv.take(QStringLiteral("port"));
    if (!port.isEmpty()) {
        bool ok = false;
        s.port = port.toInt(&ok);
        if (!ok)
            throw db::DatabaseError(QStringLiteral("Invalid port \"%1\" in the connection string").arg(port));
    }
    QStringList options;
    for (auto it = kv.cbegin(); it != kv.cend(); ++it)
        options << it.key() + u'=' + it.value();
    s.options = options.join(u';');
    return s;
}

void installRoutines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        db::SqliteDialect::addSchemas(schemaNames());
        db::SqliteDialect::addSessionHook([](sqlite3 *handle, const QSqlDatabase &) { registerSqliteRoutines(handle); });
    });
}

} // namespace suite
