#pragma once

#include "TF_PesquisaBase.h"

#include <QVariantList>

class QAbstractItemView;
class QRadioButton;

namespace dialogs {

// The first search dialog: the caller prepares the dialog's Query with a text
// parameter WordSearch in its condition, and sets ResultField and WordSearch.
// The search binds the operator's text, trimmed and in upper case, as the
// content, start or end of the value; a click on a title orders the grid by
// that column, ascending, then descending.
class TF_PesquisaGlobal : public TF_PesquisaBase {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget *parent = nullptr);

    QRadioButton *rbConteudo;
    QRadioButton *rbIniciado;
    QRadioButton *rbFinalizado;

    int ResultField = 1;   // 1-based column returned
    bool WordSearch = false;
    QVariantList Results;  // every column of the row chosen last
    QWidget *TableForm = nullptr;  // kept for callers that set it; not used

    // The ResultField-th column of the row chosen, or null when cancelled.
    QVariant Open();
    // A 1-based column of the row chosen last (null when there is none).
    QVariant GetResults(int coluna) const;

protected:
    void Pesquisa() override;
    void CliqueTitulo(int coluna) override;
    void FormShow() override;
    void retranslateUi() override;
};

// Orders the grid's query by the clicked column (toggling ascending and
// descending); a grid over anything but a query is left alone. When the new
// statement fails, shows "Erro no filtro!" and goes back to the old one.
void OrdenaGridPorColuna(QAbstractItemView *grid, int coluna);

} // namespace dialogs
