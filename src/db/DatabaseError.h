#pragma once

#include <QString>
#include <stdexcept>

namespace db {

// Every failure of the data layer: carries the engine's own message untouched,
// so the error dialog can hand it to the server's message translator.
class DatabaseError : public std::runtime_error {
public:
    // What kind of failure, where the caller acts on it.
    enum class Kind {
        Statement,       // the statement itself failed (a constraint, a lock, bad SQL...)
        // The session's connection to the server is gone (the server
        // restarted, ended the session, or the network went): what the
        // statement did is unknown when it was a commit, and the session must
        // be opened again (Database::reconnect) before anything else runs.
        ConnectionLost,
        StorageFull,     // no room left for the database's files
        StorageReadOnly, // the database's files or folder no longer take writes
        StorageFailure,  // reading or writing the database's files failed
    };

    explicit DatabaseError(const QString &message, const QString &nativeCode = {}, Kind kind = Kind::Statement)
        : std::runtime_error(message.toStdString()), m_message(message), m_nativeCode(nativeCode), m_kind(kind) {}

    const QString &message() const { return m_message; }
    const QString &nativeCode() const { return m_nativeCode; }
    Kind kind() const { return m_kind; }
    bool connectionLost() const { return m_kind == Kind::ConnectionLost; }

private:
    QString m_message;
    QString m_nativeCode;
    Kind m_kind = Kind::Statement;
};

// Whether an exception says the session's connection is gone.
inline bool isConnectionLost(const std::exception &e)
{
    const auto *d = dynamic_cast<const DatabaseError *>(&e);
    return d && d->connectionLost();
}

// A write that had to find exactly the row it was made for and did not: none
// means another session deleted the row or changed what the statement looks
// for; several mean its condition is not a key.
inline DatabaseError lostEdit(qint64 affected)
{
    return DatabaseError(
        QStringLiteral("Record changed or deleted by another user (%1 rows affected instead of 1)").arg(affected));
}

} // namespace db
