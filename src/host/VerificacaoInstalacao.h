#pragma once

#include <QList>
#include <QString>

// What a plant's IT checks before the operators start: the suite database and
// its routines, this terminal's row, the scale (a text received and
// interpreted), the badge scanner, the label printer and the outside services
// (TLS and login), each as the station itself would reach it. No widgets: it
// runs over a terminal without a display.
class VerificacaoInstalacao {
public:
    struct Item {
        QString nome;
        bool ok = false;
        QString detalhe;     // what was found
        QString oQueFazer;   // what to do when it failed
    };

    // alias: the open connection to the suite; empresa: the host's company.
    VerificacaoInstalacao(QString alias, int empresa, QString terminal);

    // Every item, in order; a failed item does not stop the others.
    QList<Item> executa();

    // How long the scale has to send a text it can interpret.
    void setPrazoBalancaMs(int ms) { m_prazoBalancaMs = ms; }

    // One line per item: "OK   name: detail" or "FAIL name: detail -> what to do".
    static QString linha(const Item &item);

private:
    Item bancoERotinas();
    Item terminalDaEstacao();
    Item balanca();
    Item leitorCracha();
    Item impressora();
    QList<Item> servicos();

    QString m_alias;
    int m_empresa;
    QString m_terminal;
    int m_prazoBalancaMs = 5000;
};
