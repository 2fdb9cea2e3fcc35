/*
 * Holds the fixed, ordered list of upper-case schema names; schemaScript lower-cases each one for
 * PostgreSQL's CREATE SCHEMA statements.
 */
#include "SchemaNames.h"

namespace suite {

const QStringList &schemaNames()
{
    static const QStringList names{QStringLiteral("VELKO"),     QStringLiteral("VELKO_FIS"), QStringLiteral("VELKO_RH"),
                                   QStringLiteral("VELKO_MAT"), QStringLiteral("VELKO_VEN"), QStringLiteral("VELKO_PEC"),
                                   QStringLiteral("VELKO_PCP")};
    return names;
}

} // namespace suite
