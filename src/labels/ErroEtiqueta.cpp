/*
 * Picks the message kept by the two known error types, falling back to what() read as UTF-8.
 */
#include "ErroEtiqueta.h"

#include "db/DatabaseError.h"

namespace labels {

QString textoDoErro(const std::exception &e)
{
    if (const auto *erro = dynamic_cast<const ErroEtiqueta *>(&e))
        return erro->message();
    if (const auto *erro = dynamic_cast<const db::DatabaseError *>(&e))
        return erro->message();
    return QString::fromUtf8(e.what());
}

} // namespace labels
