#pragma once

#include "CorrecaoPeso.h"

#include <QString>

namespace station {

// What a carcass is weighed with, read when its tag is accepted: the workflow
// hands it to the scale loop as one value, so the loop reads no dataset.
struct ParametrosPesagem {
    double tara = 0;
    double pesoMinimo = 0;    // a net weight must be above it
    FatoresPesagem fatores;   // the plant's correction
    QString sexo;             // the carcass's ("M": male), for the correction by sex
};

} // namespace station
