#pragma once

#include "FieldType.h"
#include "Param.h"
#include "SqlParameters.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <memory>

namespace db {

enum class Engine { SQLite, PostgreSQL };

// The one place where SQL differs between engines. Statements elsewhere are
// written once; they ask the dialect for the server clock, the session user,
// sequences, server routines and date truncation.
class Dialect {
public:
    virtual ~Dialect() = default;

    virtual Engine engine() const = 0;
    virtual QString driverName() const = 0;

    // Whether result column names come back folded to one case (an unquoted
    // alias is then shown as written in the statement).
    virtual bool foldsNames() const = 0;

    // Expression of the server's current date and time (seconds precision).
    virtual QString serverClock() const = 0;
    // Expression of the session's database user, in upper case.
    virtual QString sessionUser() const = 0;
    // Expression of the date part of a date-time expression.
    virtual QString truncDate(const QString &expr) const = 0;
    // Expression of the next value of a sequence written SCHEMA.NAME.
    // Throws DatabaseError when the name is not a plain identifier.
    virtual QString nextValue(const QString &sequence) const = 0;
    // Name under which a server routine written SCHEMA.PACKAGE.ROUTINE or
    // SCHEMA.ROUTINE exists on this engine.
    virtual QString routineName(const QString &qualifiedName) const = 0;
    // Expression calling a server routine with the given argument text.
    QString routine(const QString &qualifiedName, const QString &args = {}) const;
    // Statement that runs a server routine (procedure or function) for its effect.
    QString callStatement(const QString &qualifiedName, const QString &args = {}) const;

    // The text the engine receives for a statement as written: its named
    // parameters become the engine's numbered markers, and mapStatementText
    // gives the engine its own names where it needs them. Everything else
    // reaches the engine as written.
    virtual ParsedSql engineStatement(const QString &written) const;

    // The statement text as the engine must receive it, from the text with its
    // parameters already replaced by markers; unchanged where the engine needs nothing.
    virtual QString mapStatementText(const QString &text) const { return text; }

    // Statement that opens an explicit transaction.
    virtual QString beginStatement() const { return QStringLiteral("BEGIN"); }

    // Statements around a write whose loss in a power cut harms nothing (a
    // layout's last-use date): its commit does not wait for the disk, and the
    // session's own setting is back after it. Empty where the engine has none.
    virtual QString commitWithoutWaitStatement() const { return {}; }
    virtual QString commitAndWaitStatement() const { return {}; }

    // A column name as a quoted identifier: whatever the name holds, it stays
    // one name in the statement (inner double quotes doubled).
    QString quoteIdentifier(const QString &name) const;

    // Clause that ends a single-table SELECT so that the rows it reads stay
    // locked for this session's transaction; empty when the engine's explicit
    // transaction already excludes every other writer.
    virtual QString lockRowsClause() const { return {}; }

    // Statement that enables a database role for the session; empty when the
    // engine has no roles. The password is the installation's setting.
    virtual QString enableRole(const QString &role, const QString &password) const = 0;

    // A value bound as the given type, as the engine receives it: a null, a
    // qlonglong, a double, a QByteArray or a QString; dates and date-times as
    // ISO text, which both engines read in their columns' types. The engine
    // sessions bind integers, numbers and texts held as such directly, to the
    // same effect.
    virtual QVariant toDriver(const QVariant &value, ParamType type) const;
    QVariant toDriver(const BindValue &v) const;
    // Value read from the engine as the dataset keeps it (dates as QDate/QDateTime).
    virtual QVariant fromDriver(const QVariant &v, FieldType declared) const = 0;
    // Whether fromDriver can change a value of a column of that declared type
    // (a column for which it cannot is read as the engine gave it).
    virtual bool convertsFromDriver(FieldType declared) const = 0;

    // Called on each new session right after it opened.
    virtual void initSession(QSqlDatabase &session) const = 0;

    static std::unique_ptr<Dialect> forDriver(const QString &driverName);

protected:
    // What stands before the number of a parameter marker ('$' gives $1).
    virtual QChar parameterPrefix() const = 0;
    static void checkIdentifier(const QString &qualifiedName);
};

} // namespace db
