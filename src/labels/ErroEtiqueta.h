#pragma once

#include <QString>
#include <stdexcept>

namespace labels {

// A label failure the operator must read: the text goes to the message form
// as it is.
class ErroEtiqueta : public std::runtime_error {
public:
    explicit ErroEtiqueta(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Ends a label job without a further message (the reason, if any, was already shown).
class AbortaEtiqueta : public std::exception {
public:
    const char *what() const noexcept override { return "label job aborted"; }
};

// The text of an exception as the operator reads it.
QString textoDoErro(const std::exception &e);

} // namespace labels
