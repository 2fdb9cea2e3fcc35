#pragma once

#include "EtiquetasDb.h"

#include "labels/TEtiqueta.h"

#include <QDate>

namespace testing_support {

// A suite database for box labels: one product (100, "P100", kilograms) of
// group 1 / family 1 made of material 20, line 5 (factory code "7", boning),
// lot number 44 (parameter 3), production order 60 (started) with item 61 of
// product 100 ("A", 100 to produce), slaughter lots 801 and 802, and the
// company's box numbering parameters (no mask, no company code).
class CaixaDb : public EtiquetasDb {
public:
    explicit CaixaDb(db::Engine engine);
    db::Engine engine() const { return m_engine; }

    // A label of that product that passes every check it asks for.
    labels::TEtiqueta etiquetaValida() const;

    // First column of the first row of a query on "Data_Base" (values bound in order).
    QVariant valor(const QString &sql, const QVariantList &valores = {}) const;
    int conta(const QString &tabela, const QString &condicao = QStringLiteral("1 = 1"), const QVariantList &valores = {}) const;
    // Makes the next value of a sequence `ultimo` + 1.
    void defineSequencia(const QString &sequencia, qint64 ultimo);

private:
    db::Engine m_engine;
};

} // namespace testing_support
