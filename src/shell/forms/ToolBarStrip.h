#pragma once

#include <QString>

class QFrame;
class QToolButton;
class QWidget;

namespace shell {

// The white strip at the top of every form: Panel_ToolBar (37 pixels high)
// holding Panel_TopToolBar (5 pixels), the toolbar ToolBar1 and the bottom line
// Bevel_Panel. ToolBar1 places its controls by hand, left to right, like the
// suite's toolbars: each control carries an int "tag" property in the order it
// was added, which OrdenaBotoesToolBar uses to pack them again after some were
// hidden.
struct ToolBarStrip {
    QFrame *Panel_ToolBar = nullptr;
    QWidget *Panel_TopToolBar = nullptr;
    QWidget *ToolBar1 = nullptr;
    QWidget *Panel_Separator_1 = nullptr;
    QFrame *Bevel_Panel = nullptr;
};

ToolBarStrip buildToolBarStrip(QWidget *form);

// Lays the form out as its strip above a client area ("Panel_Client") that
// takes the rest, gives the form a usable starting size, and returns the area.
QWidget *layOutBelowStrip(QWidget *form, QFrame *panelToolBar);

// A flat toolbar button (70 x 26, never takes the focus), placed after the last control.
QToolButton *addToolButton(QWidget *toolBar, const QString &name, const QString &text, const QString &hint);
// A thin separator placed after the last control.
QFrame *addToolSeparator(QWidget *toolBar, const QString &name);

} // namespace shell
