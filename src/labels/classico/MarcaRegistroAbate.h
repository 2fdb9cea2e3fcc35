#pragma once

#include <QString>

namespace labels {

struct TEtiqueta;

// Marks the slaughter record of the label's carcass (badge, slaughter date,
// company) as having its label printed, on connection `alias`; for a second
// copy, a carcass already printed gets the second-copy flag and the database
// user instead.
void marcaRegistroAbateImpresso(const QString &alias, const TEtiqueta &etq);

} // namespace labels
