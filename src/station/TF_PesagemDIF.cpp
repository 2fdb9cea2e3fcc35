#include "TF_PesagemDIF.h"

#include "shell/Excecoes.h"
#include "shell/OrdenaBotoesToolBar.h"

#include <QToolButton>

TF_PesagemDIF::TF_PesagemDIF(QWidget *parent) : TF_DetailGrid5(parent)
{
    setObjectName(QStringLiteral("F_PesagemDIF"));
    // The frame's constructor ran its own creation handler; this screen's runs now.
    shell::guarded([this] { FormCreate(); });
    retranslateUi();
}

TF_PesagemDIF::~TF_PesagemDIF() = default;

void TF_PesagemDIF::FormCreate()
{
    TF_DetailGrid5::FormCreate();
    // The screen records through its own workflow: the frame's Novo and
    // Grava stay reachable only through their shortcuts.
    B_Novo->hide();
    B_Grava->hide();
    OrdenaBotoesToolBar(ToolBar1);
    resize(1024, 700);
}

void TF_PesagemDIF::retranslateUi()
{
    TF_DetailGrid5::retranslateUi();
    setWindowTitle(tr("Pesagem DIF"));
}
