#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <exception>
#include <functional>
#include <memory>

class QSocketNotifier;
class QThread;

namespace db {

class Database;

// Watches the home session of one connection (the one its thread opened or
// attached) for the server going away, and opens it again by itself.
//
// States: connected -> lost -> (probing -> reopening)* -> connected.
// - A loss is seen three ways: a statement fails with a lost connection and
//   its caller hands the error to notice(); the server ends an idle session
//   (its socket turns readable); or the session's state is found broken by
//   the periodic look.
// - While lost, a probe runs on a thread of its own (it may wait for the
//   network's timeout without freezing the screen), after a back-off that
//   starts at kFirstDelayMs and doubles up to kMaxDelayMs; when the server
//   answers, the session is reopened on this thread (Database::reconnect,
//   which restores the session state), and restored() says for how long it
//   was away. A reopening that fails goes back to waiting.
// - lost() is emitted once per outage, restored() once when it ends.
class ConnectionWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int kFirstDelayMs = 100;
    static constexpr int kMaxDelayMs = 1000;
    static constexpr int kLookMs = 250;

    explicit ConnectionWatch(Database &database, QObject *parent = nullptr);
    ~ConnectionWatch() override;

    // Whether the session is usable (no outage under way).
    bool connected() const { return !m_lost; }
    // Hands over a failure seen while running a statement on the home
    // session: true when it says the connection is gone (the watch takes it
    // from there), false for any other failure.
    bool notice(const std::exception &e);
    // How many times the session was opened again.
    int reconnections() const { return m_reconnections; }

    // The watch of the connection of this alias, if one exists.
    static ConnectionWatch *of(const QString &alias);

signals:
    // The server went away (detail: the engine's words, for the log).
    void lost(const QString &detail);
    // The session is usable again, after downMs without it.
    void restored(qint64 downMs);

private:
    void look();
    void watchSocket();
    void markLost(const QString &detail);
    void schedule();
    void probe();
    void probed(bool answers);

    Database &m_database;
    QString m_alias;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_look;
    QTimer m_retry;
    QElapsedTimer m_down;
    std::function<bool()> m_probe;
    QPointer<QThread> m_probing;
    int m_delayMs = kFirstDelayMs;
    int m_reconnections = 0;
    bool m_lost = false;
};

} // namespace db
