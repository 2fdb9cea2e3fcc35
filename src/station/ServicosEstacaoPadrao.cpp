#include "ServicosEstacaoPadrao.h"

#include "DialogosEstacao.h"
#include "ModeloPesagemDIF.h"
#include "db/DatabaseError.h"
#include "traceability/FMXAutenticacao.h"
#include "traceability/FMXEcoTrace.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <exception>
#include <stdexcept>

namespace {

QString tr(const char *texto) { return QCoreApplication::translate("ServicosEstacaoPadrao", texto); }

QString textoDe(const std::exception &e)
{
    if (const auto *d = dynamic_cast<const db::DatabaseError *>(&e))
        return d->message();
    return QString::fromUtf8(e.what());
}

} // namespace

ServicosEstacaoPadrao::ServicosEstacaoPadrao(DialogosEstacao &dialogos) : m_dialogos(dialogos) {}

bool ServicosEstacaoPadrao::consultaClassificacaoAutomatica(ModeloPesagemDIF &modelo, const QString &sequencia,
                                                             int banda, const QDate &dataAbate)
{
    db::Query &parametros = modelo.Q_ParametroCompraGado;
    const int idApi = int(parametros.fieldByName(QStringLiteral("ID_API_CLASS_AUTO_CARCACA")).asInteger());
    if (idApi == 0) {
        // Not configured: the carcass goes on without an automatic quality.
        m_dialogos.erro(tr("Atenção! Api Classificação Automatizada 2.0 não informada nos Parâmetros de Matéria-Prima - "
                           "Aba Abate - Rastreabilidade - Ponto de Controle"));
        return true;
    }
    const QString nomeApi = parametros.fieldByName(QStringLiteral("DESC_API_CLASS_AUTO_CARCACA")).asString();
    // The company whose parameters the station read.
    const int empresa = int(parametros.fieldByName(QStringLiteral("CODIGO_EMPRESA")).asInteger());
    const QString alias = parametros.databaseAlias();
    try {
        traceability::TFMXAutenticacao credencial(alias, empresa, QStringLiteral("ECOTRACE"), idApi);
        bool portaOk = false;
        const int porta = credencial.PORTA().toInt(&portaOk);
        traceability::TFMXEcoTrace cliente(credencial.HOST(), portaOk ? porta : 0);
        cliente.setIdApiIntegracao(idApi);
        cliente.setCodigoEmpresaAutenticacao(empresa);
        cliente.setDataBaseNameLog(alias);
        cliente.setIdentificador(QStringLiteral("Data Abate %1 - Sequêncial %2 - Banda %3")
                                     .arg(dataAbate.toString(QStringLiteral("dd/MM/yyyy")), sequencia)
                                     .arg(banda));
        QString retorno;
        cliente.ConsultaSequencialMETODO_IA(QDateTime(dataAbate, QTime()), sequencia, banda, retorno);
        const QString prefixo = tr("Atenção! Falha ao obter a Qualidade Automática! Verifique a integração ")
                                + QString::number(idApi) + QStringLiteral(" - ") + nomeApi;
        if (retorno.isEmpty())
            throw std::runtime_error((prefixo + tr("Erro: Retorno vazio.")).toStdString());
        const QJsonObject resposta = QJsonDocument::fromJson(retorno.toUtf8()).object();
        if (resposta.value(QLatin1String("code")).toBool(false))
            throw std::runtime_error(
                (prefixo + tr("Erro: ") + resposta.value(QLatin1String("message")).toString()).toStdString());
        if (!resposta.value(QLatin1String("data")).isObject())
            throw std::runtime_error((prefixo + tr("Erro: Bloco Data não encontrado.")).toStdString());
        const QJsonObject dados = resposta.value(QLatin1String("data")).toObject();
        const int grau = dados.value(QLatin1String("gradingId")).toInt();
        db::Query &qualidade = modelo.Q_QualidadeCarcaca;
        if (!qualidade.locate({QStringLiteral("ID_CLASSIFICACAO")}, {grau}))
            throw std::runtime_error((tr("Atenção! Qualidade da carcaça não localizada! ") + QString::number(grau)
                                      + QStringLiteral(" - ") + dados.value(QLatin1String("gradingName")).toString())
                                         .toStdString());
        return true;
    } catch (const std::exception &e) {
        m_dialogos.erro(textoDe(e));
        modelo.Q_QualidadeCarcaca.close();
        return false;
    }
}

void ServicosEstacaoPadrao::enviaClassificacaoRastreabilidade(ModeloPesagemDIF &, const QString &banda)
{
    m_pendentes << QStringLiteral("classificacao %1").arg(banda);
}

void ServicosEstacaoPadrao::enviaPesoResgateRastreabilidade(ModeloPesagemDIF &, const QVariant &idRegistroAbate,
                                                            const QVariant &idLoteAbate)
{
    m_pendentes << QStringLiteral("resgate %1 %2").arg(idRegistroAbate.toLongLong()).arg(idLoteAbate.toLongLong());
}

void ServicosEstacaoPadrao::imprimeEtiquetaCarcaca(ModeloPesagemDIF &, const QString &banda, double idCarcacaPesagem)
{
    m_pendentes << QStringLiteral("etiqueta %1 %2").arg(banda).arg(qlonglong(idCarcacaPesagem));
}
