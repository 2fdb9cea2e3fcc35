#pragma once

#include <QString>

namespace station {

// The plant's weight corrections, from VELKO_PEC.PARAMETRO_PESAGEM (loaded
// when a carcass is identified).
struct FatoresPesagem {
    QString tipo_fator;       // "K", "P" or "A"
    int fator = 0;            // weight units for "K", percent for "P" and "A"
    double k = 0;             // multiplier of the "P" correction
    double fator_macho = 0;   // percent of the "A" correction, male carcass
    double fator_femea = 0;   // percent of the "A" correction, any other
};

// A gross weight W > 0 corrected by the kind in `tipo_fator`:
// - "K": W - fator, when 3 x fator < W;
// - "P": W - fator x k / 100 x W, when fator is below a third (fator/100 x W x 3 < W);
// - "A": under the same condition, W - R / 100 where R is the percent of the
//   carcass's sex (`sexo` "M": male) of W in hundredths, rounded to a whole
//   number with halves to even.
// Any other weight or kind is returned as it is.
double CorrigePeso(double W, const FatoresPesagem &fatores, const QString &sexo);

} // namespace station
