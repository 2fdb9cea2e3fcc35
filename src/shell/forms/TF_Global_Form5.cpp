#include "TF_Global_Form5.h"

#include <QFrame>
#include <QVBoxLayout>

TF_Global_Form5::TF_Global_Form5(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_Global_Form5"));
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    const shell::ToolBarStrip strip = shell::buildToolBarStrip(this);
    Panel_ToolBar = strip.Panel_ToolBar;
    Panel_TopToolBar = strip.Panel_TopToolBar;
    ToolBar1 = strip.ToolBar1;
    Panel_Separator_1 = strip.Panel_Separator_1;
    Bevel_Panel = strip.Bevel_Panel;

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel_ToolBar);
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("Panel_Client"));
    layout->addWidget(m_client, 1);
    // The toolbar places its buttons by hand and asks for no width: start from
    // a usable size until the derived form sets its own.
    resize(600, 400);
}
