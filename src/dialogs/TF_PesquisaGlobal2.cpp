/*
 * Takes a statement as text, lets m_consulta frame it, and runs the dialog over it. abre does the
 * whole job in a fixed order: frame, order, set the controls up, show, read the result, close.
 * Searches and title clicks go through m_consulta, so the search condition and the order are
 * managed in one place.
 */
#include "TF_PesquisaGlobal2.h"

#include "shell/forms/DatasetGrid.h"
#include "shell/forms/DatasetModel.h"

#include <QComboBox>
#include <QLineEdit>

namespace dialogs {

TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget *parent) : TF_PesquisaColunas(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
    defineOperadores(operadoresContendoPrimeiro());
}

QVariant TF_PesquisaGlobal2::Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style)
{
    return abre(SQL, ResultField, DefaultField, DefaultOperator, Style, QString(), false);
}

QVariant TF_PesquisaGlobal2::abre(const QString &sql, int resultField, int defaultField, int defaultOperator,
                                  pgStyle style, const QString &orderField, bool focoNaPesquisa)
{
    // Declared before the statement is framed, so Query is closed even when opening it throws.
    struct Fecha {
        db::Query &q;
        ~Fecha() { q.close(); }
    } fecha{Query};

    ResultField = resultField;
    WordSearch = style == pgWordSearch;
    // Focus can go to the search text only when its panel is shown.
    m_focoNaPesquisa = WordSearch && focoNaPesquisa;
    m_consulta.MontaSQLPesquisa(sql, pesquisa::ConsultaPesquisa::Moldura::Comum);
    if (!orderField.trimmed().isEmpty())
        m_consulta.ordena(orderField.trimmed());

    mostraPainelPesquisa(WordSearch);
    if (WordSearch) {
        // Needs the columns of the framed statement, so it must follow MontaSQLPesquisa. The field
        // default counts the query's columns, including any left out of the list.
        preencheColunas(colunasForaDaPesquisa());
        preseleciona(defaultField, defaultOperator, true);
    }
    if (exec() != QDialog::Accepted)
        return QVariant();
    return valorColuna(ResultField - 1);
}

void TF_PesquisaGlobal2::FormShow()
{
    if (m_focoNaPesquisa) {
        Word_Search->setFocus(Qt::OtherFocusReason);
        Word_Search->selectAll();
    } else {
        cxGrid1->setFocus(Qt::OtherFocusReason);
    }
}

void TF_PesquisaGlobal2::Pesquisa()
{
    pesquisaComControles();
}

void TF_PesquisaGlobal2::CliqueTitulo(int coluna)
{
    const QString campo = modelo()->fieldName(coluna);
    // A title without a field behind it cannot be ordered by.
    if (campo.isEmpty())
        return;
    CursorEspera espera;
    m_consulta.ordena(campo);
}

} // namespace dialogs
