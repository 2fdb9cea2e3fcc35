// Label files of classic layouts: their folder and name, and the two ways
// they go out (a port, or one raw job on the print spooler).
#include "ArquivoEtiqueta.h"

#include "labels/EnviaTextoImpressora.h"
#include "labels/ErroEtiqueta.h"
#include "labels/LogEtiquetas.h"
#include "labels/SpoolerCups.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cups/cups.h>
#include <unistd.h>

namespace labels {

QString pastaEtiquetas()
{
    QString temporaria = QDir::tempPath();
    if (temporaria.isEmpty())
        temporaria = QStringLiteral("/tmp");
    const QString pasta = QDir(temporaria).filePath(QStringLiteral("VELKO")) + u'/';
    if (!QFileInfo::exists(pasta) && QDir().mkpath(pasta))
        QFile::setPermissions(pasta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return pasta;
}

QString nomeArquivoEtiqueta(const QString &pasta, const QString &numeroCaixa)
{
    // The temporary folder may be shared by every user of the machine: a file
    // name anyone can foresee is used only inside a folder of our own.
    const QFileInfo infoPasta(pasta);
    if (infoPasta.isSymLink() || !infoPasta.isDir() || infoPasta.ownerId() != uint(geteuid()))
        throw ErroEtiqueta(QStringLiteral("A pasta de etiquetas %1 não pertence ao usuário %2.")
                               .arg(QDir::toNativeSeparators(pasta), qEnvironmentVariable("USER")));
    // A box number names a file of this folder, never a path elsewhere.
    QString caixa = numeroCaixa;
    caixa.replace(u'/', u'_').replace(u'\\', u'_').remove(QChar(0));
    const QString base = pasta + QStringLiteral("etiqueta_") + caixa;
    QString nome = base;
    int tentativas = 0;
    // Names made within one second repeat: a handful of tries is all it takes.
    while (QFileInfo::exists(nome) || QFileInfo(nome).isSymLink()) {
        if (tentativas > 10)
            throw ErroEtiqueta(QStringLiteral("Operation aborted"));
        nome = base + QDateTime::currentDateTime().toString(QStringLiteral("ddMMyy_HH_mm_ss"));
        ++tentativas;
    }
    return nome;
}

bool enviaArquivoPorta(const QString &arquivo, const QString &porta, const AvisoEtiqueta &aviso)
{
    auto falha = [&aviso](const QString &texto) {
        aviso(texto, 20);
        return true;
    };
    QFile origem(arquivo);
    if (!origem.exists())
        return true;
    if (!origem.open(QIODevice::ReadOnly))
        return falha(QStringLiteral("Problemas ao acessar o arquivo de impressão \"%1\"!").arg(arquivo));
    const QByteArray conteudo = origem.readAll();
    if (origem.error() != QFileDevice::NoError)
        return falha(QStringLiteral("Problemas ao ler o arquivo de impressão \"%1\"!").arg(arquivo));
    // The registers are joined: a port gets one line.
    QString texto = QString::fromUtf8(conteudo);
    texto.remove(u'\r').remove(u'\n');
    if (texto.isEmpty())
        return false;

    if (porta.toUpper() == QLatin1String("GENERIC")) {
        EnviaSpoolRaw(porta, texto);
        return false;
    }
    if (porta == QLatin1String("TSPRN") || porta == QLatin1String("PRN")) {
        // The print-as-text device: the default queue, as plain text.
        const QString erro = enviaJobSpooler({QString(), texto.toUtf8() + "\r\n", CUPS_FORMAT_TEXT});
        if (!erro.isEmpty()) {
            qCWarning(logEtiquetas).noquote() << "text label job for the default printer failed:" << erro;
            return falha(QStringLiteral("Problemas ao abrir a porta %1 da impressora !").arg(porta));
        }
        return false;
    }
    QFile destino(porta);
    if (!destino.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return falha(QStringLiteral("Problemas ao abrir a porta %1 da impressora !").arg(porta));
    const QByteArray dados = texto.toUtf8() + "\r\n";
    if (destino.write(dados) != dados.size())
        return falha(QStringLiteral("Problemas ao enviar dados para a impressora !"));
    destino.close();
    if (destino.error() != QFileDevice::NoError)
        return falha(QStringLiteral("Problemas ao fechar a conexão com a impressora !"));
    return false;
}

int enviaArquivoSpool(const QString &arquivo, const QString &impressora, const AvisoEtiqueta &aviso)
{
    auto falha = [&aviso](const QString &texto) {
        aviso(texto, 9);
    };
    QFile origem(arquivo);
    QByteArray dados;
    const bool lido = origem.open(QIODevice::ReadOnly) && (dados = origem.readAll(), origem.error() == QFileDevice::NoError);
    // Empty name: the default queue, as the station's current printer.
    JobSpooler job{impressora, dados, CUPS_FORMAT_RAW, true};
    FalhaSpooler resultado;
    if (lido) {
        resultado = enviaJob(job);
    } else {
        resultado = {FalhaSpooler::Etapa::Dados, int(origem.error()), origem.errorString()};
    }
    if (resultado.ok())
        return 0;
    qCWarning(logEtiquetas).noquote() << "label file" << arquivo << "not spooled:" << resultado.texto;
    const QString codigo = QString::number(resultado.codigo);
    switch (resultado.etapa) {
    case FalhaSpooler::Etapa::Fila:
        falha(QStringLiteral("Impressora Padrão não localizada !\rCaso não exista impressora Padrão Instale uma ou use "
                             "impressão diretamente para porta da Impressora selecionando por exemplo a porta \"LPT1\"!"));
        break;
    case FalhaSpooler::Etapa::Trabalho:
        falha(QStringLiteral("Problemas ao adicionar a impressão na fila de Impressão!\r\rCódigo Técnico do Erro => ") + codigo);
        break;
    case FalhaSpooler::Etapa::Dados:
        falha(QStringLiteral("Problemas ao transferir dados da impressão para fila de Impressão!\r\rCódigo Técnico do Erro => ") +
              codigo);
        break;
    case FalhaSpooler::Etapa::Escalonamento:
    case FalhaSpooler::Etapa::Nenhuma:
        falha(QStringLiteral("Problemas ao escalonar impressão na fila de Impressão!\r\rCódigo Técnico do Erro => ") + codigo);
        break;
    }
    return resultado.codigo;
}

} // namespace labels
