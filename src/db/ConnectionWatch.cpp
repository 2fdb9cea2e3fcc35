/*
 * Detects that a connection's server has gone and reopens the session, driven by two timers and a
 * socket notifier. look() and notice() both lead to markLost(), which starts the cycle of
 * schedule(), probe() and probed() that repeats until the reconnection succeeds. m_lost separates
 * the two halves: looking does nothing while it is set, probing nothing while it is clear. Only
 * the question to the server runs on another thread. A map guarded by a mutex finds a watch by its
 * upper-case alias.
 */
#include "ConnectionWatch.h"

#include "Database.h"
#include "DatabaseError.h"
#include "EngineSession.h"

#include <QHash>
#include <QLoggingCategory>
#include <QMutex>
#include <QSocketNotifier>
#include <QThread>
#include <atomic>

Q_LOGGING_CATEGORY(lcConnection, "velko.db.connection")

namespace db {

namespace {
QMutex g_watchesMutex;
QHash<QString, ConnectionWatch *> &watches()
{
    static QHash<QString, ConnectionWatch *> w;
    return w;
}
} // namespace

ConnectionWatch::ConnectionWatch(Database &database, QObject *parent)
    : QObject(parent), m_database(database), m_alias(database.alias().toUpper())
{
    {
        QMutexLocker lock(&g_watchesMutex);
        watches().insert(m_alias, this);
    }
    m_look.setInterval(kLookMs);
    connect(&m_look, &QTimer::timeout, this, &ConnectionWatch::look);
    m_look.start();
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &ConnectionWatch::probe);
    watchSocket();
}

ConnectionWatch::~ConnectionWatch()
{
    {
        QMutexLocker lock(&g_watchesMutex);
        auto it = watches().find(m_alias);
        // A later watch of the same alias takes over the map entry, so only an entry that still
        // points to this object is removed.
        if (it != watches().end() && it.value() == this)
            watches().erase(it);
    }
    // A probe still waiting for the network ends by its own timeout.
    if (m_probing)
        m_probing->wait();
}

ConnectionWatch *ConnectionWatch::of(const QString &alias)
{
    QMutexLocker lock(&g_watchesMutex);
    return watches().value(alias.toUpper(), nullptr);
}

void ConnectionWatch::watchSocket()
{
    qintptr socket = -1;
    try {
        if (m_database.isOpen())
            socket = m_database.engineSession().socket();
    } catch (const DatabaseError &) {
    }
    // look() comes here after each healthy read, so an unchanged socket keeps its notifier.
    // Without a socket there is no notifier and the periodic look works alone.
    if (m_notifier && m_notifier->socket() == socket)
        return;
    m_notifier.reset();
    if (socket < 0)
        return;
    m_notifier = std::make_unique<QSocketNotifier>(socket, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &ConnectionWatch::look);
}

void ConnectionWatch::look()
{
    if (m_lost || !m_database.isOpen())
        return;
    try {
        if (m_database.engineSession().readIdle()) {
            watchSocket();
            return;
        }
        markLost(QStringLiteral("the server ended the session"));
    } catch (const std::exception &e) {
        if (!notice(e))
            qCWarning(lcConnection, "%s: %s", qPrintable(m_alias), e.what());
    }
}

bool ConnectionWatch::notice(const std::exception &e)
{
    if (!isConnectionLost(e))
        return false;
    markLost(QString::fromUtf8(e.what()));
    return true;
}

void ConnectionWatch::markLost(const QString &detail)
{
    if (m_lost)
        return;
    m_lost = true;
    m_down.start();
    // The socket is the dead connection's: the next one gets a notifier of its own.
    m_notifier.reset();
    try {
        m_probe = m_database.engineSession().serverProbe();
    } catch (const DatabaseError &) {
        // No engine session left (a reopening failed): keep the last probe.
    }
    qCWarning(lcConnection, "%s: connection to the server lost: %s", qPrintable(m_alias), qPrintable(detail));
    m_delayMs = kFirstDelayMs;
    schedule();
    // Emitted last, so a slot already finds connected() false and the first retry armed.
    emit lost(detail);
}

void ConnectionWatch::schedule()
{
    m_retry.start(m_delayMs);
    // The waits run 100, 200, 400, 800 and then 1000 ms, since doubling 800 passes the cap.
    m_delayMs = qMin(m_delayMs * 2, kMaxDelayMs);
}

void ConnectionWatch::probe()
{
    if (!m_lost || m_probing)
        return;
    if (!m_probe) {
        probed(true);  // nothing to ask first: try to reopen at once
        return;
    }
    // The thread gets its own copy of the probe and shares only this flag, so it touches no member
    // of the watch. The finished handler has the watch as its context, which brings probed() and
    // the reconnection back to the watch's thread.
    auto answers = std::make_shared<std::atomic_bool>(false);
    QThread *t = QThread::create([probe = m_probe, answers] { answers->store(probe()); });
    m_probing = t;
    connect(t, &QThread::finished, this, [this, t, answers] {
        m_probing.clear();
        t->deleteLater();
        probed(answers->load());
    });
    t->start();
}

void ConnectionWatch::probed(bool answers)
{
    if (!m_lost)
        return;
    if (!answers) {
        schedule();
        return;
    }
    try {
        m_database.reconnect();
    } catch (const std::exception &e) {
        qCInfo(lcConnection, "%s: reopening failed: %s", qPrintable(m_alias), e.what());
        schedule();
        return;
    }
    // Cleared only after reconnect() returns without throwing; a failed reopening leaves the
    // outage, and its growing delay, in place.
    m_lost = false;
    ++m_reconnections;
    const qint64 downMs = m_down.elapsed();
    qCWarning(lcConnection, "%s: connection to the server restored after %lld ms", qPrintable(m_alias),
              static_cast<long long>(downMs));
    watchSocket();
    emit restored(downMs);
}

} // namespace db
