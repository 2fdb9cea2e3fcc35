#pragma once

#include <QString>

namespace peripherals {

// The module's local folder: the user's temporary folder + "QUARDELO", created
// with its parents; the fallback folder when that cannot be had. Ends with the
// platform's separator.
QString RetornaPastaTemporaria();

// The fallback folder ("C:\TEMP\VELKO" on Windows), without separator at the end.
QString pastaTemporariaAlternativa();

// The rule behind RetornaPastaTemporaria for given system and fallback folders.
QString pastaTemporariaEm(const QString &pastaSistema, const QString &pastaAlternativa);

} // namespace peripherals
