#include "CorrecaoPeso.h"

#include <cmath>

namespace station {

double CorrigePeso(double W, const FatoresPesagem &f, const QString &sexo)
{
    if (!(W > 0))
        return W;
    const double fator = f.fator;
    if (f.tipo_fator == QLatin1String("K")) {
        if (3 * fator < W)
            W = W - fator;
    } else if (f.tipo_fator == QLatin1String("P")) {
        if (fator / 100 * W * 3 < W)
            W = W - fator * f.k / 100 * W;
    } else if (f.tipo_fator == QLatin1String("A")) {
        if (fator / 100 * W * 3 < W) {
            const double percentual = sexo == QLatin1String("M") ? f.fator_macho : f.fator_femea;
            // The deduction in hundredths, as a whole number: halves go to the even one.
            const double R = std::nearbyint(percentual / 100 * W * 100);
            W = W - R / 100;
        }
    }
    return W;
}

} // namespace station
