#pragma once

#include "TestSuiteDb.h"

#include <QVariant>

namespace db {
class Query;
}

namespace testing_support {

// A suite database for label tests: company 1 current on every session (the
// label generator's thread gets its own), and a count of layout-use stamps.
class EtiquetasDb {
public:
    explicit EtiquetasDb(db::Engine engine);
    db::Database &database() { return m_suite.database(); }

    void insereLayout(double id, const QString &sql, const QString &zpl203, const QString &zpl300 = {},
                      const QString &zpl600 = {}, int novoLayout = 1);
    // The station's printer resolution code (a null variant: a null column).
    void defineResolucao(const QVariant &codigo);
    // How many times layout id's use was stamped.
    int carimbos(double id);

private:
    TestSuiteDb m_suite;
};

// Runs a statement on the calling thread's session, values bound in order.
void executa(const QString &sql, const QVariantList &valores = {});
// Binds the values to the statement's parameters in their order of appearance.
void ligaEmOrdem(db::Query &q, const QVariantList &valores);

} // namespace testing_support
