#include "SpoolerCups.h"

#include <cups/cups.h>

namespace labels {

namespace {

struct Destinos {
    cups_dest_t *lista = nullptr;
    int quantidade = 0;
    Destinos() { quantidade = cupsGetDests2(CUPS_HTTP_DEFAULT, &lista); }
    ~Destinos() { cupsFreeDests(quantidade, lista); }
    Destinos(const Destinos &) = delete;
    Destinos &operator=(const Destinos &) = delete;
};

QString ultimoErro()
{
    return QString::fromUtf8(cupsLastErrorString());
}

} // namespace

FalhaSpooler enviaJob(const JobSpooler &job)
{
    static const char kNomeDocumento[] = "Spooler Document Name";
    auto falha = [](FalhaSpooler::Etapa etapa, const QString &texto) {
        const int codigo = int(cupsLastError());
        return FalhaSpooler{etapa, codigo > 0 ? codigo : int(IPP_STATUS_ERROR_INTERNAL), texto};
    };
    const Destinos destinos;
    const cups_dest_t *escolhido = nullptr;
    if (job.nomeExato && !job.contendoNome.isEmpty()) {
        escolhido = cupsGetDest(job.contendoNome.toUtf8().constData(), nullptr, destinos.quantidade, destinos.lista);
        if (!escolhido)
            return falha(FalhaSpooler::Etapa::Fila, QStringLiteral("there is no print queue '%1' (%2)").arg(job.contendoNome, ultimoErro()));
    } else if (!job.contendoNome.isEmpty()) {
        const QString procurado = job.contendoNome.toUpper();
        for (int i = 0; i < destinos.quantidade && !escolhido; ++i)
            if (QString::fromUtf8(destinos.lista[i].name).toUpper().contains(procurado))
                escolhido = &destinos.lista[i];
    }
    if (!escolhido)
        escolhido = cupsGetDest(nullptr, nullptr, destinos.quantidade, destinos.lista);
    if (!escolhido)
        return falha(FalhaSpooler::Etapa::Fila, QStringLiteral("no print queue matches '%1' and there is no default queue (%2)")
                                                    .arg(job.contendoNome, ultimoErro()));

    const QByteArray fila(escolhido->name);
    const int idJob = cupsCreateJob(CUPS_HTTP_DEFAULT, fila.constData(), kNomeDocumento, 0, nullptr);
    if (idJob <= 0)
        return falha(FalhaSpooler::Etapa::Trabalho, QStringLiteral("queue %1 refused the job: %2").arg(QString::fromUtf8(fila), ultimoErro()));
    auto semDados = [&] {
        return falha(FalhaSpooler::Etapa::Dados, QStringLiteral("queue %1, job %2 did not take the data: %3")
                                                     .arg(QString::fromUtf8(fila)).arg(idJob).arg(ultimoErro()));
    };
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, fila.constData(), idJob, kNomeDocumento, job.formato, 1) != HTTP_STATUS_CONTINUE) {
        const FalhaSpooler f = semDados();
        cupsCancelJob2(CUPS_HTTP_DEFAULT, fila.constData(), idJob, 0);
        return f;
    }
    if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, job.dados.constData(), size_t(job.dados.size())) != HTTP_STATUS_CONTINUE) {
        const FalhaSpooler f = semDados();
        cupsFinishDocument(CUPS_HTTP_DEFAULT, fila.constData());
        cupsCancelJob2(CUPS_HTTP_DEFAULT, fila.constData(), idJob, 0);
        return f;
    }
    if (cupsFinishDocument(CUPS_HTTP_DEFAULT, fila.constData()) != IPP_STATUS_OK)
        return falha(FalhaSpooler::Etapa::Escalonamento, QStringLiteral("queue %1, job %2 was not completed: %3")
                                                             .arg(QString::fromUtf8(fila)).arg(idJob).arg(ultimoErro()));
    return {};
}

QString enviaJobSpooler(const JobSpooler &job)
{
    return enviaJob(job).texto;
}

} // namespace labels
