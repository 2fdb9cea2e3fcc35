#include "FluxoPesagemDIF.h"

#include "DialogosEstacao.h"
#include "ServicosEstacao.h"
#include "db/ConnectionWatch.h"
#include "db/Database.h"
#include "db/DatabaseError.h"
#include "shell/U_Global_Library.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace {

const QString kA = QStringLiteral("A");
const QString kB = QStringLiteral("B");
const QString kAB = QStringLiteral("AB");

QString textoDe(const std::exception &e)
{
    const auto tr = [](const char *t) { return QCoreApplication::translate("FluxoPesagemDIF", t); };
    if (const auto *d = dynamic_cast<const db::DatabaseError *>(&e)) {
        // A suite that cannot be written: what happened and what to do, in the
        // station's words (the engine's are in the log).
        switch (d->kind()) {
        case db::DatabaseError::Kind::StorageFull:
            qWarning("PesagemDIF: %s", e.what());
            return tr("Sem espaço em disco para o banco de dados: nada foi gravado. Libere espaço no disco e repita a "
                      "operação.");
        case db::DatabaseError::Kind::StorageReadOnly:
            qWarning("PesagemDIF: %s", e.what());
            return tr("O banco de dados não aceita gravação (pasta ou arquivo sem permissão de escrita): nada foi "
                      "gravado. Corrija a permissão e repita a operação.");
        case db::DatabaseError::Kind::StorageFailure:
            qWarning("PesagemDIF: %s", e.what());
            return tr("Falha de leitura ou gravação nos arquivos do banco de dados: nada foi gravado. Verifique o "
                      "disco e repita a operação.");
        default:
            return d->message();
        }
    }
    return QString::fromUtf8(e.what());
}

QString textoSemBanco()
{
    return QCoreApplication::translate("FluxoPesagemDIF",
                                       "Sem comunicação com o banco de dados: aguardando o servidor voltar..");
}

bool metadeA(const QString &banda) { return banda == kA || banda == kAB; }

// Flags and keys are numbers; a null reads as 0.
double numero(const QVariant &v) { return v.isNull() ? 0.0 : v.toDouble(); }

// A failure of the registration with the operator's text.
class FalhaRegistro : public std::runtime_error {
public:
    explicit FalhaRegistro(const QString &texto) : std::runtime_error(texto.toStdString()), m_texto(texto) {}
    const QString &texto() const { return m_texto; }

private:
    QString m_texto;
};

} // namespace

FluxoPesagemDIF::FluxoPesagemDIF(DialogosEstacao &dialogos, ServicosEstacao &servicos, const QString &alias,
                                 QObject *parent)
    : QObject(parent), m_modelo(alias), m_dialogos(dialogos), m_servicos(servicos)
{
    db::Query &oc = m_modelo.Q_OcorrenciaGrid;
    oc.afterInsert = [this](db::Query &q) {
        // A row typed for an identified carcass carries it; any other waits for the registration.
        q.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).setValue(carcacaDaOcorrencia());
        q.fieldByName(QStringLiteral("ID_REGISTRO_ABATE_OCORRENCIA"))
            .setValue(ProximoSequencial(QStringLiteral("VELKO_PEC.SQ_REGISTRO_ABATE_OCORRENCIA")));
    };
    oc.beforePost = [this](db::Query &q) {
        q.fieldByName(QStringLiteral("CODIGO")).setValue(atual(m_modelo.Q_Ocorrencia, QStringLiteral("CODIGO")));
        const QVariant tipo = RetornaValorCampo(
            QStringLiteral("VELKO_PEC.TIPO_OCORRENCIA_QUALIDADE TOQ , VELKO_PEC.OCORRENCIA_QUALIDADE OQ"),
            QStringLiteral("TOQ.DESCRICAO"), QStringLiteral("OQ.ID_OCORRENCIA_QUALIDADE"),
            QStringLiteral("TOQ.ID_TIPO_OCORRENCIA_QUALIDADE = OQ.ID_TIPO_OCORRENCIA_QUALIDADE"),
            q.fieldByName(QStringLiteral("ID_OCORRENCIA_QUALIDADE")).value());
        q.fieldByName(QStringLiteral("DESCRICAO_TIPO")).setValue(tipo.isNull() ? QString() : tipo.toString());
    };
    m_modelo.Q_GravaPesagem.afterInsert = [this](db::Query &q) {
        db::Query &c = m_modelo.Q_RegistroAbate;
        const double id = m_idPesagemReservado > 0 ? std::exchange(m_idPesagemReservado, 0)
                                                   : ProximoSequencial(QStringLiteral("VELKO_PEC.SQ_CARCACA_PESAGEM"));
        q.fieldByName(QStringLiteral("ID_CARCACA_PESAGEM")).setValue(id);
        idCarcacaPesagem = id;
        q.fieldByName(QStringLiteral("ID_LOTE_ABATE")).setValue(c.fieldByName(QStringLiteral("ID_LOTE_ABATE")).value());
        q.fieldByName(QStringLiteral("IMPRESSO")).setValue(0);
        q.fieldByName(QStringLiteral("ID_ESPECIE_GADO"))
            .setValue(c.fieldByName(QStringLiteral("ID_ESPECIE_GADO")).value());
        q.fieldByName(QStringLiteral("NOME_TERMINAL")).setValue(m_nomeTerminal);
        q.fieldByName(QStringLiteral("TARA")).setValue(vTara);
        q.fieldByName(QStringLiteral("ID_IDADE")).setValue(c.fieldByName(QStringLiteral("ID_IDADE")).value());
        q.fieldByName(QStringLiteral("ID_TIPIFICACAO_CARCACA"))
            .setValue(atual(m_modelo.Q_TipificacaoCarcaca, QStringLiteral("ID_TIPIFICACAO_CARCACA")));
        for (const char *campo : {"Número Carcaça1", "Número Carcaça2", "Peso", "PESO2", "SEQUENCIA1", "SEQUENCIA2"})
            q.fieldByName(QString::fromUtf8(campo)).setValue(0);
        q.fieldByName(QStringLiteral("LOCAL_PESAGEM_DIF")).setValue(QStringLiteral("D"));
    };
}

FluxoPesagemDIF::~FluxoPesagemDIF() = default;

QVariant FluxoPesagemDIF::carcacaDaOcorrencia()
{
    if (!m_carcacaPronta || m_etiqueta.trimmed().isEmpty())
        return {};
    return m_modelo.Q_RegistroAbate.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).value();
}

QVariant FluxoPesagemDIF::atual(db::Query &lista, const QString &campo)
{
    if (!lista.isActive() || lista.isEmpty())
        return {};
    return lista.fieldByName(campo).value();
}

bool FluxoPesagemDIF::cria(int codigoEmpresa, const QDateTime &dataAbate)
{
    vCodigoEmpresa = codigoEmpresa;
    FDataAbate = dataAbate;
    m_modelo.abreSiglaTipificacao();
    m_modelo.abreParametroCompraGado(vCodigoEmpresa);
    m_modelo.abreQualidadeCarcaca();
    m_modelo.abreMotivoDIF();
    m_modelo.abreTipificacaoCarcaca();
    m_modelo.abreOcorrencia();
    m_modelo.abreEndereco(vCodigoEmpresa);
    return !m_modelo.Q_Endereco.isEmpty();
}

void FluxoPesagemDIF::mostra(const QString &nomeTerminal, bool terminalDIF)
{
    m_nomeTerminal = nomeTerminal;
    FVerificaTerminalDIF = terminalDIF;
    // The suite's server going away and coming back, as the module's watch sees it.
    if (db::ConnectionWatch *vigia = db::ConnectionWatch::of(m_modelo.alias())) {
        disconnect(vigia, nullptr, this, nullptr);
        connect(vigia, &db::ConnectionWatch::lost, this, [this] {
            emit mensagem(true, textoSemBanco());
            emit somErro();
        });
        connect(vigia, &db::ConnectionWatch::restored, this, &FluxoPesagemDIF::conexaoRestabelecida);
    }
    m_modelo.abreTransacao();
    m_modelo.abreParametro(vCodigoEmpresa);
    m_modelo.abreRegistroAbateDIF(FDataAbate.date());
    m_modelo.abreGridPrincipal(FDataAbate.date(), m_nomeTerminal);
    m_modelo.abreOcorrenciaGrid(0, m_bandaCombo);
    emit listaAtualizada();
}

bool FluxoPesagemDIF::destinoSemPesagem()
{
    return numero(atual(m_modelo.Q_SiglaTipificacao, QStringLiteral("PESAGEM_CARCACA_DIF"))) != 0;
}

int FluxoPesagemDIF::modoClassificacaoAutomatica()
{
    return int(numero(atual(m_modelo.Q_ParametroCompraGado, QStringLiteral("UTILIZA_CLASS_AUTO_CARCACA"))));
}

void FluxoPesagemDIF::setEtiqueta(const QString &texto)
{
    m_etiqueta = texto;
    if (texto.trimmed().isEmpty())
        emit bandaDefinida(m_bandaCombo, true);
}

void FluxoPesagemDIF::setBandaCombo(const QString &banda) { m_bandaCombo = banda.toUpper(); }

void FluxoPesagemDIF::recusa()
{
    CodBarra.clear();
    m_carcacaPronta = false;
    m_etiqueta.clear();
    emit paraPesagem();
    emit etiquetaLimpa(true);
    // The emptied edit frees the half combo, as emptying it by hand does.
    emit bandaDefinida(m_bandaCombo, true);
}

int FluxoPesagemDIF::descartaOcorrenciasAlheias(const QVariant &idRegistro, const QString &banda)
{
    db::Query &oc = m_modelo.Q_OcorrenciaGrid;
    if (!oc.isActive())
        return 0;
    int descartadas = 0;
    oc.first();
    while (!oc.eof()) {
        const double carcaca = numero(oc.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).value());
        const bool alheia = carcaca != 0
                            && (carcaca != numero(idRegistro) || oc.fieldByName(QStringLiteral("BANDA")).asString() != banda);
        if (alheia && oc.rowStatus() == db::Query::RowStatus::Inserted) {
            oc.deleteRow();   // still waiting: it only leaves the list
            ++descartadas;
        } else {
            oc.next();
        }
    }
    return descartadas;
}

bool FluxoPesagemDIF::identifica()
{
    const QString etiqueta = m_etiqueta.trimmed();
    if (etiqueta.isEmpty())
        return false;
    try {
        db::Query &ra = m_modelo.Q_RegistroAbate;
        CodBarra = etiqueta;
        // A new tag disarms the carcass read before it: the scale never
        // registers a weight for a carcass other than the one now read.
        m_carcacaPronta = false;
        pausa_leitura = true;
        ra.close();
        const QDate data = FDataAbate.date();
        const QChar letra = CodBarra.size() >= 13 ? CodBarra.at(12) : QChar();
        if (letra == u'A' || letra == u'B') {
            vBanda = QString(letra);
        } else {
            // The half not yet weighed: A first, then B.
            vBanda = kAB;
            m_modelo.abreRegistroAbatePorCracha(vCodigoEmpresa, data, vBanda, CodBarra.left(4).trimmed());
            vBanda = ra.isEmpty() || ra.fieldByName(QStringLiteral("DATA_PESAGEM_BANDA_A")).isNull() ? kA : kB;
        }
        emit bandaDefinida(vBanda, false);
        ra.close();

        const bool etiquetaRastreabilidade = CodBarra.startsWith(u'R') && CodBarra.mid(1, 1) != kA;
        if (etiquetaRastreabilidade) {
            bool ok = false;
            const qlonglong id = CodBarra.mid(1, 13).toLongLong(&ok);
            if (!ok) {
                m_dialogos.erro(tr("'%1' não é um número inteiro válido").arg(CodBarra.mid(1, 13)));
                recusa();
                return false;
            }
            m_modelo.abreRegistroAbatePorId(vCodigoEmpresa, data, vBanda, id);
        } else {
            m_modelo.abreRegistroAbatePorCracha(vCodigoEmpresa, data, vBanda, CodBarra.left(4).trimmed());
        }
        emit carcacaAlterada();

        if (ra.isEmpty()) {
            const QString resto = tr("\") e na Data Abate (\"%1\") . Por Favor verifique.")
                                      .arg(data.toString(QStringLiteral("dd/MM/yyyy")));
            m_dialogos.aviso(etiquetaRastreabilidade
                                 ? tr("ATENÇÃO! Não foi localizado o Registro Abate para a Etiqueta Rastreabilidade (\"")
                                       + CodBarra + resto
                                 : tr("ATENÇÃO! Não foi localizado o Registro Abate para o Crachá (\"") + CodBarra + resto);
            recusa();
            return false;
        }

        const int modo = modoClassificacaoAutomatica();
        auto campo = [&ra](const char *nome) { return numero(ra.fieldByName(QString::fromLatin1(nome)).value()); };
        QString motivo = jaClassificada(ra);
        if (motivo.isEmpty() && modo == 1) {
            if (campo("ID_CLASSIFICACAO_AUTO") == 0 && metadeA(vBanda))
                motivo = tr("OPERAÇÃO NÃO PERMITIDA! Classificação automática da banda A não informada . Por favor verifique.");
            else if (campo("ID_CLASSIFICACAO_AUTO_B") == 0 && vBanda == kB)
                motivo = tr("OPERAÇÃO NÃO PERMITIDA! Classificação automática da banda B não informada . Por favor verifique.");
        }
        if (!motivo.isEmpty()) {
            m_dialogos.erro(motivo);
            recusa();
            return false;
        }

        bool seguir = true;
        AplicaClassificacaoAutomatica(seguir);
        if (!seguir)
            return false;
        CarregaParametrosPesagem();
        const int descartadas =
            descartaOcorrenciasAlheias(ra.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).value(), vBanda);
        emit mensagem(false, tr("Aguardando Pesagem .. "));
        if (descartadas > 0) {
            emit mensagem(false, tr("Aguardando Pesagem .. (ocorrências de outra carcaça descartadas: %1)")
                                     .arg(descartadas));
        }
        m_modelo.abreRegistroAbateDIF(data);
        pausa_leitura = false;
        m_carcacaPronta = true;
        emit taraDefinida(vTara);
        return true;
    } catch (const std::exception &e) {
        // Reading failed: nothing was written and no transaction is open.
        mostraFalha(e);
        recusa();
        return false;
    }
}

QString FluxoPesagemDIF::jaClassificada(db::Query &carcaca)
{
    auto flag = [&carcaca](const char *nome) { return numero(carcaca.fieldByName(QString::fromLatin1(nome)).value()); };
    if (flag("CLASSIFICADO") == 1 && metadeA(vBanda))
        return tr("OPERAÇÃO NÃO PERMITIDA! Etiqueta já Classificada.");
    if (flag("CLASSIFICADO_DIF") == 1 && metadeA(vBanda))
        return tr("OPERAÇÃO NÃO PERMITIDA! Etiqueta já Classificada no DIF.");
    if (flag("CLASSIFICADO_DIF_BANDA_B") == 1 && vBanda == kB)
        return tr("OPERAÇÃO NÃO PERMITIDA! Etiqueta já Classificada no DIF para Banda B.");
    if (flag("CLASSIFICADO_BANDA_B") == 1 && vBanda == kB)
        return tr("OPERAÇÃO NÃO PERMITIDA! Etiqueta já Classificada para Banda B.");
    return {};
}

void FluxoPesagemDIF::AplicaClassificacaoAutomatica(bool &seguir)
{
    seguir = true;
    db::Query &ra = m_modelo.Q_RegistroAbate;
    db::Query &qualidade = m_modelo.Q_QualidadeCarcaca;
    const int modo = modoClassificacaoAutomatica();
    // A failed service lookup closes the quality list; the next carcass gets it back.
    if ((modo == 1 || modo == 2) && !qualidade.isActive())
        m_modelo.abreQualidadeCarcaca();
    if (modo == 1) {
        const QStringList chave{QStringLiteral("ID_QUALIDADE_CARCACA")};
        if (numero(ra.fieldByName(QStringLiteral("ID_CLASSIFICACAO_AUTO")).value()) != 0 && metadeA(vBanda))
            qualidade.locate(chave, {ra.fieldByName(QStringLiteral("ID_QUALIDADE")).value()});
        if (numero(ra.fieldByName(QStringLiteral("ID_CLASSIFICACAO_AUTO_B")).value()) != 0 && vBanda == kB)
            qualidade.locate(chave, {ra.fieldByName(QStringLiteral("ID_QUALIDADE_B")).value()});
        emit qualidadeAlterada();
    } else if (modo == 2) {
        vSequencia = m_etiqueta.trimmed().left(4);
        seguir = m_servicos.consultaClassificacaoAutomatica(m_modelo, vSequencia, vBanda == kA ? 1 : 2,
                                                            FDataAbate.date());
        emit qualidadeAlterada();
    }
}

void FluxoPesagemDIF::CarregaParametrosPesagem()
{
    try {
        db::Query fatores(m_modelo.alias());
        fatores.setSql(ModeloPesagemDIF::textoFatores());
        fatores.open();
        tipo_fator = fatores.fieldByName(QStringLiteral("Tipo_Fator")).asString();
        fator = int(fatores.fieldByName(QStringLiteral("Fator")).asInteger());
        k = fatores.fieldByName(QStringLiteral("K")).asFloat();
        fator_macho = fatores.fieldByName(QStringLiteral("fator_macho")).asFloat();
        fator_femea = fatores.fieldByName(QStringLiteral("fator_femea")).asFloat();
        db::Query &ra = m_modelo.Q_RegistroAbate;
        PesoMinimo = double(std::llround(numero(ra.fieldByName(QStringLiteral("PESO_MINIMO")).value())));
        m_modelo.abreTaraGrupoEspecie(ra.fieldByName(QStringLiteral("ID_GRUPO_ESPECIE")).value(), vCodigoEmpresa);
        if (!m_modelo.qryTaraGrupoEspecie.isEmpty())
            vTara = m_modelo.qryTaraGrupoEspecie.fieldByName(QStringLiteral("tara")).asFloat();
        else
            vTara = m_modelo.Q_Parametro.fieldByName(QStringLiteral("tara_pesagem_carcaca")).asFloat();
    } catch (const std::exception &) {
        tipo_fator = QStringLiteral("K");
        fator = 0;
        k = fator_macho = fator_femea = 0;
    }
}

void FluxoPesagemDIF::RegistraPesagemDIF(double peso) { registraMetade(peso, false); }

void FluxoPesagemDIF::registraMetade(double peso, bool pelaEtiqueta)
{
    db::Database &banco = db::Database::byAlias(m_modelo.alias());
    const QVariant idRegistro = m_modelo.Q_RegistroAbate.isActive()
        ? m_modelo.Q_RegistroAbate.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).value() : QVariant();
    const QVariant idLote = m_modelo.Q_RegistroAbate.isActive()
        ? m_modelo.Q_RegistroAbate.fieldByName(QStringLiteral("ID_LOTE_ABATE")).value() : QVariant();
    const bool digitando = m_etiqueta.trimmed() != CodBarra;
    m_gravada = false;
    try {
        // Only the carcass the last accepted identification left: a tag being
        // typed meanwhile is not the one on the scale. A confirmation needs
        // the tag in the edit as well.
        if (!m_carcacaPronta || (pelaEtiqueta && m_etiqueta.trimmed().isEmpty()))
            throw FalhaRegistro(tr("Informe a Etiqueta."));
        if (!FVerificaTerminalDIF)
            throw FalhaRegistro(tr("É Necessário informar o terminal do DIF nos parâmetros de produção."));
        registra(peso);
    } catch (const std::exception &e) {
        try {
            if (banco.inTransaction())
                banco.rollback();
        } catch (const std::exception &) {
        }
        m_modelo.Q_RegistroAbate.cancelUpdates();
        m_modelo.Q_RegistroAbateDIF.cancelUpdates();
        m_modelo.Q_GravaPesagem.cancelUpdates();
        m_modelo.escolheBandaGravada(vBanda);
        if (db::isConnectionLost(e)) {
            // The server went away: the commit may or may not have happened.
            // Nothing is shown as done or failed until the session is back
            // and the carcass says which.
            if (!idRegistro.isNull())
                m_emDuvida = EmDuvida{idRegistro, idLote, vBanda, digitando, m_gravada};
            mostraFalha(e);
            return;
        }
        mostraFalha(e);
        emit mensagem(true, tr("Erro ao Registrar Pesagem"));
        emit somErro();
        reabreLista();
        emit bandaDefinida(m_bandaCombo, true);
    }
}

void FluxoPesagemDIF::mostraFalha(const std::exception &e)
{
    if (db::isConnectionLost(e)) {
        if (db::ConnectionWatch *vigia = db::ConnectionWatch::of(m_modelo.alias()))
            vigia->notice(e);
        emit mensagem(true, textoSemBanco());
        emit somErro();
        return;
    }
    m_dialogos.erro(textoDe(e));
}

bool FluxoPesagemDIF::suiteDisponivel() const
{
    const db::ConnectionWatch *vigia = db::ConnectionWatch::of(m_modelo.alias());
    return !vigia || vigia->connected();
}

void FluxoPesagemDIF::conexaoRestabelecida()
{
    emit mensagem(false, tr("Comunicação com o banco de dados restabelecida."));
    if (!m_emDuvida) {
        if (m_carcacaPronta)
            emit mensagem(false, tr("Aguardando Pesagem .. "));
        reabreLista();
        return;
    }
    const EmDuvida duvida = *std::exchange(m_emDuvida, std::nullopt);
    if (duvida.gravada) {
        // Committed and said so; what follows the commit was cut short.
        emit mensagem(false, tr("Aguardando Leitura Crachá.. "));
        mostraListas(idCarcacaPesagem, nullptr, std::nullopt);
        try {
            depoisDaGravacao(duvida.idRegistro, duvida.idLote, duvida.digitando);
        } catch (const std::exception &e) {
            if (db::isConnectionLost(e))
                m_emDuvida = duvida;
            mostraFalha(e);
        }
        return;
    }
    db::Database &banco = db::Database::byAlias(m_modelo.alias());
    bool gravada = false;
    try {
        // Under the carcass's lock, as a registration reads it: a commit the
        // server made before it went is there now, or never will be.
        banco.startTransaction();
        m_modelo.abreSituacaoRegistroAbate(duvida.idRegistro);
        db::Query &sit = m_modelo.Q_SituacaoRegistroAbate;
        const char *flag = metadeA(duvida.banda) ? "CLASSIFICADO_DIF" : "CLASSIFICADO_DIF_BANDA_B";
        const char *quando = metadeA(duvida.banda) ? "DATA_PESAGEM_BANDA_A" : "DATA_PESAGEM_BANDA_B";
        gravada = !sit.isEmpty() && numero(sit.fieldByName(QLatin1String(flag)).value()) == 1
                  && !sit.fieldByName(QLatin1String(quando)).isNull();
        if (gravada)
            idCarcacaPesagem = numero(sit.fieldByName(QStringLiteral("ID_CARCACA_PESAGEM")).value());
        banco.commit();
    } catch (const std::exception &e) {
        try {
            banco.rollback();
        } catch (const std::exception &) {
        }
        if (db::isConnectionLost(e))
            m_emDuvida = duvida;   // gone again: asked again when it is back
        mostraFalha(e);
        return;
    }
    if (!gravada) {
        // Rolled back with the connection: the half is weighed again, the
        // occurrences typed for it still wait for it.
        Nova_pesagem = true;
        emit mensagem(true, tr("A pesagem da banda %1 não foi gravada: coloque a banda na balança novamente.")
                                .arg(duvida.banda));
        emit somErro();
        reabreLista();
        return;
    }
    m_carcacaPronta = false;
    pausa_leitura = true;
    CodBarra.clear();
    emit pesagemGravada(numero(duvida.idRegistro), duvida.banda);
    emit mensagem(false, tr("A pesagem da banda %1 foi gravada antes da falta de comunicação.").arg(duvida.banda));
    emit somOk();
    // What was typed for the half went with the commit: the lists are read as the suite has them.
    mostraListas(idCarcacaPesagem, nullptr, std::nullopt);
    try {
        depoisDaGravacao(duvida.idRegistro, duvida.idLote, duvida.digitando);
    } catch (const std::exception &e) {
        if (db::isConnectionLost(e))
            m_emDuvida = EmDuvida{duvida.idRegistro, duvida.idLote, duvida.banda, duvida.digitando, true};
        mostraFalha(e);
    }
}

void FluxoPesagemDIF::confirmaSemPeso()
{
    const QString etiqueta = m_etiqueta.trimmed();
    if (!etiqueta.isEmpty() && (!m_carcacaPronta || CodBarra != etiqueta) && !identifica())
        return;
    registraMetade(0, true);
}

void FluxoPesagemDIF::mostraLista(const std::function<void()> &le)
{
    try {
        le();
        emit listaAtualizada();
    } catch (const std::exception &e) {
        mostraFalha(e);
    }
}

void FluxoPesagemDIF::reabreLista()
{
    mostraLista([this] { m_modelo.abreGridPrincipal(FDataAbate.date(), m_nomeTerminal); });
}

db::Query *FluxoPesagemDIF::preparaListas(double idPesagem, const QString &soMetade)
{
    // What this station changed in its list since reading it is the rows of
    // the weighing just registered: only they are read again. The whole list
    // is read at start-up, after a reversal and after a failure.
    m_modelo.preparaOcorrenciaGrid(0, vBanda);
    db::Query &lista = m_modelo.Q_GridPrincipal;
    if (!lista.isActive() || lista.state() != db::Query::State::Browse || lista.updatesPending())
        return nullptr;
    return &m_modelo.preparaGridPrincipalCarcaca(FDataAbate.date(), m_nomeTerminal,
                                                 QVariant(qlonglong(std::llround(idPesagem))), soMetade);
}

void FluxoPesagemDIF::mostraListas(double idPesagem, const db::Query *lidas,
                                   const std::optional<db::DatabaseError> &falha)
{
    if (lidas && !falha) {
        mostraLista([&] { m_modelo.poeGridPrincipalCarcaca(QVariant(qlonglong(std::llround(idPesagem))), *lidas); });
        return;
    }
    if (falha) {
        // The half is committed; only reading the lists failed.
        mostraFalha(*falha);
        if (falha->connectionLost())
            return;   // read again when the session is back
    }
    try {
        m_modelo.abreOcorrenciaGrid(0, vBanda);
    } catch (const std::exception &e) {
        mostraFalha(e);
        return;
    }
    reabreLista();
}

void FluxoPesagemDIF::registra(double P)
{
    db::Database &banco = db::Database::byAlias(m_modelo.alias());
    db::Query &c = m_modelo.Q_RegistroAbate;
    const QVariant idRegistro = c.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).value();
    const QVariant idLote = c.fieldByName(QStringLiteral("ID_LOTE_ABATE")).value();
    const QVariant destino = atual(m_modelo.Q_SiglaTipificacao, QStringLiteral("ID_TIPIFICACAO_GADO"));
    const double pesagemDestino = numero(atual(m_modelo.Q_SiglaTipificacao, QStringLiteral("PESAGEM_CARCACA_DIF")));
    const QVariant motivo = atual(m_modelo.Q_MotivoDIF, QStringLiteral("ID_MOTIVO_ENTRADA_DIF"));
    const QVariant tipificacao = atual(m_modelo.Q_TipificacaoCarcaca, QStringLiteral("ID_TIPIFICACAO_CARCACA"));
    if (!m_modelo.Q_QualidadeCarcaca.isActive())
        m_modelo.abreQualidadeCarcaca();
    const QVariant qualidade = atual(m_modelo.Q_QualidadeCarcaca, QStringLiteral("ID_QUALIDADE_CARCACA"));
    const QVariant endereco = atual(m_modelo.Q_Endereco, QStringLiteral("ID_ENDERECO_ALMOXARIFADO"));

    // The carcass as it stands now (another station may have registered this
    // half meanwhile), read under its lock at the start of the transaction,
    // and with it what the registration reads of it: its DIF row, its weighing
    // row as identified and the lot's weighed halves. For a carcass without a
    // weighing row the class of this half's weight and the keys of the rows
    // it creates come too. One exchange with the server for all of them.
    const QVariant idPesagemLida = c.fieldByName(QStringLiteral("ID_CARCACA_PESAGEM")).value();
    db::Query &sit = m_modelo.Q_SituacaoRegistroAbate;
    db::Query &dif = m_modelo.Q_RegistroAbateDIF;
    db::Query &pes = m_modelo.Q_GravaPesagem;
    db::Query &par = m_modelo.Q_Parametro;
    const QVariant especie = c.fieldByName(QStringLiteral("ID_ESPECIE_GADO")).value();
    // The weight a class is looked up for: the carcass's total, less the
    // default discount where it applies.
    const auto pesoClasse = [&](double total) {
        const double perc = numero(par.fieldByName(QStringLiteral("perc_desconto_acerto_preco")).value());
        if (numero(par.fieldByName(QStringLiteral("utiliza_desconto_default_preco")).value()) == 1 && perc > 0
            && pesagemDestino == 0)
            return total - perc * total / 100;
        return total;
    };
    const auto preparaSequencias = [this](std::vector<db::Query *> &leituras, bool doDIF, bool daPesagem) {
        if (doDIF) {
            ModeloPesagemDIF::preparaSequencia(m_modelo.Q_SequenciaDIF, QStringLiteral("VELKO_PEC.SQ_REGISTRO_ABATE_DIF"));
            leituras.push_back(&m_modelo.Q_SequenciaDIF);
        }
        if (daPesagem) {
            ModeloPesagemDIF::preparaSequencia(m_modelo.Q_SequenciaPesagem,
                                               QStringLiteral("VELKO_PEC.SQ_CARCACA_PESAGEM"));
            leituras.push_back(&m_modelo.Q_SequenciaPesagem);
        }
    };
    m_modelo.preparaSituacaoRegistroAbate(idRegistro);
    m_modelo.preparaRegistroAbateDIFDaCarcaca(idRegistro);
    m_modelo.preparaTotalCarcaca(idLote);
    // The lot is locked before its ordinal is read: a station registering in
    // the same lot waits here and then reads this one's ordinal too.
    std::vector<db::Query *> leituras{&sit, &m_modelo.Q_TravaLote, &m_modelo.Q_TotalCarcaca, &dif};
    if (m_modelo.preparaGravaPesagem(idPesagemLida))
        leituras.push_back(&pes);
    const bool semPesagem = idPesagemLida.isNull();
    if (semPesagem) {
        m_modelo.preparaClassifPeso(pesoClasse(P), especie, vCodigoEmpresa);
        leituras.push_back(&m_modelo.Q_ClassifPeso);
        preparaSequencias(leituras, true, true);
    }
    db::Query::openTogether(leituras, true);
    emit travasObtidas();
    if (sit.isEmpty())
        throw FalhaRegistro(tr("ATENÇÃO! Não foi localizado o Registro Abate para o Crachá (\"") + CodBarra
                            + tr("\") e na Data Abate (\"%1\") . Por Favor verifique.")
                                  .arg(FDataAbate.date().toString(QStringLiteral("dd/MM/yyyy"))));
    const QString jaFeita = jaClassificada(sit);
    if (!jaFeita.isEmpty())
        throw FalhaRegistro(jaFeita);
    const QVariant idPesagemAtual = sit.fieldByName(QStringLiteral("ID_CARCACA_PESAGEM")).value();
    // Another station gave the carcass its weighing row since it was identified.
    const bool outraPesagem = idPesagemAtual.isNull() != idPesagemLida.isNull()
                              || (!idPesagemAtual.isNull() && numero(idPesagemAtual) != numero(idPesagemLida));
    if (outraPesagem)
        m_modelo.abreGravaPesagem(idPesagemAtual);
    // One server time stamps the half (on PostgreSQL the clock stands still
    // within a transaction anyway); the user is the session's.
    const QDateTime agora = sit.fieldByName(QStringLiteral("DATA_SERVIDOR")).asDateTime();
    const QString usuario = sit.fieldByName(QStringLiteral("USUARIO_SESSAO")).asString();
    const double Q = std::max(numero(m_modelo.Q_TotalCarcaca.fieldByName(QStringLiteral("qtde")).value()),
                              numero(m_modelo.Q_TotalCarcaca.fieldByName(QStringLiteral("ordinal")).value()));
    const QVariant ordem = sit.fieldByName(QStringLiteral("ORDEM_PESAGEM")).value();

    // Weight class of the whole carcass, always looked up for this carcass's
    // total (0 is looked up as 0.1): never the class of an earlier carcass.
    // What was not read above is read now, in one exchange (a key read ahead
    // and left unused leaves a gap in its sequence, as a rollback does).
    const bool difNovo = dif.isEmpty();
    const bool pesagemNova = pes.isEmpty();
    const double T = (pesagemNova ? 0.0 : numero(pes.fieldByName(QStringLiteral("Total")).value())) + P;
    std::vector<db::Query *> segundas;
    if (!semPesagem || !pesagemNova) {
        m_modelo.preparaClassifPeso(pesoClasse(T), especie, vCodigoEmpresa);
        segundas.push_back(&m_modelo.Q_ClassifPeso);
    }
    if (!semPesagem)
        preparaSequencias(segundas, difNovo, pesagemNova);
    db::Query::openTogether(segundas);
    const auto sequencial = [](db::Query &q, const char *nome) {
        if (q.isEmpty())
            throw db::DatabaseError(QStringLiteral("Sequence %1 não existe!").arg(QLatin1String(nome)));
        return q.fieldByName(QStringLiteral("SEQUENCIAL")).asFloat();
    };

    // DIF row: the one of this carcass, or a new one.
    if (!difNovo) {
        dif.edit();
    } else {
        dif.append();
        dif.fieldByName(QStringLiteral("ID_REGISTRO_ABATE_DIF"))
            .setValue(sequencial(m_modelo.Q_SequenciaDIF, "VELKO_PEC.SQ_REGISTRO_ABATE_DIF"));
        dif.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).setValue(idRegistro);
    }
    dif.fieldByName(QStringLiteral("ID_TIPIFICACAO")).setValue(destino);
    dif.fieldByName(QStringLiteral("ID_MOTIVO_ENTRADA_DIF")).setValue(motivo);
    dif.fieldByName(QStringLiteral("MUTILACAO")).setValue(0);
    dif.fieldByName(QStringLiteral("CONTUSAO")).setValue(0);
    for (const char *campo : {"ID_GRAU_MUTILACAO", "ID_QUARTO_MUTILACAO", "ID_GRAU_CONTUSAO", "ID_QUARTO_CONTUSAO",
                              "PESO_BANDA1_SAIDA", "PESO_BANDA2_SAIDA"})
        dif.fieldByName(QString::fromLatin1(campo)).clear();
    dif.fieldByName(vBanda == kA ? QStringLiteral("PESO_BANDA1_SAIDA") : QStringLiteral("PESO_BANDA2_SAIDA")).setValue(P);
    dif.post();

    // A tag other than the one identified is being typed: it stays in the
    // edit for the operator to confirm.
    const bool digitando = m_etiqueta.trimmed() != CodBarra;
    CodBarra.clear();
    if (!digitando) {
        m_etiqueta.clear();
        emit etiquetaLimpa(false);
    }

    // Carcass weighing row: the one the carcass points at now, or a new one.
    if (pesagemNova) {
        m_idPesagemReservado = sequencial(m_modelo.Q_SequenciaPesagem, "VELKO_PEC.SQ_CARCACA_PESAGEM");
        pes.append();
    } else {
        pes.edit();
    }
    const bool bandaB = c.fieldByName(QStringLiteral("BANDA")).asString() != kA;
    auto poe = [&pes](const QString &campo, const QVariant &v) { pes.fieldByName(campo).setValue(v); };
    if (bandaB) {
        poe(QStringLiteral("PESO2"), P);
        poe(QStringLiteral("SEQUENCIA2"), fator);
        poe(QStringLiteral("ID_QUALIDADE_CARCACA_B"), qualidade);
        poe(QStringLiteral("ID_TIPIFICACAO_GADO_B"), destino);
        poe(QStringLiteral("ID_ENDERECO_ALMOXARIFADO_B"), endereco);
        poe(QStringLiteral("Número Carcaça2"), Q + 1);
        poe(QStringLiteral("ORDEM_PESAGEM2"), ordem);
    } else {
        poe(QStringLiteral("Peso"), P);
        poe(QStringLiteral("SEQUENCIA1"), fator);
        poe(QStringLiteral("ID_QUALIDADE_CARCACA"), qualidade);
        poe(QStringLiteral("ID_TIPIFICACAO_GADO"), destino);
        poe(QStringLiteral("ID_ENDERECO_ALMOXARIFADO"), endereco);
        poe(QStringLiteral("Número Carcaça1"), Q + 1);
        poe(QStringLiteral("ORDEM_PESAGEM1"), ordem);
    }
    pausa_leitura = true;
    idCarcacaPesagem = numero(pes.fieldByName(QStringLiteral("ID_CARCACA_PESAGEM")).value());
    poe(QStringLiteral("Total"), T);
    if (m_modelo.Q_ClassifPeso.isEmpty())
        throw FalhaRegistro(tr("Classificação Pesagem não cadastrada para a empresa selecionada."));
    poe(QStringLiteral("ID_CLASSIFICACAO_PESAGEM"),
        m_modelo.Q_ClassifPeso.fieldByName(QStringLiteral("ID_CLASSIFICACAO_PESAGEM")).value());
    poe(QStringLiteral("PERCENTUAL_DESCONTO_PESO"), par.fieldByName(QStringLiteral("perc_desconto_acerto_preco")).value());
    if (P > 0 && P <= PesoMinimo) {
        emit somErro();
        throw FalhaRegistro(tr("Peso miníno inválido para está espécie!"));
    }
    pes.post();

    // Carcass row: only the columns of this half (and those every half shares).
    m_modelo.escolheBandaGravada(vBanda);
    c.edit();
    auto poeC = [&c](const QString &campo, const QVariant &v) { c.fieldByName(campo).setValue(v); };
    poeC(QStringLiteral("ID_TIPIFICACAO_CARCACA"), tipificacao);
    if (metadeA(vBanda)) {
        poeC(QStringLiteral("CLASSIFICADO"), 1);
        poeC(QStringLiteral("CLASSIFICADO_DIF"), 1);
        poeC(QStringLiteral("DATA_CLASSIFICACAO"), agora);
        poeC(QStringLiteral("USUARIO_CLASSIFICACAO"), usuario);
        poeC(QStringLiteral("ID_TIPIFICACAO"), destino);
        poeC(QStringLiteral("ID_QUALIDADE"), qualidade);
        poeC(QStringLiteral("DATA_PESAGEM_BANDA_A"), agora);
        poeC(QStringLiteral("ID_ENDERECO_ALMOXARIFADO"), endereco);
    } else {
        poeC(QStringLiteral("CLASSIFICADO_BANDA_B"), 1);
        poeC(QStringLiteral("USUARIO_CLASS_BANDA_B"), usuario);
        poeC(QStringLiteral("DATA_CLASS_BANDA_B"), agora);
        poeC(QStringLiteral("ID_TIPIFICACAO_B"), destino);
        poeC(QStringLiteral("ID_QUALIDADE_B"), qualidade);
        poeC(QStringLiteral("CLASSIFICADO_DIF_BANDA_B"), 1);
        poeC(QStringLiteral("DATA_PESAGEM_BANDA_B"), agora);
        poeC(QStringLiteral("ID_ENDERECO_ALMOXARIFADO_B"), endereco);
    }
    poeC(QStringLiteral("ULTIMO_PONTO_ATUALIZADO"), QStringLiteral("DIF"));
    poeC(QStringLiteral("ULTIMA_BANDA_CLASSIFICADA"), vBanda);
    poeC(QStringLiteral("ID_CARCACA_PESAGEM"), idPesagemAtual.isNull() ? QVariant(idCarcacaPesagem) : idPesagemAtual);
    c.post();

    // Occurrences typed before the carcass was known get it now; should the
    // registration fail, they wait again for the carcass the operator reads next.
    db::Query &oc = m_modelo.Q_OcorrenciaGrid;
    struct Espera {
        int linha;
        QVariant registro;
        QVariant banda;
        QVariant codigo;
        QVariant descricaoTipo;
    };
    std::vector<Espera> esperando;
    for (oc.first(); !oc.eof(); oc.next()) {
        if (numero(oc.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).value()) == 0) {
            esperando.push_back({oc.recNo(), oc.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).value(),
                                 oc.fieldByName(QStringLiteral("BANDA")).value(),
                                 oc.fieldByName(QStringLiteral("CODIGO")).value(),
                                 oc.fieldByName(QStringLiteral("DESCRICAO_TIPO")).value()});
            oc.edit();
            oc.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).setValue(idRegistro);
            oc.fieldByName(QStringLiteral("BANDA")).setValue(vBanda);
            oc.post();
        }
    }
    // A weighing row created now has in the list the rows of this carcass
    // only: this half's, and the other half's if the carcass says it was
    // weighed here already (it then had a weighing row, save in odd data).
    const bool outraMetadeNaLista =
        metadeA(vBanda) ? numero(sit.fieldByName(QStringLiteral("CLASSIFICADO_DIF_BANDA_B")).value()) == 1
                              && !sit.fieldByName(QStringLiteral("DATA_PESAGEM_BANDA_B")).isNull()
                        : numero(sit.fieldByName(QStringLiteral("CLASSIFICADO_DIF")).value()) == 1
                              && !sit.fieldByName(QStringLiteral("DATA_PESAGEM_BANDA_A")).isNull();
    const QString soMetade = pesagemNova && !outraMetadeNaLista ? (metadeA(vBanda) ? kA : kB) : QString();
    db::Query *listaLida = preparaListas(idCarcacaPesagem, soMetade);
    std::optional<db::DatabaseError> falhaListas;
    try {
        // Every write of the half, the commit and the lists shown after it go
        // in one exchange with the server (the lists read whole come after it).
        if (listaLida) {
            falhaListas = db::Query::applyCommitAndOpen({&dif, &pes, &c, &oc}, {&oc, listaLida});
        } else {
            db::Query::applyTogether({&dif, &pes, &c, &oc});
            banco.commit();
        }
    } catch (...) {
        // The rows go back as typed, without reading anything (the
        // transaction may refuse any read now).
        const auto antesDeGravar = std::exchange(oc.beforePost, nullptr);
        for (const Espera &e : esperando) {
            oc.setRecNo(e.linha);
            oc.edit();
            oc.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).setValue(e.registro);
            oc.fieldByName(QStringLiteral("BANDA")).setValue(e.banda);
            oc.fieldByName(QStringLiteral("CODIGO")).setValue(e.codigo);
            oc.fieldByName(QStringLiteral("DESCRICAO_TIPO")).setValue(e.descricaoTipo);
            oc.post();
        }
        oc.beforePost = antesDeGravar;
        throw;
    }
    for (db::Query *q : {&c, &dif, &pes, &oc})
        q->commitUpdates();
    m_gravada = true;
    emit pesagemGravada(numero(idRegistro), vBanda);
    m_carcacaPronta = false;
    pausa_leitura = true;
    // The operator's pause (the half leaves the scale) comes after the commit:
    // no transaction and no lock is held while it runs, so other stations
    // never wait on it.
    if (m_pausaMs > 0)
        QThread::msleep(static_cast<unsigned long>(m_pausaMs));
    emit mensagem(false, tr("Aguardando Leitura Crachá.. "));
    emit somOk();
    mostraListas(idCarcacaPesagem, listaLida, falhaListas);
    depoisDaGravacao(idRegistro, idLote, digitando);
}

void FluxoPesagemDIF::depoisDaGravacao(const QVariant &idRegistro, const QVariant &idLote, bool digitando)
{
    // After the commit: a failing report cannot undo the registration, but it
    // is shown as a failure and no label is printed for it.
    m_modelo.abreTestaMetodo();
    if (!m_modelo.Q_TestaMetodo.isEmpty()) {
        // The station waits for the service: the status line says why.
        emit mensagem(false, tr("Enviando Rastreabilidade.."));
        m_servicos.enviaClassificacaoRastreabilidade(m_modelo, vBanda, FVerificaTerminalDIF);
        m_servicos.enviaPesoResgateRastreabilidade(m_modelo, idRegistro, idLote, FVerificaTerminalDIF);
        emit mensagem(false, tr("Aguardando Leitura Crachá.. "));
    }
    if (!digitando) {
        emit etiquetaLimpa(true);
        emit bandaDefinida(m_bandaCombo, true);
    }
    m_servicos.imprimeEtiquetaCarcaca(m_modelo, vBanda, idCarcacaPesagem);
}

void FluxoPesagemDIF::adicionaOcorrencia()
{
    db::Query &oc = m_modelo.Q_OcorrenciaGrid;
    const QString banda = m_etiqueta.trimmed().isEmpty() ? m_bandaCombo : vBanda;
    const QVariant id = atual(m_modelo.Q_Ocorrencia, QStringLiteral("ID_OCORRENCIA_QUALIDADE"));
    // The carcass the new row will carry (see afterInsert): a row is the same
    // occurrence for the same half and carcass, a row still without carcass
    // counting as any (the registration gives it one).
    const double carcaca = numero(carcacaDaOcorrencia());
    for (oc.first(); !oc.eof(); oc.next()) {
        const double daLinha = numero(oc.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).value());
        if (numero(oc.fieldByName(QStringLiteral("ID_OCORRENCIA_QUALIDADE")).value()) == numero(id)
            && oc.fieldByName(QStringLiteral("BANDA")).asString() == banda
            && (daLinha == carcaca || daLinha == 0 || carcaca == 0)) {
            m_dialogos.erro(tr("Ocorrência já informada para essa banda!"));
            return;
        }
    }
    try {
        oc.append();
        oc.fieldByName(QStringLiteral("ID_OCORRENCIA_QUALIDADE")).setValue(id);
        oc.fieldByName(QStringLiteral("BANDA")).setValue(banda);
        oc.post();
    } catch (const std::exception &e) {
        try {
            oc.cancel();
        } catch (const std::exception &) {
        }
        mostraFalha(e);
    }
}

void FluxoPesagemDIF::removeOcorrencia()
{
    db::Query &oc = m_modelo.Q_OcorrenciaGrid;
    if (!oc.isActive() || oc.isEmpty())
        return;
    if (!m_dialogos.pergunta(tr("Deseja Excluir a Ocorrência?")))
        return;
    try {
        if (oc.rowStatus() == db::Query::RowStatus::Inserted) {
            // Still waiting for its registration: it only leaves the list.
            oc.deleteRow();
        } else {
            // A stored row is deleted at once; the rows still waiting are not written here.
            oc.setCachedUpdates(false);
            oc.deleteRow();
            oc.setCachedUpdates(true);
        }
    } catch (const std::exception &e) {
        oc.setCachedUpdates(true);
        mostraFalha(e);
    }
}
