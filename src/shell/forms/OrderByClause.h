#pragma once

#include <QString>
#include <QStringList>

namespace shell {

// Rewrites a grid statement to order by one field. The statement keeps its
// ordering below the marker line "/* Clausula ORDER BY */": everything from the
// last marker on is replaced (a marker on the very first line does not count);
// without one, the line "/* Clausula WHERE */" is added first. The field goes
// in double quotes, inner quotes doubled.
void setOrderByField(QStringList &lines, const QString &fieldName);

} // namespace shell
