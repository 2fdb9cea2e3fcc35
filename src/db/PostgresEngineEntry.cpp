// The entry of the PostgreSQL engine's library: the data layer loads this
// library the first time a PostgreSQL session opens and asks it for the
// engine session (see EngineSession::open).
#include "PostgresEngineSession.h"

extern "C" Q_DECL_EXPORT db::EngineSession *velko_open_postgres_session(const QSqlDatabase &session,
                                                                         const db::Dialect &dialect)
{
    return new db::PostgresEngineSession(session, dialect);
}
