#pragma once

#include <QList>

// Percentiles of a sample by nearest rank (the value at or above which the
// given share of the sample lies); 0 for an empty sample.
double percentil(QList<double> amostra, double p);
