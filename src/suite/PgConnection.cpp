/*
 * Opens a separately named Qt connection for each object and runs single statements on it, turning
 * failures into db::DatabaseError. A failed open does not throw; it is only recorded, to be read
 * through ok() and error().
 */
#include "PgConnection.h"

#include "db/DatabaseError.h"

#include <QAtomicInteger>
#include <QSqlQuery>

namespace suite {

PgConnection::PgConnection(const db::ConnectionSettings &s)
{
    // Qt keys connections by name, so the atomic counter gives each object its own, such as
    // velko_suite_1.
    static QAtomicInteger<int> counter;
    m_name = QStringLiteral("velko_suite_%1").arg(++counter);
    QSqlDatabase db = db::addConnection(s, m_name);
    if (!db.open()) {
        m_error = db.lastError();
        m_ok = false;
    }
}

PgConnection::~PgConnection()
{
    {
        // The inner scope destroys this handle before removeDatabase, which would otherwise warn
        // that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

QSqlDatabase PgConnection::db() const
{
    return QSqlDatabase::database(m_name, false);
}

void PgConnection::exec(const QString &sql) const
{
    QSqlQuery q(db());
    if (!q.exec(sql))
        throw db::DatabaseError(q.lastError().text(), q.lastError().nativeErrorCode());
}

QVariant PgConnection::scalar(const QString &sql) const
{
    QSqlQuery q(db());
    if (!q.exec(sql))
        throw db::DatabaseError(q.lastError().text(), q.lastError().nativeErrorCode());
    // Without a row the result is an invalid QVariant, which toInt() reads as 0.
    return q.next() ? q.value(0) : QVariant();
}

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

} // namespace suite
