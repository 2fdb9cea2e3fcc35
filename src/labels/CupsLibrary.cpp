/*
 * Loads libcups once into a table of function pointers. carrega reports whether the table is
 * complete, and cups() hands it out unchecked, so carrega has to succeed first.
 */
#include "CupsLibrary.h"

#include <QLibrary>
#include <QStringList>

namespace labels {

namespace {

struct Carga {
    CupsLibrary funcoes;
    QString erro;  // empty when every function was found
};

const Carga &carga()
{
    // The initialiser runs once even when threads arrive together, and its outcome is kept: a
    // failed load is not tried again in this process.
    static const Carga c = [] {
        Carga r;
        QLibrary biblioteca(QStringLiteral("cups"), 2);  // libcups.so.2; stays loaded
        if (!biblioteca.load()) {
            r.erro = QStringLiteral("the CUPS library could not be loaded (%1): install libcups2").arg(biblioteca.errorString());
            return r;
        }
        // Missing names are gathered instead of stopping at the first, so one message lists them
        // all.
        QStringList faltam;
#define VELKO_CUPS_RESOLVE(name)                                                                                       \
    r.funcoes.name = reinterpret_cast<decltype(r.funcoes.name)>(biblioteca.resolve(#name));                            \
    if (!r.funcoes.name)                                                                                               \
        faltam << QStringLiteral(#name);
        VELKO_CUPS_FUNCTIONS(VELKO_CUPS_RESOLVE)
#undef VELKO_CUPS_RESOLVE
        if (!faltam.isEmpty())
            r.erro = QStringLiteral("the CUPS library %1 lacks %2").arg(biblioteca.fileName(), faltam.join(QStringLiteral(", ")));
        return r;
    }();
    return c;
}

} // namespace

const CupsLibrary *CupsLibrary::carrega(QString *erro)
{
    const Carga &c = carga();
    if (erro)
        *erro = c.erro;
    return c.erro.isEmpty() ? &c.funcoes : nullptr;
}

const CupsLibrary &cups()
{
    return carga().funcoes;
}

} // namespace labels
