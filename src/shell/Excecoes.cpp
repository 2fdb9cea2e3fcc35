#include "Excecoes.h"

#include "Mensagens.h"

#include <QString>

namespace shell {

namespace {
ExceptionHandler &current()
{
    static ExceptionHandler h;
    return h;
}
} // namespace

void setExceptionHandler(ExceptionHandler handler)
{
    current() = std::move(handler);
}

bool hasExceptionHandler()
{
    return bool(current());
}

void handleException(const std::exception &e)
{
    if (current()) {
        try {
            current()(e);
            return;
        } catch (const std::exception &inner) {
            // The handler itself failed: fall through and show both texts.
            showMessage({QMessageBox::Critical, QStringLiteral("Mensagem"),
                         QString::fromUtf8(e.what()) + QStringLiteral("\n\n") + QString::fromUtf8(inner.what()),
                         QMessageBox::Ok, QMessageBox::Ok});
            return;
        } catch (...) {
        }
    }
    showMessage({QMessageBox::Critical, QStringLiteral("Mensagem"), QString::fromUtf8(e.what()), QMessageBox::Ok,
                 QMessageBox::Ok});
}

} // namespace shell
