#pragma once

#include "TF_Global_Form5.h"

class QAction;
class QMenu;
class QToolButton;

// A simple window with an exit button: Esc (Sair1) closes it; Enter moves
// through the controls as in the record frame, leaving the grid pack's grid alone.
class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget *parent = nullptr);

    QToolButton *B_Sair;
    QMenu *PopupMenu3;
    QAction *Sair1;

    void B_SairClick();
    void Sair1Click();

protected:
    void FormCreate();
};
