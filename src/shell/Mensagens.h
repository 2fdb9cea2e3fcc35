#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

namespace shell {

// One modal message of the module: device warnings, refusals, confirmations.
struct MessageRequest {
    QMessageBox::Icon icon = QMessageBox::Information;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons = QMessageBox::Ok;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

using MessageHandler = std::function<QMessageBox::StandardButton(const MessageRequest &)>;

// Shows the message as a modal box and returns the button pressed. When a
// handler is installed (workflow tests) the handler answers instead.
QMessageBox::StandardButton showMessage(const MessageRequest &request);

// Installs a handler in place of the real boxes; an empty handler restores them.
void setMessageHandler(MessageHandler handler);

// The device warning box: title ".:: Advertência ::.", OK button.
void advertencia(const QString &text);

// Makes errors that no handler takes show in a plain critical box titled
// "Mensagem" (see setFallbackPresenter).
void installMessageBoxFallback();

} // namespace shell
