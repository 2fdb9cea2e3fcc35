#include "Query.h"

#include "Database.h"
#include "DatabaseError.h"
#include "DisplayNames.h"
#include "EngineSession.h"
#include "HotPath.h"
#include "NameMatch.h"
#include "SqlParameters.h"

#include <QThread>
#include <algorithm>
#include <cmath>

namespace db {

namespace {

// The most names in another spelling a dataset remembers (see m_foldedFound).
constexpr size_t kFoldedKept = 128;

// The type of an expression column, from what its values show.
FieldType fieldTypeOf(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        return FieldType::Integer;
    case QMetaType::Bool:
        return FieldType::Boolean;
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldType::Float;
    case QMetaType::QDate:
        return FieldType::Date;
    case QMetaType::QDateTime:
        return FieldType::DateTime;
    case QMetaType::QByteArray:
        return FieldType::Blob;
    case QMetaType::QString:
        return FieldType::String;
    default:
        return FieldType::Unknown;
    }
}

// Whether a variant holds nothing or a number inside itself: then it has
// nothing to free or share, and its bytes are the whole value.
bool heldPlainly(const QVariant::Private &d)
{
    if (d.is_shared)
        return false;
    const QtPrivate::QMetaTypeInterface *type = d.typeInterface();
    return !type || type == QMetaType::fromType<double>().iface() || type == QMetaType::fromType<qlonglong>().iface();
}

// to = from. An edit mostly puts a number where a number was: that is copied
// byte for byte, without the general copy (which clears the value first and
// copies through the type's own routines).
void assignValue(QVariant &to, const QVariant &from)
{
    QVariant::Private &t = to.data_ptr();
    const QVariant::Private &f = from.data_ptr();
    if (heldPlainly(t) && heldPlainly(f))
        t = f;
    else
        to = from;
}

bool sameValue(const QVariant &a, const QVariant &b, bool caseInsensitive)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    const auto numeric = [](const QVariant &v) {
        switch (v.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::Bool:
            return true;
        default:
            return false;
        }
    };
    if (numeric(a) && numeric(b))
        return a.toDouble() == b.toDouble();
    if (numeric(a) || numeric(b)) {
        bool ok = false;
        const double x = (numeric(a) ? b : a).toString().trimmed().toDouble(&ok);
        return ok && x == (numeric(a) ? a : b).toDouble();
    }
    return a.toString().compare(b.toString(), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
}

} // namespace

// ---- Field ----

const FieldDef &Field::def() const { return m_q->m_fields.at(size_t(m_index)); }

QVariant Field::value() const
{
    if (m_q->m_current < 0 || m_q->m_current >= int(m_q->m_rows.size()))
        return QVariant();
    return m_q->m_rows[size_t(m_q->m_current)].values[size_t(m_index)];
}

QVariant Field::oldValue() const
{
    if (m_q->m_current < 0 || m_q->m_current >= int(m_q->m_rows.size()))
        return QVariant();
    return m_q->m_rows[size_t(m_q->m_current)].asRead(size_t(m_index));
}

bool Field::isNull() const { return value().isNull(); }

QString Field::asString() const
{
    const QVariant v = value();
    if (v.isNull())
        return {};
    return v.toString();
}

double Field::asFloat() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0.0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        throw DatabaseError(QStringLiteral("'%1' is not a valid floating point value").arg(v.toString()));
    return d;
}

qlonglong Field::asInteger() const
{
    const QVariant v = value();
    if (v.isNull())
        return 0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        throw DatabaseError(QStringLiteral("'%1' is not a valid integer value").arg(v.toString()));
    return qlonglong(std::llround(d));
}

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    if (v.metaType().id() == QMetaType::QDate)
        return v.toDate().startOfDay();
    return v.toDateTime();
}

QDate Field::asDate() const
{
    const QVariant v = value();
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return v.toDate();
}

VELKO_HOT_PATH void Field::setValue(const QVariant &v)
{
    m_q->requireEditing();
    m_q->m_rows.at(size_t(m_q->m_current)).change(size_t(m_index), v);
}

VELKO_HOT_PATH void Field::setNumber(double v)
{
    m_q->requireEditing();
    m_q->m_rows.at(size_t(m_q->m_current)).changeNumber(size_t(m_index), v);
}

VELKO_HOT_PATH void Field::setNumber(qlonglong v)
{
    m_q->requireEditing();
    m_q->m_rows.at(size_t(m_q->m_current)).changeNumber(size_t(m_index), v);
}

// ---- Query::Row ----

[[gnu::always_inline]] inline const QVariant &Query::Row::changedAsRead(size_t field) const
{
    static const QVariant never;
    if (status == RowStatus::Inserted)
        return never;
    for (const auto &[f, v] : before)
        if (f == field)
            return v;
    return values[field];
}

[[gnu::always_inline]] inline QVariant &Query::Row::changing(size_t field)
{
    QVariant &current = values.at(field);
    if (status != RowStatus::Inserted && std::none_of(before.begin(), before.end(), [field](const auto &b) {
            return b.first == field;
        })) {
        // A number is copied, so that the field keeps a variant of its type
        // to take the new value in place.
        QVariant &read = before.emplace_back(field, QVariant()).second;
        if (heldPlainly(current.data_ptr()))
            read.data_ptr() = current.data_ptr();
        else
            read = std::move(current);
    }
    return current;
}

[[gnu::always_inline]] inline void Query::Row::change(size_t field, const QVariant &v)
{
    assignValue(changing(field), v);
}

template <class N>
[[gnu::always_inline]] inline void Query::Row::changeNumber(size_t field, N v)
{
    // In place when the field holds a value of that type, as QVariant(v) would.
    QVariant &current = changing(field);
    QVariant::Private &d = current.data_ptr();
    if (!d.is_shared && d.typeInterface() == QMetaType::fromType<N>().iface()) {
        *static_cast<N *>(const_cast<void *>(current.constData())) = v;
        d.is_null = false;
    } else {
        current = QVariant(v);
    }
}

void Query::Row::restore()
{
    for (auto &[f, v] : before)
        values[f] = std::move(v);
    before.clear();
}

// ---- Query ----

Query::Query(QString databaseAlias) : m_alias(std::move(databaseAlias)) {}

Query::~Query() = default;

QStringList &Query::sql()
{
    return m_sql;
}

void Query::setSql(const QStringList &lines)
{
    if (isActive())
        close();
    m_sql = lines;
}

void Query::setSql(const QString &text)
{
    // The text the dataset has, or had before: the lines parsed for it serve
    // again, without splitting and parsing a long text at each run.
    if (m_parsedValid && m_sql.constData() == m_parsedLines.constData() && m_sql.size() == m_parsedLines.size()) {
        if (text == m_parsedText) {
            if (isActive())
                close();
            return;
        }
        if (!m_otherParse.lines.isEmpty() && text == m_otherParse.text) {
            setSql(m_otherParse.lines);
            return;
        }
    }
    setSql(text.split(u'\n'));
}

VELKO_HOT_PATH Database &Query::database() const
{
    // Found by alias once while no connection comes or goes.
    const quint64 generation = Database::registryGeneration();
    if (!m_database || generation != m_databaseGeneration) [[unlikely]] {
        m_database = &Database::byAlias(m_alias);
        m_databaseGeneration = generation;
    }
    return *m_database;
}

[[gnu::always_inline]] inline EngineSession &Query::engineSession()
{
    // The generation is read before a lookup: a session dropped since then
    // is not remembered.
    Database &db = database();
    const quint64 generation = Database::sessionGeneration();
    const Qt::HANDLE self = QThread::currentThreadId();
    if (m_engine && m_engineDatabase == &db && m_engineGeneration == generation && m_engineThread == self) [[likely]]
        return *m_engine;
    return findEngineSession(db, generation, self);
}

EngineSession &Query::findEngineSession(Database &db, quint64 generation, Qt::HANDLE thread)
{
    m_engine = &db.engineSession();
    m_engineDatabase = &db;
    m_engineGeneration = generation;
    m_engineThread = thread;
    return *m_engine;
}

void Query::setDatabaseAlias(const QString &alias)
{
    m_alias = alias;
    m_database = nullptr;
}

void Query::parse()
{
    // Equal lines or text leave the parse as it is; the lines are shared
    // from then on, so the next look finds them at once.
    if (m_parsedValid && m_parsedLines == m_sql) {
        m_parsedLines = m_sql;
        return;
    }
    // A dataset that goes back and forth between two texts (a day's rows,
    // then one row) keeps what it found of the other one.
    const bool other = m_parsedValid && m_otherParse.lines == m_sql;
    const QString source = other ? m_otherParse.text : text();
    if (!other && m_parsedValid && source == m_parsedText) {
        m_parsedLines = m_sql;
        return;
    }
    Parse current{m_parsedLines, m_parsedText, m_params.names(), std::move(m_displayNames), std::move(m_executable),
                  m_executableEngine};
    if (m_parsedValid && m_otherParse.text == source) {
        std::swap(current, m_otherParse);
        m_params.reset(current.names);
        m_displayNames = std::move(current.displayNames);
        m_executable = std::move(current.executable);
        m_executableEngine = current.engine;
    } else {
        if (m_parsedValid)
            m_otherParse = std::move(current);
        m_params.reset(parseSqlParameters(source).names);
        m_displayNames.reset();
        m_executable = StatementText();
    }
    m_parsedLines = m_sql;
    m_parsedText = source;
    m_parsedValid = true;
    // The writes stay with the columns they were parsed for (see takeRows).
}

QStringList Query::prepare()
{
    ensureParsed();
    return m_params.names();
}

ParamList &Query::params()
{
    ensureParsed();
    return m_params;
}

void Query::run(bool keep, StatementResult &out)
{
    bindForRun();
    if (m_genericPlan && keep) {
        const BatchStatement one{&m_executable, &m_values, &out, true};
        engineSession().runBatch({&one, 1});
        return;
    }
    engineSession().run(m_executable, m_values, keep, out);
}

void Query::bindForRun()
{
    // One value per distinct name, in the order of the engine's marker numbers.
    const int count = m_params.count();
    m_values.clear();
    for (int i = 0; i < count; ++i) {
        const Param &p = m_params.at(i);
        if (!p.isBound())
            throw DatabaseError(QStringLiteral("Parameter '%1' has no value").arg(p.name()));
        m_values.emplace_back(p);
    }
    Database &db = database();
    const Dialect &dialect = db.dialect();
    if (m_executable.isEmpty() || m_executableEngine != dialect.engine()) {
        m_executable = StatementText(dialect.engineStatement(m_parsedText).text);
        m_executableEngine = dialect.engine();
    }
}

void Query::open()
{
    if (isActive())
        close();
    ensureParsed();
    StatementResult result;
    run(true, result);
    takeRows(result);
}

void Query::takeRows(StatementResult &result)
{
    // Update statements name columns by their place: kept while the rows
    // come with the very same columns.
    if (result.columns != m_writesColumns) {
        if (result.columns && result.columns == m_otherWritesColumns) {
            std::swap(m_writes, m_otherWrites);
            std::swap(m_writesColumns, m_otherWritesColumns);
        } else {
            m_otherWrites = std::move(m_writes);
            m_otherWritesColumns = std::move(m_writesColumns);
            m_writes.clear();
            m_writesColumns = result.columns;
        }
    }

    const Dialect &dialect = database().dialect();
    m_columns = result.columns;
    const std::vector<ResultColumn> &columns = *m_columns;
    const size_t cols = columns.size();
    // The names depend on the columns and the text alone: a statement run
    // again takes those it had, without looking each spelling up again.
    const bool named = m_columns && m_namedColumns == m_columns && m_namedDisplay == m_displayNames
                       && m_named.size() == cols;
    if (named)
        m_fields = m_named;
    else
        m_fields.resize(cols);
    // Columns whose values the dialect may change, and those whose type is
    // still to be told from their first value.
    std::vector<size_t> converted;
    std::vector<size_t> untyped;
    for (size_t c = 0; c < cols; ++c) {
        FieldDef &f = m_fields[c];
        if (!named) {
            f.name = columns[c].name;
            f.displayName = dialect.foldsNames() ? displayNameFor(f.name) : f.name;
        }
        f.type = columns[c].declared;
        if (dialect.convertsFromDriver(f.type))
            converted.push_back(c);
        if (f.type == FieldType::Unknown)
            untyped.push_back(c);
    }
    m_rows.clear();
    m_deleted.clear();
    m_rows.reserve(result.rows.size());
    for (std::vector<QVariant> &values : result.rows) {
        for (size_t c : converted)
            values[c] = dialect.fromDriver(values[c], columns[c].declared);
        if (!untyped.empty()) {
            std::erase_if(untyped, [&](size_t c) {
                if (values[c].isNull())
                    return false;
                m_fields[c].type = fieldTypeOf(values[c]);
                return true;
            });
        }
        m_rows.push_back(Row{std::move(values), {}, RowStatus::Unchanged});
    }
    if (!named) {
        m_named = m_fields;
        m_namedColumns = m_columns;
        m_namedDisplay = m_displayNames;
    }

    m_state = State::Browse;
    m_current = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    if (afterOpen)
        afterOpen(*this);
}

QString Query::displayNameFor(const QString &engineName)
{
    // The spelling depends on the text only: found once per text and column.
    if (!m_displayNames)
        m_displayNames = DisplayNames::of(m_parsedText);
    return m_displayNames->spelling(engineName);
}

void Query::close()
{
    const bool wasActive = isActive();
    m_rows.clear();
    m_deleted.clear();
    m_fields.clear();
    m_columns.reset();
    m_current = -1;
    m_eof = m_bof = true;
    m_state = State::Inactive;
    if (wasActive && afterClose)
        afterClose(*this);
}

void Query::refresh()
{
    close();
    open();
}

int Query::execSql()
{
    // A statement with parameters is kept prepared for its next run; one
    // without (DDL, a block) runs once as it is.
    ensureParsed();
    run(m_params.count() > 0, m_written);
    m_written.rows.clear();  // what a statement run for its effect returned is not kept
    return int(m_written.affected);
}

int Query::recordCount() const { return int(m_rows.size()); }

void Query::closedDataset(const char *what)
{
    throw DatabaseError(QStringLiteral("Cannot %1 a closed dataset").arg(QLatin1String(what)));
}

void Query::scrolled()
{
    if (afterScroll)
        afterScroll(*this);
}

void Query::leaveRow(const char *what)
{
    requireBrowse(what);
    if (m_state == State::Edit || m_state == State::Insert)
        post();
}

void Query::first()
{
    leaveRow("move in");
    m_current = m_rows.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.empty();
    scrolled();
}

void Query::last()
{
    leaveRow("move in");
    m_current = int(m_rows.size()) - 1;
    m_eof = true;
    m_bof = m_rows.empty();
    scrolled();
}

void Query::next()
{
    leaveRow("move in");
    m_bof = false;
    m_eof = m_current + 1 >= int(m_rows.size());
    if (!m_eof)
        ++m_current;
    scrolled();
}

void Query::setRecNo(int row)
{
    requireBrowse("move in");
    if (row < 0 || row >= int(m_rows.size()))
        return;
    leaveRow("move in");
    m_current = row;
    m_bof = m_eof = false;
    scrolled();
}

bool Query::locate(const QStringList &fields, const QVariantList &values, bool caseInsensitive)
{
    requireBrowse("search");
    if (fields.size() != values.size())
        throw DatabaseError(QStringLiteral("Locate needs one value per field"));
    std::vector<int> idx;
    for (const QString &f : fields) {
        const int i = fieldIndex(f);
        if (i < 0)
            throw DatabaseError(QStringLiteral("Field '%1' not found").arg(f));
        idx.push_back(i);
    }
    for (int r = 0; r < int(m_rows.size()); ++r) {
        bool match = true;
        for (size_t k = 0; k < idx.size() && match; ++k)
            match = sameValue(m_rows[size_t(r)].values[size_t(idx[k])], values[qsizetype(k)], caseInsensitive);
        if (match) {
            setRecNo(r);
            return true;
        }
    }
    return false;
}

VELKO_HOT_PATH int Query::fieldIndex(QAnyStringView name) const
{
    // The result's columns keep the keys of the fields' names, and tell
    // which names no other field has.
    const bool keyed = m_columns && m_columns->size() == m_fields.size();
    if (keyed) {
        // A caller mostly asks for the same field again and again: the one
        // found last is tried first.
        // A caller mostly spells a name as the statement does: the engine's
        // spelling (folded on PostgreSQL) and the statement's are both tried.
        const int alike = name.visit([this](auto v) {
            const auto spelled = [&](size_t i) {
                return (spelledAlikeView(m_fields[i].name, v) || spelledAlikeView(m_fields[i].displayName, v))
                       && (*m_columns)[i].uniqueName;
            };
            // From the field found last on: a caller mostly asks for the same
            // field again, or for the next ones in the statement's order.
            const size_t n = m_fields.size();
            const size_t last = m_lastFieldFound < n ? m_lastFieldFound : 0;
            for (size_t k = 0; k < n; ++k) {
                const size_t i = last + k < n ? last + k : last + k - n;
                if (spelled(i))
                    return int(i);
            }
            return -1;
        });
        if (alike >= 0) [[likely]] {
            m_lastFieldFound = size_t(alike);
            return alike;
        }
    }
    return fieldIndexFolded(name, keyed);
}

int Query::fieldIndexFolded(QAnyStringView name, bool keyed) const
{
    if (keyed) {
        if (m_foldedColumns != m_columns) {
            m_foldedFound.clear();
            m_foldedColumns = m_columns;
        }
        const int known = name.visit([this](auto v) {
            for (const auto &[spelled, index] : m_foldedFound)
                if (spelledAlikeView(spelled, v))
                    return index;
            return -1;
        });
        if (known >= 0)
            return known;
    }
    const NameProbe probe(name);
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (keyed ? probe.matches(m_fields[i].name, (*m_columns)[i].key) : sameName(m_fields[i].name, name)) {
            // A bounded number: names built at run time would grow it without end.
            if (keyed && m_foldedFound.size() < kFoldedKept)
                m_foldedFound.emplace_back(name.toString(), int(i));
            return int(i);
        }
    }
    return -1;
}

VELKO_HOT_PATH Field Query::fieldByName(QAnyStringView name)
{
    const int i = fieldIndex(name);
    if (i < 0) [[unlikely]]
        fieldNotFound(name);
    return Field(this, i);
}

void Query::fieldNotFound(QAnyStringView name)
{
    throw DatabaseError(QStringLiteral("Field '%1' not found").arg(name.toString()));
}

Field Query::field(int index)
{
    if (index < 0 || index >= fieldCount())
        throw DatabaseError(QStringLiteral("Field index %1 out of range").arg(index));
    return Field(this, index);
}

QVariant Query::value(int row, int column) const
{
    if (row < 0 || row >= int(m_rows.size()) || column < 0 || column >= fieldCount())
        return QVariant();
    return m_rows[size_t(row)].values[size_t(column)];
}

const QVariant &Query::valueBeforeEdit(size_t field) const
{
    return m_editBackup.ownValues ? m_editBackup.values[field] : m_rows[size_t(m_current)].asRead(field);
}

void Query::notEditing()
{
    throw DatabaseError(QStringLiteral("Dataset not in edit or insert mode"));
}

VELKO_HOT_PATH void Query::edit()
{
    requireBrowse("edit");
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (m_current < 0)
        throw DatabaseError(QStringLiteral("Cannot edit an empty dataset"));
    Row &row = m_rows[size_t(m_current)];
    m_editBackup.status = row.status;
    // Fields changed from here on are kept apart as they change; a row that
    // already differs from the row as read needs its values kept as they are.
    m_editBackup.ownValues = row.differs();
    if (m_editBackup.ownValues) {
        m_editBackup.values = row.values;
        m_editBackup.before = row.before;
    }
    m_state = State::Edit;
}

void Query::insertRowAt(int at)
{
    Row row;
    row.values.resize(m_fields.size());
    row.status = RowStatus::Inserted;
    m_rows.insert(m_rows.begin() + at, std::move(row));
    m_current = at;
    m_eof = m_bof = false;
    m_state = State::Insert;
    if (afterInsert)
        afterInsert(*this);
}

void Query::insert()
{
    leaveRow("insert into");
    insertRowAt(m_current < 0 ? 0 : m_current);
}

void Query::append()
{
    leaveRow("append to");
    insertRowAt(int(m_rows.size()));
}

VELKO_HOT_PATH void Query::post()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    if (beforePost)
        beforePost(*this);
    Row &row = m_rows[size_t(m_current)];
    const State was = m_state;
    if (was == State::Edit && row.status == RowStatus::Unchanged)
        row.status = RowStatus::Modified;
    if (!m_cached && m_update) {
        try {
            inOwnTransaction([&](EngineSession &session) { applyRow(row, session); });
        } catch (...) {
            if (was == State::Edit && m_editBackup.status == RowStatus::Unchanged)
                row.status = RowStatus::Unchanged;
            throw;  // the row stays in edit or insert mode so nothing typed is lost
        }
        row.settle();
    } else if (!m_cached) {
        row.settle();
    }
    m_state = State::Browse;
    if (afterPost)
        afterPost(*this);
}

void Query::cancel()
{
    if (m_state == State::Edit) {
        Row &row = m_rows[size_t(m_current)];
        if (m_editBackup.ownValues) {
            row.values = m_editBackup.values;
            row.before = m_editBackup.before;
        } else {
            row.restore();
        }
        row.status = m_editBackup.status;
    } else if (m_state == State::Insert) {
        m_rows.erase(m_rows.begin() + m_current);
        if (m_current >= int(m_rows.size()))
            m_current = int(m_rows.size()) - 1;
        m_eof = m_rows.empty();
    } else {
        return;
    }
    m_state = State::Browse;
}

void Query::deleteRow()
{
    requireBrowse("delete from");
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit)
        cancel();
    if (m_current < 0)
        throw DatabaseError(QStringLiteral("Cannot delete from an empty dataset"));
    Row row = m_rows[size_t(m_current)];
    if (!m_cached && m_update) {
        row.status = RowStatus::Deleted;
        inOwnTransaction([&](EngineSession &session) { applyRow(row, session); });
    } else if (m_cached && row.status != RowStatus::Inserted) {
        row.status = RowStatus::Deleted;
        m_deleted.push_back(std::move(row));
    }
    m_rows.erase(m_rows.begin() + m_current);
    if (m_current >= int(m_rows.size()))
        m_current = int(m_rows.size()) - 1;
    m_eof = m_rows.empty();
    if (afterDelete)
        afterDelete(*this);
}

bool Query::currentRowChanged() const
{
    if (m_state == State::Inactive || m_current < 0 || m_rows.empty())
        return false;
    if (m_state != State::Edit && m_state != State::Insert)
        return false;
    const Row &row = m_rows[size_t(m_current)];
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const QVariant &v = row.values[i];
        const bool large = m_fields[i].type == FieldType::Blob || m_fields[i].type == FieldType::Memo;
        if (m_state == State::Insert) {
            // A new row's large object was modified when it holds anything.
            if (!v.isNull())
                return true;
        } else if (large) {
            if (v != valueBeforeEdit(i))
                return true;
        } else if (v.toString() != valueBeforeEdit(i).toString()) {
            // Compared as text: a null and an empty text are the same.
            return true;
        }
    }
    return false;
}

bool Query::updatesPending() const
{
    if (!m_deleted.empty())
        return true;
    for (const Row &r : m_rows)
        if (r.status != RowStatus::Unchanged)
            return true;
    return false;
}

Query::RowStatus Query::rowStatus() const
{
    if (m_current < 0 || m_current >= int(m_rows.size()))
        return RowStatus::Unchanged;
    return m_rows[size_t(m_current)].status;
}

Query::WriteStatement &Query::writeStatement(const QStringList &statement)
{
    const QString written = statement.join(u'\n');
    if (written.trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("No update statement for this kind of change"));
    const ParsedSql parsed = database().dialect().engineStatement(written);
    WriteStatement w;
    w.source = &statement;
    w.lines = statement;
    w.engineText = StatementText(parsed.text);
    for (const QString &param : parsed.names) {
        // A name is a column's current value, OLD_ + column its value as read.
        bool old = false;
        int i = fieldIndex(param);
        if (i < 0 && param.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive)) {
            i = fieldIndex(param.mid(4));
            old = i >= 0;
        }
        if (i < 0)
            throw DatabaseError(QStringLiteral("Parameter '%1' has no value: no column of that name").arg(param));
        w.names.push_back(param);
        w.columns.push_back({i, old});
    }
    std::erase_if(m_writes, [&](const WriteStatement &old) { return old.source == &statement; });
    return m_writes.emplace_back(std::move(w));
}

[[gnu::always_inline]] inline int Query::writeRow(const QStringList &statement, const Row &row, EngineSession &session)
{
    // The row's values are bound where they are: a null binds as a null
    // whatever its column's type.
    WriteStatement *found = nullptr;
    for (WriteStatement &kept : m_writes)
        if (kept.source == &statement && kept.lines == statement) {
            found = &kept;
            break;
        }
    WriteStatement &w = found ? *found : writeStatement(statement);
    m_values.clear();
    for (size_t k = 0; k < w.columns.size(); ++k) {
        const auto [column, old] = w.columns[k];
        m_values.emplace_back(old ? row.asRead(size_t(column)) : row.values[size_t(column)], w.names[k]);
    }
    session.run(w.engineText, m_values, true, m_written);
    return int(m_written.affected);
}

void Query::bindWrite(const WriteStatement &statement, const Row &row, std::vector<BindValue> &out)
{
    for (size_t k = 0; k < statement.columns.size(); ++k) {
        const auto [column, old] = statement.columns[k];
        out.emplace_back(old ? row.asRead(size_t(column)) : row.values[size_t(column)], statement.names[k]);
    }
}

VELKO_HOT_PATH void Query::applyRow(Row &row, EngineSession &session)
{
    if (!m_update)
        throw DatabaseError(QStringLiteral("No update object"));
    const QStringList *statement = nullptr;
    switch (row.status) {
    case RowStatus::Inserted: statement = &m_update->insertSql; break;
    case RowStatus::Modified: statement = &m_update->modifySql; break;
    case RowStatus::Deleted: statement = &m_update->deleteSql; break;
    case RowStatus::Unchanged: return;
    }
    const int affected = writeRow(*statement, row, session);
    if (row.status != RowStatus::Inserted)
        requireOneRow(affected);
}

void Query::requireOneRow(int affected)
{
    // The row was read, so its statement must find exactly it: none means
    // another session deleted it or changed what the statement looks for;
    // several mean the statement's condition is not a key. Either way the
    // change is not what the user made, so it must not pass as done.
    if (affected != 1) [[unlikely]]
        lostRow(affected);
}

void Query::lostRow(int affected)
{
    throw lostEdit(affected);
}

// Writes made outside an explicit transaction still go all or nothing: a
// refused row (see requireOneRow) leaves nothing of the call behind.
template <class F>
void Query::inOwnTransaction(F &&write)
{
    EngineSession &session = engineSession();
    if (session.inTransaction()) {
        write(session);
        return;
    }
    Database &db = database();
    db.startTransaction();
    try {
        write(session);
    } catch (...) {
        try {
            db.rollback();
        } catch (...) {
        }
        throw;
    }
    db.commit();
}

VELKO_HOT_PATH void Query::applyUpdates()
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
    inOwnTransaction([this](EngineSession &session) {
        for (Row &r : m_deleted)
            applyRow(r, session);
        for (Row &r : m_rows)
            if (r.status != RowStatus::Unchanged)
                applyRow(r, session);
    });
}

VELKO_HOT_PATH void Query::commitUpdates()
{
    m_deleted.clear();
    for (Row &r : m_rows)
        if (r.status != RowStatus::Unchanged || !r.before.empty())
            r.settle();
}

void Query::cancelUpdates()
{
    if (m_state == State::Edit || m_state == State::Insert)
        cancel();
    std::vector<Row> kept;
    const auto backToRead = [&kept](Row &r) {
        r.restore();
        r.settle();
        kept.push_back(std::move(r));
    };
    for (Row &r : m_rows)
        if (r.status != RowStatus::Inserted)
            backToRead(r);
    for (Row &r : m_deleted)
        backToRead(r);
    m_deleted.clear();
    m_rows = std::move(kept);
    m_current = m_rows.empty() ? -1 : std::min(std::max(m_current, 0), int(m_rows.size()) - 1);
    m_eof = m_rows.empty();
}

} // namespace db
