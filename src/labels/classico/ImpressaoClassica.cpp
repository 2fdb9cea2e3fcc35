/*
 * Prints one label from a classic layout. imprime() chooses a file name and calls montaArquivo(),
 * which opens the data statement, builds the select from the layout's fields and hands its rows to
 * escreveArquivo(). conclui() follows on success, on an empty result and after an error, and sends
 * the file if it was written whole. The steps share the flags criado, falhou and saiuCedo and the
 * member m_unicode, which montaArquivo() raises and conclui() clears at its end, so one object
 * handles one label at a time.
 */
#include "ImpressaoClassica.h"

#include "ArquivoEtiqueta.h"
#include "ColunaLayout.h"
#include "MarcaRegistroAbate.h"
#include "ParametrosClassico.h"

#include "db/Query.h"
#include "labels/EnviaTextoImpressora.h"
#include "labels/ErroEtiqueta.h"
#include "labels/LayoutEtiqueta.h"
#include "labels/LogEtiquetas.h"
#include "labels/TEtiqueta.h"
#include "labels/TParametrosEtiqueta.h"
#include "shell/FormatoData.h"
#include "shell/FormatoNumero.h"
#include "shell/FormatoValor.h"
#include "shell/U_Global_Library.h"

#include <QFile>
#include <QFileInfo>
#include <exception>

namespace labels {

namespace {

const QString kAbortado = QStringLiteral("Operation aborted");

// The sort order matters: a new line starts whenever the register changes between columns, so the
// fields of a register must come one after another.
const QString kCamposLayout = QStringLiteral(
    "SELECT /*PRG #8214*/ r.ordem ordem_registro       , l.ID_LAYOUT_EXP_CAMPO       , l.ID_LAYOUT_EXP_REGISTRO       , "
    "l.ORDEM       , l.TIPO       , l.FORMATO       , l.TAMANHO       , l.CONTEUDO       , l.NOME       , "
    "l.ELIMINA_ESPACO_VAZIO       , r.FIXO    FROM VELKO_VEN.LAYOUT_EXP_CAMPO l,         velko_ven.layout_exp_registro r   "
    "WHERE l.id_layout_exp_registro = r.id_layout_exp_registro     AND r.id_layout_exp = :id_layout_exp   "
    "ORDER BY r.ordem, l.ordem");

// The register of a column: its name up to the first underscore (repeated
// aliases X1, X1_1, X1_2 all belong to register 1).
QString registroDaColuna(const QString &nome)
{
    // Without an underscore the whole name counts, so X1 and X1UNICODE differ. That does no harm,
    // as a label with a "U" field has no line breaks.
    const qsizetype sublinhado = nome.indexOf(u'_');
    return sublinhado < 0 ? nome : nome.left(sublinhado);
}

QString valorComoTexto(const db::Param &p)
{
    const QVariant &v = p.value();
    if (v.isNull())
        return {};
    switch (p.type()) {
    case db::ParamType::Date:
        return v.toDate().toString(shell::kFormatoDataCurta);
    case db::ParamType::DateTime: {
        const QDateTime dt = v.toDateTime();
        // A time of exactly midnight is left out, so a parameter bound from a plain date reads as
        // a date in the message.
        return dt.time() == QTime(0, 0) ? dt.date().toString(shell::kFormatoDataCurta) : dt.toString(shell::kFormatoDataHora);
    }
    case db::ParamType::Float:
        return shell::FloatToStr(v.toDouble());
    default:
        return v.toString();
    }
}

void escreveLinha(QFile &arquivo, const QString &linha)
{
    const QByteArray dados = linha.toUtf8() + "\r\n";
    if (arquivo.write(dados) != dados.size())
        throw ErroEtiqueta(arquivo.errorString());
}

} // namespace

ImpressaoClassica::ImpressaoClassica(TEtiqueta &etiqueta, const QString &alias, AvisoEtiqueta aviso,
                                     std::function<void(const QString &)> desfazRegistros)
    : m_etiqueta(etiqueta), m_alias(alias), m_aviso(std::move(aviso)), m_desfazRegistros(std::move(desfazRegistros))
{
}

// The reason starts with 02 when no row was found, 03 after an error and 04 when the file did not
// go out. After 02 or 03 the result is still false, so for a label without a "U" field conclui()
// calls this again with 04, and the callback can run twice for one label.
void ImpressaoClassica::cancelaImpressao(const QString &motivo)
{
    qCInfo(logEtiquetas).noquote() << "label of box" << m_etiqueta.numeroCaixa << "not printed:" << motivo;
    m_desfazRegistros(motivo);
}

std::optional<bool> ImpressaoClassica::imprime(const LayoutEtiqueta &layout, double idLayout)
{
    const QString pasta = pastaEtiquetas();
    QString arquivo;
    bool resultado = false;
    bool saiuCedo = false;
    bool falhou = false;
    bool criado = false;  // this label made its file
    // The inner handler turns an error into a notice and a cancelled print. The outer one is for
    // what escapes it, such as an exception from the notice or the callback itself: conclui()
    // still runs before the error goes on.
    try {
        try {
            arquivo = nomeArquivoEtiqueta(pasta, m_etiqueta.numeroCaixa);
            resultado = montaArquivo(layout, arquivo, criado, saiuCedo);
        } catch (const std::exception &e) {
            falhou = true;
            resultado = false;
            const QString mensagem = QStringLiteral("Erro ao Imprimir Etiqueta. Verifique Lay-Out de Impressão !\r%1 - %2!\r\r%3")
                                         .arg(idLayoutTexto(layout.id), layout.descricao, textoDoErro(e));
            m_aviso(mensagem, 9);
            cancelaImpressao(QStringLiteral("03-") + mensagem);
        }
    } catch (...) {
        conclui(idLayout, arquivo, criado, falhou, resultado);
        throw;
    }
    conclui(idLayout, arquivo, criado, falhou, resultado);
    // Tested only after conclui(), so a label that found no row still records the layout's use.
    if (saiuCedo)
        return std::nullopt;
    return resultado;
}

bool ImpressaoClassica::montaArquivo(const LayoutEtiqueta &layout, const QString &arquivo, bool &criado, bool &saiuCedo)
{
    if (!layout.ativo) {
        m_aviso(QStringLiteral("O Layout Informado(%1) encontra-se inativo! Por favor, verifique!").arg(idLayoutTexto(layout.id)),
                20);
        // The exception takes the common error path, so the user sees the inactive notice first
        // and then the general layout error, and the print is cancelled with code 03.
        throw ErroEtiqueta(kAbortado);
    }

    const bool fixa = !m_etiqueta.sqlFixaImpressao.trimmed().isEmpty();
    const QString comando = fixa ? m_etiqueta.sqlFixaImpressao : layout.sql;
    db::Query dados(m_alias);
    dados.setSql(comando);
    vinculaParametrosClassico(m_etiqueta, dados);
    // Must be open before the field loop, because MontaColunaLayout looks up names and types among
    // its columns.
    dados.open();

    db::Query campos(m_alias);
    campos.setSql(kCamposLayout);
    campos.paramByName(QStringLiteral("id_layout_exp")).setFloat(layout.id);
    campos.open();
    SelectLayout select;
    for (campos.first(); !campos.eof(); campos.next()) {
        MontaColunaLayout(campos, dados, select);
        // Copied inside the loop, so that if a later field throws, conclui() already knows this is
        // not a label to send as a file.
        if (select.unicode)
            m_unicode = true;
    }

    db::Query selecao(m_alias);
    selecao.setSql(fechaSelectLayout(select, fixa ? m_etiqueta.sqlFixaImpressao.trimmed() : comando));
    const db::ParamList &parametros = dados.params();
    // The data statement runs a second time inside the derived table, with the same parameter
    // names. Copying the bound parameters gives both runs the same values without repeating the
    // lookups behind them.
    for (int i = 0; i < parametros.count(); ++i)
        selecao.paramByName(parametros.at(i).name()) = parametros.at(i);
    selecao.open();

    if (!selecao.isEmpty())
        return escreveArquivo(arquivo, selecao, select.colunas, criado);
    QString mensagem = QStringLiteral("Etiqueta não impressa, faça a pesagem novamente.Layout (%1) ! Parametros: ")
                           .arg(idLayoutTexto(layout.id));
    for (int i = 0; i < parametros.count(); ++i)
        mensagem += parametros.at(i).name() + QStringLiteral(" = ") + valorComoTexto(parametros.at(i)) + u'\r';
    mensagem += QStringLiteral("Total parametros: %1").arg(parametros.count());
    cancelaImpressao(QStringLiteral("02-") + mensagem);
    m_aviso(mensagem, 20);
    // Makes imprime() return no outcome, while conclui() still sees the false returned here.
    saiuCedo = true;
    return false;
}

void ImpressaoClassica::conclui(double idLayout, const QString &arquivo, bool criado, bool falhou, bool &resultado)
{
    // In this order: the carcass is marked printed before the file is sent,
    // whatever the sending yields.
    if (idLayout != 0)
        SetarDataUtilizacaoLayout(m_alias, idLayout);
    // Without a badge there is no carcass to find, so the slaughter record is left alone.
    if (m_etiqueta.setaImpressaoClassificacaoFinalRastreabilidade && !m_etiqueta.cracha.trimmed().isEmpty())
        marcaRegistroAbateImpresso(m_alias, m_etiqueta);
    if (!m_unicode) {
        // Only a file this label wrote to its end is sent: after an error it
        // holds at most part of the label, and a name never written may
        // meanwhile be another job's file.
        std::exception_ptr erroEnvio;
        try {
            // The two senders report in opposite ways: the spooler call returns 0 on success, the
            // port call returns true on failure. Both are turned into true for sent.
            if (criado && !falhou)
                resultado = m_etiqueta.usaSpoolImpressora ? enviaArquivoSpool(arquivo, QString(), m_aviso) == 0
                                                          : !enviaArquivoPorta(arquivo, m_etiqueta.portaImpressora, m_aviso);
        } catch (...) {
            // Kept until the file has been removed, then thrown again below.
            erroEnvio = std::current_exception();
        }
        if (!resultado)
            cancelaImpressao(QStringLiteral("04-Falha na impressão"));
        // Without criado the name may belong to another job's file, which must not be deleted.
        if (criado && QFileInfo::exists(arquivo))
            QFile::remove(arquivo);
        if (erroEnvio)
            std::rethrow_exception(erroEnvio);
    }
    // The next label starts as a file label again until one of its fields says otherwise.
    m_unicode = false;
}

bool ImpressaoClassica::escreveArquivo(const QString &arquivo, db::Query &selecao, const std::vector<ColunaLayout> &colunas,
                                       bool &criado)
{
    // Made here and only here: two jobs that chose the same free name at the
    // same moment never write into one file.
    QFile saida(arquivo);
    if (!saida.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw ErroEtiqueta(saida.errorString());
    // Set before the first write, so that conclui() also removes a file whose writing failed
    // halfway.
    criado = true;
    bool escrito = false;
    QString textoUnicode;
    std::exception_ptr erro;
    try {
        const std::vector<db::FieldDef> &defs = selecao.fieldDefs();
        for (selecao.first(); !selecao.eof(); selecao.next()) {
            QString linha;
            // Starting from the first column's register avoids an empty line before it. Columns
            // X1, X1_1 and X2 holding "A", "B" and "C" give the lines "AB" and "C".
            QString registroAtual = defs.front().displayName;
            for (size_t c = 0; c < defs.size(); ++c) {
                const QString &nome = defs[c].displayName;
                const QVariant valor = selecao.field(int(c)).value();
                // A layout without usable fields has no entry in colunas, only the LINHA column of
                // the select; its value is taken as read.
                const QString texto = c < colunas.size() ? colunas[c].texto(valor) : valor.toString();
                const QString registro = registroDaColuna(nome);
                if (m_unicode) {
                    // The Unicode text goes out as it is: no line breaks.
                    textoUnicode += nome.contains(QLatin1String("UNICODE"), Qt::CaseInsensitive)
                                        ? HexParaTexto(texto.toLatin1())
                                        : texto;
                } else if (registro != registroAtual) {
                    escreveLinha(saida, linha.trimmed());
                    linha = texto;
                } else {
                    linha += texto;
                }
                registroAtual = registro;
            }
            // The loop writes a line only when the register changes, so the last register of each
            // row is still pending here.
            if (!m_unicode)
                escreveLinha(saida, linha.trimmed());
        }
        escrito = true;
    } catch (...) {
        // Held back so that the file is closed before the error reaches the caller, and so that
        // the text collected so far is not sent.
        erro = std::current_exception();
    }
    // A Unicode label goes out as text; one cut short by an error does not go out.
    if (m_unicode && !erro) {
        try {
            EnviaTextoImpressora(textoUnicode, m_etiqueta.portaImpressora);
        } catch (const std::exception &) {
            escrito = false;
        }
    }
    saida.close();
    if (erro)
        std::rethrow_exception(erro);
    return escrito;
}

} // namespace labels
