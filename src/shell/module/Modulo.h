#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <functional>

class QObject;
class TF_Erro;
class TF_PesagemDIF;
class TDataModule_Library;

// The module's lifetime: what loading creates, what the host's three calls do.
namespace modulo {

// Module-wide singletons and the current screen.
struct Estado {
    QObject *aplicacao = nullptr;          // owner of the screens; goes when the module unloads
    TF_Erro *F_Erro = nullptr;
    TDataModule_Library *DataModule_Library = nullptr;
    QPointer<TF_PesagemDIF> F_PesagemDIF;  // the screen last created
    int idioma = 1;
};
Estado &estado();

// The workstation's clock (replaceable by tests).
extern std::function<QDateTime()> relogioLocal;

// Whether the server's and the workstation's clocks are within 3 hours of each
// other; a difference of exactly 3 hours still counts as within.
bool RelogiosCompativeis(const QDateTime &servidor, const QDateTime &local);

// Load-time initialisation (needs the host's QApplication).
void Inicializa(const QString &pastaHost);
// Attaches "Data_Base" to the host's open session (a Qt connection name),
// takes over the host's parameters and language, installs the error handler.
void DBSync(const QString &conexaoHost);
// Opens a new weighing screen, modal or not.
void Ex_F_PesagemDIF(bool modal);
// Releases every singleton of the module.
void LibExit();

// "LANGUAGE" of the parameter list as a language number; 1 when missing, empty or not a number.
int IdiomaDosParametros(const QStringList &parametros);

} // namespace modulo
