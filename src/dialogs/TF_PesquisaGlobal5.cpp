/*
 * Specialises the search for statements that carry a ROWID column: it is kept out of the column
 * list and hidden in the grid, yet can still be returned as the result. Hiding is repeated after
 * each opening of Query, and a search that leaves a single row accepts the dialog at once.
 */
#include "TF_PesquisaGlobal5.h"

#include "shell/forms/DatasetGrid.h"
#include "shell/forms/DatasetModel.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace dialogs {

namespace {
const QString kRowid = QStringLiteral("ROWID");
}

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget *parent) : TF_PesquisaGlobal2(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal5"));
    // Replaces the list the base constructor set up.
    defineOperadores(operadoresIniciadoPrimeiro());
    pesquisaSoComTexto();
    // After every opening (the model has taken the new rows by then).
    auto anterior = Query.afterOpen;
    // The earlier handler is kept and runs first, since overwriting it would cut off whoever
    // installed it.
    Query.afterOpen = [this, anterior](db::Query &q) {
        if (anterior)
            anterior(q);
        escondeRowid();
    };
}

QVariant TF_PesquisaGlobal5::Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style, const QString &OrderField)
{
    return abre(SQL, ResultField, DefaultField, DefaultOperator, Style, OrderField, true);
}

QStringList TF_PesquisaGlobal5::colunasForaDaPesquisa() const
{
    return {kRowid};
}

void TF_PesquisaGlobal5::escondeRowid()
{
    // Sets both states, so a column hidden for one statement reappears when another field takes
    // its place.
    for (int c = 0; c < modelo()->columnCount(); ++c)
        cxGrid1->setColumnHidden(c, modelo()->fieldName(c).compare(kRowid, Qt::CaseInsensitive) == 0);
}

void TF_PesquisaGlobal5::Pesquisa()
{
    pesquisaComControles();
    // Exactly one row is the answer: confirm it as "&OK" would.
    if (Query.recordCount() == 1)
        B_OKClick();
    else if (Query.recordCount() > 1)
        cxGrid1->selectRow(0);
}

} // namespace dialogs
