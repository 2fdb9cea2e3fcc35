/*
 * Builds the frame shared by the forms: the toolbar strip comes first, its widgets are published
 * through the public fields, and the client area is then laid out below it.
 */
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

    m_client = shell::layOutBelowStrip(this, Panel_ToolBar);
}
