// The three operations the host calls, with C linkage.
//
// The host's session handle is the name of the host's open Qt SQL connection
// (a NUL-terminated UTF-8 string); the module attaches "Data_Base" to that
// connection, so its statements run in the host's session.

#include "Modulo.h"

#include <QCoreApplication>

#define PESAGEM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// Load-time initialisation, when the host already runs a Qt application.
struct CargaDoModulo {
    CargaDoModulo()
    {
        if (QCoreApplication::instance())
            modulo::Inicializa(QCoreApplication::applicationDirPath());
    }
} g_carga;
} // namespace

PESAGEM_EXPORT void DBSync(void *, void *hostHandle, void *)
{
    modulo::DBSync(QString::fromUtf8(static_cast<const char *>(hostHandle)));
}

PESAGEM_EXPORT void Ex_F_PesagemDIF(void *, bool modal)
{
    modulo::Ex_F_PesagemDIF(modal);
}

PESAGEM_EXPORT void LibExit()
{
    modulo::LibExit();
}
