/*
 * Sorts its own copy and picks one element, without interpolating.
 */
#include "Estatistica.h"

#include <algorithm>
#include <cmath>

double percentil(QList<double> amostra, double p)
{
    if (amostra.isEmpty())
        return 0;
    std::sort(amostra.begin(), amostra.end());
    // Ten values at p 95: rank 10, index 9.
    const auto posicao = qsizetype(std::ceil(p / 100.0 * double(amostra.size())));
    return amostra.at(std::clamp<qsizetype>(posicao - 1, 0, amostra.size() - 1));
}
