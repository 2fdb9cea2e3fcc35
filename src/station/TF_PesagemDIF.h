#pragma once

#include "shell/forms/TF_DetailGrid5.h"

// The DIF weighing station screen, on the record dialog frame. It has no main
// dataset: the frame's Novo and Grava, still reachable through Insert and
// Ctrl+S, do nothing here.
class TF_PesagemDIF : public TF_DetailGrid5 {
    Q_OBJECT
public:
    explicit TF_PesagemDIF(QWidget *parent = nullptr);
    ~TF_PesagemDIF() override;

protected:
    void FormCreate() override;
    void retranslateUi() override;
};
