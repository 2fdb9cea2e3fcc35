#pragma once

#include <QHash>
#include <QMutex>
#include <QString>
#include <memory>

namespace db {

// How a statement text spells its result columns, for engines that fold
// unquoted names to one case. Found once per text and column, and shared by
// every dataset of that text in the process (finding one means searching the
// whole text).
class DisplayNames {
public:
    explicit DisplayNames(QString text) : m_text(std::move(text)) {}

    // The names of a statement text (a bounded number of texts is kept).
    static std::shared_ptr<DisplayNames> of(const QString &text);

    // The column as written: an alias after AS first, then the same
    // spelling, then the last one seen; the engine's name when none is.
    QString spelling(const QString &engineName);

private:
    QString search(const QString &engineName) const;

    const QString m_text;
    QMutex m_mutex;
    QHash<QString, QString> m_names;
};

} // namespace db
