/*
 * Wires every way out of the window into one path: the Esc action and the context menu both run
 * Sair1Click, which clicks B_Sair, whose handler closes the form. Both handlers run inside
 * shell::guarded.
 */
#include "TF_Single_Form5.h"

#include "EnterNavigation.h"
#include "shell/Excecoes.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QToolButton>

TF_Single_Form5::TF_Single_Form5(QWidget *parent) : TF_Global_Form5(parent)
{
    setObjectName(QStringLiteral("F_Single_Form5"));
    setSizeGripEnabled(true);
    B_Sair = shell::addToolButton(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                                  QStringLiteral("Fechar a tela"));
    connect(B_Sair, &QToolButton::clicked, this, [this] { shell::guarded([this] { B_SairClick(); }); });

    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    Sair1 = PopupMenu3->addAction(QStringLiteral("&Sair"));
    Sair1->setObjectName(QStringLiteral("Sair1"));
    Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
    Sair1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The shortcut's scope is the widget that holds the action, so the action goes on the form as
    // well as in the menu; that lets Esc work with the focus in a child control.
    addAction(Sair1);
    connect(Sair1, &QAction::triggered, this, [this] { shell::guarded([this] { Sair1Click(); }); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu3->popup(mapToGlobal(pos)); });

    new shell::EnterNavigation(this, /*leavePackGrid*/ true);
    // Called while constructing, this runs this class's version, never a derived form's.
    FormCreate();
}

void TF_Single_Form5::FormCreate()
{
    // Let the windowing system catch up before the derived form fills itself.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TF_Single_Form5::B_SairClick()
{
    close();
}

void TF_Single_Form5::Sair1Click()
{
    // click() does nothing on a disabled button, so disabling B_Sair disables Esc too.
    B_Sair->click();
}
