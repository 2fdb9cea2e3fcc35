#pragma once

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <functional>
#include <vector>

class QAbstractItemView;
class QAction;
class QTableView;
class QFrame;
class QMenu;
class QToolButton;

namespace db {
class Query;
}
namespace shell {
class ExitHooks;
}

// A control the read-only mode disabled, with what it was before.
struct TSavedObject {
    QPointer<QObject> SavedObject;
    QString SavedClass;
    bool Enabled = true;
    bool ReadOnly = false;
    int EditTriggers = 0;  // a grid's edit triggers before it was made read-only
};

// The record dialog frame: inserts, edits, shows or deletes one row of a main
// dataset inside a transaction. Toolbar B_Novo / B_Grava / B_Sair with the
// popup menu shortcuts Insert, Ctrl+S and Esc active anywhere in the form;
// Enter moves through the controls; closing with unsaved changes asks IDS_1.
// A form without a MainTable (the weighing screen) keeps the layout and keys;
// Novo, Grava and the close question then do nothing.
//
// Texts are Portuguese in the code and translated by the module's language
// (shell::setLanguage); a derived form adds its own texts in retranslateUi().
class TF_DetailGrid5 : public QDialog {
    Q_OBJECT
public:
    explicit TF_DetailGrid5(QWidget *parent = nullptr);
    ~TF_DetailGrid5() override;

    // "Deseja excluir registro?" / "Dados alterados. Deseja gravar o registro?"
    // in the active language.
    static QString IDS_0();
    static QString IDS_1();

    // -- components --
    QFrame *Panel_ToolBar;
    QWidget *Panel_TopToolBar;
    QWidget *ToolBar1;
    QWidget *Panel_Separator_1;
    QFrame *Bevel_Panel;
    QFrame *Template_Separator1;
    QToolButton *B_Novo;
    QToolButton *B_Grava;
    QFrame *Template_Separator2;
    QToolButton *B_Sair;
    QMenu *PopupMenu1;
    QAction *Novo1;
    QAction *Grava1;
    QAction *N1;
    QAction *Sair1;
    // For derived grids; the items have no action of their own.
    QMenu *PopupMenu2;
    QAction *Adiciona1;
    QAction *Modifica1;
    QAction *Exclui1;
    // Where a derived form puts its controls (empty, without a layout).
    QWidget *clientArea() const { return m_client; }

    // -- fields --
    db::Query *MainTable = nullptr;
    // Focused when the form is shown; a derived form sets it to its first control.
    QPointer<QWidget> FirstTabField;
    // Called inside the transaction after a save (0) or a delete (1).
    std::function<void(int)> OnCommit;
    // Called after Cancela discarded the cached updates.
    std::function<void()> OnCancel;
    // The form's show handler: FormShow unless a derived form replaces it.
    std::function<void()> OnShow;
    bool NO_Insert = false;
    bool NO_Update = false;
    bool NO_Delete = false;
    // Make the form read-only on its next activation.
    bool SaveObjectsNow = false;
    std::vector<TSavedObject> SavedObjects;
    int SavedObjectsCount() const { return int(SavedObjects.size()); }
    int ButtonResult = QDialog::Rejected;

    // -- record operations (the dataset becomes MainTable) --
    int NovoRegistro(db::Query *dataset);
    int AlteraRegistro(db::Query *dataset);
    int ConsultaRegistro(db::Query *dataset);
    // With ask, the operator answers IDS_0 (Yes/No); otherwise answer decides.
    void ExcluiRegistro(db::Query *dataset, bool ask, QMessageBox::StandardButton answer);
    void LePermissoes();

    virtual void Novo();
    virtual void Altera();
    virtual void Grava();
    virtual void Cancela();

    // Exit handlers: what the exit of a control runs (a pending field
    // validation). Qt has no per-control exit event with a detachable handler,
    // so the frame keeps one std::function per control and runs it on the
    // control's focus-out; setOnExit with an empty function removes it.
    void setOnExit(QWidget *control, std::function<void()> handler);
    // Runs the focused control's exit handler exactly once, as if the focus
    // had left it, and gives the focus back to it.
    void ExecutaOnExit();

    void B_NovoClick();
    void B_GravaClick();
    void B_SairClick();
    void Novo1Click();
    void Grava1Click();
    void Sair1Click();

    // Reorders the grid's query by the column's field (the title click).
    void CliqueTitulo(QAbstractItemView *grid, int column);
    // Makes a click on one of the grid's column titles run CliqueTitulo.
    void connectTitleClicks(QTableView *grid);

protected:
    virtual void FormCreate();
    virtual void FormShow();
    // Whether the form may close.
    virtual bool FormClose();
    virtual void FormActivate();
    virtual void retranslateUi();

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool event(QEvent *event) override;

public slots:
    void reject() override;

private:
    void undoReadOnly();
    void restoreShowHandler();

    QWidget *m_client;
    shell::ExitHooks *m_exitHooks;
    std::function<void()> m_savedOnShow;
};
