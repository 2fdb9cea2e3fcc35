#pragma once

// Query: the statement every layer above runs, and the rows it read. A
// statement is written once, as lines with named parameters (":NAME", one value
// per distinct name, "::" a literal colon), in the suite's Oracle spelling; the
// layer parses it once per text, the dialect gives the engine's text, and the
// calling thread's session keeps it prepared for its next run (see README.md
// in this folder). The rows are held in memory with a current row, and may be
// edited there: an UpdateSql object writes them back at once on post, or all
// together on applyUpdates with cached updates; a modify or delete that does
// not find exactly the row as read is a lost edit and fails, the change kept.
// It runs on the session of the thread that runs it.

#include "FieldType.h"
#include "Param.h"
#include "StatementResult.h"
#include "StatementText.h"

#include <QHash>
#include <QStringList>
#include <QVariant>
#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "DatabaseError.h"

namespace db {

class Database;
class EngineSession;
struct BatchStatement;
class Query;
class DisplayNames;
enum class Engine;

struct FieldDef {
    QString name;         // as the engine returned it
    QString displayName;  // as written in the statement (quoted aliases exact)
    FieldType type = FieldType::Unknown;
};

// Statements that write cached rows back: parameters named after a column take
// the row's current value, OLD_ + column the value as read.
struct UpdateSql {
    QStringList insertSql;
    QStringList modifySql;
    QStringList deleteSql;
};

// A field of the current row.
class Field {
public:
    Field(Query *q, int index) : m_q(q), m_index(index) {}
    const FieldDef &def() const;
    const QString &name() const { return def().name; }
    QVariant value() const;
    QVariant oldValue() const;
    bool isNull() const;
    QString asString() const;
    double asFloat() const;
    qlonglong asInteger() const;
    QDateTime asDateTime() const;
    QDate asDate() const;
    // Only while the dataset is being edited or inserted.
    void setValue(const QVariant &v);
    // A number of exactly these types is kept as it is, without a variant
    // made and freed for it (any other type goes through QVariant).
    template <class T>
        requires std::same_as<T, double> || std::same_as<T, qlonglong>
    void setValue(T v)
    {
        setNumber(v);
    }
    void clear() { setValue(QVariant()); }
    int index() const { return m_index; }

private:
    void setNumber(double v);
    void setNumber(qlonglong v);
    Query *m_q;
    int m_index;
};

// A statement held as lines of text, with named parameters, and the rows it
// returned kept in memory with a current row. Written rows go back through an
// UpdateSql object: at once on post, or, with cached updates, on applyUpdates.
// A modify or delete statement must find exactly the row that was read; when it
// finds none (another session deleted or changed it) or several, the write
// fails with "Record changed or deleted by another user" and the change stays
// pending. Writes outside an explicit transaction run in one of their own.
class Query {
public:
    enum class State { Inactive, Browse, Edit, Insert };
    enum class RowStatus { Unchanged, Modified, Inserted, Deleted };

    explicit Query(QString databaseAlias = QStringLiteral("Data_Base"));
    ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    // -- statement --
    QStringList &sql();
    const QStringList &sql() const { return m_sql; }
    void setSql(const QStringList &lines);
    void setSql(const QString &text);
    QString text() const { return m_sql.join(u'\n'); }
    void setDatabaseAlias(const QString &alias);
    const QString &databaseAlias() const { return m_alias; }
    Database &database() const;
    // Parses the text; returns the parameter names in order of appearance.
    QStringList prepare();
    ParamList &params();
    Param &paramByName(QAnyStringView name)
    {
        ensureParsed();
        return m_params.byName(name);
    }

    // -- running --
    void open();
    void close();
    void refresh();   // close and open again, keeping parameters
    // Runs a statement that returns no rows; returns the rows affected.
    int execSql();
    bool isActive() const { return m_state != State::Inactive; }

    // -- rows --
    int recordCount() const;
    bool isEmpty() const { return recordCount() == 0; }
    int recNo() const { return m_current; }
    void first();
    void last();
    void next();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    void setRecNo(int row);
    // Positions on the first row whose columns equal the values (numbers by
    // value, texts exactly or, with caseInsensitive, without regard to case).
    bool locate(const QStringList &fields, const QVariantList &values, bool caseInsensitive = false);

    // -- fields --
    int fieldCount() const { return int(m_fields.size()); }
    const std::vector<FieldDef> &fieldDefs() const { return m_fields; }
    int fieldIndex(QAnyStringView name) const;   // -1 when missing
    Field fieldByName(QAnyStringView name);      // throws when missing
    Field field(int index);
    QVariant value(int row, int column) const;

    // -- editing --
    State state() const { return m_state; }
    void edit();
    void insert();
    void append();
    void post();
    void cancel();
    void deleteRow();
    // True when the row being edited or inserted differs from what was read.
    bool currentRowChanged() const;

    // -- rows held, changed without a whole run --
    // Drops every row held, leaving the dataset as a run that returned none
    // would (its columns stay; afterOpen is not run): for a caller that knows
    // the statement finds nothing. Only while browsing, with no changes pending.
    void discardRows();
    // Replaces the held rows whose keyField equals key by the rows of fresh (a
    // dataset with the same columns, opened on those rows only), each put
    // where orderField places it (descending when asked; before held rows of
    // equal order). The rows are as read, nothing pending; the dataset is on
    // its first row, as after an open (afterOpen is not run: views are told by
    // their owner). Only while browsing, with no changes pending.
    void renewRows(const QString &keyField, const QVariant &key, const Query &fresh, const QString &orderField,
                   bool descending);

    // -- several statements in one exchange with the server --
    // Opens each dataset as open() would, their statements sent together
    // where the engine allows it (PostgreSQL pipelines them; SQLite runs them
    // in turn). With startTransaction the database's transaction starts
    // first, in the same exchange. On a failure the error names the failed
    // statement, the datasets of the call are left as they were, and a
    // transaction the call started stays open for the caller to roll back.
    // The datasets share one database.
    static void openTogether(const std::vector<Query *> &datasets, bool startTransaction = false);
    // Commits the database's transaction and then opens the datasets, in one
    // exchange. A failed commit throws, the datasets left as they were. When
    // the commit went through and a read failed, that failure is returned
    // instead (the datasets are as they were); nothing when all went well.
    // Outside a transaction it only reads.
    [[nodiscard]] static std::optional<DatabaseError> commitAndOpen(const std::vector<Query *> &datasets);
    // Writes the pending changes of each cached dataset as applyUpdates
    // would, their statements sent together. A modify or delete that does not
    // find exactly its row fails the call ("Record changed or deleted by
    // another user") with every change still pending. Outside a transaction
    // the writes run in one of their own, all or nothing.
    static void applyTogether(const std::vector<Query *> &datasets);
    // Inside a transaction: the writes of applyTogether, the commit and the
    // reads of commitAndOpen, in one exchange. A failed write (a lost edit
    // among them, checked before the commit runs) or commit throws, every
    // change still pending and the transaction left for the caller to roll
    // back; a failed read after a good commit is returned. The writers'
    // changes stay pending for the caller to let go (commitUpdates).
    // Outside a transaction: applyTogether, then commitAndOpen.
    [[nodiscard]] static std::optional<DatabaseError> applyCommitAndOpen(const std::vector<Query *> &writers,
                                                                         const std::vector<Query *> &readers);

    // -- cached updates --
    // The engine plans the statement once, for whatever values it runs with.
    // PostgreSQL otherwise plans each run for its values for as long as it
    // judges that cheaper; for a statement that finds rows by their keys in
    // a join of many tables, planning costs more than any plan saves.
    void setGenericPlan(bool on) { m_genericPlan = on; }
    bool genericPlan() const { return m_genericPlan; }

    void setCachedUpdates(bool on) { m_cached = on; }
    bool cachedUpdates() const { return m_cached; }
    void setUpdateObject(UpdateSql *u) { m_update = u; }
    UpdateSql *updateObject() const { return m_update; }
    bool updatesPending() const;
    RowStatus rowStatus() const;
    void applyUpdates();
    void commitUpdates();
    void cancelUpdates();

    // -- events --
    std::function<void(Query &)> afterOpen;
    std::function<void(Query &)> afterInsert;
    std::function<void(Query &)> beforePost;
    std::function<void(Query &)> afterPost;
    std::function<void(Query &)> afterDelete;
    std::function<void(Query &)> afterScroll;
    std::function<void(Query &)> afterClose;

private:
    friend class Field;
    struct Row {
        std::vector<QVariant> values;
        // The fields changed since the row was read, each with its value as
        // read: only what an edit changes is kept apart (most rows are never
        // edited, and an edit mostly changes few fields). An inserted row was
        // never read: each of its values as read is null.
        std::vector<std::pair<size_t, QVariant>> before;
        RowStatus status = RowStatus::Unchanged;

        const QVariant &asRead(size_t field) const
        {
            return before.empty() && status != RowStatus::Inserted ? values[field] : changedAsRead(field);
        }
        const QVariant &changedAsRead(size_t field) const;
        // Whether some value may differ from the row as read.
        bool differs() const { return status == RowStatus::Inserted || !before.empty(); }
        void change(size_t field, const QVariant &v);
        template <class N>
        void changeNumber(size_t field, N v);
        // The field's current value, its value as read kept apart first
        // when this is its first change.
        QVariant &changing(size_t field);
        // Puts the values as read back.
        void restore();
        // The row is as read again: its values are its original ones.
        void settle()
        {
            before.clear();
            status = RowStatus::Unchanged;
        }
    };
    // What an edit can go back to: the row's status and, when it already
    // differed from the row as read, its values and changes before the edit
    // (else going back is restoring the row as read).
    struct EditBackup {
        std::vector<QVariant> values;
        std::vector<std::pair<size_t, QVariant>> before;
        bool ownValues = false;
        RowStatus status = RowStatus::Unchanged;
    };

    // An update statement as the engine runs it, with the column each of its
    // parameters takes its value from (current or as read).
    struct WriteStatement {
        const QStringList *source;  // the update object's list ...
        QStringList lines;          // ... as it was when parsed
        StatementText engineText;
        std::vector<QString> names;  // of the parameters, as in the statement
        std::vector<std::pair<int, bool>> columns;  // column index, value as read
    };

    void ensureParsed()
    {
        // Lines not touched since the last parse are the same shared list (a
        // list shared with another is never changed in place).
        if (!m_parsedValid || m_sql.constData() != m_parsedLines.constData() || m_sql.size() != m_parsedLines.size())
            parse();
    }
    void parse();
    void run(bool keep, StatementResult &out);
    // Binds the parameters' values and finds the engine's text, for a run.
    void bindForRun();
    // Takes the rows of a run of the statement: the dataset is open on them.
    void takeRows(StatementResult &result);
    // The reads of the datasets as one batch.
    static std::vector<BatchStatement> readBatch(const std::vector<Query *> &datasets,
                                                 std::vector<StatementResult> &results);
    // Opens each dataset on its rows of a batch that went well.
    static void takeAll(const std::vector<Query *> &datasets, std::vector<StatementResult> &results);
    // Runs the batch, then the commit when all of it went well, then the
    // readers' statements, in one exchange (see commitAndOpen).
    static std::optional<DatabaseError> commitThenRead(EngineSession &session, std::vector<BatchStatement> batch,
                                                       const std::vector<Query *> &readers);
    // The writes of the pending changes of datasets, as one batch.
    struct WriteBatch;
    static void writeBatch(const std::vector<Query *> &datasets, WriteBatch &out);
    // The update statement kept for these lines, parsed now if new.
    WriteStatement &writeStatementFor(const QStringList &statement);
    // The values a write statement takes from a row, in its parameters' order.
    static void bindWrite(const WriteStatement &statement, const Row &row, std::vector<BindValue> &out);
    EngineSession &engineSession();
    EngineSession &findEngineSession(Database &db, quint64 generation, Qt::HANDLE thread);
    // Parses an update statement not yet kept for its list and keeps it.
    WriteStatement &writeStatement(const QStringList &statement);
    // Checked on every edit and field change: inline, with the throw apart.
    void requireBrowse(const char *what) const
    {
        if (m_state == State::Inactive) [[unlikely]]
            closedDataset(what);
    }
    [[noreturn]] static void closedDataset(const char *what);
    void leaveRow(const char *what);
    void insertRowAt(int at);
    void requireEditing() const
    {
        if (m_state != State::Edit && m_state != State::Insert) [[unlikely]]
            notEditing();
    }
    [[noreturn]] static void notEditing();
    void applyRow(Row &row, EngineSession &session);
    int writeRow(const QStringList &statement, const Row &row, EngineSession &session);
    static void requireOneRow(int affected);
    [[noreturn, gnu::cold, gnu::noinline]] static void lostRow(int affected);
    template <class F>
    void inOwnTransaction(F &&write);
    void scrolled();
    // Compares names folded to lower case (any name a fast look did not find).
    int fieldIndexFolded(QAnyStringView name, bool keyed) const;
    [[noreturn, gnu::cold]] static void fieldNotFound(QAnyStringView name);
    QString displayNameFor(const QString &engineName);
    const QVariant &valueBeforeEdit(size_t field) const;

    QString m_alias;
    QStringList m_sql;
    bool m_parsedValid = false;
    QString m_parsedText;
    StatementText m_executable;  // the text as the engine receives it
    Engine m_executableEngine{};
    std::shared_ptr<DisplayNames> m_displayNames;  // of the parsed text
    ParamList m_params;
    std::vector<BindValue> m_values;  // of the statement being run
    StatementResult m_written;        // of the last statement run for its effect
    std::vector<WriteStatement> m_writes;
    std::shared_ptr<const std::vector<ResultColumn>> m_writesColumns;  // the columns m_writes were parsed for
    // Those of the columns the dataset had before (see Parse): a dataset that
    // goes back and forth between two texts writes the rows of each again.
    std::vector<WriteStatement> m_otherWrites;
    std::shared_ptr<const std::vector<ResultColumn>> m_otherWritesColumns;
    // What a parse found of a text, kept for the text the dataset had before.
    struct Parse {
        QStringList lines;
        QString text;
        QStringList names;
        std::shared_ptr<DisplayNames> displayNames;
        StatementText executable;
        Engine engine{};
    };
    Parse m_otherParse;
    QStringList m_parsedLines;
    mutable Database *m_database = nullptr;
    mutable quint64 m_databaseGeneration = 0;
    // The calling thread's engine session, found once while no session goes.
    EngineSession *m_engine = nullptr;
    const Database *m_engineDatabase = nullptr;
    Qt::HANDLE m_engineThread = nullptr;
    quint64 m_engineGeneration = 0;

    std::vector<FieldDef> m_fields;
    // The fields as named for these columns of this text, kept while the
    // dataset is closed: reopened on the same columns, it names them so again.
    std::vector<FieldDef> m_named;
    std::shared_ptr<const std::vector<ResultColumn>> m_namedColumns;
    std::shared_ptr<DisplayNames> m_namedDisplay;
    std::shared_ptr<const std::vector<ResultColumn>> m_columns;  // the fields as the engine described them
    mutable size_t m_lastFieldFound = 0;  // by fieldIndex, tried first next time
    // Names asked for in another spelling than the engine's (on PostgreSQL,
    // which folds unquoted names, nearly every name a caller writes), each
    // with the field it found, for the columns they were found among: the
    // next lookup of the same spelling compares it exactly instead of
    // folding it. Kept while the same statement's columns come back.
    mutable std::vector<std::pair<QString, int>> m_foldedFound;
    mutable std::shared_ptr<const std::vector<ResultColumn>> m_foldedColumns;
    std::vector<Row> m_rows;
    std::vector<Row> m_deleted;
    int m_current = -1;
    bool m_eof = true;
    bool m_bof = true;
    State m_state = State::Inactive;
    EditBackup m_editBackup;
    bool m_cached = false;
    bool m_genericPlan = false;
    UpdateSql *m_update = nullptr;
};

} // namespace db
