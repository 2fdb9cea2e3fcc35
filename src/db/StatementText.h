#pragma once

#include <QHashFunctions>
#include <QString>

namespace db {

// An engine text with its hash, worked out once: a statement run again and
// again is found among the prepared ones without reading its whole text.
class StatementText {
public:
    StatementText() = default;
    // Implicit: any text can be run as it is.
    StatementText(QString text) : m_text(std::move(text)), m_hash(qHash(m_text)) {}
    const QString &text() const { return m_text; }
    size_t hash() const { return m_hash; }
    bool isEmpty() const { return m_text.isEmpty(); }
    // Whether both hold the very same allocated text (then they are equal: an
    // allocation shared by two strings is never changed in place; a string
    // over memory it does not own has no capacity and never counts).
    bool sharesText(const StatementText &other) const
    {
        return m_text.constData() == other.m_text.constData() && m_text.size() == other.m_text.size() &&
               m_text.capacity() != 0;
    }
    friend bool operator==(const StatementText &a, const StatementText &b)
    {
        return a.m_hash == b.m_hash && a.m_text == b.m_text;
    }

private:
    QString m_text;
    size_t m_hash = 0;
};

} // namespace db
