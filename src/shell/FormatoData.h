#pragma once

#include <QString>

namespace shell {

// The module-wide short date format: every date the module turns into text
// or reads from text uses it.
inline const QString kFormatoDataCurta = QStringLiteral("dd/MM/yyyy");

} // namespace shell
