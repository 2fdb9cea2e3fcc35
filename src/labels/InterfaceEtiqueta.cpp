#include "InterfaceEtiqueta.h"

#include "ErroEtiqueta.h"
#include "LogEtiquetas.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace labels {

namespace {

// Without a screen the operator's messages still leave a trace.
class InterfaceSemTela final : public InterfaceEtiqueta {
public:
    void mostraMensagem(const QString &texto, int, bool) override
    {
        qCWarning(logEtiquetas).noquote() << "label message (no screen to show it):" << texto;
    }
    void iniciaStatus(QStatusBar *, const QString &) override {}
    void atualizaStatus(QStatusBar *, const QString &) override {}
    void iniciaBarraProgresso(QProgressBar *, int) override {}
    void avancaBarraProgresso(QProgressBar *) override {}
    void mostraConfirmacao(QWidget *) override {}
    void ocultaConfirmacao(QWidget *) override {}
};

std::atomic<InterfaceEtiqueta *> g_interface{nullptr};

} // namespace

void definirInterfaceEtiqueta(InterfaceEtiqueta *interfaceTela)
{
    g_interface = interfaceTela;
}

InterfaceEtiqueta *interfaceEtiquetaPadrao()
{
    static InterfaceSemTela semTela;
    InterfaceEtiqueta *atual = g_interface;
    return atual ? atual : &semTela;
}

void executaNaTela(const std::function<void()> &f)
{
    auto protegida = [&f] {
        try {
            f();
        } catch (const std::exception &e) {
            qCWarning(logEtiquetas).noquote() << "label screen update failed:" << textoDoErro(e);
        } catch (...) {
            qCWarning(logEtiquetas) << "label screen update failed";
        }
    };
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        protegida();
        return;
    }
    // A queued call that this thread waits for. The lock is held from before
    // the call is posted until the wait starts and again from the end of the
    // call, so what either thread wrote is seen by the other.
    struct Entrega {
        std::mutex mutex;
        std::condition_variable feitoCond;
        bool feito = false;
    };
    auto entrega = std::make_shared<Entrega>();
    std::unique_lock trava(entrega->mutex);
    QMetaObject::invokeMethod(
        app,
        [entrega, &protegida] {
            std::lock_guard naTela(entrega->mutex);
            protegida();
            entrega->feito = true;
            entrega->feitoCond.notify_all();
        },
        Qt::QueuedConnection);
    entrega->feitoCond.wait(trava, [&entrega] { return entrega->feito; });
}

} // namespace labels
