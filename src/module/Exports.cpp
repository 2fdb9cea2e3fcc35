// The three operations the host calls, with C linkage; the only symbols the
// library exports.
//
// The host's session handle is the name of the host's open Qt SQL connection
// (a NUL-terminated UTF-8 string); the module attaches "Data_Base" to that
// connection, so its statements run in the host's session.

#include "Modulo.h"

#include <QCoreApplication>

#define PESAGEM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

modulo::Modulo &instancia()
{
    static modulo::Modulo m;
    return m;
}

// Load-time initialisation, when the host already runs a Qt application.
struct CargaDoModulo {
    CargaDoModulo()
    {
        if (QCoreApplication::instance())
            instancia().load(QCoreApplication::applicationDirPath());
    }
} g_carga;

} // namespace

PESAGEM_EXPORT void DBSync(void *, void *hostHandle, void *)
{
    instancia().sync(QString::fromUtf8(static_cast<const char *>(hostHandle)));
}

PESAGEM_EXPORT void Ex_F_PesagemDIF(void *, bool modal)
{
    instancia().openScreen(modal);
}

PESAGEM_EXPORT void LibExit()
{
    instancia().exit();
}
