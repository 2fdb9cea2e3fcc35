#pragma once

#include "TF_PesquisaColunas.h"

namespace dialogs {

// Search dialog over any query text: lists its rows, narrows them by the
// search and orders them by a clicked title; returns the ResultField-th column
// of the row chosen, or null when cancelled.
class TF_PesquisaGlobal2 : public TF_PesquisaColunas {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget *parent = nullptr);

    // 1-based positions; throws the database error when the query cannot be opened.
    QVariant Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style);

    int ResultField = 1;
    bool WordSearch = false;
    QWidget *TableForm = nullptr;  // kept for callers that set it; not used

protected:
    // Frames and opens the query, sets the search controls up, shows the
    // dialog and returns its result; the query is closed afterwards.
    QVariant abre(const QString &sql, int resultField, int defaultField, int defaultOperator, pgStyle style,
                  const QString &orderField, bool focoNaPesquisa);
    // Columns left out of the search column list (DefaultField still counts them).
    virtual QStringList colunasForaDaPesquisa() const { return {}; }

    void Pesquisa() override;
    void CliqueTitulo(int coluna) override;
    void FormShow() override;

private:
    bool m_focoNaPesquisa = false;
};

} // namespace dialogs
