#pragma once

#include "Dialect.h"

#include <QAtomicInteger>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace db {

class EngineSession;
struct Session;

// Where a connection of its own goes (when the module is not handed a session).
struct ConnectionSettings {
    QString driver;        // "QSQLITE" or "QPSQL"
    QString databaseName;  // SQLite: the main file; PostgreSQL: database name
    QString host;
    int port = -1;
    QString user;
    QString password;
    QString options;       // driver connect options
};

// Adds a Qt connection with these settings under the given name (not opened).
QSqlDatabase addConnection(const ConnectionSettings &settings, const QString &connectionName);

// A named database connection ("Data_Base"), found by alias without regard to
// case. A Qt SQL connection belongs to the thread that opened it: the thread
// that opens or attaches the connection uses that session; any other thread
// asking for a session gets its own on the same database.
class Database {
public:
    explicit Database(const QString &alias);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    static Database *find(const QString &alias);
    // Throws DatabaseError when no connection has that alias.
    static Database &byAlias(const QString &alias);
    // Changes whenever a connection is created or destroyed: a pointer found
    // by alias stays good while it does not change.
    static quint64 registryGeneration() { return s_registryGeneration.loadAcquire(); }
    // Changes before any session of any connection is dropped: an engine
    // session found for a thread stays good while it does not change.
    static quint64 sessionGeneration() { return s_sessionGeneration.loadAcquire(); }

    const QString &alias() const;

    void setSettings(const ConnectionSettings &settings);
    const ConnectionSettings &settings() const;
    // Opens a session of its own on the current thread; runs afterConnect.
    void open();
    // Uses an existing Qt connection (by its connection name) as the session
    // of the current thread. The connection stays its owner's.
    void attach(const QString &qtConnectionName);
    // Drops every session (own sessions are closed; attached ones are left open).
    void close();
    bool isOpen() const;
    // Opens the calling thread's session again after its connection was lost
    // (DatabaseError::connectionLost). The thread that opened or attached the
    // connection gets the same Qt connection opened again, so the host and
    // every connection of this layer sharing it go on with it (their
    // statements are prepared again as they run), then afterReconnect runs;
    // another thread gets a new session of its own (afterThreadSession).
    // Never inside a transaction: the one that was open died with the
    // connection. Throws DatabaseError (connectionLost) while the server
    // cannot be reached.
    void reconnect();

    // Session of the calling thread; opens one for a thread that has none yet.
    QSqlDatabase session();
    // The engine's own client API on the calling thread's session, which keeps
    // that session's prepared statements (see EngineSession).
    EngineSession &engineSession();
    const Dialect &dialect() const;
    Engine engine() const { return dialect().engine(); }

    // Transactions of the calling thread's session (run on its engine session,
    // so they and the layer's statements go through one path).
    void startTransaction();
    void commit();
    void rollback();
    bool inTransaction();

    // Connection parameters as "NAME=VALUE" lines.
    QStringList &params();
    QString param(const QString &name) const;

    // Runs after the connection opened a session of its own (never after attach).
    std::function<void(Database &)> afterConnect;
    // Runs on a thread's new session when that thread is not the one that
    // opened or attached the connection: session state (the current company)
    // is carried over here.
    std::function<void(Database &)> afterThreadSession;
    // Runs on the home thread's session opened again by reconnect(): the
    // session state afterConnect set (and what was set since) is restored here.
    std::function<void(Database &)> afterReconnect;

    struct State;

private:
    // The calling thread's session; opens one for a thread that has none yet.
    Session &ownSession();
    // Opens a Qt connection of this thread again and gives every connection
    // of the layer that shares it a new engine session on it.
    void reopen(const QString &connectionName);
    std::shared_ptr<State> d;
    // Read inline: every statement checks them.
    static QAtomicInteger<quint64> s_registryGeneration;
    static QAtomicInteger<quint64> s_sessionGeneration;
};

} // namespace db
