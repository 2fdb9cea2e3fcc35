/*
 * Routes one label text by its port name to a raw queue, to the default printer as text, or to a
 * device or file. A lost raw job is only logged, while a failure on the other two routes becomes
 * an ErroEtiqueta naming the port.
 */
#include "EnviaTextoImpressora.h"

#include "ErroEtiqueta.h"
#include "LogEtiquetas.h"
#include "SpoolerCups.h"

#include <QFile>
#include <cups/cups.h>

namespace labels {

void EnviaSpoolRaw(const QString &nomeImpressora, const QString &texto)
{
    const QByteArray dados = texto.toUtf8();
    // A label job of the generator gathers its labels in one spooler job.
    SessaoSpooler *sessao = SessaoSpooler::atual();
    const FalhaSpooler falha = sessao ? sessao->enviaRaw(nomeImpressora, dados)
                                      : enviaJob({nomeImpressora, dados, CUPS_FORMAT_RAW});
    if (!falha.ok())
        qCWarning(logEtiquetas).noquote() << "raw label job for printer" << nomeImpressora << "lost:" << falha.texto;
}

namespace {

void escreveNaPorta(const QString &texto, const QString &porta)
{
    QFile destino(porta);
    const QByteArray dados = texto.toUtf8() + "\r\n";
    // A short write counts as failure, since a device may take only part of the label.
    const bool ok = destino.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered) &&
                    destino.write(dados) == dados.size() && destino.flush();
    if (destino.isOpen())
        destino.close();
    // The error is read after closing, so one that shows only then counts too; ok carries the
    // earlier steps.
    if (!ok || destino.error() != QFileDevice::NoError)
        throw std::runtime_error("port");
}

} // namespace

void EnviaTextoImpressora(const QString &texto, const QString &porta)
{
    if (texto.trimmed().isEmpty())
        return;
    try {
        // Only this name ignores case: "generic" matches here, but "tsprn" falls through and is
        // opened as a file.
        if (porta.toUpper() == QLatin1String("GENERIC")) {
            EnviaSpoolRaw(QStringLiteral("Generic"), texto);
        } else if (porta == QLatin1String("TSPRN")) {
            // The default queue prints plain text as lines on its pages.
            const QString erro = enviaJobSpooler({QString(), texto.toUtf8() + "\r\n", CUPS_FORMAT_TEXT});
            if (!erro.isEmpty()) {
                qCWarning(logEtiquetas).noquote() << "text label job for the default printer failed:" << erro;
                throw std::runtime_error("default printer");
            }
        } else {
            escreveNaPorta(texto, porta);
        }
    } catch (const std::exception &) {
        // The inner reason is dropped here; the operator reads only the port.
        throw ErroEtiqueta(QStringLiteral("Problemas ao abrir conexão com a porta %1 da impressora !").arg(porta));
    }
}

} // namespace labels
