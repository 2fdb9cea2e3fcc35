#pragma once

#include "db/Query.h"
#include "shell/forms/TF_Global_Form5.h"

#include <QVariant>

class QAction;
class QBoxLayout;
class QHBoxLayout;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace shell {
class DatasetGrid;
class DatasetModel;
}

namespace dialogs {

// Whether a search dialog shows its search panel or only lists and picks.
enum pgStyle { pgSingle, pgWordSearch };

// What the four search dialogs share: the search panel (Panel1) with the
// search text, its button and menu entry; a read-only grid over the dialog's
// Query; the toolbar with "&OK", "&Cancela" and the hidden "&Tabela"; the
// pop-up menu with the search (F3), OK (Enter) and Cancela (Esc). Enter in the
// search text searches; Enter elsewhere confirms; a double click on a row
// confirms.
class TF_PesquisaBase : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_PesquisaBase(QWidget *parent = nullptr);
    ~TF_PesquisaBase() override;

    db::Query Query;

    QFrame *Panel1;
    QLineEdit *Word_Search;
    QPushButton *B_Pesquisa;
    shell::DatasetGrid *cxGrid1;
    QToolButton *B_OK;
    QToolButton *B_Cancela;
    QToolButton *B_Tabela;
    QMenu *PopupMenu1;
    QAction *Pesquisa1;
    QAction *OK1;
    QAction *Cancela1;

    void B_OKClick();
    void B_CancelaClick();
    void B_PesquisaClick();

    // Shows or hides the search panel, its button and its menu entry.
    void mostraPainelPesquisa(bool mostra);

protected:
    // The dialog's search, from the button, the menu entry or Enter in the text.
    virtual void Pesquisa() = 0;
    // A click on a column title of the grid.
    virtual void CliqueTitulo(int coluna);
    // A double click on a row.
    virtual void DuploClique(int linha);
    // Runs once the dialog is up (after its first paint is queued): a
    // dialog may close itself from here.
    virtual void FormShow() {}
    virtual void retranslateUi();

    // The value of a 0-based column of the current row; throws when the query
    // has no such column or no current row.
    QVariant valorColuna(int coluna);
    // The model the grid shows (derived dialogs may put their own).
    shell::DatasetModel *modelo() const { return m_modelo; }
    void trocaModelo(shell::DatasetModel *modelo);
    QHBoxLayout *layoutPesquisa() const { return m_layoutPesquisa; }
    QBoxLayout *layoutCliente() const { return m_layoutCliente; }

    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    shell::DatasetModel *m_modelo;
    QHBoxLayout *m_layoutPesquisa;
    QBoxLayout *m_layoutCliente;
};

// Shows the hourglass while a statement runs, also when it fails.
struct CursorEspera {
    CursorEspera();
    ~CursorEspera();
    CursorEspera(const CursorEspera &) = delete;
    CursorEspera &operator=(const CursorEspera &) = delete;
};

} // namespace dialogs
