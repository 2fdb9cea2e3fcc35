/*
 * Carries the module from loading to unloading around one shared Estado. Inicializa creates the
 * long-lived objects, DBSync binds the database to the host's connection and sets the language,
 * Ex_F_PesagemDIF opens a screen, and LibExit takes everything down. DBSync initialises on demand,
 * but Ex_F_PesagemDIF does not, so it must come after one of the two. A modal screen runs only
 * when the server's and workstation's clocks roughly agree.
 */
#include "Modulo.h"

#include "shell/DataModule_Library.h"
#include "shell/Excecoes.h"
#include "shell/Mensagens.h"
#include "shell/U_Global_Library.h"
#include "shell/forms/Idioma.h"
#include "shell/forms/TF_Erro.h"
#include "station/TF_PesagemDIF.h"
#include "suite/SuiteDatabase.h"

#include <QApplication>
#include <QLocale>
#include <memory>
#include <utility>

namespace modulo {

std::function<QDateTime()> relogioLocal = [] { return QDateTime::currentDateTime(); };

Estado &estado()
{
    // Built on the first call, so code running during static initialisation in another source file
    // can already use it.
    static Estado e;
    return e;
}

bool RelogiosCompativeis(const QDateTime &servidor, const QDateTime &local)
{
    constexpr qint64 tresHoras = 3LL * 60 * 60 * 1000;
    // Positive when the server is ahead, hence the check on both signs: server 15:00 against local
    // 12:00 gives 10,800,000 ms and passes, one millisecond more fails. An invalid date gives 0
    // and passes.
    const qint64 diferenca = local.msecsTo(servidor);
    return diferenca <= tresHoras && diferenca >= -tresHoras;
}

int IdiomaDosParametros(const QStringList &parametros)
{
    for (const QString &linha : parametros) {
        const qsizetype eq = linha.indexOf(u'=');
        if (eq < 0 || linha.left(eq).trimmed().compare(QLatin1String("LANGUAGE"), Qt::CaseInsensitive) != 0)
            continue;
        bool ok = false;
        const int n = linha.mid(eq + 1).trimmed().toInt(&ok);
        // The first LANGUAGE line decides, even when its value is no number: "language = 2" gives
        // 2, while "LANGUAGE=x" gives 1 without reading further lines.
        return ok ? n : 1;
    }
    return 1;
}

void Inicializa(const QString &pastaHost)
{
    Estado &e = estado();
    // aplicacao doubles as the "already initialised" mark, so repeated calls change nothing.
    if (e.aplicacao)
        return;
    suite::installRoutines();
    e.aplicacao = new QObject;
    e.aplicacao->setObjectName(QStringLiteral("PesagemDIF"));
    e.F_Erro = new TF_Erro;
    e.DataModule_Library = new TDataModule_Library(pastaHost);
}

void DBSync(const QString &conexaoHost)
{
    Estado &e = estado();
    if (!e.aplicacao)
        Inicializa(QCoreApplication::applicationDirPath());
    shell::setExceptionHandler([](const std::exception &ex) {
        if (TF_Erro *f = estado().F_Erro)
            f->Translate(ex);
    });
    db::Database &banco = e.DataModule_Library->Database1;
    banco.close();
    banco.attach(conexaoHost);
    const QString parametros = RecuperaParametrosSessao();
    // Parameters are replaced while detached, then the session is taken again.
    banco.close();
    // Empty lines are dropped, so an empty text leaves no parameters and the language falls back
    // to 1.
    banco.params() = parametros.split(u'\n', Qt::SkipEmptyParts);
    banco.attach(conexaoHost);
    e.DataModule_Library->LembraEmpresa(RetornaEmpresa());
    e.idioma = IdiomaDosParametros(banco.params());
    shell::setLanguage(e.idioma);
}

void Ex_F_PesagemDIF(bool modal)
{
    Estado &e = estado();
    auto *tela = new TF_PesagemDIF;
    // With the screen as context object, the connection disappears if the screen is deleted first,
    // so it is not deleted twice.
    QObject::connect(e.aplicacao, &QObject::destroyed, tela, [tela] { delete tela; });
    e.F_PesagemDIF = tela;
    // A modal screen goes when this call ends, also when it fails.
    const std::unique_ptr<TF_PesagemDIF> telaModal(modal ? tela : nullptr);

    const QDateTime servidor = RetornaDataHoraServidor();
    const QDateTime local = relogioLocal();
    if (!modal) {
        tela->show();
        return;
    }
    // On this branch the screen is destroyed without having been shown.
    if (!RelogiosCompativeis(servidor, local)) {
        shell::showMessage({QMessageBox::Warning, QStringLiteral("Aviso"),
                            QStringLiteral("Data/hora do servidor é muito diferente do computador local."),
                            QMessageBox::Ok, QMessageBox::Ok});
    } else {
        tela->exec();
    }
}

void LibExit()
{
    Estado &e = estado();
    // Removed first because the handler reports through F_Erro, deleted next.
    shell::setExceptionHandler({});
    // Each reference is cleared before its object goes, so nothing reaches a half-freed one.
    delete std::exchange(e.F_Erro, nullptr);
    delete std::exchange(e.DataModule_Library, nullptr);
    // What the application object still owns (screens left non-modal) goes with the module.
    delete e.aplicacao;
    // Back to null, so a later Inicializa or DBSync builds the module again.
    e.aplicacao = nullptr;
}

} // namespace modulo
