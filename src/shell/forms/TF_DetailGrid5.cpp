/*
 * A dialog that inserts, edits, shows or deletes one record of a dataset handed in by the caller.
 * The entry methods store it in MainTable, and those that open the dialog return the result of
 * exec. Buttons and shortcuts lead to Grava, which posts and applies the record inside a
 * transaction, and closing passes through FormClose, which may ask whether to save. When updates
 * are forbidden, FormActivate disables the controls and records their state in SavedObjects for
 * undoReadOnly to put back.
 */
#include "TF_DetailGrid5.h"

#include "ControlKinds.h"
#include "DatasetModel.h"
#include "EnterNavigation.h"
#include "ExitHooks.h"
#include "OrderByClause.h"
#include "Permissoes.h"
#include "ToolBarStrip.h"
#include "db/Database.h"
#include "db/Query.h"
#include "shell/Excecoes.h"
#include "shell/Mensagens.h"
#include "shell/U_Global_Library.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A null dataset counts as not editing, so callers need no test of their own.
bool editing(const db::Query *q)
{
    return q && (q->state() == db::Query::State::Edit || q->state() == db::Query::State::Insert);
}

// Rolls back when a transaction is open; a failing rollback must not hide the
// failure that caused it.
void rollbackQuietly(db::Database &d)
{
    try {
        if (d.inTransaction())
            d.rollback();
    } catch (const std::exception &e) {
        qWarning("rollback failed: %s", e.what());
    }
}

// Restores the cursor on every way out of a scope, early returns and exceptions included.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

QAction *menuItem(QMenu *menu, const char *name, const QKeySequence &shortcut)
{
    // The text stays empty here; retranslateUi fills it in, both at construction and on a language
    // change.
    QAction *a = menu->addAction(QString());
    a->setObjectName(QLatin1String(name));
    a->setShortcut(shortcut);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    return a;
}

} // namespace

TF_DetailGrid5::TF_DetailGrid5(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_DetailGrid5"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    const shell::ToolBarStrip strip = shell::buildToolBarStrip(this);
    Panel_ToolBar = strip.Panel_ToolBar;
    Panel_TopToolBar = strip.Panel_TopToolBar;
    ToolBar1 = strip.ToolBar1;
    Panel_Separator_1 = strip.Panel_Separator_1;
    Bevel_Panel = strip.Bevel_Panel;
    Template_Separator1 = shell::addToolSeparator(ToolBar1, QStringLiteral("Template_Separator1"));
    B_Novo = shell::addToolButton(ToolBar1, QStringLiteral("B_Novo"), QString(), QString());
    B_Grava = shell::addToolButton(ToolBar1, QStringLiteral("B_Grava"), QString(), QString());
    Template_Separator2 = shell::addToolSeparator(ToolBar1, QStringLiteral("Template_Separator2"));
    B_Sair = shell::addToolButton(ToolBar1, QStringLiteral("B_Sair"), QString(), QString());

    m_client = shell::layOutBelowStrip(this, Panel_ToolBar);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Novo1 = menuItem(PopupMenu1, "Novo1", QKeySequence(Qt::Key_Insert));
    Grava1 = menuItem(PopupMenu1, "Grava1", QKeySequence(Qt::CTRL | Qt::Key_S));
    N1 = PopupMenu1->addSeparator();
    N1->setObjectName(QStringLiteral("N1"));
    Sair1 = menuItem(PopupMenu1, "Sair1", QKeySequence(Qt::Key_Escape));
    // The shortcuts work wherever the focus is inside the form.
    addActions({Novo1, Grava1, Sair1});
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(mapToGlobal(pos)); });

    // This menu's actions are left out of addActions above. Adiciona1 shares the Insert key with
    // Novo1, and Qt runs neither of two actions that are active on the same key.
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Adiciona1 = menuItem(PopupMenu2, "Adiciona1", QKeySequence(Qt::Key_Insert));
    Modifica1 = menuItem(PopupMenu2, "Modifica1", QKeySequence(Qt::Key_Return));
    Exclui1 = menuItem(PopupMenu2, "Exclui1", QKeySequence(Qt::CTRL | Qt::Key_Delete));

    // The slots run inside shell::guarded so that a failure, such as a rejected save, goes to the
    // module's error handler instead of unwinding through Qt's event loop.
    connect(B_Novo, &QToolButton::clicked, this, [this] { shell::guarded([this] { B_NovoClick(); }); });
    connect(B_Grava, &QToolButton::clicked, this, [this] { shell::guarded([this] { B_GravaClick(); }); });
    connect(B_Sair, &QToolButton::clicked, this, [this] { shell::guarded([this] { B_SairClick(); }); });
    connect(Novo1, &QAction::triggered, this, [this] { shell::guarded([this] { Novo1Click(); }); });
    connect(Grava1, &QAction::triggered, this, [this] { shell::guarded([this] { Grava1Click(); }); });
    connect(Sair1, &QAction::triggered, this, [this] { shell::guarded([this] { Sair1Click(); }); });

    m_exitHooks = new shell::ExitHooks(this);
    new shell::EnterNavigation(this, /*leavePackGrid*/ false);
    // Has to come after the buttons and actions are created, because it uses their pointers
    // without testing them.
    retranslateUi();
    FormCreate();
}

TF_DetailGrid5::~TF_DetailGrid5() = default;

QString TF_DetailGrid5::IDS_0()
{
    return tr("Deseja excluir registro?");
}

QString TF_DetailGrid5::IDS_1()
{
    return tr("Dados alterados. Deseja gravar o registro?");
}

void TF_DetailGrid5::retranslateUi()
{
    B_Novo->setText(tr("&Novo"));
    B_Novo->setToolTip(tr("Gravar e inserir um registro"));
    B_Grava->setText(tr("&Grava"));
    B_Grava->setToolTip(tr("Gravar e fechar a tela"));
    B_Sair->setText(tr("&Sair"));
    B_Sair->setToolTip(tr("Fechar a janela"));
    Novo1->setText(tr("&Novo"));
    Grava1->setText(tr("&Grava"));
    Sair1->setText(tr("&Sair"));
    Adiciona1->setText(tr("&Adiciona"));
    Modifica1->setText(tr("&Modifica"));
    Exclui1->setText(tr("&Exclui"));
}

void TF_DetailGrid5::FormCreate()
{
    // Do-nothing defaults. OnCommit gets 0 from Grava and 1 from ExcluiRegistro and runs before
    // their commit, so an exception thrown in it rolls the record back as well.
    OnCommit = [](int) {};
    OnCancel = [] {};
    OnShow = [this] { FormShow(); };
    FirstTabField = nullptr;
}

void TF_DetailGrid5::FormShow()
{
    if (FirstTabField && FirstTabField->isEnabled() && FirstTabField->isVisibleTo(this)
        && FirstTabField->focusPolicy() != Qt::NoFocus)
        FirstTabField->setFocus(Qt::OtherFocusReason);
}

void TF_DetailGrid5::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimized window is
    // restored; they must not run the show handler again.
    if (event->spontaneous())
        return;
    if (OnShow)
        shell::guarded([this] { OnShow(); });
    // Comes after OnShow because in read-only mode FormActivate clears that handler.
    shell::guarded([this] { FormActivate(); });
}

bool TF_DetailGrid5::event(QEvent *event)
{
    // Activation can follow a show that has already done this work; SaveObjectsNow is false by
    // then, so the second call returns at once.
    if (event->type() == QEvent::WindowActivate)
        shell::guarded([this] { FormActivate(); });
    return QDialog::event(event);
}

void TF_DetailGrid5::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QDialog::changeEvent(event);
}

// Makes the form read-only, once per request: AlteraRegistro sets SaveObjectsNow when updates are
// forbidden, and this clears it at the end. OnShow is put aside in m_savedOnShow, and the earlier
// state of each control it changes goes into SavedObjects.
void TF_DetailGrid5::FormActivate()
{
    if (!SaveObjectsNow)
        return;
    m_savedOnShow = OnShow;
    OnShow = nullptr;
    for (QObject *o : findChildren<QObject *>()) {
        if (auto *b = qobject_cast<QToolButton *>(o)) {
            // The exit button, like Sair1 below, stays usable so that the operator can leave the
            // form.
            if (b == B_Sair)
                continue;
            SavedObjects.push_back({b, QString::fromLatin1(b->metaObject()->className()), b->isEnabled(), false, 0});
            b->setEnabled(false);
        } else if (auto *menu = qobject_cast<QMenu *>(o)) {
            for (QAction *a : menu->actions()) {
                if (a == Sair1 || a->isSeparator())
                    continue;
                SavedObjects.push_back({a, QStringLiteral("QAction"), a->isEnabled(), false, 0});
                a->setEnabled(false);
            }
        } else if (auto *w = qobject_cast<QAbstractItemView *>(o); w && shell::isDataAwareGrid(w)) {
            // The grid itself stays enabled, so its rows can still be scrolled and selected; only
            // the ways to start editing are removed, and their flags are kept for the way back.
            const int triggers = int(w->editTriggers());
            SavedObjects.push_back({w, QString::fromLatin1(w->metaObject()->className()), w->isEnabled(),
                                    w->editTriggers() == QAbstractItemView::NoEditTriggers, triggers});
            w->setEditTriggers(QAbstractItemView::NoEditTriggers);
        }
    }
    SaveObjectsNow = false;
}

void TF_DetailGrid5::undoReadOnly()
{
    // Goes backwards because a control may have been saved twice by two read-only openings. If the
    // first entry says enabled and the second disabled, the first is applied last and the original
    // state wins.
    for (auto it = SavedObjects.rbegin(); it != SavedObjects.rend(); ++it) {
        QObject *o = it->SavedObject;
        if (!o)
            continue;
        // An item view is a QWidget too, so it must be tested before the general case, or its edit
        // triggers would never be put back.
        if (auto *a = qobject_cast<QAction *>(o))
            a->setEnabled(it->Enabled);
        else if (auto *v = qobject_cast<QAbstractItemView *>(o))
            v->setEditTriggers(QAbstractItemView::EditTriggers(it->EditTriggers));
        else if (auto *w = qobject_cast<QWidget *>(o))
            w->setEnabled(it->Enabled);
    }
    SavedObjects.clear();
    restoreShowHandler();
}

void TF_DetailGrid5::restoreShowHandler()
{
    // Fills only an empty OnShow, so a handler assigned in the meantime is kept.
    if (!OnShow && m_savedOnShow)
        OnShow = m_savedOnShow;
}

void TF_DetailGrid5::LePermissoes()
{
    // The suite knows a screen by its class's own name, whatever namespace
    // the class is declared in.
    const QString classe = QString::fromLatin1(metaObject()->className());
    // For "ns::TF_X" the last colon is at 3 and mid(4) gives "TF_X"; without a colon the index is
    // -1 and mid(0) keeps the whole name.
    const shell::Permissoes p = shell::lePermissoes(classe.mid(classe.lastIndexOf(u':') + 1));
    NO_Insert = p.NO_Insert;
    NO_Update = p.NO_Update;
    NO_Delete = p.NO_Delete;
}

int TF_DetailGrid5::NovoRegistro(db::Query *dataset)
{
    MainTable = dataset;
    LePermissoes();
    // An earlier read-only opening may have left controls disabled; they must be back before the
    // new record is shown.
    undoReadOnly();
    Novo();
    // Leaving without the save button reports Rejected. B_GravaClick changes this to Accepted
    // after saving, and closeEvent hands the value to done, which makes it the result of exec.
    ButtonResult = QDialog::Rejected;
    const int result = exec();
    // A record still being inserted or edited once the dialog is gone is cancelled, so the caller
    // does not get the dataset back in the middle of an edit.
    if (editing(MainTable))
        MainTable->cancel();
    return result;
}

int TF_DetailGrid5::AlteraRegistro(db::Query *dataset)
{
    MainTable = dataset;
    LePermissoes();
    restoreShowHandler();
    // Only a request at this point: FormActivate carries it out when the dialog is shown.
    SaveObjectsNow = NO_Update;
    Altera();
    ButtonResult = QDialog::Rejected;
    const int result = exec();
    if (editing(MainTable))
        MainTable->cancel();
    return result;
}

int TF_DetailGrid5::ConsultaRegistro(db::Query *dataset)
{
    MainTable = dataset;
    // The earlier states are remembered instead of simply enabling everything afterwards, since a
    // read-only opening may already have disabled these controls. The actions are covered as well
    // as the buttons because their shortcuts work on their own.
    const bool grava = B_Grava->isEnabled();
    const bool novo = B_Novo->isEnabled();
    const bool grava1 = Grava1->isEnabled();
    const bool novo1 = Novo1->isEnabled();
    B_Grava->setEnabled(false);
    B_Novo->setEnabled(false);
    Grava1->setEnabled(false);
    Novo1->setEnabled(false);
    ButtonResult = QDialog::Rejected;
    const int result = exec();
    B_Grava->setEnabled(grava);
    B_Novo->setEnabled(novo);
    Grava1->setEnabled(grava1);
    Novo1->setEnabled(novo1);
    return result;
}

// With ask set, the operator's reply replaces the answer passed in; without it, the caller's
// answer decides. Anything but Yes returns before the dataset is touched.
void TF_DetailGrid5::ExcluiRegistro(db::Query *dataset, bool ask, QMessageBox::StandardButton answer)
{
    if (ask)
        answer = shell::showMessage({QMessageBox::Question, QStringLiteral("Confirmação"), IDS_0(),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No});
    if (answer != QMessageBox::Yes)
        return;
    MainTable = dataset;
    if (!MainTable)
        return;
    db::Database &d = MainTable->database();
    // Stands outside the try block, since a transaction that failed to start leaves nothing to
    // undo.
    d.startTransaction();
    try {
        MainTable->deleteRow();
        MainTable->applyUpdates();
        if (OnCommit)
            OnCommit(1);
        // OnCommit may have ended the transaction itself, so the commit runs only while one is
        // still open.
        if (d.inTransaction())
            d.commit();
    } catch (...) {
        rollbackQuietly(d);
        // Withdraws the deletion from the cached updates too, so the rows in memory match the
        // database after the rollback.
        MainTable->cancelUpdates();
        throw;
    }
    // Comes after the commit, because until then cancelUpdates must still be able to take the
    // deletion back.
    MainTable->commitUpdates();
}

void TF_DetailGrid5::Novo()
{
    if (MainTable)
        MainTable->insert();
}

void TF_DetailGrid5::Altera()
{
    if (MainTable)
        MainTable->edit();
}

// Posts the record, applies it and runs OnCommit(0) in one transaction. On failure it rolls back,
// returns to edit mode and throws again. Callers rely on that exception: it keeps B_NovoClick from
// inserting another record and B_GravaClick from closing the form.
void TF_DetailGrid5::Grava()
{
    if (!MainTable)
        return;
    db::Database &d = MainTable->database();
    d.startTransaction();
    try {
        MainTable->post();
        MainTable->applyUpdates();
        if (OnCommit)
            OnCommit(0);
        if (d.inTransaction())
            d.commit();
    } catch (...) {
        rollbackQuietly(d);
        // Back to editing so nothing the operator typed is lost.
        try {
            // Editing needs an open dataset with a current row; without them this step is skipped
            // and the first failure is still the one reported.
            if (MainTable->isActive() && MainTable->recNo() >= 0)
                MainTable->edit();
        } catch (const std::exception &e) {
            qWarning("could not return to edit mode: %s", e.what());
        }
        throw;
    }
    MainTable->commitUpdates();
}

void TF_DetailGrid5::Cancela()
{
    if (!MainTable)
        return;
    MainTable->cancelUpdates();
    if (OnCancel)
        OnCancel();
}

void TF_DetailGrid5::setOnExit(QWidget *control, std::function<void()> handler)
{
    m_exitHooks->set(control, std::move(handler));
}

// Runs the exit handler of the focused control by hand, for saves started while the focus is still
// in a field. The handler is taken off first, then the focus is cleared, then the handler is
// called. If it throws, the exception reaches the caller, so nothing is saved.
void TF_DetailGrid5::ExecutaOnExit()
{
    QWidget *focused = QApplication::focusWidget();
    // When the focus is in another window or nowhere, the form's own last focused child is used;
    // if there is none either, ownerOf finds no control and the method returns.
    if (!focused || focused->window() != this)
        focused = focusWidget();
    QWidget *control = m_exitHooks->ownerOf(focused);
    if (!control)
        return;
    auto handler = m_exitHooks->take(control);
    if (!handler)
        return;
    // Detached, the focus change below runs nothing; the handler runs once here.
    struct Reattach {
        TF_DetailGrid5 *form;
        QPointer<QWidget> control;
        std::function<void()> handler;
        // As a destructor this also runs when the handler throws, so the control keeps its handler
        // for the next exit. It does nothing if the control was destroyed meanwhile, which the
        // QPointer shows as null.
        ~Reattach()
        {
            if (!control)
                return;
            form->m_exitHooks->set(control, handler);
            if (control->isEnabled() && control->isVisible() && control->focusPolicy() != Qt::NoFocus)
                control->setFocus(Qt::OtherFocusReason);
        }
    } reattach{this, control, handler};
    focused->clearFocus();
    handler();
}

void TF_DetailGrid5::B_NovoClick()
{
    // Without a main dataset (the weighing screen) there is nothing to save or
    // insert: running the field's exit handler or the show handler again would
    // start work the operator did not ask for.
    if (!MainTable)
        return;
    // The exit handler goes first so that what it changes is part of the saved record. The insert
    // waits for the save, and OnShow then prepares the form for the new record, by default
    // focusing FirstTabField.
    ExecutaOnExit();
    Grava();
    Novo();
    if (OnShow)
        OnShow();
}

void TF_DetailGrid5::B_GravaClick()
{
    // Nothing to save without a main dataset; the screen stays open.
    if (!MainTable)
        return;
    ExecutaOnExit();
    Grava();
    // Must be set before close, because closeEvent passes this value to done.
    ButtonResult = QDialog::Accepted;
    close();
}

void TF_DetailGrid5::B_SairClick()
{
    close();
}

void TF_DetailGrid5::Novo1Click()
{
    B_NovoClick();
}

void TF_DetailGrid5::Grava1Click()
{
    B_GravaClick();
}

void TF_DetailGrid5::Sair1Click()
{
    B_SairClick();
}

// Decides whether the form may close. Without a dataset, or with updates forbidden, it closes
// without asking. Otherwise the pending exit handler runs first, since it may still change the
// record, and the question appears only for a dataset with cached updates that has something
// unsaved. Yes saves, No discards, and any other reply keeps the form open.
bool TF_DetailGrid5::FormClose()
{
    if (!MainTable || NO_Update)
        return true;
    if (editing(MainTable))
        ExecutaOnExit();
    if (MainTable->cachedUpdates() && (MainTable->updatesPending() || RegistroAlterado(MainTable))) {
        switch (shell::showMessage({QMessageBox::Question, QStringLiteral("Confirmação"), IDS_1(),
                                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes})) {
        case QMessageBox::Yes:
            Grava();
            break;
        case QMessageBox::No:
            Cancela();
            break;
        default:
            return false;
        }
    }
    return true;
}

void TF_DetailGrid5::closeEvent(QCloseEvent *event)
{
    // Starts as false, so a save that fails inside guarded leaves the dialog open.
    bool allowed = false;
    shell::guarded([&] { allowed = FormClose(); });
    if (!allowed) {
        event->ignore();
        return;
    }
    event->accept();
    // Inside a close, done() only records the result and hides the dialog.
    done(ButtonResult);
}

void TF_DetailGrid5::reject()
{
    // Every way out (Esc, the window's close button) goes through FormClose.
    close();
}

void TF_DetailGrid5::connectTitleClicks(QTableView *grid)
{
    if (!grid)
        return;
    QPointer<QTableView> g(grid);
    connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this, g](int column) {
        if (g)
            shell::guarded([&] { CliqueTitulo(g, column); });
    });
}

void TF_DetailGrid5::CliqueTitulo(QAbstractItemView *grid, int column)
{
    // A grid that shows something other than a dataset model is left alone.
    const shell::DatasetModel *model = shell::DatasetModel::behind(grid);
    if (!model || !model->query())
        return;
    WaitCursor wait;
    db::Query *q = model->query();
    const QString field = model->fieldName(column);
    if (field.isEmpty())
        return;
    // Edits the query's own statement in place, so clicking another title replaces the previous
    // ordering. Opening the query runs the new statement, and the model follows the query, so no
    // reload is needed here.
    shell::setOrderByField(q->sql(), field);
    q->open();
}
