#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QObject;
class TF_Erro;
class TDataModule_Library;

namespace dialogs {
class TF_PesquisaGlobal;
class TF_PesquisaGlobal2;
class TF_PesquisaGlobal5;
class TF_PesquisaGlobal5Report;
}

namespace station {
class TF_PesagemDIF;
}

namespace modulo {

// The module: the one object that knows every layer. The host's three calls
// are its steps, in the order the host keeps them:
//
//   load(hostFolder)        when the library is loaded: the four search
//                           dialogs, the error form, the data module, the
//                           plain error box for errors no handler takes yet
//   sync(hostConnection)    DBSync: attaches "Data_Base" to the host's session,
//                           takes the host's parameters and language, installs
//                           the error form as the error handler
//   openScreen(modal)       Ex_F_PesagemDIF: a new weighing screen each call
//   exit()                  LibExit: waits for running label jobs, frees the first three search dialogs, the
//                           error form, the data module, then whatever the
//                           application object still owns (the multi-select
//                           search dialog among it)
//
// A modal screen is freed when its call returns; a non-modal one when the
// operator closes it, so the ports and sockets it owns are released at once.
class Modulo {
public:
    Modulo();
    ~Modulo();
    Modulo(const Modulo &) = delete;
    Modulo &operator=(const Modulo &) = delete;

    void load(const QString &hostFolder);
    bool loaded() const { return bool(m_application); }
    void sync(const QString &hostConnection);
    void openScreen(bool modal);
    void exit();

    // The search dialogs are made the first time they are asked for while the
    // module is loaded (the station's start does not wait on four dialogs it
    // may never show), and freed by exit.
    dialogs::TF_PesquisaGlobal *F_PesquisaGlobal() const;
    dialogs::TF_PesquisaGlobal2 *F_PesquisaGlobal2() const;
    dialogs::TF_PesquisaGlobal5 *F_PesquisaGlobal5() const;
    dialogs::TF_PesquisaGlobal5Report *F_PesquisaGlobal5Report() const;
    TF_Erro *F_Erro() const { return m_erro.get(); }
    TDataModule_Library *DataModule_Library() const { return m_dataModule.get(); }
    // The screen last opened, while it exists.
    station::TF_PesagemDIF *F_PesagemDIF() const;
    // The language the last sync chose (1 Portuguese, 2 Spanish, 3 English).
    int idioma() const { return m_idioma; }

    // The workstation's clock (replaceable by tests).
    std::function<QDateTime()> relogioLocal = [] { return QDateTime::currentDateTime(); };
    // How long exit waits for running label jobs before freeing what they use.
    int esperaEtiquetasMs = 30000;

private:
    void esperaEtiquetas();

    std::unique_ptr<QObject> m_application;  // owner of the screens
    mutable std::unique_ptr<dialogs::TF_PesquisaGlobal> m_pesquisa;
    mutable std::unique_ptr<dialogs::TF_PesquisaGlobal2> m_pesquisa2;
    mutable std::unique_ptr<dialogs::TF_PesquisaGlobal5> m_pesquisa5;
    mutable QPointer<dialogs::TF_PesquisaGlobal5Report> m_pesquisa5Report;  // goes with the application object
    std::unique_ptr<TF_Erro> m_erro;
    std::unique_ptr<TDataModule_Library> m_dataModule;
    QPointer<station::TF_PesagemDIF> m_screen;
    int m_idioma = 1;
};

// Whether the server's and the workstation's clocks are within 3 hours of each
// other; a difference of exactly 3 hours still counts as within.
bool RelogiosCompativeis(const QDateTime &servidor, const QDateTime &local);

// "LANGUAGE" of the parameter list as a language number; 1 when missing, empty or not a number.
int IdiomaDosParametros(const QStringList &parametros);

} // namespace modulo
