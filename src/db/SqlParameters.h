#pragma once

#include <QString>
#include <QStringList>

namespace db {

// A statement text with its named parameters replaced by positional markers.
struct ParsedSql {
    QString text;             // the statement with a marker where each parameter stood
    QStringList occurrences;  // parameter name of each '?', in order
    QStringList names;        // distinct names in order of first appearance
};

// Finds the named parameters of a statement: a colon followed by a name
// (letters, digits, '_', '$', '#') or by a double-quoted name. A doubled colon
// stands for one literal colon. Nothing inside a quoted string, a quoted
// identifier or a comment is a parameter. Names compare without regard to case;
// a name used twice is one parameter.
// Markers are '?' by default; with a numbering prefix ('$' or '?') each marker
// is the prefix and the 1-based number of its name in `names`, so a name used
// twice is bound once.
ParsedSql parseSqlParameters(const QString &sql, QChar numberingPrefix = QChar());

} // namespace db
