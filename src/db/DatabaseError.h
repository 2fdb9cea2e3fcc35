#pragma once

#include <QString>
#include <stdexcept>

namespace db {

// Every failure of the data layer: carries the engine's own message untouched,
// so the error dialog can hand it to the server's message translator.
class DatabaseError : public std::runtime_error {
public:
    explicit DatabaseError(const QString &message, const QString &nativeCode = {})
        : std::runtime_error(message.toStdString()), m_message(message), m_nativeCode(nativeCode) {}

    const QString &message() const { return m_message; }
    const QString &nativeCode() const { return m_nativeCode; }

private:
    QString m_message;
    QString m_nativeCode;
};

// A write that had to find exactly the row it was made for and did not: none
// means another session deleted the row or changed what the statement looks
// for; several mean its condition is not a key.
inline DatabaseError lostEdit(qint64 affected)
{
    return DatabaseError(
        QStringLiteral("Record changed or deleted by another user (%1 rows affected instead of 1)").arg(affected));
}

} // namespace db
