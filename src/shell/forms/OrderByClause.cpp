/*
 * Cuts a statement held as lines at its last ordering marker and appends a new marker and ORDER
 * BY, so that repeated calls replace the ordering instead of stacking it.
 */
#include "OrderByClause.h"

namespace shell {

void setOrderByField(QStringList &lines, const QString &fieldName)
{
    static const QString marker = QStringLiteral("/* Clausula ORDER BY */");
    qsizetype found = -1;
    for (qsizetype i = lines.size() - 1; i > 0; --i) {
        if (lines.at(i).contains(marker)) {
            found = i;
            break;
        }
    }
    if (found > 0)
        lines.erase(lines.begin() + found, lines.end());
    else
        lines.append(QStringLiteral("/* Clausula WHERE */"));
    QString quoted = fieldName;
    quoted.replace(u'"', QStringLiteral("\"\""));
    lines.append(marker);
    lines.append(QStringLiteral("ORDER BY \"") + quoted + u'"');
}

} // namespace shell
