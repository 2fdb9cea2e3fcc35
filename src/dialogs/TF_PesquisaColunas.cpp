/*
 * Adds to the search window a column list, a list of comparisons and a choice of letter case, and
 * turns their state into one search. Each list item keeps a displayed text and a separate key: the
 * key goes to m_consulta, so translation never alters the search. A derived dialog first defines
 * its comparisons; once m_consulta knows the query's columns, preencheColunas must fill the column
 * list before preseleciona can pick from it. pesquisaComControles then reads all controls at the
 * moment of the search.
 */
#include "TF_PesquisaColunas.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

namespace dialogs {

namespace {
// The comparisons shown by name (the others are operators, shown as they are).
const char *const kContendo = QT_TRANSLATE_NOOP("dialogs::TF_PesquisaColunas", "Contendo");
const char *const kIniciado = QT_TRANSLATE_NOOP("dialogs::TF_PesquisaColunas", "Iniciado");
const char *const kFinalizado = QT_TRANSLATE_NOOP("dialogs::TF_PesquisaColunas", "Finalizado");
} // namespace

TF_PesquisaColunas::TF_PesquisaColunas(QWidget *parent) : TF_PesquisaBase(parent)
{
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    rbMaiusculas = new QRadioButton(Panel1);
    rbMaiusculas->setObjectName(QStringLiteral("rbMaiusculas"));
    // The three buttons share Panel1 as parent, which makes them mutually exclusive; one is
    // checked from the start so that there is always a case rule.
    rbMaiusculas->setChecked(true);
    rbMinusculas = new QRadioButton(Panel1);
    rbMinusculas->setObjectName(QStringLiteral("rbMinusculas"));
    rbIdentico = new QRadioButton(Panel1);
    rbIdentico->setObjectName(QStringLiteral("rbIdentico"));

    QHBoxLayout *l = layoutPesquisa();
    // The base has already placed the text and the button, so the lists go in front of them and
    // the case buttons after.
    l->insertWidget(0, ComboBox1);
    l->insertWidget(1, ComboBox2);
    l->addWidget(rbMaiusculas);
    l->addWidget(rbMinusculas);
    l->addWidget(rbIdentico);
    retranslateUi();
}

void TF_PesquisaColunas::retranslateUi()
{
    TF_PesquisaBase::retranslateUi();
    rbMaiusculas->setText(tr("&Maiúsculas"));
    rbMinusculas->setText(tr("Mi&núsculas"));
    rbIdentico->setText(tr("&Idêntico"));
    // Texts are rebuilt from the item data, not from the previous translation. An operator such as
    // "<=" has no translation and comes back unchanged. In the constructor the list is still
    // empty.
    for (int i = 0; i < ComboBox2->count(); ++i) {
        const QString chave = ComboBox2->itemData(i).toString();
        ComboBox2->setItemText(i, tr(chave.toUtf8().constData()));
    }
}

pesquisa::Condicao TF_PesquisaColunas::Predicado(const QString &operador, const QString &valor)
{
    return pesquisa::Predicado(operador, valor);
}

// The position is what callers pass as DefaultOperator, so reordering changes their default: here
// 1 is "Contendo", in the other list 1 is "Iniciado". From 4 ("=") to 9 ("<>") both lists agree.
QStringList TF_PesquisaColunas::operadoresContendoPrimeiro()
{
    return {QLatin1String(kContendo), QLatin1String(kIniciado), QLatin1String(kFinalizado),
            QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
            QStringLiteral(">="), QStringLiteral("<>")};
}

QStringList TF_PesquisaColunas::operadoresIniciadoPrimeiro()
{
    return {QLatin1String(kIniciado), QLatin1String(kFinalizado), QLatin1String(kContendo),
            QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
            QStringLiteral(">="), QStringLiteral("<>")};
}

void TF_PesquisaColunas::defineOperadores(const QStringList &operadores)
{
    ComboBox2->clear();
    // The shown text follows the language; the comparison is the item's data.
    for (const QString &op : operadores)
        ComboBox2->addItem(tr(op.toUtf8().constData()), op);
}

// Sets the present state and then follows the text. Call it once per dialog, since each call adds
// a connection. Only the button is affected; Enter and F3 do not depend on it.
void TF_PesquisaColunas::pesquisaSoComTexto()
{
    B_Pesquisa->setEnabled(!Word_Search->text().isEmpty());
    connect(Word_Search, &QLineEdit::textChanged, this,
            [this](const QString &texto) { B_Pesquisa->setEnabled(!texto.isEmpty()); });
}

QStringList TF_PesquisaColunas::operadores() const
{
    QStringList ops;
    for (int i = 0; i < ComboBox2->count(); ++i)
        ops << ComboBox2->itemData(i).toString();
    return ops;
}

void TF_PesquisaColunas::preencheColunas(const QStringList &excluidas)
{
    ComboBox1->clear();
    for (const pesquisa::Coluna &c : m_consulta.colunas()) {
        const bool fora = std::any_of(excluidas.begin(), excluidas.end(), [&](const QString &e) {
            // Names match without regard to case, and an empty exclusion leaves nothing out.
            return !e.isEmpty() && c.nome.compare(e, Qt::CaseInsensitive) == 0;
        });
        if (!fora)
            ComboBox1->addItem(c.exibido, c.nome);
    }
}

// Example: the query has ROWID, CODIGO and NOME, and ROWID is left out of the list. With
// porColunaDaConsulta, field 3 becomes index 2, NOME, found at list entry 1. Field 1 is ROWID, not
// in the list, so findData gives -1 and the first entry is chosen. Without the flag, field 2 is
// simply list entry 1, again NOME. An empty list gets -1, no selection.
void TF_PesquisaColunas::preseleciona(int defaultField, int defaultOperator, bool porColunaDaConsulta)
{
    auto escolhe = [](QComboBox *c, int i) { c->setCurrentIndex(i >= 0 && i < c->count() ? i : (c->count() > 0 ? 0 : -1)); };
    int campo = defaultField - 1;
    if (porColunaDaConsulta) {
        const auto &colunas = m_consulta.colunas();
        campo = campo >= 0 && campo < int(colunas.size()) ? ComboBox1->findData(colunas[size_t(campo)].nome) : -1;
    }
    escolhe(ComboBox1, campo);
    escolhe(ComboBox2, defaultOperator - 1);
}

pesquisa::Caixa TF_PesquisaColunas::caixa() const
{
    if (rbMinusculas->isChecked())
        return pesquisa::Caixa::Minusculas;
    if (rbIdentico->isChecked())
        return pesquisa::Caixa::Identico;
    return pesquisa::Caixa::Maiusculas;
}

void TF_PesquisaColunas::pesquisaComControles(const std::optional<pesquisa::ConsultaPesquisa::FiltroAtivo> &filtro)
{
    // Kept for the whole call, so the wait cursor goes away even if the search throws.
    CursorEspera espera;
    m_consulta.pesquisa(ComboBox1->currentData().toString(), caixa(), ComboBox2->currentData().toString(),
                        Word_Search->text(), filtro);
}

} // namespace dialogs
