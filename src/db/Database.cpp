#include "Database.h"

#include "DatabaseError.h"
#include "EngineSession.h"
#include "SqliteDialect.h"

#include <QAtomicInteger>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSqlError>
#include <QThread>
#include <QThreadStorage>
#include <map>
#include <vector>

namespace db {

namespace {

QMutex g_registryMutex;
QHash<QString, Database *> &registry()
{
    static QHash<QString, Database *> r;
    return r;
}

QString nextConnectionName(const QString &alias)
{
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("%1#%2").arg(alias).arg(++counter);
}

} // namespace

QAtomicInteger<quint64> Database::s_registryGeneration;
// Changes before any session of any database is dropped: a session a thread
// remembered (t_current) is good while it does not change.
QAtomicInteger<quint64> Database::s_sessionGeneration{1};

struct Session {
    QString connectionName;
    bool owned = true;       // opened by us (closed and removed by us)
    std::shared_ptr<EngineSession> engine;
};

struct Database::State {
    QString alias;
    ConnectionSettings settings;
    QStringList params;
    std::unique_ptr<Dialect> dialect;
    QString attachedTo;      // Qt connection name of the host's session
    Qt::HANDLE homeThread = nullptr;
    mutable QMutex mutex;
    std::map<Qt::HANDLE, Session> sessions;
    bool open = false;

    ~State() { s_sessionGeneration.fetchAndAddOrdered(1); }

    // The calling thread's session, or null while it has none.
    Session *current();

    void dropSession(Qt::HANDLE thread)
    {
        Session s;
        {
            QMutexLocker lock(&mutex);
            auto it = sessions.find(thread);
            if (it == sessions.end())
                return;
            s_sessionGeneration.fetchAndAddOrdered(1);
            s = std::move(it->second);
            sessions.erase(it);
        }
        // Its statements go before the connection does; a session that stays
        // open (the host's) gets back what they held on the server.
        if (s.engine && s.owned)
            s.engine->closing();
        s.engine.reset();
        if (s.owned) {
            {
                QSqlDatabase db = QSqlDatabase::database(s.connectionName, false);
                if (db.isOpen())
                    db.close();
            }
            QSqlDatabase::removeDatabase(s.connectionName);
        }
    }
};

namespace {

// Closes a worker thread's sessions when the thread ends.
struct ThreadSessions {
    std::vector<std::weak_ptr<Database::State>> states;
    ~ThreadSessions()
    {
        const Qt::HANDLE self = QThread::currentThreadId();
        for (auto &w : states)
            if (auto s = w.lock())
                s->dropSession(self);
    }
};
// QThreadStorage is cleared inside a QThread's finish, before wait() returns.
QThreadStorage<ThreadSessions *> t_sessions;

// The session the calling thread used last, so that each statement finds it
// without the lock and the table: a session belongs to one thread, and its
// entry in the table stays where it is until the session is dropped.
struct RememberedSession {
    const Database::State *state = nullptr;
    quint64 generation = 0;
    Session *session = nullptr;
};
thread_local RememberedSession t_current;

void rememberForThisThread(const std::shared_ptr<Database::State> &state)
{
    if (!t_sessions.hasLocalData())
        t_sessions.setLocalData(new ThreadSessions);
    t_sessions.localData()->states.push_back(state);
}

} // namespace

QSqlDatabase addConnection(const ConnectionSettings &settings, const QString &connectionName)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(settings.driver, connectionName);
    QString name = settings.databaseName;
    QString options = settings.options;
    if (settings.driver == QLatin1String("QSQLITE")) {
        const SqliteDialect::OpenTarget file = SqliteDialect::existingFile(name, options);
        name = file.databaseName;
        options = file.options;
    }
    db.setDatabaseName(name);
    if (!settings.host.isEmpty())
        db.setHostName(settings.host);
    if (settings.port > 0)
        db.setPort(settings.port);
    db.setUserName(settings.user);
    db.setPassword(settings.password);
    db.setConnectOptions(options);
    return db;
}

Database::Database(const QString &alias) : d(std::make_shared<State>())
{
    d->alias = alias;
    QMutexLocker lock(&g_registryMutex);
    registry().insert(alias.toUpper(), this);
    s_registryGeneration.fetchAndAddOrdered(1);
}

Database::~Database()
{
    close();
    QMutexLocker lock(&g_registryMutex);
    auto it = registry().find(d->alias.toUpper());
    if (it != registry().end() && it.value() == this)
        registry().erase(it);
    s_registryGeneration.fetchAndAddOrdered(1);
}

Database *Database::find(const QString &alias)
{
    QMutexLocker lock(&g_registryMutex);
    return registry().value(alias.toUpper(), nullptr);
}

Database &Database::byAlias(const QString &alias)
{
    if (Database *db = find(alias))
        return *db;
    throw DatabaseError(QStringLiteral("Database alias '%1' not found").arg(alias));
}

const QString &Database::alias() const { return d->alias; }

void Database::setSettings(const ConnectionSettings &settings)
{
    d->settings = settings;
}

const ConnectionSettings &Database::settings() const { return d->settings; }

void Database::open()
{
    close();
    d->dialect = Dialect::forDriver(d->settings.driver);
    d->homeThread = QThread::currentThreadId();
    d->open = true;
    try {
        session();
        if (afterConnect)
            afterConnect(*this);
    } catch (...) {
        close();
        throw;
    }
}

void Database::attach(const QString &qtConnectionName)
{
    close();
    QSqlDatabase host = QSqlDatabase::database(qtConnectionName, false);
    if (!host.isValid())
        throw DatabaseError(QStringLiteral("Connection '%1' does not exist").arg(qtConnectionName));
    if (!host.isOpen())
        throw DatabaseError(QStringLiteral("Connection '%1' is not open").arg(qtConnectionName));
    d->dialect = Dialect::forDriver(host.driverName());
    d->attachedTo = qtConnectionName;
    d->homeThread = QThread::currentThreadId();
    Session s;
    s.connectionName = qtConnectionName;
    s.owned = false;
    s.engine = EngineSession::open(host, *d->dialect);
    {
        QMutexLocker lock(&d->mutex);
        d->sessions[d->homeThread] = std::move(s);
    }
    d->open = true;
}

void Database::close()
{
    std::vector<Qt::HANDLE> threads;
    {
        QMutexLocker lock(&d->mutex);
        for (const auto &[t, s] : d->sessions)
            threads.push_back(t);
    }
    for (Qt::HANDLE t : threads)
        d->dropSession(t);
    d->attachedTo.clear();
    d->open = false;
}

bool Database::isOpen() const { return d->open; }

QSqlDatabase Database::session()
{
    if (!d->open)
        throw DatabaseError(QStringLiteral("Database '%1' is not connected").arg(d->alias));
    const Qt::HANDLE self = QThread::currentThreadId();
    {
        QMutexLocker lock(&d->mutex);
        auto it = d->sessions.find(self);
        if (it != d->sessions.end())
            return QSqlDatabase::database(it->second.connectionName, false);
    }
    const QString name = nextConnectionName(d->alias);
    QSqlDatabase db;
    if (!d->attachedTo.isEmpty()) {
        db = QSqlDatabase::cloneDatabase(d->attachedTo, name);
    } else {
        db = addConnection(d->settings, name);
    }
    if (!db.open()) {
        const QSqlError err = db.lastError();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        const ConnectionSettings &s = d->settings;
        if (d->attachedTo.isEmpty() && s.driver == QLatin1String("QSQLITE") && !s.databaseName.startsWith(u':')
            && !QFileInfo::exists(s.databaseName))
            throw DatabaseError(QStringLiteral("%1 does not exist: there is no suite database there").arg(s.databaseName),
                                err.nativeErrorCode());
        throw DatabaseError(err.text(), err.nativeErrorCode(),
                            d->dialect->engine() == Engine::PostgreSQL ? DatabaseError::Kind::ConnectionLost
                                                                       : DatabaseError::Kind::Statement);
    }
    std::shared_ptr<EngineSession> engine;
    try {
        d->dialect->initSession(db);
        engine = EngineSession::open(db, *d->dialect);
    } catch (...) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        throw;
    }
    {
        QMutexLocker lock(&d->mutex);
        d->sessions[self] = Session{name, true, std::move(engine)};
    }
    if (self != d->homeThread) {
        rememberForThisThread(d);
        if (afterThreadSession) {
            try {
                afterThreadSession(*this);
            } catch (...) {
                d->dropSession(self);
                throw;
            }
        }
    }
    return db;
}

void Database::reconnect()
{
    if (!d->open)
        throw DatabaseError(QStringLiteral("Database '%1' is not connected").arg(d->alias));
    const Qt::HANDLE self = QThread::currentThreadId();
    QString name;
    {
        QMutexLocker lock(&d->mutex);
        auto it = d->sessions.find(self);
        if (it != d->sessions.end())
            name = it->second.connectionName;
    }
    if (self != d->homeThread) {
        d->dropSession(self);
        session();
        return;
    }
    if (name.isEmpty()) {
        session();
        return;
    }
    reopen(name);
    if (afterReconnect)
        afterReconnect(*this);
}

void Database::reopen(const QString &connectionName)
{
    const Qt::HANDLE self = QThread::currentThreadId();
    // Every session of this thread on that Qt connection, in whichever
    // connection of the layer (the host's and the module's share one).
    std::vector<std::pair<std::shared_ptr<State>, Session *>> sharing;
    {
        QMutexLocker registryLock(&g_registryMutex);
        for (Database *db : std::as_const(registry())) {
            QMutexLocker lock(&db->d->mutex);
            auto it = db->d->sessions.find(self);
            if (it != db->d->sessions.end() && it->second.connectionName == connectionName)
                sharing.emplace_back(db->d, &it->second);
        }
    }
    s_sessionGeneration.fetchAndAddOrdered(1);
    // Statements go before their connection: an embedded engine's close
    // refuses a connection with statements left.
    for (auto &[state, session] : sharing) {
        if (session->engine)
            session->engine->closing();
        session->engine.reset();
    }
    QSqlDatabase qt = QSqlDatabase::database(connectionName, false);
    qt.close();
    if (!qt.open()) {
        const QSqlError err = qt.lastError();
        throw DatabaseError(err.text(), err.nativeErrorCode(), DatabaseError::Kind::ConnectionLost);
    }
    d->dialect->initSession(qt);
    for (auto &[state, session] : sharing)
        session->engine = EngineSession::open(qt, *state->dialect);
}

const Dialect &Database::dialect() const
{
    if (!d->dialect)
        throw DatabaseError(QStringLiteral("Database '%1' is not connected").arg(d->alias));
    return *d->dialect;
}

Session *Database::State::current()
{
    const quint64 generation = s_sessionGeneration.loadAcquire();
    if (t_current.state == this && t_current.generation == generation)
        return t_current.session;
    QMutexLocker lock(&mutex);
    auto it = sessions.find(QThread::currentThreadId());
    if (it == sessions.end())
        return nullptr;
    // Read before the lookup: a session dropped since then is not remembered.
    t_current = {this, generation, &it->second};
    return &it->second;
}

Session &Database::ownSession()
{
    if (Session *s = d->current())
        return *s;
    session();
    return *d->current();
}

EngineSession &Database::engineSession()
{
    Session &s = ownSession();
    if (!s.engine) [[unlikely]]  // its reopening failed: the server is still away
        throw DatabaseError(QStringLiteral("The database session is closed"), {}, DatabaseError::Kind::ConnectionLost);
    return *s.engine;
}

// The lock guards the session table only and is never held while the engine
// works: a BEGIN or COMMIT may wait for another session's lock, and that
// session needs the table to go on. A session's transaction state is only
// ever read and changed by its own thread.

void Database::startTransaction()
{
    EngineSession &engine = engineSession();
    if (engine.inTransaction())
        return;
    engine.exec(d->dialect->beginStatement());
    engine.setInTransaction(true);
}

void Database::commit()
{
    EngineSession &engine = engineSession();
    if (!engine.inTransaction())
        return;
    engine.exec(QStringLiteral("COMMIT"));
    engine.setInTransaction(false);
}

void Database::rollback()
{
    EngineSession &engine = engineSession();
    if (!engine.inTransaction())
        return;
    engine.setInTransaction(false);
    // An embedded engine may have ended it already (a full disk rolls back by itself).
    if (!engine.transactionOpen())
        return;
    engine.exec(QStringLiteral("ROLLBACK"));
}

bool Database::inTransaction()
{
    return engineSession().inTransaction();
}

QStringList &Database::params() { return d->params; }

QString Database::param(const QString &name) const
{
    for (const QString &line : d->params) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        if (line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

} // namespace db
