#pragma once

#include "TF_PesquisaGlobal2.h"

namespace dialogs {

// The second dialog's successor: "Iniciado" first among the comparisons, an
// optional starting order, a hidden ROWID column, the search text focused
// when the dialog appears, the search button enabled only while there is
// text, and a search that finds exactly one row confirms at once.
class TF_PesquisaGlobal5 : public TF_PesquisaGlobal2 {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget *parent = nullptr);

    // OrderField: a column name to order by from the start, or empty.
    QVariant Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                  const QString &OrderField);

protected:
    QStringList colunasForaDaPesquisa() const override;
    void Pesquisa() override;

private:
    void escondeRowid();
};

} // namespace dialogs
