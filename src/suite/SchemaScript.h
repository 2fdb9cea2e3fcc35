#pragma once

#include "SchemaNames.h"
#include "db/Dialect.h"

#include <QString>
#include <QStringList>

namespace suite {

// The portable schema description (tables, views, indexes, sequences and the
// fixed rows) translated for one engine, as one script of statements ended by
// ";" and a line break. Names stay schema-qualified (on SQLite the dialect maps
// them to the tables of the one suite file); SQLite's sequences are rows of
// seq.suite_sequence (the sequences file, attached as seq while creating).
QString schemaScript(db::Engine engine);

// A column type of the schema description (NUMBER, DECIMAL, ...) as one engine names it.
QString columnType(const QString &type, db::Engine engine);

// Server routines and triggers of one engine, as one script.
QString routinesScript(db::Engine engine);

// Statement that makes a sequence's next value start after `lastValue`.
QString setSequenceStatement(db::Engine engine, const QString &sequence, qint64 lastValue);

} // namespace suite
