#include "EngineSession.h"

#include "DatabaseError.h"
#include "Dialect.h"
#include "SqliteEngineSession.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>

#include <dlfcn.h>

namespace db {

namespace {

using OpenPostgres = EngineSession *(*)(const QSqlDatabase &, const Dialect &);

// The PostgreSQL engine's library lies beside this one, in the build tree as
// where it is installed; it is loaded once, on the first PostgreSQL session.
OpenPostgres postgresEngine()
{
    static const OpenPostgres open = [] {
        Dl_info self{};
        if (!dladdr(reinterpret_cast<const void *>(&postgresEngine), &self) || !self.dli_fname)
            throw DatabaseError(QStringLiteral("PostgreSQL engine: the data layer's own folder is unknown"));
        QLibrary library(QFileInfo(QString::fromLocal8Bit(self.dli_fname)).absoluteDir().filePath(
            QStringLiteral(VELKO_DB_POSTGRES_FILE)));
        auto entry = reinterpret_cast<OpenPostgres>(library.resolve("velko_open_postgres_session"));
        if (!entry)
            throw DatabaseError(QStringLiteral("PostgreSQL engine could not be loaded: %1").arg(library.errorString()));
        return entry;  // the library stays loaded for the life of the process
    }();
    return open;
}

} // namespace

std::unique_ptr<EngineSession> EngineSession::open(const QSqlDatabase &session, const Dialect &dialect)
{
    switch (dialect.engine()) {
    case Engine::SQLite: return std::make_unique<SqliteEngineSession>(session, dialect);
    case Engine::PostgreSQL: return std::unique_ptr<EngineSession>(postgresEngine()(session, dialect));
    }
    throw DatabaseError(QStringLiteral("Unsupported database engine"));
}

void ResultColumn::markUniqueNames(std::vector<ResultColumn> &columns)
{
    // ASCII names are told apart by their keys; a name beyond ASCII (a
    // quoted alias with accents) is compared with every other name the long
    // way, once per statement, so that it too is found by its spelling alone
    // (an ASCII name may equal one beyond ASCII without regard to case).
    QHash<QByteArray, int> seen;
    bool beyondAscii = false;
    for (const ResultColumn &c : columns) {
        if (c.key.isEmpty())
            beyondAscii = true;
        else
            ++seen[c.key];
    }
    for (size_t i = 0; i < columns.size(); ++i) {
        ResultColumn &c = columns[i];
        c.uniqueName = c.key.isEmpty() || seen.value(c.key) == 1;
        if (!c.uniqueName || !beyondAscii)
            continue;
        for (size_t j = 0; j < columns.size() && c.uniqueName; ++j)
            if (j != i && (c.key.isEmpty() || columns[j].key.isEmpty()) && sameName(c.name, columns[j].name))
                c.uniqueName = false;
    }
}

void EngineSession::runBatch(std::span<const BatchStatement> batch)
{
    // An engine without a way to send several statements at once: each in turn.
    std::exception_ptr first;
    bool skipping = false;
    for (const BatchStatement &b : batch) {
        if (!skipping) {
            try {
                if (b.values) {
                    run(*b.text, *b.values, true, *b.out);
                    if (b.oneRow && b.out->affected != 1)
                        throw lostEdit(b.out->affected);
                } else {
                    exec(b.text->text());
                    if (b.out)
                        b.out->affected = 0;
                }
            } catch (...) {
                if (!first)
                    first = std::current_exception();
                skipping = true;
            }
        }
        if (b.groupEnd)
            skipping = false;
    }
    if (first)
        std::rethrow_exception(first);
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

void EngineSession::loneSurrogate(char16_t unit, qsizetype at, const QString &name, const QString &text)
{
    throw DatabaseError(failure(QStringLiteral("Parameter '%1' holds half of a UTF-16 surrogate pair alone (U+%2 at "
                                               "position %3), which is no character a text can hold")
                                    .arg(name, QString::number(unit, 16).toUpper())
                                    .arg(at + 1),
                                text));
}

} // namespace db
