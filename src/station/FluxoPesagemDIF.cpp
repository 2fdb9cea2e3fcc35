/*
 * Runs one weighing station: a tag identifies a carcass half, a weight registers it, and the last
 * registration can be reversed. Identification loads the carcass, picks the half, checks it and
 * prepares the weighing parameters, and its last steps arm m_carcacaPronta, without which no
 * weight is accepted. Registration then runs one transaction through RegistroPesagemDIF, and the
 * lists, traceability reports and label follow the commit. CodBarra holds the tag last read and
 * m_etiqueta the text in the edit; comparing the two tells whether the operator is already typing
 * the next tag. A connection lost around the commit is remembered in m_emDuvida and settled when
 * the session returns. cria has to run before mostra, which uses the company and date it stores.
 */
#include "FluxoPesagemDIF.h"

#include "DialogosEstacao.h"
#include "EstornoPesagemDIF.h"
#include "RegistroPesagemDIF.h"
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

namespace station {

namespace {

const QString kA = QStringLiteral("A");
const QString kB = QStringLiteral("B");
// Stands for the whole carcass in the lookup made before the half is known; metadeA counts it as
// A.
const QString kAB = QStringLiteral("AB");

// Turns an exception into the text for the operator. Three storage kinds get the station's own
// advice, any other database error gives its own message, and the remaining exceptions give what()
// read as UTF-8.
QString textoDe(const std::exception &e)
{
    // A free function has no tr() of its own, so the class's context is named here and these texts
    // share its translations.
    const auto tr = [](const char *t) { return QCoreApplication::translate("station::FluxoPesagemDIF", t); };
    if (const auto *d = dynamic_cast<const db::DatabaseError *>(&e)) {
        // A suite that cannot be written: what happened and what to do, in the
        // station's words (the engine's go to the log).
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
    return QCoreApplication::translate("station::FluxoPesagemDIF",
                                       "Sem comunicação com o banco de dados: aguardando o servidor voltar..");
}

// "A" and "AB" both use the A columns. Callers that test this and take the other branch therefore
// treat everything else as B.
bool metadeA(const QString &banda) { return banda == kA || banda == kAB; }

// Flags and keys are numbers; a null reads as 0.
double numero(const QVariant &v) { return v.isNull() ? 0.0 : v.toDouble(); }

} // namespace

FluxoPesagemDIF::FluxoPesagemDIF(DialogosEstacao &dialogos, ServicosEstacao &servicos, const QString &alias,
                                 QObject *parent)
    : QObject(parent), m_modelo(alias), m_dialogos(dialogos), m_servicos(servicos)
{
    // Both hooks live on the occurrence list itself, so a row gets its key, carcass and
    // descriptions from append and post without the caller filling them.
    db::Query &oc = m_modelo.Q_OcorrenciaGrid;
    oc.afterInsert = [this](db::Query &q) {
        // A row typed for an identified carcass carries it; any other waits for the registration.
        q.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).setValue(carcacaDaOcorrencia());
        q.fieldByName(QStringLiteral("ID_REGISTRO_ABATE_OCORRENCIA"))
            .setValue(ProximoSequencial(QStringLiteral("VELKO_PEC.SQ_REGISTRO_ABATE_OCORRENCIA")));
    };
    // Completes the row just before it is stored. CODIGO comes from the current row of the
    // occurrence picker, so the picker must still be on the chosen occurrence. The type's
    // description is looked up by ID_OCORRENCIA_QUALIDADE, which must be set before post; when
    // nothing is found the description is left empty.
    oc.beforePost = [this](db::Query &q) {
        q.fieldByName(QStringLiteral("CODIGO")).setValue(atual(m_modelo.Q_Ocorrencia, QStringLiteral("CODIGO")));
        const QVariant tipo = RetornaValorCampo(
            QStringLiteral("VELKO_PEC.TIPO_OCORRENCIA_QUALIDADE TOQ , VELKO_PEC.OCORRENCIA_QUALIDADE OQ"),
            QStringLiteral("TOQ.DESCRICAO"), QStringLiteral("OQ.ID_OCORRENCIA_QUALIDADE"),
            QStringLiteral("TOQ.ID_TIPO_OCORRENCIA_QUALIDADE = OQ.ID_TIPO_OCORRENCIA_QUALIDADE"),
            q.fieldByName(QStringLiteral("ID_OCORRENCIA_QUALIDADE")).value());
        q.fieldByName(QStringLiteral("DESCRICAO_TIPO")).setValue(tipo.isNull() ? QString() : tipo.toString());
    };
}

FluxoPesagemDIF::~FluxoPesagemDIF() = default;

// Gives a null value unless a carcass is armed and the edit still holds text. Rows added with a
// null carcass are kept by descartaOcorrenciasAlheias, while rows with a carcass must match the
// next one read.
QVariant FluxoPesagemDIF::carcacaDaOcorrencia()
{
    if (!m_carcacaPronta || m_etiqueta.trimmed().isEmpty())
        return {};
    return m_modelo.Q_RegistroAbate.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).value();
}

// Reads a field of a list's current row, with null for a closed or empty list. Passed through
// numero, a missing parameter row then reads as 0, that is, as a switched-off flag.
QVariant FluxoPesagemDIF::atual(db::Query &lista, const QString &campo)
{
    if (!lista.isActive() || lista.isEmpty())
        return {};
    return lista.fieldByName(campo).value();
}

// Stores the company and date first because the queries opened here and in mostra depend on them.
// The result is false when the company has no address row. Database errors are not caught here and
// reach the caller.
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
    // The suite's server going away and coming back, as the module's watch sees it.
    if (m_vigia)
        disconnect(m_vigia, nullptr, this, nullptr);
    // The signals of the watch held before were disconnected above, so calling mostra again does
    // not deliver each loss or return twice. The watch may be null, and then suiteDisponivel
    // answers true.
    m_vigia = db::ConnectionWatch::of(m_modelo.alias());
    if (m_vigia) {
        connect(m_vigia, &db::ConnectionWatch::lost, this, [this] {
            emit mensagem(true, textoSemBanco());
            emit somErro();
        });
        connect(m_vigia, &db::ConnectionWatch::restored, this, &FluxoPesagemDIF::conexaoRestabelecida);
    }
    m_nomeTerminal = nomeTerminal;
    FVerificaTerminalDIF = terminalDIF;
    m_modelo.abreTransacao();
    m_modelo.abreParametro(vCodigoEmpresa);
    m_modelo.abreRegistroAbateDIF(FDataAbate.date());
    m_modelo.abreGridPrincipal(FDataAbate.date(), m_nomeTerminal);
    // No carcass is identified yet, so 0 is passed in place of its key.
    m_modelo.abreOcorrenciaGrid(0, m_bandaCombo);
    emit listaAtualizada();
}

// True when the flag on the current destination row is not 0. A null flag, or a closed or empty
// list, gives false.
bool FluxoPesagemDIF::destinoSemPesagem()
{
    return numero(atual(m_modelo.Q_SiglaTipificacao, QStringLiteral("PESAGEM_CARCACA_DIF"))) != 0;
}

// Mode 1 needs the automatic classification already stored in the slaughter record, and mode 2
// asks the service for it. Any other value, including the 0 of a missing parameter row, uses
// neither.
int FluxoPesagemDIF::modoClassificacaoAutomatica()
{
    return int(numero(atual(m_modelo.Q_ParametroCompraGado, QStringLiteral("UTILIZA_CLASS_AUTO_CARCACA"))));
}

// Only keeps the text; it neither identifies nor disarms a carcass. That lets the operator type
// the next tag while the half already read is on the scale, since registration works from CodBarra
// and vBanda.
void FluxoPesagemDIF::setEtiqueta(const QString &texto)
{
    m_etiqueta = texto;
    if (texto.trimmed().isEmpty())
        emit bandaDefinida(m_bandaCombo, true);
}

// Halves are compared with "A" and "B" case-sensitively, so the combo's text is brought to upper
// case on entry.
void FluxoPesagemDIF::setBandaCombo(const QString &banda) { m_bandaCombo = banda.toUpper(); }

// Common end of a rejected tag: no carcass is armed, the edit is emptied and the scale loop is
// told to stop. pausa_leitura is not reset here, so the pause set by identifica lasts until a tag
// is accepted or a reversal request ends.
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

// Drops waiting rows typed for another carcass or half and returns how many left. With carcass 50,
// half A, just read, waiting rows for 49/A and 50/B go, while 50/A and rows without a carcass
// stay. Rows already stored are passed over, whatever their carcass.
int FluxoPesagemDIF::descartaOcorrenciasAlheias(const QVariant &idRegistro, const QString &banda)
{
    db::Query &oc = m_modelo.Q_OcorrenciaGrid;
    if (!oc.isActive())
        return 0;
    int descartadas = 0;
    oc.first();
    // The loop counts on deleteRow leaving the cursor on the following row, so it moves on by
    // itself only when the row is kept.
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

// Reads the tag in the edit and prepares its carcass for weighing. True means the carcass is armed
// and the scale may register; false means it is not. An empty edit returns at once and leaves a
// carcass armed earlier untouched.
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
        // Stops the scale loop while the carcass record is closed and reopened. The pause is
        // lifted near the end, once the record, classification and parameters are in place.
        pausa_leitura = true;
        ra.close();
        const QDate data = FDataAbate.date();
        // The thirteenth character may name the half. For "012345678901A" the size is 13 and
        // position 12 holds A, so the half is A and the badge is the first four characters,
        // "0123". A shorter tag gives a null character, and the half is then chosen from the
        // weighing dates.
        const QChar letra = CodBarra.size() >= 13 ? CodBarra.at(12) : QChar();
        if (letra == u'A' || letra == u'B') {
            vBanda = QString(letra);
        } else {
            // The half not yet weighed: A first, then B.
            vBanda = kAB;
            m_modelo.abreRegistroAbatePorCracha(vCodigoEmpresa, data, vBanda, CodBarra.left(4).trimmed());
            // With no record the half falls to A as well; the second lookup below then comes back
            // empty and the operator is told. If half A already has a weighing date, B is chosen,
            // and jaClassificada still decides whether B may be weighed.
            vBanda = ra.isEmpty() || ra.fieldByName(QStringLiteral("DATA_PESAGEM_BANDA_A")).isNull() ? kA : kB;
        }
        emit bandaDefinida(vBanda, false);
        ra.close();

        // A tag starting with R is a traceability label unless its second character is A; "RA.."
        // is read as a badge. For "R0000000001234" the 13 characters after the R convert to id
        // 1234.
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
        // Sent before the emptiness test, so listeners also learn of a lookup that found no
        // carcass.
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
        // An empty text means no objection. The already classified reason comes first, and the
        // check for a missing automatic classification runs only when there is none.
        QString motivo = RegistroPesagemDIF::jaClassificada(ra, vBanda);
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
        // This way out does not go through recusa: the tag stays in the edit and the carcass stays
        // disarmed, so a new confirmation identifies it again.
        if (!seguir)
            return false;
        CarregaParametrosPesagem();
        // Done only after the carcass has been accepted, so a mistyped or refused tag does not
        // cost the operator the occurrences already typed.
        const int descartadas =
            descartaOcorrenciasAlheias(ra.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).value(), vBanda);
        emit mensagem(false, tr("Aguardando Pesagem .. "));
        if (descartadas > 0) {
            emit mensagem(false, tr("Aguardando Pesagem .. (ocorrências de outra carcaça descartadas: %1)")
                                     .arg(descartadas));
        }
        m_modelo.abreRegistroAbateDIF(data);
        pausa_leitura = false;
        // Armed only after every read above has succeeded. An exception before this point goes to
        // the catch with the flag still false, and no weight can be taken for a half-loaded
        // carcass.
        m_carcacaPronta = true;
        m_pesagem.sexo = ra.fieldByName(QStringLiteral("SEXO")).asString();
        emit pesagemPreparada(m_pesagem);
        emit taraDefinida(m_pesagem.tara);
        return true;
    } catch (const std::exception &e) {
        // Reading failed: nothing was written and no transaction is open.
        mostraFalha(e);
        recusa();
        return false;
    }
}

// Selects the quality for the half. Mode 1 moves the quality list to the one stored in the
// slaughter record, and mode 2 leaves it to the service, whose answer sets seguir. In other modes
// the operator's selection stands and seguir stays true.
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
        // The service receives the half as a number: 1 for A and 2 for B.
        seguir = m_servicos.consultaClassificacaoAutomatica(m_modelo, vSequencia, vBanda == kA ? 1 : 2,
                                                            FDataAbate.date());
        emit qualidadeAlterada();
    }
}

// Fills m_pesagem with what the registration needs to judge a weight: factors, minimum weight and
// tare. It must run after the carcass is loaded, since the minimum and the species group come from
// its record.
void FluxoPesagemDIF::CarregaParametrosPesagem()
{
    try {
        db::Query fatores(m_modelo.alias());
        fatores.setSql(ModeloPesagemDIF::textoFatores());
        fatores.open();
        FatoresPesagem &f = m_pesagem.fatores;
        f.tipo_fator = fatores.fieldByName(QStringLiteral("Tipo_Fator")).asString();
        f.fator = int(fatores.fieldByName(QStringLiteral("Fator")).asInteger());
        f.k = fatores.fieldByName(QStringLiteral("K")).asFloat();
        f.fator_macho = fatores.fieldByName(QStringLiteral("fator_macho")).asFloat();
        f.fator_femea = fatores.fieldByName(QStringLiteral("fator_femea")).asFloat();
        db::Query &ra = m_modelo.Q_RegistroAbate;
        // The minimum is rounded to a whole number, halves upwards: 180.5 becomes 181. A null
        // gives 0.
        m_pesagem.pesoMinimo = double(std::llround(numero(ra.fieldByName(QStringLiteral("PESO_MINIMO")).value())));
        m_modelo.abreTaraGrupoEspecie(ra.fieldByName(QStringLiteral("ID_GRUPO_ESPECIE")).value(), vCodigoEmpresa);
        // A tare set for the species group wins; the general one from the parameters is used only
        // when the group has none.
        if (!m_modelo.qryTaraGrupoEspecie.isEmpty())
            m_pesagem.tara = m_modelo.qryTaraGrupoEspecie.fieldByName(QStringLiteral("tara")).asFloat();
        else
            m_pesagem.tara = m_modelo.Q_Parametro.fieldByName(QStringLiteral("tara_pesagem_carcaca")).asFloat();
    } catch (const std::exception &) {
        // A failed read does not refuse the carcass: the factors go back to their defaults with
        // type "K" and identification goes on.
        m_pesagem.fatores = FatoresPesagem();
        m_pesagem.fatores.tipo_fator = QStringLiteral("K");
    }
}

// The scale's way in. The edit may be empty or hold the next tag, since only the armed carcass
// matters; confirmaSemPeso is the way that also needs a tag.
void FluxoPesagemDIF::RegistraPesagemDIF(double peso) { registraMetade(peso, false); }

// Runs the registration and turns any failure into a rollback and a message, so no exception from
// the registration reaches the scale loop. The carcass, lot and half are copied first because they
// must still identify the half if the connection drops midway.
void FluxoPesagemDIF::registraMetade(double peso, bool pelaEtiqueta)
{
    db::Database &banco = db::Database::byAlias(m_modelo.alias());
    db::Query &carcaca = m_modelo.Q_RegistroAbate;
    const QVariant idRegistro = carcaca.isActive() ? carcaca.fieldByName(QStringLiteral("ID_REGISTRO_ABATE")).value() : QVariant();
    const QVariant idLote = carcaca.isActive() ? carcaca.fieldByName(QStringLiteral("ID_LOTE_ABATE")).value() : QVariant();
    const QString banda = vBanda;
    // Taken before registra, which empties CodBarra. With "0123" read and "0124" in the edit this
    // is true, and the new text must survive the registration.
    const bool digitando = m_etiqueta.trimmed() != CodBarra;
    // concluiRegistro sets this once the commit is through, so the catch below can tell a failure
    // before the commit from one after it.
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
        if (const auto *falha = dynamic_cast<const FalhaRegistro *>(&e); falha && falha->somImediato())
            emit somErro();
        // A rollback that fails as well, as it may on a lost connection, is swallowed so that the
        // first error is the one reported.
        try {
            if (banco.inTransaction())
                banco.rollback();
        } catch (const std::exception &) {
        }
        // The rollback undoes the database but not the edits cached in these queries, which would
        // otherwise go out with a later registration. The occurrence list is left out on purpose:
        // what the operator typed keeps waiting for the next attempt.
        m_modelo.Q_RegistroAbate.cancelUpdates();
        m_modelo.Q_RegistroAbateDIFDaCarcaca.cancelUpdates();
        m_modelo.Q_GravaPesagem.cancelUpdates();
        m_modelo.escolheBandaGravada(vBanda);
        if (db::isConnectionLost(e)) {
            // The server went away: the commit may or may not have happened.
            // Nothing is shown as done or failed until the session is back
            // and the carcass says which.
            if (!idRegistro.isNull())
                m_emDuvida = EmDuvida{idRegistro, idLote, banda, digitando, m_gravada, m_idPesagemGravada};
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

// Shows a failure in one of two ways. A lost connection goes to the watch, the status line and the
// error sound without a dialog, as it ends by itself when the session returns. Anything else is
// shown in an error dialog.
void FluxoPesagemDIF::mostraFalha(const std::exception &e)
{
    if (db::isConnectionLost(e)) {
        if (m_vigia)
            m_vigia->notice(e);
        emit mensagem(true, textoSemBanco());
        emit somErro();
        return;
    }
    m_dialogos.erro(textoDe(e));
}

bool FluxoPesagemDIF::suiteDisponivel() const
{
    return !m_vigia || m_vigia->connected();
}

// Settles what the loss left open. With nothing in doubt the list is simply read again. A half
// known to be committed only has its remaining steps done. Otherwise the carcass record decides
// between announcing the half as stored and asking for it to be weighed again.
void FluxoPesagemDIF::conexaoRestabelecida()
{
    emit mensagem(false, tr("Comunicação com o banco de dados restabelecida."));
    if (!m_emDuvida) {
        if (m_carcacaPronta)
            emit mensagem(false, tr("Aguardando Pesagem .. "));
        reabreLista();
        return;
    }
    // Emptied before it is worked on, so a further loss during the steps below can store a new
    // doubt and a settled one is not handled twice.
    const EmDuvida duvida = *std::exchange(m_emDuvida, std::nullopt);
    PesagemRegistrada feita;
    feita.idRegistroAbate = duvida.idRegistro;
    feita.idLoteAbate = duvida.idLote;
    feita.banda = duvida.banda;
    feita.idCarcacaPesagem = duvida.idCarcacaPesagem;
    if (duvida.gravada) {
        // Committed and said so; only what follows the commit was cut short.
        emit mensagem(false, tr("Aguardando Leitura Crachá.. "));
        terminaDepoisDaVolta(feita, duvida.digitando);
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
        // Both signs are needed: the classified flag at 1 and a weighing date for the same half.
        // For half B these are CLASSIFICADO_DIF_BANDA_B and DATA_PESAGEM_BANDA_B; the A columns
        // may be filled from an earlier weighing and prove nothing about B.
        gravada = !sit.isEmpty() && numero(sit.fieldByName(QLatin1String(flag)).value()) == 1
                  && !sit.fieldByName(QLatin1String(quando)).isNull();
        if (gravada)
            feita.idCarcacaPesagem = numero(sit.fieldByName(QStringLiteral("ID_CARCACA_PESAGEM")).value());
        // Nothing was written; this only ends the transaction and releases the lock before any
        // message or sound.
        banco.commit();
    } catch (const std::exception &e) {
        try {
            banco.rollback();
        } catch (const std::exception &) {
        }
        if (db::isConnectionLost(e))
            m_emDuvida = duvida;   // gone again: looked up when it is back
        mostraFalha(e);
        return;
    }
    if (!gravada) {
        // Rolled back with the connection: the half is weighed again, the
        // occurrences typed for it still wait for it.
        emit pesarNovamente();
        emit mensagem(true, tr("A pesagem da banda %1 não foi gravada: coloque a banda na balança novamente.")
                                .arg(duvida.banda));
        emit somErro();
        reabreLista();
        return;
    }
    // Brings the station to the state concluiRegistro would have left, as the loss came before it
    // could run. Without this the stored half would still be armed.
    m_carcacaPronta = false;
    pausa_leitura = true;
    CodBarra.clear();
    emit pesagemGravada(numero(duvida.idRegistro), duvida.banda);
    emit mensagem(false, tr("A pesagem da banda %1 foi gravada antes da falta de comunicação.").arg(duvida.banda));
    emit somOk();
    // What was typed for the half went with the commit: the lists are read as the suite has them.
    terminaDepoisDaVolta(feita, duvida.digitando);
}

// Finishes a half known to be committed. If the connection drops again the doubt is stored with
// its committed mark set to true, so the next return goes straight to these steps without looking
// the carcass up.
void FluxoPesagemDIF::terminaDepoisDaVolta(const PesagemRegistrada &feita, bool digitando)
{
    try {
        depoisDaGravacao(feita, digitando);
    } catch (const std::exception &e) {
        if (db::isConnectionLost(e))
            m_emDuvida = EmDuvida{feita.idRegistroAbate, feita.idLoteAbate, feita.banda, digitando, true,
                                  feita.idCarcacaPesagem};
        mostraFalha(e);
    }
}

// Registers with weight 0, identifying the tag first unless it is the one already armed. If
// identification fails, nothing more happens. An empty edit goes on to registraMetade, which
// answers by asking for the tag.
void FluxoPesagemDIF::confirmaSemPeso()
{
    const QString etiqueta = m_etiqueta.trimmed();
    if (!etiqueta.isEmpty() && (!m_carcacaPronta || CodBarra != etiqueta) && !identifica())
        return;
    registraMetade(0, true);
}

// Runs one list reading and announces it only if it succeeded. Failures are shown and not passed
// on, so the steps after a commit go on even when the list cannot be refreshed.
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

// Refreshes the lists after a commit. Rows already read with the registration are put in place
// directly; with no such rows, or after a failed reading, both lists are queried again.
void FluxoPesagemDIF::mostraListas(double idPesagem, const db::Query *lidas,
                                   const std::optional<db::DatabaseError> &falha)
{
    if (lidas && !falha) {
        // The key travels as a double and is turned back into a whole number before it is used to
        // find the weighing's rows.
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

// The order matters: the carcass is locked and read before it is checked, so the check sees data
// no other station can change, and the writes come after it in the same transaction. Errors are
// not caught here; registraMetade rolls back.
void FluxoPesagemDIF::registra(double P)
{
    RegistroPesagemDIF registro(m_modelo, {vCodigoEmpresa, FDataAbate.date(), m_nomeTerminal, CodBarra, vBanda, P, m_pesagem});
    registro.releSobTrava();
    emit travasObtidas();
    registro.confere();
    registro.gravaDIF();
    // The answer is kept for the steps after the commit, because once CodBarra is empty the
    // comparison no longer tells a new tag from the old one.
    const bool digitando = soltaEtiqueta();
    // From here on a failure leaves the station paused until the next tag.
    pausa_leitura = true;
    registro.gravaPesagem();
    registro.gravaCarcaca();
    registro.gravaOcorrencias();
    concluiRegistro(registro.confirma(), digitando);
}

// Releases the tag being registered. The edit is emptied only if it still shows that tag; if the
// operator has started another, its text stays and true is returned.
bool FluxoPesagemDIF::soltaEtiqueta()
{
    const bool digitando = m_etiqueta.trimmed() != CodBarra;
    CodBarra.clear();
    if (!digitando) {
        m_etiqueta.clear();
        emit etiquetaLimpa(false);
    }
    return digitando;
}

void FluxoPesagemDIF::concluiRegistro(const PesagemRegistrada &feita, bool digitando)
{
    // Set before anything else can fail: a connection lost in the steps below must be treated as a
    // stored half, not as one to weigh again.
    m_gravada = true;
    m_idPesagemGravada = feita.idCarcacaPesagem;
    emit pesagemGravada(numero(feita.idRegistroAbate), feita.banda);
    m_carcacaPronta = false;
    pausa_leitura = true;
    // The operator's pause (the half leaves the scale) comes after the commit:
    // no transaction and no lock is held while it runs, so other stations
    // never wait on it.
    if (m_pausaMs > 0)
        QThread::msleep(static_cast<unsigned long>(m_pausaMs));
    emit mensagem(false, tr("Aguardando Leitura Crachá.. "));
    emit somOk();
    depoisDaGravacao(feita, digitando);
}

// The steps after a commit, shared by the normal course and by the return of a lost connection. An
// exception goes to the caller, which can still tell that the half is stored.
void FluxoPesagemDIF::depoisDaGravacao(const PesagemRegistrada &feita, bool digitando)
{
    mostraListas(feita.idCarcacaPesagem, feita.listaLida, feita.falhaListas);

    // A failing report cannot undo the registration, but it is shown as a
    // failure and no label is printed for it.
    m_modelo.abreTestaMetodo();
    // The traceability service is called only when this query returns a row; otherwise the reports
    // are skipped and the label is still printed.
    if (!m_modelo.Q_TestaMetodo.isEmpty()) {
        // The station waits for the service: the status line says why.
        emit mensagem(false, tr("Enviando Rastreabilidade.."));
        m_servicos.enviaClassificacaoRastreabilidade(m_modelo, feita.banda, FVerificaTerminalDIF);
        m_servicos.enviaPesoResgateRastreabilidade(m_modelo, feita.idRegistroAbate, feita.idLoteAbate,
                                                   FVerificaTerminalDIF);
        emit mensagem(false, tr("Aguardando Leitura Crachá.. "));
    }
    // With a new tag already being typed, the edit and the half combo belong to it and are left
    // alone.
    if (!digitando) {
        emit etiquetaLimpa(true);
        emit bandaDefinida(m_bandaCombo, true);
    }
    m_servicos.imprimeEtiquetaCarcaca(m_modelo, feita.banda, feita.idCarcacaPesagem);
}

// Asks, reverses and reads the list again, returning true only if a weighing was reversed.
// Declining also refreshes the list and lifts the pause.
bool FluxoPesagemDIF::EstornaPesagem()
{
    bool estornada = false;
    if (m_dialogos.pergunta(tr("Deseja estornar a ultima pesagem?"))) {
        // The scale loop must not register while the records are being reset.
        pausa_leitura = true;
        emit paraPesagem();
        estornada = estorna();
    }
    reabreLista();
    pausa_leitura = false;
    return estornada;
}

// Turns the result of the reversal into messages. executa commits or rolls back by itself and does
// not throw, so no cleanup is needed here.
bool FluxoPesagemDIF::estorna()
{
    EstornoPesagemDIF estorno(m_modelo, vCodigoEmpresa, FDataAbate.date(), m_nomeTerminal);
    const EstornoPesagemDIF::Resultado r = estorno.executa();
    // Messages only once the transaction is over: no lock waits for the operator.
    switch (r.situacao) {
    case EstornoPesagemDIF::Situacao::Falha:
        // The result carries only a text and a flag, so a connection error is built from them to
        // reach the watch and status line through mostraFalha. The list read on the return then
        // shows whether the reversal was committed.
        if (r.semServidor)
            mostraFalha(db::DatabaseError(r.erro, {}, db::DatabaseError::Kind::ConnectionLost));
        else
            m_dialogos.erro(r.erro);
        return false;
    case EstornoPesagemDIF::Situacao::SemPesagem:
        m_dialogos.erro(tr("Atenção! Não foi possível localizar pesagens realizadas por esta Estação de Trabalho ou não "
                           "foi realizada nenhuma pesagem."));
        return false;
    case EstornoPesagemDIF::Situacao::SemRegistroDIF:
        m_dialogos.aviso(tr("ATENÇÃO! Não foi encontrado nenhum Registro Abate D.I.F. para estorno. Por favor verifique."));
        return false;
    case EstornoPesagemDIF::Situacao::Estornada:
        break;
    }
    emit mensagem(false, tr("Pesagem Estornada .."));
    return true;
}

void FluxoPesagemDIF::adicionaOcorrencia()
{
    db::Query &oc = m_modelo.Q_OcorrenciaGrid;
    // With a tag in the edit the half is the one being weighed; with an empty edit it is the
    // operator's choice in the combo.
    const QString banda = m_etiqueta.trimmed().isEmpty() ? m_bandaCombo : vBanda;
    const QVariant id = atual(m_modelo.Q_Ocorrencia, QStringLiteral("ID_OCORRENCIA_QUALIDADE"));
    // The carcass the new row will carry (see afterInsert): a row is the same
    // occurrence for the same half and carcass, a row still without carcass
    // counting as any (the registration gives it one).
    const double carcaca = numero(carcacaDaOcorrencia());
    // For carcass 50, half A, the same occurrence on half A is refused if its row carries 50 or no
    // carcass, but a row for carcass 49 does not block it.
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
        // append fires afterInsert, which gives the row its carcass and key, and post fires
        // beforePost, which needs the occurrence id set in between.
        oc.append();
        oc.fieldByName(QStringLiteral("ID_OCORRENCIA_QUALIDADE")).setValue(id);
        oc.fieldByName(QStringLiteral("BANDA")).setValue(banda);
        oc.post();
    } catch (const std::exception &e) {
        try {
            // Drops the unfinished row so the list is not left in the middle of an insertion; an
            // error here must not hide the first one.
            oc.cancel();
        } catch (const std::exception &) {
        }
        mostraFalha(e);
    }
}

// Removes the current row after confirmation. A waiting row exists only in the list, while a
// stored one has to be deleted in the database too.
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
        // Caching has to be on again after a failure as well; otherwise occurrences typed later
        // would be written at once instead of waiting for their registration.
        oc.setCachedUpdates(true);
        mostraFalha(e);
    }
}

} // namespace station
