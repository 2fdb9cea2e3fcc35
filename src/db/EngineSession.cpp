#include "EngineSession.h"

#include "DatabaseError.h"
#include "Dialect.h"
#include "PostgresEngineSession.h"
#include "SqliteEngineSession.h"

namespace db {

std::unique_ptr<EngineSession> EngineSession::open(const QSqlDatabase &session, const Dialect &dialect)
{
    switch (dialect.engine()) {
    case Engine::SQLite: return std::make_unique<SqliteEngineSession>(session, dialect);
    case Engine::PostgreSQL: return std::make_unique<PostgresEngineSession>(session, dialect);
    }
    throw DatabaseError(QStringLiteral("Unsupported database engine"));
}

QString EngineSession::failure(const QString &engineMessage, const QString &text)
{
    // The statement as the engine received it: its values travel apart, so
    // none of them ends up in a message or a log.
    constexpr qsizetype kShown = 400;
    QString shown = text.simplified();
    if (shown.size() > kShown)
        shown = shown.left(kShown) + QStringLiteral("...");
    return engineMessage + QStringLiteral("\nStatement: ") + shown;
}

} // namespace db
