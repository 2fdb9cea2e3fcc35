#pragma once

#include "Param.h"
#include "StatementResult.h"
#include "StatementText.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace db {

class Dialect;

// One statement of a batch: a statement kept for its text, with one value per
// marker number and where its rows go; or, without values, a statement with
// neither parameters nor rows (transaction control). out, when given, is
// filled only when the statement ran (a control statement's affected is 0).
struct BatchStatement {
    const StatementText *text = nullptr;
    const std::vector<BindValue> *values = nullptr;
    StatementResult *out = nullptr;
    // Planned once for any values (see Query::setGenericPlan).
    bool genericPlan = false;
    // Ends a group: a failure skips the rest of its own group only.
    bool groupEnd = false;
    // A write that must change exactly one row, or fail as lostEdit before
    // anything after it in its group runs (such as the commit). Needs out.
    bool oneRow = false;
};

// The engine's own client library on one Qt session (the native handle of its
// driver), so values travel apart from the statement text and a statement is
// prepared once per session and text. Statements are kept until the session
// goes away; a read cursor is released as soon as its rows are read. Used only
// by the thread that owns the session.
class EngineSession {
public:
    virtual ~EngineSession() = default;

    // Runs an engine text whose parameters are numbered markers, with one value
    // per marker number in order. With keep, the prepared statement is kept
    // for the next run of the same text; without it the text runs once as it
    // is (a statement without parameters, such as DDL or a block).
    // Failures throw DatabaseError naming the statement, never a value.
    virtual void run(const StatementText &text, const std::vector<BindValue> &values, bool keep,
                     StatementResult &out) = 0;
    // Runs a statement without parameters or rows (transaction control).
    virtual void exec(const QString &text) = 0;
    // Runs the statements in order, as run (kept) and exec would one by one,
    // in as few exchanges with the server as the engine allows. The first
    // failure throws, naming its statement, once every group has run; no
    // statement after it in its group runs. Outside a transaction, what ran
    // before a failure may or may not stay: a batch that writes runs inside one.
    virtual void runBatch(std::span<const BatchStatement> batch);
    // Whether the engine itself has a transaction open on the session.
    virtual bool transactionOpen() = 0;
    // How many prepared statements are kept.
    virtual int keptStatements() const = 0;
    // The session is about to be closed: what it holds on the server goes with it.
    virtual void closing() {}

    // ---- a session on a server (nothing to do for an embedded engine) ----
    // The socket to the server, for watching it while the session is idle;
    // -1 when there is none.
    virtual qintptr socket() const { return -1; }
    // Reads what the server sent while the session was idle; false when the
    // connection turned out to be gone (the server ended the session).
    virtual bool readIdle() { return true; }
    // A check, runnable on any thread and after this session is gone, of
    // whether the server accepts connections again; it carries no password.
    virtual std::function<bool()> serverProbe() const { return [] { return true; }; }

    // Whether the session is inside a transaction opened by Database (set by
    // Database only, on the session's own thread).
    bool inTransaction() const { return m_inTransaction; }
    void setInTransaction(bool on) { m_inTransaction = on; }

    // The engine session of an open Qt session of the dialect's driver.
    static std::unique_ptr<EngineSession> open(const QSqlDatabase &session, const Dialect &dialect);

protected:
    // The most statements kept per session; the least recently run goes first.
    static constexpr int kKeepLimit = 256;
    // The message of a failed statement: the engine's words and the statement.
    static QString failure(const QString &engineMessage, const QString &text);
    // Refuses a text value holding one half of a UTF-16 surrogate pair alone,
    // naming the parameter: it is no character, and no engine keeps it as it
    // is (SQLite merges it with the next unit, UTF-8 for the server replaces it).
    static void checkSurrogates(const QString &s, const QString &name, const QString &text)
    {
        const auto *p = reinterpret_cast<const char16_t *>(s.constData());
        const qsizetype n = s.size();
        for (qsizetype i = 0; i < n; ++i) {
            if ((p[i] & 0xF800) != 0xD800) [[likely]]
                continue;
            if (p[i] < 0xDC00 && i + 1 < n && (p[i + 1] & 0xFC00) == 0xDC00) {
                ++i;   // a whole pair
                continue;
            }
            loneSurrogate(p[i], i, name, text);
        }
    }

private:
    [[noreturn, gnu::cold]] static void loneSurrogate(char16_t unit, qsizetype at, const QString &name, const QString &text);
    bool m_inTransaction = false;
};

// Prepared statements of one session by text, the least recently run dropped
// first beyond a limit. Entries stay where they are while others come and go.
template <class Entry>
class StatementCache {
public:
    explicit StatementCache(std::function<void(Entry &)> release) : m_release(std::move(release)) {}
    ~StatementCache() { clear(); }
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    Entry *find(const StatementText &text)
    {
        // A statement mostly runs again and again: the one run last is
        // recognised by its text's storage, without hashing or comparing it.
        if (m_last && m_last->first.sharesText(text)) {
            m_last->second.second = ++m_tick;
            return &m_last->second.first;
        }
        auto it = m_entries.find(text);
        if (it == m_entries.end())
            return nullptr;
        it->second.second = ++m_tick;
        m_last = &*it;
        return &it->second.first;
    }
    Entry &add(const StatementText &text, Entry entry, int limit)
    {
        if (int(m_entries.size()) >= limit) {
            auto oldest = m_entries.begin();
            for (auto it = m_entries.begin(); it != m_entries.end(); ++it)
                if (it->second.second < oldest->second.second)
                    oldest = it;
            m_release(oldest->second.first);
            m_entries.erase(oldest);
        }
        auto &added = *m_entries.insert_or_assign(text, std::make_pair(std::move(entry), ++m_tick)).first;
        m_last = &added;
        return added.second.first;
    }
    void clear()
    {
        for (auto &[text, e] : m_entries)
            m_release(e.first);
        m_entries.clear();
        m_last = nullptr;
    }
    template <class F>
    void forEach(F &&f)
    {
        for (auto &[text, e] : m_entries)
            f(e.first);
    }
    // Forgets every entry without releasing it (its connection is gone).
    void forget()
    {
        m_entries.clear();
        m_last = nullptr;
    }
    int size() const { return int(m_entries.size()); }

private:
    std::function<void(Entry &)> m_release;
    struct Hash {
        size_t operator()(const StatementText &t) const { return t.hash(); }
    };
    using Entries = std::unordered_map<StatementText, std::pair<Entry, quint64>, Hash>;
    Entries m_entries;
    typename Entries::value_type *m_last = nullptr;  // found or added last
    quint64 m_tick = 0;
};

} // namespace db
