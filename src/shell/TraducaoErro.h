#pragma once

#include <QString>

// The server's message package turns a technical error text into the
// operator's text; the error dialog shows the result.

// The translation statement on the engine of "Data_Base".
QString sqlMensagemErro();

// The operator's text for the technical message, or an empty text when the
// package knows none. Errors of the statement pass to the caller.
QString TraduzMensagemErro(const QString &mensagemTecnica);
