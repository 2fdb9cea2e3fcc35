#pragma once

#include "db/Database.h"

#include <QSqlError>
#include <QString>
#include <QVariant>

namespace suite {

// An own Qt connection to a PostgreSQL suite database, removed again when it
// goes away: for looking at a suite, creating and upgrading one.
class PgConnection {
public:
    explicit PgConnection(const db::ConnectionSettings &s);
    ~PgConnection();
    PgConnection(const PgConnection &) = delete;
    PgConnection &operator=(const PgConnection &) = delete;

    bool ok() const { return m_ok; }
    const QSqlError &error() const { return m_error; }
    QSqlDatabase db() const;

    // Throw db::DatabaseError when the statement fails.
    void exec(const QString &sql) const;
    QVariant scalar(const QString &sql) const;

private:
    QString m_name;
    bool m_ok = true;
    QSqlError m_error;
};

// Whether the connection failed because the database does not exist.
bool missingDatabase(const QSqlError &e);

// Whether any of the suite's schemas is in the connection's database.
bool pgSuiteExists(const PgConnection &c);

} // namespace suite
