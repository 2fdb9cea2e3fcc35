#include "Database.h"

#include "DatabaseError.h"
#include "EngineSession.h"

#include <QAtomicInteger>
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
QAtomicInteger<quint64> g_registryGeneration;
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

struct Session {
    QString connectionName;
    bool owned = true;       // opened by us (closed and removed by us)
    bool inTransaction = false;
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

    // The calling thread's session; only while it has one (mutex held).
    Session &current();

    void dropSession(Qt::HANDLE thread)
    {
        Session s;
        {
            QMutexLocker lock(&mutex);
            auto it = sessions.find(thread);
            if (it == sessions.end())
                return;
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
    db.setDatabaseName(settings.databaseName);
    if (!settings.host.isEmpty())
        db.setHostName(settings.host);
    if (settings.port > 0)
        db.setPort(settings.port);
    db.setUserName(settings.user);
    db.setPassword(settings.password);
    db.setConnectOptions(settings.options);
    return db;
}

Database::Database(const QString &alias) : d(std::make_shared<State>())
{
    d->alias = alias;
    QMutexLocker lock(&g_registryMutex);
    registry().insert(alias.toUpper(), this);
    g_registryGeneration.fetchAndAddOrdered(1);
}

Database::~Database()
{
    close();
    QMutexLocker lock(&g_registryMutex);
    auto it = registry().find(d->alias.toUpper());
    if (it != registry().end() && it.value() == this)
        registry().erase(it);
    g_registryGeneration.fetchAndAddOrdered(1);
}

Database *Database::find(const QString &alias)
{
    QMutexLocker lock(&g_registryMutex);
    return registry().value(alias.toUpper(), nullptr);
}

quint64 Database::registryGeneration()
{
    return g_registryGeneration.loadAcquire();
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
bool Database::isAttached() const { return !d->attachedTo.isEmpty(); }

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
        throw DatabaseError(err.text(), err.nativeErrorCode());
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
        d->sessions[self] = Session{name, true, false, std::move(engine)};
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

const Dialect &Database::dialect() const
{
    if (!d->dialect)
        throw DatabaseError(QStringLiteral("Database '%1' is not connected").arg(d->alias));
    return *d->dialect;
}

EngineSession &Database::engineSession()
{
    const Qt::HANDLE self = QThread::currentThreadId();
    {
        QMutexLocker lock(&d->mutex);
        auto it = d->sessions.find(self);
        if (it != d->sessions.end())
            return *it->second.engine;
    }
    session();
    QMutexLocker lock(&d->mutex);
    return *d->sessions.at(self).engine;
}

Session &Database::State::current()
{
    return sessions.at(QThread::currentThreadId());
}

void Database::startTransaction()
{
    // The lock guards the session table only and is never held while the
    // engine works: a BEGIN or COMMIT may wait for another session's lock, and
    // that session needs the table to go on. A session's transaction state is
    // only ever changed by its own thread.
    EngineSession &engine = engineSession();
    {
        QMutexLocker lock(&d->mutex);
        if (d->current().inTransaction)
            return;
    }
    engine.exec(d->dialect->beginStatement());
    QMutexLocker lock(&d->mutex);
    d->current().inTransaction = true;
}

void Database::commit()
{
    EngineSession &engine = engineSession();
    {
        QMutexLocker lock(&d->mutex);
        if (!d->current().inTransaction)
            return;
    }
    engine.exec(QStringLiteral("COMMIT"));
    QMutexLocker lock(&d->mutex);
    d->current().inTransaction = false;
}

void Database::rollback()
{
    EngineSession &engine = engineSession();
    {
        QMutexLocker lock(&d->mutex);
        Session &s = d->current();
        if (!s.inTransaction)
            return;
        s.inTransaction = false;
    }
    engine.exec(QStringLiteral("ROLLBACK"));
}

bool Database::inTransaction()
{
    engineSession();
    QMutexLocker lock(&d->mutex);
    return d->current().inTransaction;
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
