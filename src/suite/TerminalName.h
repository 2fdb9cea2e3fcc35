#pragma once

#include <QString>

namespace suite {

// The name that identifies this workstation in the suite's terminal tables:
// the remote client's name (environment variable ClientName) when it is
// usable, else the computer's name cut to 15 characters; upper case.
QString nomeTerminalLocal();

// The same rule with its inputs given (clientName null when the variable is unset).
QString nomeTerminal(const QString &clientName, const QString &hostName);

} // namespace suite
