#pragma once

#include "ConsultaPesquisa.h"
#include "TF_PesquisaBase.h"

class QComboBox;
class QRadioButton;

namespace dialogs {

// The search of the second to fourth dialogs: a column of the query
// (ComboBox1), a comparison (ComboBox2), the case rule and the text. The
// caller's query is framed (see pesquisa::ConsultaPesquisa) and the search
// condition replaced under its marker lines.
class TF_PesquisaColunas : public TF_PesquisaBase {
    Q_OBJECT
public:
    explicit TF_PesquisaColunas(QWidget *parent = nullptr);

    QComboBox *ComboBox1;
    QComboBox *ComboBox2;
    QRadioButton *rbMaiusculas;
    QRadioButton *rbMinusculas;
    QRadioButton *rbIdentico;

    // The condition text for the comparison and the search text (the value
    // is bound to a parameter, never written into the statement).
    static pesquisa::Condicao Predicado(const QString &operador, const QString &valor);

    // The comparisons in the order DefaultOperator counts them.
    QStringList operadores() const;

protected:
    // The two orders of the comparisons: "Contendo" first (second dialog) or
    // "Iniciado" first (third and fourth).
    static QStringList operadoresContendoPrimeiro();
    static QStringList operadoresIniciadoPrimeiro();
    // The search button is enabled only while there is search text.
    void pesquisaSoComTexto();
    // The comparisons of this dialog, in order.
    void defineOperadores(const QStringList &operadores);
    // Fills ComboBox1 with the query's columns (shown as the caller wrote
    // them), leaving out those named.
    void preencheColunas(const QStringList &excluidas);
    // Preselects 1-based entries of ComboBox1 and ComboBox2 (the first entry
    // when out of range). With porColunaDaConsulta the field counts the
    // query's columns, also those left out of ComboBox1.
    void preseleciona(int defaultField, int defaultOperator, bool porColunaDaConsulta = false);
    // The case rule of the radio buttons.
    pesquisa::Caixa caixa() const;
    // Runs the search with the controls' values, with an optional active-flag filter.
    void pesquisaComControles(const std::optional<pesquisa::ConsultaPesquisa::FiltroAtivo> &filtro = std::nullopt);

    void retranslateUi() override;

    pesquisa::ConsultaPesquisa m_consulta{Query};
};

} // namespace dialogs
