/*
 * Picks the display text of a caught exception by its dynamic type, with the plain what() text as
 * last resort.
 */
#include "TraceabilityError.h"

#include "db/DatabaseError.h"

namespace traceability {

QString messageOf(const std::exception &e)
{
    if (const auto *t = dynamic_cast<const TraceabilityError *>(&e))
        return t->message();
    if (const auto *d = dynamic_cast<const db::DatabaseError *>(&e))
        return d->message();
    return QString::fromUtf8(e.what());
}

} // namespace traceability
