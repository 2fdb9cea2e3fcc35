/*
 * Builds the common search window and routes its buttons, keys and clicks to a few steps that
 * derived dialogs override. Search requests end in Pesquisa, title clicks in CliqueTitulo and
 * double clicks in DuploClique, run through shell::guarded; OK and Cancela simply end the modal
 * loop. Once the window is shown, FormShow runs from the event loop, not from inside the show
 * event. The grid, its model and Query are tied together: the model reads Query, the grid reads
 * the model, and teardown undoes them in the opposite order. After acceptance a derived dialog
 * reads its result from Query's current row through valorColuna.
 */
#include "TF_PesquisaBase.h"

#include "shell/Excecoes.h"
#include "shell/forms/DatasetGrid.h"
#include "shell/forms/DatasetModel.h"
#include "shell/forms/ToolBarStrip.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace dialogs {

// Qt keeps override cursors on a stack, so each instance must be matched by one restore; nested
// instances therefore work, and the destructor also runs when an exception leaves the scope.
CursorEspera::CursorEspera()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

CursorEspera::~CursorEspera()
{
    QApplication::restoreOverrideCursor();
}

namespace {

// Created without a text, which retranslateUi supplies. The shortcut context lets the keys work
// while the focus is on any child of the widget that holds the action.
QAction *itemMenu(QMenu *menu, const char *name, const QList<QKeySequence> &keys)
{
    QAction *a = menu->addAction(QString());
    a->setObjectName(QLatin1String(name));
    a->setShortcuts(keys);
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    return a;
}

// The cast is valid only for key events, so the caller must check the event type first. The keypad
// flag is ignored because the numeric Enter carries it; Shift+Enter or Ctrl+Enter gives false.
bool teclaEnter(const QEvent *event)
{
    const auto *k = static_cast<const QKeyEvent *>(event);
    return (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && !(k->modifiers() & ~Qt::KeypadModifier);
}

} // namespace

TF_PesquisaBase::TF_PesquisaBase(QWidget *parent) : TF_Global_Form5(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal"));
    setModal(true);

    B_OK = shell::addToolButton(ToolBar1, QStringLiteral("B_OK"), QString(), QString());
    B_Cancela = shell::addToolButton(ToolBar1, QStringLiteral("B_Cancela"), QString(), QString());
    B_Tabela = shell::addToolButton(ToolBar1, QStringLiteral("B_Tabela"), QString(), QString());
    B_Tabela->hide();

    m_layoutCliente = new QVBoxLayout(clientArea());
    m_layoutCliente->setContentsMargins(4, 4, 4, 4);

    Panel1 = new QFrame(clientArea());
    Panel1->setObjectName(QStringLiteral("Panel1"));
    m_layoutPesquisa = new QHBoxLayout(Panel1);
    m_layoutPesquisa->setContentsMargins(0, 0, 0, 0);
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    B_Pesquisa = new QPushButton(Panel1);
    B_Pesquisa->setObjectName(QStringLiteral("B_Pesquisa"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
    // this one besides its own meaning here.
    B_Pesquisa->setAutoDefault(false);
    m_layoutPesquisa->addWidget(Word_Search, 1);
    m_layoutPesquisa->addWidget(B_Pesquisa);
    m_layoutCliente->addWidget(Panel1);

    cxGrid1 = new shell::DatasetGrid(clientArea());
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    m_modelo = new shell::DatasetModel(&Query, this);
    cxGrid1->setDatasetModel(m_modelo);
    m_layoutCliente->addWidget(cxGrid1, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisa1 = itemMenu(PopupMenu1, "Pesquisa1", {QKeySequence(Qt::Key_F3)});
    OK1 = itemMenu(PopupMenu1, "OK1", {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    Cancela1 = itemMenu(PopupMenu1, "Cancela1", {QKeySequence(Qt::Key_Escape)});
    // The actions are added to the dialog as well as to the menu, so that F3, Enter and Esc work
    // without the menu being open.
    addActions({Pesquisa1, OK1, Cancela1});
    cxGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cxGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(cxGrid1->viewport()->mapToGlobal(pos)); });

    // Enter in the search text searches instead of confirming.
    Word_Search->installEventFilter(this);
    connect(Word_Search, &QLineEdit::returnPressed, this, [this] { shell::guarded([this] { Pesquisa(); }); });
    connect(B_Pesquisa, &QPushButton::clicked, this, [this] { shell::guarded([this] { B_PesquisaClick(); }); });
    connect(Pesquisa1, &QAction::triggered, this, [this] { shell::guarded([this] { Pesquisa(); }); });
    connect(B_OK, &QToolButton::clicked, this, [this] { B_OKClick(); });
    connect(OK1, &QAction::triggered, this, [this] { B_OKClick(); });
    connect(B_Cancela, &QToolButton::clicked, this, [this] { B_CancelaClick(); });
    connect(Cancela1, &QAction::triggered, this, [this] { B_CancelaClick(); });
    connect(cxGrid1, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { shell::guarded([&] { DuploClique(index.row()); }); });
    connect(cxGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int coluna) { shell::guarded([&] { CliqueTitulo(coluna); }); });

    resize(640, 420);
    // During construction this virtual call reaches only this class's version; a derived
    // constructor calls its own again once its controls exist.
    retranslateUi();
}

TF_PesquisaBase::~TF_PesquisaBase()
{
    // The model follows the query: it goes first, and the query calls it no more.
    cxGrid1->setModel(nullptr);
    delete m_modelo;
    // A handler may have captured a derived dialog, whose part is already destroyed at this point,
    // while Query itself lives on until after this body.
    Query.afterOpen = {};
    Query.afterClose = {};
}

void TF_PesquisaBase::retranslateUi()
{
    setWindowTitle(tr("Pesquisa "));
    B_OK->setText(tr("&OK"));
    B_Cancela->setText(tr("&Cancela"));
    B_Tabela->setText(tr("&Tabela"));
    B_Pesquisa->setText(tr("&Pesquisar"));
    Pesquisa1->setText(tr("Pesquisar"));
    OK1->setText(tr("OK"));
    Cancela1->setText(tr("Cancela"));
}

void TF_PesquisaBase::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    TF_Global_Form5::changeEvent(event);
}

bool TF_PesquisaBase::eventFilter(QObject *watched, QEvent *event)
{
    // Accepting the override tells Qt to deliver Enter to the line edit as an ordinary key press
    // instead of firing the OK1 shortcut; the edit then emits returnPressed, which starts the
    // search.
    if (watched == Word_Search && event->type() == QEvent::ShortcutOverride && teclaEnter(event)) {
        event->accept();
        return true;
    }
    return TF_Global_Form5::eventFilter(watched, event);
}

void TF_PesquisaBase::showEvent(QShowEvent *event)
{
    TF_Global_Form5::showEvent(event);
    // A spontaneous show comes from the window system, such as restoring a minimised window, and
    // must not run FormShow again.
    if (event->spontaneous())
        return;
    // Queued: what it does may close the dialog, which must be up first.
    QTimer::singleShot(0, this, [this] {
        // The dialog may have been closed between the show event and this call.
        if (isVisible())
            shell::guarded([this] { FormShow(); });
    });
}

void TF_PesquisaBase::mostraPainelPesquisa(bool mostra)
{
    Panel1->setVisible(mostra);
    B_Pesquisa->setVisible(mostra);
    Pesquisa1->setVisible(mostra);
    // Disabled as well as hidden, so that F3 cannot start a search without the panel.
    Pesquisa1->setEnabled(mostra);
}

void TF_PesquisaBase::B_OKClick()
{
    accept();
}

void TF_PesquisaBase::B_CancelaClick()
{
    reject();
}

void TF_PesquisaBase::B_PesquisaClick()
{
    Pesquisa();
}

void TF_PesquisaBase::CliqueTitulo(int)
{
}

// The row number is not needed: the result is read later from Query's current row.
void TF_PesquisaBase::DuploClique(int)
{
    B_OKClick();
}

// Takes ownership of the new model, which the destructor deletes. The grid is detached before the
// old model goes and is left with none, so the caller must set the new one on it.
void TF_PesquisaBase::trocaModelo(shell::DatasetModel *modelo)
{
    cxGrid1->setModel(nullptr);
    delete m_modelo;
    m_modelo = modelo;
}

QVariant TF_PesquisaBase::valorColuna(int coluna)
{
    if (!Query.isActive() || Query.recNo() < 0)
        throw std::runtime_error("Nenhum registro selecionado na pesquisa.");
    // The message gives the position as callers count it, from 1: with three columns, coluna 3 is
    // refused and reported as 4.
    if (coluna < 0 || coluna >= Query.fieldCount())
        throw std::out_of_range("Coluna de resultado inexistente: " + std::to_string(coluna + 1));
    return Query.value(Query.recNo(), coluna);
}

} // namespace dialogs
