#pragma once

#include "shell/Mensagens.h"

#include <QStringList>

// Records the module's message boxes instead of showing them, answering OK,
// for as long as it lives.
class MensagensGravadas {
public:
    MensagensGravadas()
    {
        shell::setMessageHandler([this](const shell::MessageRequest &r) {
            titulos << r.title;
            textos << r.text;
            icones << r.icon;
            return QMessageBox::Ok;
        });
    }
    ~MensagensGravadas() { shell::setMessageHandler({}); }
    MensagensGravadas(const MensagensGravadas &) = delete;
    MensagensGravadas &operator=(const MensagensGravadas &) = delete;

    QStringList titulos;
    QStringList textos;
    QList<QMessageBox::Icon> icones;
};
