#include "PostgresEngineSession.h"

#include "DatabaseError.h"
#include "Dialect.h"

#include <QAtomicInteger>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <QLocale>
#include <QRegularExpression>
#include <libpq-fe.h>

namespace db {

namespace {

// Type oids of the server's catalogue.
enum : Oid {
    kBool = 16, kBytea = 17, kChar = 18, kName = 19, kInt8 = 20, kInt2 = 21, kInt4 = 23, kText = 25, kOid = 26,
    kFloat4 = 700, kFloat8 = 701, kBpchar = 1042, kVarchar = 1043, kDate = 1082, kTime = 1083,
    kTimestamp = 1114, kTimestampTz = 1184, kNumeric = 1700
};

FieldType declaredType(Oid type)
{
    switch (type) {
    case kBool: return FieldType::Boolean;
    case kInt8: return FieldType::LargeInt;
    case kInt2: case kInt4: return FieldType::Integer;
    case kFloat4: case kFloat8: case kNumeric: return FieldType::Float;
    case kText: return FieldType::Memo;
    case kChar: case kName: case kBpchar: case kVarchar: return FieldType::String;
    case kDate: return FieldType::Date;
    case kTimestamp: case kTimestampTz: return FieldType::DateTime;
    case kBytea: return FieldType::Blob;
    default: return FieldType::Unknown;
    }
}

int digits(const char *p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i)
        v = v * 10 + (p[i] - '0');
    return v;
}

// "HH:MM:SS[.ffffff]" (the session's DateStyle is ISO).
QTime timeOf(const char *p, int len)
{
    if (len < 8)
        return {};
    int ms = 0;
    if (len > 9 && p[8] == '.') {
        int scale = 100;
        for (int i = 9; i < len && i < 12 && p[i] >= '0' && p[i] <= '9'; ++i, scale /= 10)
            ms += (p[i] - '0') * scale;
    }
    return QTime(digits(p, 2), digits(p + 3, 2), digits(p + 6, 2), ms);
}

QDate dateOf(const char *p, int len)
{
    if (len < 10 || p[4] != '-')
        return {};  // infinity, BC dates: not kept by this layer
    return QDate(digits(p, 4), digits(p + 5, 2), digits(p + 8, 2));
}

// A number in the server's text format. Most are keys and weights of a few
// digits: those whose digits make an integer below 2^53, with at most 22
// after the point, are that integer divided by a power of ten, which is
// exact and then rounded once, as the general conversion rounds the decimal
// itself. Anything else (exponents, NaN, Infinity, long digit strings) goes
// the general way.
double numberOf(const char *p, int len)
{
    static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                       1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    int i = 0;
    const bool negative = len > 0 && p[0] == '-';
    if (negative)
        ++i;
    quint64 digits = 0;
    int significant = 0, after = -1;
    bool any = false;
    for (; i < len; ++i) {
        const char c = p[i];
        if (c >= '0' && c <= '9') {
            any = true;
            if (after >= 0)
                ++after;
            if (digits != 0 || c != '0')
                ++significant;
            digits = digits * 10 + quint64(c - '0');
            if (significant > 15 || after > 22)
                break;
        } else if (c == '.' && after < 0) {
            after = 0;
        } else {
            break;
        }
    }
    if (i < len || !any)
        return QByteArray::fromRawData(p, len).toDouble();
    const double whole = double(digits);
    const double v = after > 0 ? whole / kTens[after] : whole;
    return negative ? -v : v;
}

} // namespace

// The C library finds a local time's offset from the zone's file, which it
// looks at again for every time built (one file system call each, unless TZ
// is set): a registration reads the same second more than once (the server's
// clock, then the list's row stamped with it), so the last few texts read
// are kept with the time each gave.
QDateTime PostgresEngineSession::LocalTimes::of(const char *p, int len)
{
    for (const Kept &k : m_kept)
        if (k.text.size() == len && memcmp(k.text.constData(), p, size_t(len)) == 0)
            return k.time;
    Kept &k = m_kept[m_next];
    m_next = (m_next + 1) % m_kept.size();
    k.text = QByteArray(p, len);
    k.time = QDateTime(dateOf(p, len), timeOf(p + 11, len - 11));
    return k.time;
}

namespace {

// A value in the server's text format as the dataset keeps it. Timestamps carry
// no zone: the wall-clock value is kept as local time (see LocalTimes).
QVariant valueOf(Oid type, const char *p, int len, PostgresEngineSession::LocalTimes &times)
{
    switch (type) {
    case kBool: return QVariant(p[0] == 't');
    case kInt8: return QVariant(QByteArray::fromRawData(p, len).toLongLong());
    case kInt2: case kInt4: case kOid: return QVariant(QByteArray::fromRawData(p, len).toInt());
    case kFloat4: case kFloat8: case kNumeric: return QVariant(numberOf(p, len));
    case kDate: return QVariant(dateOf(p, len));
    case kTime: return QVariant(timeOf(p, len));
    case kTimestamp:
    case kTimestampTz:
        return len >= 19 ? QVariant(times.of(p, len)) : QVariant(QMetaType::fromType<QDateTime>());
    case kBytea: {
        size_t n = 0;
        unsigned char *raw = PQunescapeBytea(reinterpret_cast<const unsigned char *>(p), &n);
        QByteArray b(reinterpret_cast<const char *>(raw), qsizetype(n));
        PQfreemem(raw);
        return QVariant(b);
    }
    default:
        return QVariant(QString::fromUtf8(p, len));
    }
}

// Whether valueOf reads values of the type as text.
bool readAsText(Oid type)
{
    switch (type) {
    case kBool: case kInt8: case kInt2: case kInt4: case kOid: case kFloat4: case kFloat8: case kNumeric:
    case kDate: case kTime: case kTimestamp: case kTimestampTz: case kBytea:
        return false;
    default:
        return true;
    }
}

QVariant nullOf(Oid type)
{
    switch (type) {
    case kBool: return QVariant(QMetaType::fromType<bool>());
    case kInt8: return QVariant(QMetaType::fromType<qlonglong>());
    case kInt2: case kInt4: case kOid: return QVariant(QMetaType::fromType<int>());
    case kFloat4: case kFloat8: case kNumeric: return QVariant(QMetaType::fromType<double>());
    case kDate: return QVariant(QMetaType::fromType<QDate>());
    case kTime: return QVariant(QMetaType::fromType<QTime>());
    case kTimestamp: case kTimestampTz: return QVariant(QMetaType::fromType<QDateTime>());
    case kBytea: return QVariant(QMetaType::fromType<QByteArray>());
    default: return QVariant(QMetaType::fromType<QString>());
    }
}

// A number in the server's text format, as QByteArray::number(v, 'g',
// shortest) writes it. Whole numbers that it writes with all their digits
// (those below 100000, and larger ones that do not end in 0) are written as
// integers, which costs a fraction of finding the shortest form.
QByteArray numberText(double v)
{
    constexpr double kExact = 9007199254740992.0;  // 2^53: every whole number below is a double
    if (v > -kExact && v < kExact && v == std::trunc(v) && !(v == 0 && std::signbit(v))) {
        const qint64 whole = qint64(v);
        if ((whole > -100000 && whole < 100000) || whole % 10 != 0)
            return QByteArray::number(whole);
    }
    return QByteArray::number(v, 'g', QLocale::FloatingPointShortest);
}

QByteArray nextStatementName()
{
    // Unique in the process: two connections of the layer may share one session.
    static QAtomicInteger<quint64> counter;
    return "velko_stmt_" + QByteArray::number(++counter);
}

struct Result {
    PGresult *res;
    ~Result() { PQclear(res); }
};

// The batch with each run of statements to be planned once between a setting
// that asks for that and one that puts it back, in the same exchange. On a
// failure the transaction that holds them (the caller's, or the pipeline's
// own) is rolled back, and the setting with it.
std::vector<BatchStatement> withGenericPlans(std::span<const BatchStatement> given)
{
    static const StatementText kGeneric(QStringLiteral("SET plan_cache_mode = force_generic_plan"));
    static const StatementText kPerRun(QStringLiteral("RESET plan_cache_mode"));
    std::vector<BatchStatement> out;
    bool on = false;
    for (const BatchStatement &b : given) {
        if (b.genericPlan != on && b.values) {
            out.push_back({on ? &kPerRun : &kGeneric, nullptr, nullptr});
            on = b.genericPlan;
        }
        out.push_back(b);
        if (b.groupEnd && on) {  // the setting goes back within the group
            out.back().groupEnd = false;
            out.push_back({&kPerRun, nullptr, nullptr, false, true});
            on = false;
        }
    }
    if (on)
        out.push_back({&kPerRun, nullptr, nullptr});
    return out;
}

// What a write checked on the server says when it did not change exactly one
// row: the count follows it.
constexpr char kLostEditMark[] = "velko_lost_edit:";

// Whether a text is one UPDATE or DELETE with no RETURNING of its own, after
// any leading comments: only such a write can be wrapped to count its rows.
bool wrappableWrite(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    for (;;) {
        while (i < n && text[i].isSpace())
            ++i;
        if (text.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                return false;
            i = end + 2;
        } else if (text.mid(i, 2) == QLatin1String("--")) {
            const qsizetype end = text.indexOf(u'\n', i);
            if (end < 0)
                return false;
            i = end + 1;
        } else {
            break;
        }
    }
    static const QRegularExpression kWrite(QStringLiteral("^(UPDATE|DELETE)\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression kReturning(QStringLiteral("\\bRETURNING\\b"),
                                               QRegularExpression::CaseInsensitiveOption);
    const QString rest = text.mid(i);
    return kWrite.match(rest).hasMatch() && !kReturning.match(rest).hasMatch() && !rest.contains(u';');
}

} // namespace

std::shared_ptr<const StatementText> PostgresEngineSession::checkedOneRow(const StatementText &write)
{
    const auto it = m_checkedOneRow.constFind(write.text());
    if (it != m_checkedOneRow.constEnd())
        return it.value();
    if (m_checkedOneRow.size() >= kKeepLimit)
        m_checkedOneRow.clear();
    // The count of changed rows turns into an error unless it is 1: the
    // pipeline then skips what follows in its group, a commit with it.
    QString checked;
    if (wrappableWrite(write.text()))
        checked = QStringLiteral("WITH velko_written AS (\n%1\nRETURNING 1)\n"
                                 "SELECT CAST(CASE WHEN COUNT(*) = 1 THEN '1'\n"
                                 "                 ELSE '%2' || CAST(COUNT(*) AS TEXT) END AS INTEGER)\n"
                                 "  FROM velko_written")
                      .arg(write.text(), QLatin1String(kLostEditMark));
    auto text = std::make_shared<const StatementText>(checked);
    m_checkedOneRow.insert(write.text(), text);
    return text;
}

PostgresEngineSession::PostgresEngineSession(const QSqlDatabase &session, const Dialect &dialect)
    : m_dialect(dialect), m_driver(session.driver()),
      m_cache([this](Entry &e) { deallocate("DEALLOCATE " + e.name); })
{
    const QVariant h = session.driver()->handle();
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        throw DatabaseError(QStringLiteral("Not a PostgreSQL session"));
    m_conn = *static_cast<PGconn *const *>(h.data());
}

PostgresEngineSession::~PostgresEngineSession()
{
    // A session that stays open (the host's) gets its server memory back, in
    // one round trip.
    QByteArray all;
    m_cache.forEach([&all](Entry &e) { all += "DEALLOCATE " + e.name + ';'; });
    m_cache.forget();
    if (!all.isEmpty())
        deallocate(all);
}

void PostgresEngineSession::closing()
{
    m_cache.forget();  // the server drops them with the session
}

PGconn *PostgresEngineSession::handle()
{
    if (!m_driver || !m_driver->isOpen())
        throw DatabaseError(QStringLiteral("The database session is closed"), {}, DatabaseError::Kind::ConnectionLost);
    return m_conn;
}

DatabaseError PostgresEngineSession::error(const QString &message, const QString &text, const QString &code)
{
    // Class 08 is the connection's own failures; 57P01..57P03 the server
    // shutting down, ending the session, or not yet accepting it. A result
    // with no code at all after the connection broke is the same thing.
    const bool lost = PQstatus(m_conn) == CONNECTION_BAD || code.startsWith(QLatin1String("08"))
        || code == QLatin1String("57P01") || code == QLatin1String("57P02") || code == QLatin1String("57P03");
    DatabaseError::Kind kind = DatabaseError::Kind::Statement;
    if (lost)
        kind = DatabaseError::Kind::ConnectionLost;
    else if (code == QLatin1String("53100"))  // disk_full
        kind = DatabaseError::Kind::StorageFull;
    else if (code == QLatin1String("58030"))  // io_error
        kind = DatabaseError::Kind::StorageFailure;
    return DatabaseError(failure(message, text), code, kind);
}

qintptr PostgresEngineSession::socket() const
{
    return m_driver && m_driver->isOpen() ? qintptr(PQsocket(m_conn)) : -1;
}

bool PostgresEngineSession::readIdle()
{
    if (!m_driver || !m_driver->isOpen())
        return false;
    // A session ended by the server says so, then closes its end: the read
    // takes both and leaves the connection marked bad.
    if (PQconsumeInput(m_conn) == 0 || PQstatus(m_conn) == CONNECTION_BAD)
        return false;
    while (PGnotify *n = PQnotifies(m_conn))
        PQfreemem(n);
    return true;
}

std::function<bool()> PostgresEngineSession::serverProbe() const
{
    // The session's own settings (every host of a list, the port, SSL), with
    // a short connect timeout and without the password: a ping only asks
    // whether the server takes connections, never logs in.
    QByteArray conninfo;
    bool timeout = false;
    if (PQconninfoOption *options = PQconninfo(m_conn)) {
        for (PQconninfoOption *o = options; o->keyword; ++o) {
            if (!o->val || !*o->val || qstrcmp(o->keyword, "password") == 0)
                continue;
            QByteArray value(o->val);
            value.replace('\\', "\\\\").replace('\'', "\\'");
            if (qstrcmp(o->keyword, "connect_timeout") == 0)
                timeout = true;
            conninfo += QByteArray(o->keyword) + "='" + value + "' ";
        }
        PQconninfoFree(options);
    }
    if (!timeout)
        conninfo += "connect_timeout=2";
    return [conninfo] { return PQping(conninfo.constData()) == PQPING_OK; };
}

bool PostgresEngineSession::transactionOpen()
{
    return PQtransactionStatus(handle()) != PQTRANS_IDLE;
}

void PostgresEngineSession::deallocate(const QByteArray &names)
{
    // Only on a session still usable; a failed transaction refuses it and the
    // statement then lives until the session ends.
    if (!m_driver || !m_driver->isOpen() || PQstatus(m_conn) != CONNECTION_OK
        || PQtransactionStatus(m_conn) == PQTRANS_INERROR)
        return;
    PQclear(PQexec(m_conn, names.constData()));
}

void PostgresEngineSession::check(PGresult *res, const QString &text)
{
    const ExecStatusType st = PQresultStatus(res);
    if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK || st == PGRES_EMPTY_QUERY)
        return;
    QString message;
    QString code;
    if (res) {
        message = QString::fromUtf8(PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY));
        code = QString::fromLatin1(PQresultErrorField(res, PG_DIAG_SQLSTATE));
    }
    if (message.isEmpty())
        message = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
    throw error(message, text, code);
}

void PostgresEngineSession::read(PGresult *res, Entry *entry, StatementResult &out)
{
    const int cols = PQnfields(res);
    if (!entry || !entry->columns || int(entry->columns->size()) != cols) {
        auto c = std::make_shared<std::vector<ResultColumn>>(size_t(cols));
        for (int i = 0; i < cols; ++i)
            (*c)[size_t(i)] = ResultColumn{QString::fromUtf8(PQfname(res, i)), declaredType(PQftype(res, i))};
        ResultColumn::markUniqueNames(*c);
        out.columns = c;
        if (entry)
            entry->columns = c;
    } else {
        out.columns = entry->columns;
    }
    std::vector<Oid> types(static_cast<size_t>(cols));
    for (int i = 0; i < cols; ++i)
        types[size_t(i)] = PQftype(res, i);
    const int rows = PQntuples(res);
    out.rows.clear();
    out.rows.reserve(size_t(rows));
    // A text equal to the one above it in its column (a list's descriptions,
    // names and codes mostly are) shares that one's string: one allocation,
    // and one to free when the rows go, instead of one per row.
    std::vector<char> textual(static_cast<size_t>(cols));
    for (int i = 0; i < cols; ++i)
        textual[size_t(i)] = readAsText(types[size_t(i)]);
    for (int r = 0; r < rows; ++r) {
        std::vector<QVariant> row;
        row.reserve(size_t(cols));
        for (int c = 0; c < cols; ++c) {
            if (PQgetisnull(res, r, c)) {
                row.push_back(nullOf(types[size_t(c)]));
                continue;
            }
            const char *p = PQgetvalue(res, r, c);
            const int len = PQgetlength(res, r, c);
            if (textual[size_t(c)] && r > 0 && !PQgetisnull(res, r - 1, c) && PQgetlength(res, r - 1, c) == len
                && memcmp(PQgetvalue(res, r - 1, c), p, size_t(len)) == 0) {
                row.push_back(out.rows.back()[size_t(c)]);
                continue;
            }
            row.push_back(valueOf(types[size_t(c)], p, len, m_times));
        }
        out.rows.push_back(std::move(row));
    }
    const char *tuples = PQcmdTuples(res);
    out.affected = tuples && *tuples ? QByteArray(tuples).toLongLong() : 0;
}

PostgresEngineSession::Bound PostgresEngineSession::bind(const std::vector<BindValue> &values, const QString &text)
{
    // Values in the server's text format, byte arrays in binary; a null is a
    // missing value. Numbers and texts are taken as they are held, everything
    // else as the dialect gives it.
    const size_t n = values.size();
    Bound out;
    out.data.resize(n);
    out.ptrs.assign(n, nullptr);
    out.lengths.assign(n, 0);
    out.formats.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        const BindValue &v = values[i];
        QByteArray &b = out.data[i];
        switch (v.kind()) {
        case BindValue::Kind::Null: continue;
        case BindValue::Kind::Integer: b = QByteArray::number(v.integer()); break;
        case BindValue::Kind::Float: b = numberText(v.number()); break;
        case BindValue::Kind::Text: b = textValue(v.text(), v.name(), text); break;
        case BindValue::Kind::Other: {
            const QVariant d = m_dialect.toDriver(v);
            if (d.isNull())
                continue;
            switch (d.metaType().id()) {
            case QMetaType::LongLong: b = QByteArray::number(d.toLongLong()); break;
            case QMetaType::Double: b = numberText(d.toDouble()); break;
            case QMetaType::QByteArray:
                b = d.toByteArray();
                out.formats[i] = 1;
                break;
            default: b = textValue(d.toString(), v.name(), text); break;
            }
            break;
        }
        }
        out.ptrs[i] = b.constData();
        out.lengths[i] = int(b.size());
    }
    return out;
}

PostgresEngineSession::Entry &PostgresEngineSession::prepared(const StatementText &statement, int parameters)
{
    if (Entry *entry = m_cache.find(statement))
        return *entry;
    Entry e{nextStatementName(), nullptr};
    Result prepared{PQprepare(handle(), e.name.constData(), statement.text().toUtf8().constData(), parameters, nullptr)};
    check(prepared.res, statement.text());
    return m_cache.add(statement, std::move(e), kKeepLimit);
}

void PostgresEngineSession::run(const StatementText &statement, const std::vector<BindValue> &values, bool keep,
                                StatementResult &out)
{
    PGconn *conn = handle();
    const QString &text = statement.text();
    const int n = int(values.size());
    const Bound b = bind(values, text);
    if (!keep) {
        const QByteArray sql = text.toUtf8();
        Result r{n == 0 ? PQexec(conn, sql.constData())
                        : PQexecParams(conn, sql.constData(), n, nullptr, b.ptrs.data(), b.lengths.data(),
                                       b.formats.data(), 0)};
        check(r.res, text);
        read(r.res, nullptr, out);
        return;
    }
    Entry &entry = prepared(statement, n);
    Result r{PQexecPrepared(conn, entry.name.constData(), n, b.ptrs.data(), b.lengths.data(), b.formats.data(), 0)};
    check(r.res, text);
    read(r.res, &entry, out);
}

void PostgresEngineSession::runBatch(std::span<const BatchStatement> asked)
{
    // Writes that must change one row each carry their check to the server;
    // one the check cannot wrap sends the batch one statement at a time.
    std::vector<BatchStatement> checked;
    std::vector<std::shared_ptr<const StatementText>> checkedTexts;
    if (std::any_of(asked.begin(), asked.end(), [](const BatchStatement &b) { return b.oneRow; })) {
        checked.assign(asked.begin(), asked.end());
        for (BatchStatement &b : checked) {
            if (!b.oneRow)
                continue;
            checkedTexts.push_back(checkedOneRow(*b.text));
            if (checkedTexts.back()->isEmpty()) {
                EngineSession::runBatch(asked);
                return;
            }
            b.text = checkedTexts.back().get();
        }
    }
    const std::span<const BatchStatement> given = checked.empty() ? asked : std::span<const BatchStatement>(checked);
    const bool generic = std::any_of(given.begin(), given.end(), [](const BatchStatement &b) { return b.genericPlan; });
    if (given.size() < 2 && !generic && checked.empty()) {
        EngineSession::runBatch(given);
        return;
    }
    const std::vector<BatchStatement> withPlans = generic ? withGenericPlans(given) : std::vector<BatchStatement>();
    const std::span<const BatchStatement> batch = generic ? std::span<const BatchStatement>(withPlans) : given;
    PGconn *conn = handle();
    // A statement new to the session is prepared on its own first (once per
    // session): the cache may then let an old one go, which takes a round
    // trip of its own, not allowed inside the pipeline. Transaction control
    // and the plan setting are kept too: a batch runs them at every
    // registration, and the server then parses none of them again.
    for (const BatchStatement &b : batch)
        prepared(*b.text, b.values ? int(b.values->size()) : 0);
    std::vector<Entry *> entries(batch.size(), nullptr);
    std::vector<Bound> bound(batch.size());
    for (size_t i = 0; i < batch.size(); ++i) {
        entries[i] = m_cache.find(*batch[i].text);
        if (batch[i].values)
            bound[i] = bind(*batch[i].values, batch[i].text->text());
    }

    // Every statement goes out before any result is read: one exchange with
    // the server instead of one per statement. After a failure the server
    // skips the rest up to the sync point.
    if (PQenterPipelineMode(conn) != 1)
        throw error(QString::fromUtf8(PQerrorMessage(conn)).trimmed(), batch[0].text->text());
    size_t sent = 0;
    for (; sent < batch.size(); ++sent) {
        const BatchStatement &b = batch[sent];
        const int ok = PQsendQueryPrepared(conn, entries[sent]->name.constData(), int(bound[sent].ptrs.size()),
                                           bound[sent].ptrs.data(), bound[sent].lengths.data(),
                                           bound[sent].formats.data(), 0);
        if (!ok)
            break;
        if (b.groupEnd && sent + 1 < batch.size())
            PQpipelineSync(conn);
    }
    const QString sendFailure = sent < batch.size() ? QString::fromUtf8(PQerrorMessage(conn)).trimmed() : QString();
    PQpipelineSync(conn);

    // The results, in order: each statement's, then a null; a sync point
    // after each group.
    int failed = sent < batch.size() ? int(sent) : -1;
    qint64 lostCount = -1;  // rows a checked write changed, when not 1
    QString message = sendFailure;
    QString code;
    for (size_t i = 0; i < sent; ++i) {
        Result r{PQgetResult(conn)};
        const ExecStatusType st = PQresultStatus(r.res);
        if (st == PGRES_PIPELINE_SYNC) {  // a group cut short by a failed send
            break;
        } else if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK || st == PGRES_EMPTY_QUERY) {
            if (batch[i].oneRow)
                batch[i].out->affected = 1;  // what the server checked
            else if (batch[i].out)
                read(r.res, entries[i], *batch[i].out);
        } else if (failed < 0 && st != PGRES_PIPELINE_ABORTED) {
            failed = int(i);
            if (r.res) {
                message = QString::fromUtf8(PQresultErrorField(r.res, PG_DIAG_MESSAGE_PRIMARY));
                code = QString::fromLatin1(PQresultErrorField(r.res, PG_DIAG_SQLSTATE));
                const qsizetype mark = message.indexOf(QLatin1String(kLostEditMark));
                if (batch[i].oneRow && mark >= 0 && code == QLatin1String("22P02"))
                    lostCount = QStringView(message).mid(mark + qsizetype(sizeof kLostEditMark) - 1)
                                    .toString().section(u'"', 0, 0).toLongLong();
            }
            if (message.isEmpty())
                message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
        }
        if (!r.res)
            break;  // the connection is gone
        while (PGresult *rest = PQgetResult(conn))
            PQclear(rest);
        if (batch[i].groupEnd && i + 1 < sent) {
            Result sync{PQgetResult(conn)};
            if (PQresultStatus(sync.res) != PGRES_PIPELINE_SYNC)
                break;
        }
    }
    for (int guard = 0; guard < 4; ++guard) {
        Result r{PQgetResult(conn)};
        if (!r.res || PQresultStatus(r.res) == PGRES_PIPELINE_SYNC)
            break;
    }
    if (PQexitPipelineMode(conn) != 1 && failed < 0) {
        failed = 0;
        message = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    }
    if (lostCount >= 0)
        throw lostEdit(lostCount);
    if (failed >= 0)
        throw error(message, batch[size_t(failed)].text->text(), code);
}

QByteArray PostgresEngineSession::textValue(const QString &s, const QString &name, const QString &text)
{
    if (s.contains(QChar(0)))
        throw DatabaseError(failure(QStringLiteral("Parameter '%1' holds a NUL character, which a text "
                                                   "cannot hold on this engine")
                                        .arg(name),
                                    text));
    checkSurrogates(s, name, text);
    return s.toUtf8();
}

void PostgresEngineSession::exec(const QString &text)
{
    Result r{PQexec(handle(), text.toUtf8().constData())};
    check(r.res, text);
}

} // namespace db
