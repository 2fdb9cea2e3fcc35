#pragma once

#include <QString>
#include <optional>

namespace labels {

// A label layout: its row of VELKO_VEN.LAYOUT_EXP as a label job uses it.
struct LayoutEtiqueta {
    double id = 0;
    QString descricao;
    QString sql;        // the layout's data statement
    bool ativo = false;
    bool novo = false;  // NOVO_LAYOUT 1: a ZPL template; otherwise classic fields
};

// Layout idLayout on connection `alias` of the calling thread; nothing when
// there is no such layout. Lets the data layer's errors pass.
std::optional<LayoutEtiqueta> leLayoutEtiqueta(const QString &alias, double idLayout);

} // namespace labels
