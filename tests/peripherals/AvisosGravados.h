#pragma once

#include "peripherals/AvisoDispositivo.h"

#include <QStringList>

// Records the device warnings a routine sends to the operator.
class AvisosGravados {
public:
    peripherals::AvisoDispositivo avisa()
    {
        return [this](const QString &texto) { textos << texto; };
    }

    QStringList textos;
};
