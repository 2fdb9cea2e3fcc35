#include "TF_PesagemDIF.h"

#include "shell/Excecoes.h"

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
    resize(1024, 700);
}

void TF_PesagemDIF::retranslateUi()
{
    TF_DetailGrid5::retranslateUi();
    setWindowTitle(tr("Pesagem DIF"));
}
