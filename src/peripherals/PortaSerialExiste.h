#pragma once

#include <QString>

namespace peripherals {

// Whether the serial device can be opened exclusively right now: a port held
// open by any program (this one included) counts as missing.
bool PortaSerialExiste(const QString &nomePorta);

} // namespace peripherals
