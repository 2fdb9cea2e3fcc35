/*
 * Routes messages through showMessage, which asks an installed handler for the answer and opens a
 * modal box when there is none; the warning and error-fallback helpers just fill in a request for
 * it.
 */
#include "Mensagens.h"

#include "Excecoes.h"

#include <QApplication>

namespace shell {

namespace {
// A function-local static exists from its first use, so a handler can be set during static
// initialisation too.
MessageHandler &handler()
{
    static MessageHandler h;
    return h;
}
} // namespace

QMessageBox::StandardButton showMessage(const MessageRequest &request)
{
    if (handler())
        return handler()(request);
    QMessageBox box(request.icon, request.title, request.text, request.buttons, QApplication::activeWindow());
    if (request.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(request.defaultButton);
    return QMessageBox::StandardButton(box.exec());
}

void setMessageHandler(MessageHandler h)
{
    handler() = std::move(h);
}

void advertencia(const QString &text)
{
    showMessage({QMessageBox::Warning, QStringLiteral(".:: Advertência ::."), text, QMessageBox::Ok, QMessageBox::Ok});
}

void installMessageBoxFallback()
{
    setFallbackPresenter([](const QString &text) {
        showMessage({QMessageBox::Critical, QStringLiteral("Mensagem"), text, QMessageBox::Ok, QMessageBox::Ok});
    });
}

} // namespace shell
