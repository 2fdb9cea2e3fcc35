#pragma once

#include <QString>
#include <exception>
#include <stdexcept>

namespace traceability {

// A failure of the traceability client, carrying the operator's text.
class TraceabilityError : public std::runtime_error {
public:
    explicit TraceabilityError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The operator's text of any failure: the data layer's and ours untouched,
// anything else as its UTF-8 description.
QString messageOf(const std::exception &e);

} // namespace traceability
