#include "Modulo.h"

#include "dialogs/TF_PesquisaGlobal.h"
#include "dialogs/TF_PesquisaGlobal2.h"
#include "dialogs/TF_PesquisaGlobal5.h"
#include "dialogs/TF_PesquisaGlobal5Report.h"
#include "labels/InterfaceEtiqueta.h"
#include "labels/TGeraEtiquetaTesteira.h"
#include "labels/ui/InterfaceEtiquetaTela.h"
#include "shell/DataModule_Library.h"
#include "shell/Excecoes.h"
#include "shell/Mensagens.h"
#include "shell/U_Global_Library.h"
#include "shell/forms/Idioma.h"
#include "shell/forms/TF_Erro.h"
#include "station/TF_PesagemDIF.h"
#include "suite/SuiteDatabase.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace modulo {

bool RelogiosCompativeis(const QDateTime &servidor, const QDateTime &local)
{
    constexpr qint64 tresHoras = 3LL * 60 * 60 * 1000;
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
        return ok ? n : 1;
    }
    return 1;
}

Modulo::Modulo() = default;

Modulo::~Modulo()
{
    // A host that ends without LibExit leaves widgets that cannot be freed
    // once its application object is gone; the process frees them instead.
    if (!QCoreApplication::instance()) {
        (void)m_pesquisa.release();
        (void)m_pesquisa2.release();
        (void)m_pesquisa5.release();
        (void)m_erro.release();
        (void)m_dataModule.release();
        (void)m_application.release();
        return;
    }
    exit();
}

namespace {

template <class Dialogo>
Dialogo *quandoPedido(bool carregado, std::unique_ptr<Dialogo> &dialogo)
{
    if (!dialogo && carregado)
        dialogo = std::make_unique<Dialogo>();
    return dialogo.get();
}

} // namespace

dialogs::TF_PesquisaGlobal *Modulo::F_PesquisaGlobal() const
{
    return quandoPedido(loaded(), m_pesquisa);
}

dialogs::TF_PesquisaGlobal2 *Modulo::F_PesquisaGlobal2() const
{
    return quandoPedido(loaded(), m_pesquisa2);
}

dialogs::TF_PesquisaGlobal5 *Modulo::F_PesquisaGlobal5() const
{
    return quandoPedido(loaded(), m_pesquisa5);
}

dialogs::TF_PesquisaGlobal5Report *Modulo::F_PesquisaGlobal5Report() const
{
    if (!m_pesquisa5Report && loaded()) {
        // The multi-select dialog is not freed by exit() itself: it goes with
        // the application object.
        auto *relatorio = new dialogs::TF_PesquisaGlobal5Report;
        QObject::connect(m_application.get(), &QObject::destroyed, relatorio, [relatorio] { delete relatorio; });
        m_pesquisa5Report = relatorio;
    }
    return m_pesquisa5Report.data();
}

station::TF_PesagemDIF *Modulo::F_PesagemDIF() const
{
    return m_screen.data();
}

void Modulo::load(const QString &hostFolder)
{
    if (loaded())
        return;
    suite::installRoutines();
    shell::installMessageBoxFallback();
    m_application = std::make_unique<QObject>();
    m_application->setObjectName(QStringLiteral("PesagemDIF"));
    m_erro = std::make_unique<TF_Erro>();
    m_dataModule = std::make_unique<TDataModule_Library>(hostFolder);
    // Label jobs show their messages and progress on the station's widgets.
    labels::definirInterfaceEtiqueta(&labels::InterfaceEtiquetaTela::instancia());
}

void Modulo::sync(const QString &hostConnection)
{
    if (!loaded())
        load(QCoreApplication::applicationDirPath());
    shell::setExceptionHandler([this](const std::exception &ex) {
        // A lost server is no error of the operator's to acknowledge: the
        // watch reopens the session and the station's status line says so.
        if (m_dataModule && m_dataModule->vigia() && m_dataModule->vigia()->notice(ex))
            return;
        if (m_erro)
            m_erro->Translate(ex);
    });
    db::Database &banco = m_dataModule->Database1;
    banco.close();
    banco.attach(hostConnection);
    const QString parametros = RecuperaParametrosSessao();
    // Parameters are replaced while detached, then the session is taken again.
    banco.close();
    banco.params() = parametros.split(u'\n', Qt::SkipEmptyParts);
    banco.attach(hostConnection);
    m_dataModule->LembraEmpresa(RetornaEmpresa());
    m_idioma = IdiomaDosParametros(banco.params());
    shell::setLanguage(m_idioma);
    m_dataModule->vigiaConexao();
}

void Modulo::openScreen(bool modal)
{
    auto *tela = new station::TF_PesagemDIF;
    // Until it is freed the screen belongs to the module: what is still open
    // when the module goes, goes with it.
    QObject::connect(m_application.get(), &QObject::destroyed, tela, [tela] { delete tela; });
    m_screen = tela;
    // A modal screen goes when this call ends, also when it fails.
    const std::unique_ptr<station::TF_PesagemDIF> telaModal(modal ? tela : nullptr);

    const QDateTime servidor = RetornaDataHoraServidor();
    const QDateTime local = relogioLocal();
    if (!modal) {
        tela->setAttribute(Qt::WA_DeleteOnClose);
        tela->show();
        return;
    }
    if (!RelogiosCompativeis(servidor, local)) {
        shell::showMessage({QMessageBox::Warning, QStringLiteral("Aviso"),
                            QStringLiteral("Data/hora do servidor é muito diferente do computador local."),
                            QMessageBox::Ok, QMessageBox::Ok});
    } else {
        tela->exec();
    }
}

void Modulo::esperaEtiquetas()
{
    // A label job still running reads through the data module's connection
    // settings and hands its screen work to this thread: keep events flowing
    // until it has ended, so nothing it uses is freed under it.
    if (labels::TGeraEtiquetaTesteira::jobsEmAndamento() == 0)
        return;
    QDeadlineTimer limite(esperaEtiquetasMs);
    while (labels::TGeraEtiquetaTesteira::jobsEmAndamento() > 0 && !limite.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (labels::TGeraEtiquetaTesteira::jobsEmAndamento() > 0)
        qWarning("PesagemDIF: %d label job(s) still running at exit", labels::TGeraEtiquetaTesteira::jobsEmAndamento());
}

void Modulo::exit()
{
    if (!loaded())
        return;
    shell::setExceptionHandler({});
    esperaEtiquetas();
    labels::definirInterfaceEtiqueta(nullptr);
    // Each goes after the one before it, so nothing reaches a half-freed one.
    m_pesquisa.reset();
    m_pesquisa2.reset();
    m_pesquisa5.reset();
    m_erro.reset();
    m_dataModule.reset();
    m_application.reset();
}

} // namespace modulo
