#pragma once

#include "ToolBarStrip.h"

#include <QDialog>

class QFrame;
class QVBoxLayout;

// Base of the module's forms: the toolbar strip on top, the form's own
// controls below it in clientArea().
class TF_Global_Form5 : public QDialog {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget *parent = nullptr);

    QFrame *Panel_ToolBar;
    QWidget *Panel_TopToolBar;
    QWidget *ToolBar1;
    QWidget *Panel_Separator_1;
    QFrame *Bevel_Panel;

    // Where a derived form puts its controls (empty, without a layout).
    QWidget *clientArea() const { return m_client; }

private:
    QWidget *m_client;
};
