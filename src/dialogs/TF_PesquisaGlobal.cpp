/*
 * Runs a search over a statement the caller has prepared, changing only its WordSearch parameter,
 * and returns one column of the chosen row. Open shows the window modally; FormShow then either
 * runs a first search or refreshes the query, and each later search closes, binds and reopens it.
 * On acceptance the whole row is copied to Results, because Query is closed when Open ends. Title
 * sorting is a free function that rewrites the statement of whatever query lies behind a grid and
 * restores the former text on failure.
 */
#include "TF_PesquisaGlobal.h"

#include "ConsultaPesquisa.h"
#include "db/Database.h"
#include "shell/Mensagens.h"
#include "shell/forms/DatasetGrid.h"
#include "shell/forms/DatasetModel.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>

namespace dialogs {

TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget *parent) : TF_PesquisaBase(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal"));
    rbConteudo = new QRadioButton(Panel1);
    rbConteudo->setObjectName(QStringLiteral("rbConteudo"));
    rbConteudo->setChecked(true);
    rbIniciado = new QRadioButton(Panel1);
    rbIniciado->setObjectName(QStringLiteral("rbIniciado"));
    rbFinalizado = new QRadioButton(Panel1);
    rbFinalizado->setObjectName(QStringLiteral("rbFinalizado"));
    layoutPesquisa()->addWidget(rbConteudo);
    layoutPesquisa()->addWidget(rbIniciado);
    layoutPesquisa()->addWidget(rbFinalizado);
    Word_Search->setText(QStringLiteral("%"));
    retranslateUi();
}

void TF_PesquisaGlobal::retranslateUi()
{
    TF_PesquisaBase::retranslateUi();
    rbConteudo->setText(tr("Conteúdo"));
    rbIniciado->setText(tr("Iniciado por"));
    rbFinalizado->setText(tr("Finalizado por"));
}

QVariant TF_PesquisaGlobal::Open()
{
    // Closes Query on each way out, exceptions included. The return value is computed before the
    // destructor runs, so the row is still readable.
    struct Fecha {
        db::Query &q;
        ~Fecha() { q.close(); }
    } fecha{Query};

    if (exec() != QDialog::Accepted)
        return QVariant();
    // Cleared only after acceptance: a cancelled search leaves the previous row available to
    // GetResults.
    Results.clear();
    for (int c = 0; c < Query.fieldCount(); ++c)
        Results << valorColuna(c);
    return valorColuna(ResultField - 1);
}

QVariant TF_PesquisaGlobal::GetResults(int coluna) const
{
    return coluna >= 1 && coluna <= Results.size() ? Results.at(coluna - 1) : QVariant();
}

void TF_PesquisaGlobal::FormShow()
{
    if (WordSearch) {
        Word_Search->clear();
        mostraPainelPesquisa(true);
        Word_Search->setFocus(Qt::OtherFocusReason);
        // The text was just emptied, so this first search binds "%%", which in a LIKE condition
        // matches any non-null text.
        Pesquisa();
    } else {
        mostraPainelPesquisa(false);
        cxGrid1->setFocus(Qt::OtherFocusReason);
        Query.refresh();
    }
}

void TF_PesquisaGlobal::Pesquisa()
{
    CursorEspera espera;
    // Upper-cased by the server, as the caller's statement upper-cases its column.
    const QString texto = pesquisa::maiusculasDoServidor(Query, Word_Search->text().trimmed());
    // Example: " ana " is trimmed and upper-cased to "ANA", then bound as "%ANA%" by default,
    // "ANA%" for rbIniciado or "%ANA" for rbFinalizado.
    QString valor = u'%' + texto + u'%';
    if (rbIniciado->isChecked())
        valor = texto + u'%';
    else if (rbFinalizado->isChecked())
        valor = u'%' + texto;
    Query.close();
    Query.paramByName(QStringLiteral("WordSearch")).setString(valor);
    Query.open();
}

void TF_PesquisaGlobal::CliqueTitulo(int coluna)
{
    OrdenaGridPorColuna(cxGrid1, coluna);
}

void OrdenaGridPorColuna(QAbstractItemView *grid, int coluna)
{
    const shell::DatasetModel *modelo = shell::DatasetModel::behind(grid);
    if (!modelo || !modelo->query())
        return;
    db::Query &q = *modelo->query();
    const QString campo = modelo->fieldName(coluna);
    if (campo.isEmpty())
        return;

    // Text and parameters are copied before anything changes, as both are needed for the new
    // statement and for going back to the old one.
    const QString textoAnterior = q.text();
    const db::ParamList parametros = q.params();
    // Quoted by the database's own dialect, so that a name with spaces or a reserved word still
    // works as a column.
    const QString colunaQuoted = q.database().dialect().quoteIdentifier(campo);
    auto reabre = [&](const QString &texto) {
        q.close();
        q.setSql(texto);
        for (int i = 0; i < parametros.count(); ++i) {
            const db::Param &p = parametros.at(i);
            // Values are carried over by name, and only to parameters the new text has; without
            // this the reopened query would lose the current search.
            if (q.params().find(p.name()))
                q.paramByName(p.name()) = p;
        }
        q.open();
    };
    try {
        CursorEspera espera;
        // The next order is derived from the current statement text, so no sort direction is
        // stored here.
        reabre(pesquisa::textoOrdenadoPorColuna(textoAnterior, colunaQuoted));
    } catch (const std::exception &e) {
        qWarning("title sort failed: %s", e.what());
        // Leaving the try block has already destroyed the wait cursor, so the message appears with
        // the normal one.
        shell::showMessage({QMessageBox::Critical, QCoreApplication::translate("dialogs::TF_PesquisaGlobal", "Erro"),
                            QCoreApplication::translate("dialogs::TF_PesquisaGlobal", "Erro no filtro!"), QMessageBox::Ok,
                            QMessageBox::Ok});
        // If the old statement fails too, the exception goes on to the caller.
        reabre(textoAnterior);
    }
}

} // namespace dialogs
