#pragma once

#include "TF_PesquisaColunas.h"

#include <QStringList>
#include <optional>

class QCheckBox;
class QSortFilterProxyModel;
namespace dialogs {

class ModeloPesquisaReport;

// How the multi-select search is asked (the values after a reset in brackets).
struct TParametrosPesquisa {
    QString Sql;                        // the caller's query text []
    QVariant ResultField = 1;           // data column returned per ticked row, from 1 [1]
    QVariant DefaultField = 2;          // search column preselected, from 1 [2]
    QVariant DefaultOperator = 3;       // comparison preselected, from 1 [3, "Contendo"]
    QString nomeCampoAtivo;             // column of the active flag (1/0); empty for none []
    pgStyle Style = pgWordSearch;       // kept; the search panel always shows [pgWordSearch]
    bool utilizaMultiplasSelecao = false;  // tick rows in a check-box column [false]
    bool EscondeCheckAtivoInativo = false; // hide "Ativos"/"Inativos" [false]
};

// The multi-select search: optional check boxes on the rows (the query's
// first column SEL, edited in memory only), an "Ativos"/"Inativos" filter on
// an active-flag column with the inactive rows in red, sorting in the grid.
// Open returns the chosen texts, or nothing when cancelled.
class TF_PesquisaGlobal5Report : public TF_PesquisaColunas {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5Report(QWidget *parent = nullptr);
    ~TF_PesquisaGlobal5Report() override;

    static constexpr int ColunasDeDados = 9;

    QFrame *pnlMultiplasSelecao;
    QPushButton *btnSelecionarTodos;
    QPushButton *btnDesmarcarTodos;
    QPushButton *btnInverterSelecao;
    QFrame *pnlAtivo;
    QCheckBox *ckbAtivos;
    QCheckBox *ckbInativos;

    TParametrosPesquisa parametrosPesquisa;

    // Fill parametrosPesquisa first. Throws the database error when the query
    // cannot be opened (the parameters are reset either way).
    std::optional<QStringList> Open();
    void LimpaParametrosPesquisa();

    void btnSelecionarTodosClick();
    void btnDesmarcarTodosClick();
    void btnInverterSelecaoClick();

    // The refusal shown when neither "Ativos" nor "Inativos" is ticked.
    static QString mensagemSituacao();

protected:
    void Pesquisa() override;
    void DuploClique(int linha) override;
    void FormShow() override;
    void retranslateUi() override;
    void reject() override;

private:
    void montaGrade();
    int linhaDaConsulta(int linhaGrade) const;
    QStringList resultado();

    ModeloPesquisaReport *m_modelo;
    QSortFilterProxyModel *m_ordenacao;
    QString m_colunaAtivo;  // the engine's name of the active-flag column, empty for none
};

} // namespace dialogs
