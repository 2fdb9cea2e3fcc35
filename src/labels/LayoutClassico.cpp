// The classic branch of ImprimeLayout: a layout of registers made of fields
// becomes one select over the layout's data statement, whose rows are written
// as lines of a label file that then goes to the printer.
#include "ArquivoEtiqueta.h"
#include "ColunaLayout.h"
#include "EnviaTextoImpressora.h"
#include "ErroEtiqueta.h"
#include "InterfaceEtiqueta.h"
#include "LogEtiquetas.h"
#include "TGeraEtiquetaTesteira.h"
#include "TParametrosEtiqueta.h"

#include "db/Query.h"
#include "shell/FormatoData.h"
#include "shell/FormatoNumero.h"
#include "shell/FormatoValor.h"
#include "shell/U_Global_Library.h"

#include <QFile>
#include <QFileInfo>
#include <exception>
#include <memory>

namespace labels {

namespace {

const QString kAbortado = QStringLiteral("Operation aborted");

// Fields come register by register because escreveArquivoEtiqueta starts a new line wherever
// neighbouring columns change register; in another order one register would be scattered over
// several lines.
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
        // A time of exactly 00:00 is taken as a date without a time and only the date is shown.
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
    // A partial write throws, so a full disk cannot pass as a finished label.
    const QByteArray dados = linha.toUtf8() + "\r\n";
    if (arquivo.write(dados) != dados.size())
        throw ErroEtiqueta(arquivo.errorString());
}

} // namespace

// The reason is logged first because CancelaLoteEntrada may throw AbortaEtiqueta, which then
// leaves this method as well.
void TGeraEtiquetaTesteira::cancelaImpressao(const QString &motivo)
{
    qCInfo(logEtiquetas).noquote() << "label of box" << etiqueta.numeroCaixa << "not printed:" << motivo;
    CancelaLoteEntrada(motivo);
}

// Builds the select, writes its rows to a file and lets fechamento send that file. The result is
// empty when the select finds no rows, otherwise whether the label went out. Ordinary errors are
// shown to the operator and give false; exceptions thrown while handling them, or while sending,
// reach the caller.
std::optional<bool> TGeraEtiquetaTesteira::ImprimeLayoutClassico(db::Query &layout, double idLayout)
{
    const QString pasta = pastaEtiquetas();
    QString arquivo;
    bool resultado = false;
    bool saiuCedo = false;
    bool falhou = false;
    bool criado = false;  // this label made its file
    std::unique_ptr<db::Query> dados, campos, selecao;

    // On every way out, in this order: the carcass is marked printed before
    // the file is sent, whatever the sending yields.
    auto fechamento = [&] {
        selecao.reset();
        campos.reset();
        dados.reset();
        // The layout's date of use is set for failed labels too, as this runs on every way out.
        if (idLayout != 0)
            SetarDataUtilizacaoLayout(dataBaseNameThread, idLayout);
        if (etiqueta.setaImpressaoClassificacaoFinalRastreabilidade && !etiqueta.cracha.trimmed().isEmpty())
            MarcaRegistroAbateImpresso(etiqueta);
        // A Unicode label was handed to the printer directly in escreveArquivoEtiqueta, so there
        // is no file to send.
        if (!Impressaodll) {
            // Only a file this label wrote to its end is sent: after an error it
            // holds at most part of the label, and a name never written may
            // meanwhile be another job's file.
            std::exception_ptr erroEnvio;
            try {
                // The two senders report in opposite ways: EnviaArquivoSpool returns 0 for
                // success, while true from EnviaArquivoPorta means failure.
                if (criado && !falhou)
                    resultado = etiqueta.usaSpoolImpressora ? EnviaArquivoSpool(arquivo, QString()) == 0
                                                            : !EnviaArquivoPorta(arquivo, etiqueta.portaImpressora);
            } catch (...) {
                // Held back so that the file can be removed before the exception goes on.
                erroEnvio = std::current_exception();
            }
            if (!resultado)
                cancelaImpressao(QStringLiteral("04-Falha na impressão"));
            // Without criado, a label that failed before making its file could delete another
            // job's file of the same name.
            if (criado && QFileInfo::exists(arquivo))
                QFile::remove(arquivo);
            if (erroEnvio)
                std::rethrow_exception(erroEnvio);
        }
        // The flag outlives this call, so it is cleared or the next label would be treated as
        // Unicode.
        Impressaodll = false;
    };

    // The inner try turns errors into a message and a false result. The outer one catches what its
    // handler throws, such as AbortaEtiqueta from the cancel, so that fechamento still runs.
    try {
        try {
            arquivo = nomeArquivoEtiqueta(pasta, etiqueta.numeroCaixa);
            if (layout.fieldByName(QStringLiteral("ATIVO")).asInteger() == 0) {
                mostraErro(QStringLiteral("O Layout Informado(%1) encontra-se inativo! Por favor, verifique!")
                               .arg(idLayoutTexto(idLayout)));
                // This lands in the handler below, so the operator sees the general layout error
                // after the inactive message.
                throw ErroEtiqueta(kAbortado);
            }

            // A fixed statement that is not blank replaces the layout's own, both for the data and
            // inside the final select.
            const bool fixa = !etiqueta.sqlFixaImpressao.trimmed().isEmpty();
            const QString comando = fixa ? etiqueta.sqlFixaImpressao : layout.fieldByName(QStringLiteral("SQL")).asString();
            dados = std::make_unique<db::Query>(dataBaseNameThread);
            dados->setSql(comando);
            vinculaParametrosClassico(*dados);
            dados->open();

            campos = std::make_unique<db::Query>(dataBaseNameThread);
            campos->setSql(kCamposLayout);
            campos->paramByName(QStringLiteral("id_layout_exp"))
                .setFloat(layout.fieldByName(QStringLiteral("ID_LAYOUT_EXP")).asFloat());
            campos->open();
            SelectLayout select;
            for (campos->first(); !campos->eof(); campos->next()) {
                MontaColunaLayout(*campos, *dados, select);
                // One Unicode field switches the whole label: its text is then gathered and sent
                // directly instead of being written as lines.
                if (select.unicode)
                    Impressaodll = true;
            }

            selecao = std::make_unique<db::Query>(dataBaseNameThread);
            selecao->setSql(fechaSelectLayout(select, fixa ? etiqueta.sqlFixaImpressao.trimmed() : comando));
            const db::ParamList &parametros = dados->params();
            // The final select is built around the data statement and so carries its parameters;
            // the values already bound are copied by name. The list belongs to dados, which must
            // live until the message below is built.
            for (int i = 0; i < parametros.count(); ++i)
                selecao->paramByName(parametros.at(i).name()) = parametros.at(i);
            selecao->open();

            if (selecao->isEmpty()) {
                QString mensagem = QStringLiteral("Etiqueta não impressa, faça a pesagem novamente.Layout (%1) ! Parametros: ")
                                       .arg(idLayoutTexto(idLayout));
                for (int i = 0; i < parametros.count(); ++i)
                    mensagem += parametros.at(i).name() + QStringLiteral(" = ") + valorComoTexto(parametros.at(i)) + u'\r';
                mensagem += QStringLiteral("Total parametros: %1").arg(parametros.count());
                cancelaImpressao(QStringLiteral("02-") + mensagem);
                mostraErro(mensagem);
                // fechamento still runs, but the caller gets an empty result instead of false.
                saiuCedo = true;
            } else {
                resultado = escreveArquivoEtiqueta(arquivo, *selecao, select.colunas, criado);
            }
        } catch (const std::exception &e) {
            // Keeps fechamento from sending a file that may hold only part of the label.
            falhou = true;
            resultado = false;
            const QString mensagem = QStringLiteral("Erro ao Imprimir Etiqueta. Verifique Lay-Out de Impressão !\r%1 - %2!\r\r%3")
                                         .arg(idLayoutTexto(layout.fieldByName(QStringLiteral("ID_LAYOUT_EXP")).asFloat()),
                                              layout.fieldByName(QStringLiteral("DESCRICAO")).asString(), textoDoErro(e));
            // Shown before cancelling, because the cancel may throw and the operator would then
            // miss the reason.
            mostraErro(mensagem, 9);
            cancelaImpressao(QStringLiteral("03-") + mensagem);
        }
    } catch (...) {
        fechamento();
        throw;
    }
    // Outside the try on purpose: an exception from fechamento must not make it run a second time.
    fechamento();
    if (saiuCedo)
        return std::nullopt;
    return resultado;
}

// Joins the columns of one register into one line per row. With columns X1, X1_1 and X2 holding A,
// B and C, a row gives the lines "AB" and "C". Returns false only when a Unicode text could not be
// sent; other errors are thrown.
bool TGeraEtiquetaTesteira::escreveArquivoEtiqueta(const QString &arquivo, db::Query &selecao,
                                                    const std::vector<ColunaLayout> &colunas, bool &criado)
{
    // Made here and only here: two jobs that chose the same free name at the
    // same moment never write into one file.
    QFile saida(arquivo);
    if (!saida.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw ErroEtiqueta(saida.errorString());
    // Set before anything is written, so the caller removes the file even if the first line fails.
    criado = true;
    bool escrito = false;
    QString textoUnicode;
    std::exception_ptr erro;
    try {
        const std::vector<db::FieldDef> &defs = selecao.fieldDefs();
        for (selecao.first(); !selecao.eof(); selecao.next()) {
            QString linha;
            QString registroAtual = defs.front().displayName;
            for (size_t c = 0; c < defs.size(); ++c) {
                const QString &nome = defs[c].displayName;
                const QVariant valor = selecao.field(int(c)).value();
                // Formats are matched to columns by position; a column beyond the list is written
                // as plain text.
                const QString texto = c < colunas.size() ? colunas[c].texto(valor) : valor.toString();
                const QString registro = registroDaColuna(nome);
                if (Impressaodll) {
                    // The Unicode text goes out as it is: no line breaks.
                    textoUnicode += nome.contains(QLatin1String("UNICODE"), Qt::CaseInsensitive)
                                        ? HexParaTexto(texto.toLatin1())
                                        : texto;
                } else if (registro != registroAtual) {
                    // A change of register ends the line gathered so far, and the current value
                    // opens the next.
                    escreveLinha(saida, linha.trimmed());
                    linha = texto;
                } else {
                    linha += texto;
                }
                registroAtual = registro;
            }
            // The last register of a row has no successor to end its line, so it is written here.
            if (!Impressaodll)
                escreveLinha(saida, linha.trimmed());
        }
        escrito = true;
    } catch (...) {
        // The exception is kept until the file is closed, as the caller goes on to remove it by
        // name.
        erro = std::current_exception();
    }
    // A Unicode label goes out as text; one cut short by an error does not go out.
    if (Impressaodll && !erro) {
        try {
            EnviaTextoImpressora(textoUnicode, etiqueta.portaImpressora);
        } catch (const std::exception &) {
            // A failed send only turns the result to false; the caller's error handler does not
            // run.
            escrito = false;
        }
    }
    saida.close();
    if (erro)
        std::rethrow_exception(erro);
    return escrito;
}

} // namespace labels
