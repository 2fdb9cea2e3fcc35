#pragma once

#include <QVariant>

namespace labels {

// A slaughter lot of a box and how many of the box's pieces come from it.
struct TLoteAbate {
    QVariant idLoteAbate;
    QVariant quantidadePeca;
};

} // namespace labels
