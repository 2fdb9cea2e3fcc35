/*
 * Builds, as one text, the SQL script that fills a database with demo data; nothing is executed
 * here. demoScript() gathers rows in Insert objects, whose values literal() turns into SQL text,
 * and appends each finished statement to one string. The small catalogues come first because the
 * lots and carcasses built later refer to their ids by plain number. The carcass loop fills four
 * Insert objects side by side, sharing one random generator and a set of id counters. The final
 * counter values go into the sequence statements that close the script.
 */
#include "DemoData.h"

#include "SchemaScript.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QStringList>
#include <QVariant>
#include <map>

namespace suite {

namespace {

// Turns one value into SQL text by the type the QVariant holds. String constants passed to row()
// arrive here as QString and so take the default branch.
QString literal(const QVariant &v)
{
    // A default-constructed QVariant stops here, so a column left unset in the carcass loop is
    // written as NULL and not as an empty string.
    if (!v.isValid() || v.isNull())
        return QStringLiteral("NULL");
    // Types without a case of their own fall to the quoted branch: a bool would come out as
    // 'true', which is why flags in the rows are written as the integers 0 and 1.
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QString::number(v.toLongLong());
    case QMetaType::Double:
        // Fifteen significant digits keep a decimal as it was typed, without the binary tail:
        // 100.0001 stays 100.0001, and 50.0 is written as 50. The decimal separator is a point
        // whatever the system locale, so it can't be mistaken for the comma between values.
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QDate:
        return QStringLiteral("'%1'").arg(v.toDate().toString(QStringLiteral("yyyy-MM-dd")));
    case QMetaType::QDateTime:
        // Whole seconds without a time zone; milliseconds would be dropped. The 'T' of the ISO
        // form is replaced by a blank.
        return QStringLiteral("'%1'").arg(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    default: {
        QString s = v.toString();
        // A quote inside a string literal is written twice in SQL. The label query depends on
        // this: its 'A' is stored as ''A'' inside the outer quotes and reads back as 'A'.
        s.replace(u'\'', QLatin1String("''"));
        return u'\'' + s + u'\'';
    }
    }
}

// One multi-row INSERT per table.
class Insert {
public:
    // Fixes the column order for the rows that follow. Values are matched to columns by position
    // alone, so inserting a column name in the middle means changing each row() call of that table
    // too.
    Insert(QString table, QStringList columns) : m_table(std::move(table)), m_columns(std::move(columns)) {}
    // Converts the values at once and keeps just the text, so variables used in a call may change
    // afterwards. Returning the object itself allows calls to be chained up to sql().
    Insert &row(const QVariantList &values)
    {
        // Catches a row that is too short or too long, which is easy to write in the tables with
        // over thirty columns. Q_ASSERT disappears in ordinary release builds, so run a debug
        // build after editing rows. Two swapped values of equal count pass unnoticed.
        Q_ASSERT(values.size() == m_columns.size());
        QStringList parts;
        for (const QVariant &v : values)
            parts << literal(v);
        m_rows << u'(' + parts.join(QLatin1String(", ")) + u')';
        return *this;
    }
    QString sql() const
    {
        // An INSERT with no rows after VALUES would be a syntax error, so a table without rows
        // adds nothing to the script.
        if (m_rows.isEmpty())
            return {};
        // The three texts go into a single arg() call, which replaces the markers in one pass.
        // Chained calls would search the text already inserted again, and a value containing
        // something like %2 would be altered.
        return QStringLiteral("INSERT INTO %1 (%2) VALUES\n  %3;\n")
            .arg(m_table, m_columns.join(QLatin1String(", ")), m_rows.join(QLatin1String(",\n  ")));
    }

private:
    QString m_table;
    QStringList m_columns;
    // Finished row texts, each already in parentheses; sql() just joins them.
    QStringList m_rows;
};

// Has type QVariant so that it can be one arm of a conditional such as ambas ? QVariant(endereco)
// : N, where both arms need a common type.
const QVariant N;  // null

// One species with the values that other tables must agree on. The id is also the tens digit of
// its weight class ids, and grupo points at GRUPO_ESPECIE, through which the tare is chosen.
struct Especie {
    int id;
    const char *descricao;
    const char *sexo;
    int grupo;
    double pesoMinimo;
};

// The carcass loop picks from this array by index, so the order decides how often a species
// appears. Adding an entry creates its species row and weight classes by itself, but no carcass
// uses it until the thresholds in the loop change.
const Especie kEspecies[] = {
    {1, "BOI", "M", 1, 50}, {2, "VACA", "F", 2, 45}, {3, "NOVILHA", "F", 2, 40}, {4, "TOURO INTEIRO", "M", 1, 60}};

// Each <<NAME>> has the name of a column returned by kLabelSql below, so an alias renamed there
// must be renamed here as well. ^CI28 selects UTF-8, needed for accented company and quality
// names. In the bar code, adding 10000000000000 to the id and dropping the first digit pads it
// with zeros: carcass 7 gives R0000000000007.
const char *const kZpl =
    "^XA^CI28^PW800^LL640\n"
    "^FO30,20^A0N,34,34^FD<<EMPRESA>>^FS\n"
    "^FO30,60^A0N,28,28^FDSIF <<SIF>>  ABATE <<DATA_ABATE>>^FS\n"
    "^FO30,110^A0N,56,56^FDCRACHA <<CRACHA>>  BANDA <<BANDA>>^FS\n"
    "^FO30,180^A0N,32,32^FDLOTE <<NUMERO_LOTE>>  SEQ. <<SEQUENCIA_ABATE>>^FS\n"
    "^FO30,220^A0N,32,32^FD<<ESPECIE>>^FS\n"
    "^FO30,260^A0N,32,32^FDDESTINO <<DESTINO>>^FS\n"
    "^FO30,300^A0N,32,32^FDQUALIDADE <<QUALIDADE>>^FS\n"
    "^FO30,350^A0N,64,64^FD<<PESO>> KG^FS\n"
    "^FO30,440^BY2^BCN,90,Y,N,N^FD<<COD_BARRA>>^FS\n"
    "^XZ";

// The carcass label's data: the half weighed at the DIF, with its code "R" +
// 13 digits (the label tag the station accepts).
const char *const kLabelSql =
    "SELECT R.CRACHA AS CRACHA,\n"
    "       R.SEQUENCIA_ABATE AS SEQUENCIA_ABATE,\n"
    "       R.DATA_ABATE AS DATA_ABATE,\n"
    "       L.NUMERO_LOTE AS NUMERO_LOTE,\n"
    "       E.DESCRICAO AS ESPECIE,\n"
    "       CASE WHEN :BANDA = 1 THEN 'A' ELSE 'B' END AS BANDA,\n"
    "       CASE WHEN :BANDA = 1 THEN C.PESO1 ELSE C.PESO2 END AS PESO,\n"
    "       T.DESCRICAO AS DESTINO,\n"
    "       Q.DESCRICAO AS QUALIDADE,\n"
    "       EMP.RAZAO_SOCIAL AS EMPRESA,\n"
    "       EMP.SIF AS SIF,\n"
    "       'R' || SUBSTR(CAST(10000000000000 + R.ID_REGISTRO_ABATE AS VARCHAR(14)), 2, 13) AS COD_BARRA\n"
    "  FROM VELKO_PEC.CARCACA_PESAGEM C\n"
    "  JOIN VELKO_PEC.REGISTRO_ABATE R ON R.ID_CARCACA_PESAGEM = C.ID_CARCACA_PESAGEM\n"
    "  JOIN VELKO_PEC.LOTE_ABATE L ON L.ID_LOTE_ABATE = R.ID_LOTE_ABATE\n"
    "  JOIN VELKO_PEC.ESPECIE_GADO E ON E.ID_ESPECIE_GADO = R.ID_ESPECIE\n"
    "  JOIN VELKO_FIS.EMPRESA EMP ON EMP.CODIGO_EMPRESA = R.CODIGO_EMPRESA\n"
    "  LEFT JOIN VELKO_PEC.TIPIFICACAO_GADO T\n"
    "         ON T.ID_TIPIFICACAO_GADO = CASE WHEN :BANDA = 1 THEN C.ID_TIPIFICACAO_GADO\n"
    "                                         ELSE COALESCE(C.ID_TIPIFICACAO_GADO_B, C.ID_TIPIFICACAO_GADO) END\n"
    "  LEFT JOIN VELKO_PEC.QUALIDADE_CARCACA Q\n"
    "         ON Q.ID_QUALIDADE_CARCACA = CASE WHEN :BANDA = 1 THEN C.ID_QUALIDADE_CARCACA\n"
    "                                          ELSE COALESCE(C.ID_QUALIDADE_CARCACA_B, C.ID_QUALIDADE_CARCACA) END\n"
    " WHERE C.ID_CARCACA_PESAGEM = :ID_CARCACA_PESAGEM";

// Weight classes per species: contiguous, the first one from 0.
const double kFaixas[] = {0, 100, 150, 200, 250, 300, 999999};

// Finds the weight class id by the same rule that numbers the CLASSIFICACAO_PESAGEM rows: species
// times ten plus the class position from 1 to 6. The two must change together, or carcasses would
// point at classes that don't exist or cover another range.
int classePara(int especie, double total)
{
    // The upper limit belongs to the class. For species 2, a total of 250 stops at i = 3 and gives
    // 24, while 250.1 goes on to 25. A total of zero or less lands in the first class.
    for (int i = 0; i < 6; ++i)
        if (total <= kFaixas[i + 1])
            return especie * 10 + i + 1;
    // Reached when the total is above the last limit, 999999; the heaviest class takes it.
    return especie * 10 + 6;
}

} // namespace

// The same engine, day and terminal always give the same text. The terminal goes into the scale
// parameters and the weighings, and the engine matters just for the sequence statements at the
// end. Ids are fixed numbers, so the script is meant for tables that don't hold these rows yet: a
// second load would repeat the same ids.
QString demoScript(db::Engine engine, const QDate &day, const QString &terminal)
{
    // A fixed seed makes the random values repeat from run to run. They are drawn in one stream,
    // so adding, removing or moving a draw changes the species, weights and grades of the
    // carcasses after it.
    QRandomGenerator rng(20240515u);
    // bounded() excludes its upper limit, hence hi + 1: pick(1, 5) can return both 1 and 5.
    // Catalogue ids are drawn with it, so its limits have to stay within the ids inserted below.
    auto pick = [&rng](int lo, int hi) { return int(rng.bounded(lo, hi + 1)); };
    // Rounds to one decimal by way of tenths: 123.456 becomes 1234.56, then 1235, then 123.5.
    auto kg = [&rng](double lo, double hi) { return qRound((lo + rng.generateDouble() * (hi - lo)) * 10) / 10.0; };
    const QDate yesterday = day.addDays(-1);
    // Counts minutes from 06:00, so 63 gives 07:03. QTime::addSecs wraps at midnight without
    // moving the date, which limits it to less than 1080 minutes; the loop below gets to 66.
    auto at = [](const QDate &d, int minutes) { return QDateTime(d, QTime(6, 0).addSecs(minutes * 60)); };

    QString out;

    out += Insert(QStringLiteral("VELKO.DEMONSTRACAO"), {"DATA_CRIACAO"}).row({day}).sql();
    // The other tables write the company as a plain 1, and the label query joins the carcass to
    // this row by that code. demo::kCodigoEmpresa therefore has to be 1 for the rows to meet.
    out += Insert(QStringLiteral("VELKO_FIS.EMPRESA"),
                  {"CODIGO_EMPRESA", "RAZAO_SOCIAL", "NOME_FANTASIA", "CGC", "INSCRICAO_ESTADUAL", "SIF", "CIDADE", "UF"})
               .row({demo::kCodigoEmpresa, "Frigorífico Velko Demonstração Ltda", "Velko Carnes", "11.222.333/0001-81",
                     "28.123.456-7", "1234", "Campo Grande", "MS"})
               .sql();

    // Codes 10 and 20 are repeated as plain numbers in the production lines, in the addresses and
    // in PARAMETROS.
    out += Insert(QStringLiteral("VELKO_MAT.ALMOXARIFADO"), {"CODIGO_ALMOXARIFADO", "CODIGO_EMPRESA", "DESCRICAO", "ATIVO"})
               .row({10, 1, "Câmaras de Carcaças", 1})
               .row({20, 1, "Almoxarifado da Desossa", 1})
               .sql();
    out += Insert(QStringLiteral("VELKO_PCP.LINHA_PRODUCAO"),
                  {"ID_LINHA_PRODUCAO", "CODIGO_EMPRESA", "DESCRICAO", "ATIVA", "CODIGO_ALMOXARIFADO_PRODUCAO",
                   "CODIGO_FABRICA", "TIPO_PROCESSO"})
               .row({1, 1, "Abate Bovino", 1, 10, "7", "M"})
               .row({2, 1, "Desossa", 1, 20, "8", "D"})
               .row({3, 1, "Abate Suíno (desativada)", 0, 20, "9", "M"})
               .sql();
    // Chamber 3 has capacity 0, which gives the data a chamber with no room left. The addresses
    // below refer to these ids.
    out += Insert(QStringLiteral("VELKO_MAT.CAMARA"),
                  {"ID_CAMARA", "CODIGO_EMPRESA", "DESCRICAO", "TIPO_CAMARA", "CAPACIDADE", "ATIVO"})
               .row({1, 1, "Câmara de Sequestro 01", "S", 40, 1})
               .row({2, 1, "Câmara de Carcaças 01", "C", 120, 1})
               .row({3, 1, "Câmara de Carcaças 02 (lotada)", "C", 0, 1})
               .row({4, 1, "Túnel de Congelamento", "T", 50, 1})
               .sql();
    {
        // Address ids carry the chamber in the hundreds: 101 to 104 are in chamber 1, 201 to 206
        // in chamber 2, then 301 and 401.
        Insert e(QStringLiteral("VELKO_MAT.ENDERECO_ALMOXARIFADO"),
                 {"ID_ENDERECO_ALMOXARIFADO", "CODIGO_ALMOXARIFADO", "ID_CAMARA", "DESCRICAO", "BUSCA", "ATIVO"});
        // The carcass loop stores weighed carcasses at 101 + id % 4, so these four rails must all
        // exist. Having fewer would leave carcasses pointing at a missing address.
        for (int i = 1; i <= 4; ++i)
            e.row({100 + i, 10, 1, QStringLiteral("Sequestro 01 - Trilho %1").arg(i), QStringLiteral("SEQ01-%1").arg(i), 1});
        for (int i = 1; i <= 6; ++i)
            e.row({200 + i, 10, 2, QStringLiteral("Carcaças 01 - Trilho %1").arg(i), QStringLiteral("CAR01-%1").arg(i), 1});
        e.row({301, 10, 3, "Carcaças 02 - Trilho 1", "CAR02-1", 1});
        e.row({401, 20, 4, "Túnel 01", "TUN01", 1});
        out += e.sql();
    }
    out += Insert(QStringLiteral("VELKO_MAT.PARAMETRO_MATERIAIS"), {"CODIGO_EMPRESA", "DIAS_FUTUROS_ESTOQUE"})
               .row({1, 2})
               .sql();

    // Outside services: the EcoTrace traceability API and the automatic classification API.
    out += Insert(QStringLiteral("VELKO_MAT.INTEGRACAO_API"), {"ID_INTEGRACAO_API", "NOME", "USUARIO", "SENHA", "URL", "ATIVO"})
               .row({demo::kIdApiEcotrace, "ECOTRACE", "dif@velko-demo.com.br", "demo-ecotrace", demo::kUrlServicos, 1})
               .row({demo::kIdApiClassificacao, "CLASSIFICACAO AUTOMATICA", "dif-ia@velko-demo.com.br", "demo-ia",
                     demo::kUrlServicos, 1})
               .sql();
    {
        Insert r(QStringLiteral("VELKO_MAT.INTEGRACAO_RECURSO"),
                 {"ID_INTEGRACAO_RECURSO", "ID_INTEGRACAO_API", "NOME_RECURSO", "STORED_PROCEDURE"});
        // The eight names get ids 1 to 8 in this order, and the classification resource that
        // follows takes 9.
        const char *const recursos[] = {"EnviaCorrelacionamentoAbate", "EnviaClassificacaoAbate", "SolicitaCodigoBarras",
                                        "EscalaAbate", "AtualizaPesoResgate", "AtualizaPeso", "CancelaPeso",
                                        "CancelaPesoMorto"};
        int id = 0;
        for (const char *nome : recursos)
            r.row({++id, demo::kIdApiEcotrace, nome, QStringLiteral("%1/Ecotrace/%2").arg(demo::kUrlServicos, nome)});
        // Unlike the Ecotrace rows, which hold the service address followed by the resource, this
        // one holds just the path. The base address is in the URL column of its INTEGRACAO_API
        // row.
        r.row({++id, demo::kIdApiClassificacao, "ConsultaSequencial", "/classificacao/consulta-sequencial"});
        out += r.sql();
    }

    // Owner i, property i and lot i belong together, so the seven lots need seven owners here. Odd
    // ids are persons (F) and even ids companies (J), an alternation the property loop relies on.
    out += Insert(QStringLiteral("VELKO_VEN.ENTIDADE"), {"ID_ENTIDADE", "NOME", "CPF_CNPJ", "RG_INSCRICAO", "TIPO_PESSOA"})
               .row({1, "João Batista Ferreira", "123.456.789-09", "1234567", "F"})
               .row({2, "Agropecuária Boa Vista Ltda", "22.333.444/0001-05", "28.555.111-2", "J"})
               .row({3, "Maria Aparecida Souza", "987.654.321-00", "7654321", "F"})
               .row({4, "Fazenda Santa Rita S/A", "33.444.555/0001-10", "28.777.222-3", "J"})
               .row({5, "Carlos Eduardo Lima", "111.444.777-35", "3344556", "F"})
               .row({6, "Pecuária Três Irmãos Ltda", "44.555.666/0001-20", "28.999.333-4", "J"})
               .row({7, "Pedro Henrique Alves", "222.555.888-46", "9988776", "F"})
               .sql();
    {
        Insert p(QStringLiteral("VELKO_PEC.PROPRIEDADE_RURAL"),
                 {"ID_PROPRIEDADE_RURAL", "NOME", "ID_ENTIDADE", "CNPJ_PROPRIEDADE", "INSCRICAO_PRODUTOR", "MUNICIPIO", "UF"});
        const char *const nomes[] = {"Sítio São João", "Fazenda Boa Vista", "Fazenda Aparecida", "Fazenda Santa Rita",
                                     "Estância Lima", "Fazenda Três Irmãos", "Chácara Alves"};
        // Even numbers belong to companies and get a CNPJ, the others NULL. arg() replaces both %1
        // marks with the same number, so property 2 gets 55.662.777/0001-02. Its producer
        // registration is 280000 + 2 * 137, written PR-280274.
        for (int i = 1; i <= 7; ++i)
            p.row({i, nomes[i - 1], i, i % 2 == 0 ? QVariant(QStringLiteral("55.66%1.777/0001-0%1").arg(i)) : N,
                   QStringLiteral("PR-%1").arg(280000 + i * 137), "Campo Grande", "MS"});
        out += p.sql();
    }

    // Lots whose id is divisible by 3 use destination 2, the rest destination 1.
    out += Insert(QStringLiteral("VELKO_PEC.DESTINO_ABATE"),
                  {"ID_DESTINO_ABATE", "DESCRICAO", "MERCADO_INTERNO", "TIPO_DESTINO", "MODELO_RASTREABILIDADE"})
               .row({1, "Mercado Interno", 1, "D", "N"})
               .row({2, "Exportação União Europeia", 0, "E", "S"})
               .sql();
    out += Insert(QStringLiteral("VELKO_PEC.GRUPO_ESPECIE"), {"ID_GRUPO_ESPECIE", "DESCRICAO"})
               .row({1, "Bovinos machos"})
               .row({2, "Bovinos fêmeas"})
               .sql();
    {
        Insert e(QStringLiteral("VELKO_PEC.ESPECIE_GADO"),
                 {"ID_ESPECIE_GADO", "DESCRICAO", "PESAGEM", "PESO_MINIMO", "ID_GRUPO_ESPECIE", "SEXO"});
        for (const Especie &s : kEspecies)
            e.row({s.id, s.descricao, 2, s.pesoMinimo, s.grupo, s.sexo});
        out += e.sql();
    }
    // The carcass loop repeats these two tares in its weighing rows, 1.5 for group 1 and 1.2
    // otherwise. Change both places, or the stored weighings will disagree with the parameter.
    out += Insert(QStringLiteral("VELKO_PEC.TARA_GRUPO_ESPECIE"), {"ID_GRUPO_ESPECIE", "CODIGO_EMPRESA", "TARA"})
               .row({1, 1, 1.5})
               .row({2, 1, 1.2})
               .sql();
    // The loop draws an age from 1 to 5 and, from the next table, a breed from 1 to 3. Removing a
    // row from either means narrowing its draw.
    out += Insert(QStringLiteral("VELKO_PEC.IDADE_GADO"), {"ID_IDADE", "DESCRICAO"})
               .row({1, "Dente de leite"})
               .row({2, "2 dentes"})
               .row({3, "4 dentes"})
               .row({4, "6 dentes"})
               .row({5, "8 dentes"})
               .sql();
    out += Insert(QStringLiteral("VELKO_PEC.RACA"), {"ID_RACA", "DESCRICAO"})
               .row({1, "Nelore"})
               .row({2, "Angus"})
               .row({3, "Cruzamento industrial"})
               .sql();
    // The carcass loop uses three of these ids as plain numbers: 1 for weighed halves, 4 for the
    // carcass confirmed with zero weight and 6 for those classified on the line. Row 7 is inactive
    // and no carcass refers to it.
    out += Insert(QStringLiteral("VELKO_PEC.TIPIFICACAO_GADO"),
                  {"ID_TIPIFICACAO_GADO", "DESCRICAO", "SIGLA", "DESCONTO", "GRAXARIA", "PESAGEM_CARCACA_DIF",
                   "CONDENACAO", "ATIVO", "PADRAO", "GERA_QUARTEIO_VIRTUAL"})
               .row({1, "Liberação condicional - sequestro", "LIB", 0.0, 0, 0, 1, 1, 1, 0})
               .row({2, "Conserva", "CON", 10.0, 0, 0, 1, 1, 0, 1})
               .row({3, "Salga", "SAL", 5.0, 0, 0, 1, 1, 0, 0})
               .row({4, "Graxaria", "GRX", 100.0, 1, 1, 1, 1, 0, 0})
               .row({5, "Condenação total", "CT", 100.0, 1, 1, 1, 1, 0, 0})
               .row({6, "Consumo normal", "NOR", 0.0, 0, 0, 0, 1, 0, 0})
               .row({7, "Aproveitamento parcial (desativado)", "AP", 0.0, 0, 0, 1, 0, 0, 0})
               .sql();
    // Carcasses draw ids 1 to 5, so the inactive row 6 exists in the catalogue without being used.
    out += Insert(QStringLiteral("VELKO_PEC.TIPIFICACAO_CARCACA"), {"ID_TIPIFICACAO_CARCACA", "DESCRICAO", "SIGLA", "ATIVO"})
               .row({1, "Convexa", "C", 1})
               .row({2, "Subconvexa", "SC", 1})
               .row({3, "Retilínea", "R", 1})
               .row({4, "Subretilínea", "SR", 1})
               .row({5, "Côncava", "CC", 1})
               .row({6, "Não tipificada (desativada)", "NT", 0})
               .sql();
    // The id equals the grade, which lets the loop store a drawn grade directly as a quality id.
    // Renumbering the rows would break that.
    out += Insert(QStringLiteral("VELKO_PEC.QUALIDADE_CARCACA"),
                  {"ID_QUALIDADE_CARCACA", "DESCRICAO", "PADRAO", "ID_CLASSIFICACAO", "ATIVO"})
               .row({1, "1 - Magra", 0, 1, 1})
               .row({2, "2 - Gordura escassa", 0, 2, 1})
               .row({3, "3 - Gordura mediana", 1, 3, 1})
               .row({4, "4 - Gordura uniforme", 0, 4, 1})
               .row({5, "5 - Gordura excessiva", 0, 5, 1})
               .sql();
    out += Insert(QStringLiteral("VELKO_PEC.MOTIVO_ENTRADA_DIF"),
                  {"ID_MOTIVO_ENTRADA_DIF", "CODIGO_MOTIVO_ENTRADA_DIF", "DESCRICAO_MOTIVO_ENTRADA_DIF"})
               .row({1, "CIS", "Cisticercose"})
               .row({2, "TUB", "Tuberculose"})
               .row({3, "CTS", "Contusão extensa"})
               .row({4, "ABS", "Abscesso"})
               .row({5, "HID", "Hidatidose"})
               .sql();
    out += Insert(QStringLiteral("VELKO_PEC.GRAU_MULTILACAO_CONTUSAO"), {"ID_GRAU_MULTILACAO_CONTUSAO", "DESCRICAO"})
               .row({1, "Leve"})
               .row({2, "Moderado"})
               .row({3, "Grave"})
               .sql();
    out += Insert(QStringLiteral("VELKO_PEC.QUARTO_MULTILACAO_CONTUSAO"), {"ID_QUARTO_MULTILACAO_CONTUSAO", "DESCRICAO"})
               .row({1, "Dianteiro direito"})
               .row({2, "Dianteiro esquerdo"})
               .row({3, "Traseiro direito"})
               .row({4, "Traseiro esquerdo"})
               .sql();
    {
        // Writes six classes for each species, 24 rows in all, with ids 11 to 16 for the first
        // species up to 41 to 46 for the fourth. classePara() computes the same ids.
        Insert c(QStringLiteral("VELKO_PEC.CLASSIFICACAO_PESAGEM"),
                 {"ID_CLASSIFICACAO_PESAGEM", "DESCRICAO", "PESO_INICIAL", "PESO_FINAL", "CODIGO_EMPRESA",
                  "ID_ESPECIE_GADO", "RENEGOCIAR", "ATIVO"});
        for (const Especie &s : kEspecies)
            for (int i = 0; i < 6; ++i) {
                // The outer classes are worded as open-ended, although the last row still ends at
                // 999999. The inner ones take both limits from kFaixas, so i = 1 reads "De 100 a
                // 150 kg".
                const QString desc = i == 0   ? QStringLiteral("Até 100 kg")
                                     : i == 5 ? QStringLiteral("Acima de 300 kg")
                                              : QStringLiteral("De %1 a %2 kg").arg(kFaixas[i]).arg(kFaixas[i + 1]);
                // Classes meet without a gap: each starts a hair above the previous end.
                c.row({s.id * 10 + i + 1, desc, i == 0 ? 0.0 : kFaixas[i] + 0.0001, kFaixas[i + 1], 1, s.id,
                       i == 0 ? 1 : 0, 1});
            }
        out += c.sql();
    }
    out += Insert(QStringLiteral("VELKO_PEC.PARAMETRO_PESAGEM"),
                  {"ID_PARAMETRO_PESAGEM", "TIPO_FATOR", "FATOR", "K", "FATOR_MACHO", "FATOR_FEMEA"})
               .row({1, "K", 0, 0.0, 0.0, 0.0})
               .sql();

    // The carcass label: a ZPL layout of the new kind.
    out += Insert(QStringLiteral("VELKO_VEN.LAYOUT_EXP"),
                  {"ID_LAYOUT_EXP", "DESCRICAO", "PREFIXO", "EXTENSAO", "TIPO", "ID_IDIOMA", "SQL", "ATIVO",
                   "NOVO_LAYOUT", "LAYOUT_ETIQUETA", "LAYOUT_ETIQUETA_300DPI", "LAYOUT_ETIQUETA_600DPI", "DATA_UTILIZACAO"})
               .row({demo::kIdLayoutCarcaca, "Etiqueta de classificação de carcaça (DIF)", "ETQ", "ZPL", "E", 1, kLabelSql,
                     1, 1, kZpl, kZpl, kZpl, N})
               .sql();

    // One row of 34 values matched by position, so count carefully when editing. The
    // classification API id is filled in while UTILIZA_CLASS_AUTO_CARCACA is 0: the service is
    // configured but switched off. The layout id appears twice, once for the slaughter label and
    // once for the classification label.
    out += Insert(QStringLiteral("VELKO_PEC.PARAMETROS"),
                  {"CODIGO_EMPRESA", "EXIBIR_MEDIA_PESAGEM_CARCACA", "TARA_PESAGEM_CARCACA", "CODIGO_ALMOXARIFADO_PADRAO",
                   "CODIGO_TIPO_MOVIMENTACAO", "UTILIZA_END_CLASS_FINAL", "GRAVA_DADOS_PORTA", "IMPRIME_ROMANEIO_FINAL",
                   "AGUARDA_ESTABILIZACAO", "ETQ_ABATE_SEM_RASTREABILIDADE", "PORTA_IMPRESSAO_ETQ_ABATE",
                   "ID_LAYOUT_ETQ_ABATE", "QUANDO_IMP_ETQ_CARCACA_ABATE", "PERC_DESCONTO_ACERTO_PRECO",
                   "UTILIZA_DESCONTO_DEFAULT_PRECO", "MODO_CLASSIFICACAO_FINAL", "EXIBIR_RESUMO_ABATE_DESTINO",
                   "EXIBIR_RESUMO_ABATE_SEXO", "EXIBIR_RESUMO_ABATE_PESO", "EXIBIR_RESUMO_ABATE_ESPECIE",
                   "EXIBIR_RESUMO_ABATE_CLASSIF", "LOCAL_IMP_ETQ_RASTREABILIDADE", "LAYOUT_ETIQUETA_CLASSIFICACAO",
                   "UTILIZA_ETIQUETAS_SIMULTANEAS", "IMPRIMIR_P1_TRASEIRO", "IMPRIMIR_P2_TRASEIRO",
                   "IMPRIMIR_P1_PONTA_AGULHA", "IMPRIMIR_P2_PONTA_AGULHA", "IMPRIMIR_P1_DIANTEIRO",
                   "IMPRIMIR_P2_DIANTEIRO", "UTILIZA_CLASS_AUTO_CARCACA", "ID_API_CLASS_AUTO_CARCACA",
                   "UTILIZA_DESCLASSIFICACAO_BANDA", "EXIBIR_CARCACA_FORA_SEQUENCIA"})
               .row({1, 1, 1.0, 10, 1, 0, 0, 0, 1, 0, "GENERIC", demo::kIdLayoutCarcaca, "C", 2.5, 0, 1, 1, 1, 1, 1, 1, 1,
                     demo::kIdLayoutCarcaca, 0, 0, 0, 0, 0, 0, 0, 0, demo::kIdApiClassificacao, 0, 0})
               .sql();

    // The demo terminal: scale on TCP (the scale simulator), tags typed by hand.
    out += Insert(QStringLiteral("VELKO_PCP.BALANCA"),
                  {"ID_BALANCA", "NOME_MODELO_BALANCA", "ROTINA", "FORMA_ENVIO_PESO", "POSICAO_INICIO_SEQ_PESAGEM",
                   "TAMANHO_SEQ_PESAGEM"})
               .row({1, "Indicador genérico (STX E 000000 CR)", "G", 0, 0, 0})
               .sql();
    {
        // Kept in a variable because of its length. The frame settings follow the scale model's
        // text, STX E 000000 CR: start code 2, end code 13, stability letter at position 2, and
        // six digits from position 3.
        const QStringList cols{"ID_PARAMETRO_BALANCA", "CODIGO_EMPRESA", "ESTACAO", "ID_BALANCA", "BALANCA",
                               "RESOLUCAO_IMPRESSORA_ZEBRA", "ARMAZENA_BUFFER", "BITS_DADOS", "BITS_PARADA", "BITS_SEGUNDOS",
                               "CARACTER_ESTAB", "CARACTER_ZERADA", "CONTROLE_FLUXO", "FIM_STRING", "INICIO_STRING",
                               "INTERVALO_PESO", "NUMERO_DECIMAIS", "PARIDADE", "PORTA", "POSICOES_ESTAB", "POSICOES_PESO",
                               "QUANTIDADE_VERIFICACAO_PESO", "SLEEP", "TAMANHO_STRING", "UTILIZA_ESTABILIZACAO_BALANCA",
                               "VARIACAO_VERIFICACAO_PESO", "UTILIZA_ESTABILIZACAO_BALANCAO", "PORTA_LEITOR", "TIPO_LEITOR",
                               "TERMINAL_DIF", "PORTA_IMPRESSORA_1"};
        Insert p(QStringLiteral("VELKO_PCP.PARAMETRO_BALANCA"), cols);
        // The serial port is NULL because this scale is reached over TCP, and TERMINAL_DIF is 1.
        // The reader type is "L", while the weighing screen's AbreLeitor opens the badge scanner
        // just for "S".
        p.row({1, 1, terminal, 1, "Indicador genérico", "1", 0, 8, 1.0, 9600, "E", "Z", "Nenhum", 13, 2, 0, 1, "Nenhum",
               N, 2, 3, 2, 0, 6, 1, 0.0, 1, N, "L", 1, "GENERIC"});
        // A second station with a serial port and TERMINAL_DIF 0. Carcasses 22 and 23 carry its
        // name as the place where they were weighed.
        p.row({2, 1, demo::kOutroTerminal, 1, "Indicador genérico", "1", 0, 8, 1.0, 9600, "E", "Z", "Nenhum", 13, 2, 0, 1,
               "Nenhum", "/dev/ttyUSB0", 2, 3, 2, 0, 6, 1, 0.0, 1, N, "L", 0, "GENERIC"});
        out += p.sql();
    }
    // Item 1 belongs to the demo terminal, with communication "I" and an IP address and port. Item
    // 2 belongs to the other terminal, with "S" and both left NULL.
    out += Insert(QStringLiteral("VELKO_PCP.PARAMETRO_BALANCA_ITEM"),
                  {"ID_PARAMETRO_BALANCA_ITEM", "ID_PARAMETRO_BALANCA", "ID_BALANCA", "DESCRICAO", "PADRAO",
                   "PROTOCOLO_CAPTURA_PESO", "COMUNICACAO", "DETECTAR_PORTA_SERIAL", "IP", "IP_PORTA", "TAMANHO_BUFFER"})
               .row({1, 1, 1, "Balança DIF (TCP)", 1, 0, "I", 0, "127.0.0.1", demo::kPortaBalanca, 0})
               .row({2, 2, 1, "Balança serial", 1, 0, "S", 0, N, N, 0})
               .sql();
    out += Insert(QStringLiteral("VELKO_PCP.PARAMETROS"), {"ID_PARAMETROS", "CODIGO_EMPRESA"}).row({1, 1}).sql();
    out += Insert(QStringLiteral("VELKO_PCP.PARAMETRO_NUMERO_ETIQUETA"),
                  {"CODIGO_EMPRESA", "FORMATO_NUMERO_CAIXA", "IMPRIME_EMPRESA"})
               .row({1, N, 0})
               .sql();
    out += Insert(QStringLiteral("VELKO_RH.PERMISSAO_TELA"), {"USUARIO", "TELA", "NO_INSERT", "NO_UPDATE", "NO_DELETE"})
               .row({"CONSULTA", "*", 1, 1, 1})
               .sql();

    // Occurrence catalogue.
    out += Insert(QStringLiteral("VELKO_PEC.LOCAL_OCORRENCIA"), {"ID_LOCAL_OCORRENCIA", "DESCRICAO"})
               .row({1, "Dianteiro"})
               .row({2, "Traseiro"})
               .row({3, "Ponta de agulha"})
               .sql();
    out += Insert(QStringLiteral("VELKO_PEC.TIPO_OCORRENCIA_QUALIDADE"), {"ID_TIPO_OCORRENCIA_QUALIDADE", "DESCRICAO"})
               .row({1, "Contusão"})
               .row({2, "Hematoma"})
               .row({3, "Corte indevido"})
               .row({4, "Contaminação"})
               .sql();
    // The carcass loop attaches occurrences 2 and 5 to two carcasses by number, so these ids must
    // keep existing.
    out += Insert(QStringLiteral("VELKO_PEC.OCORRENCIA_QUALIDADE"),
                  {"ID_OCORRENCIA_QUALIDADE", "CODIGO", "DESCRICAO", "ID_LOCAL_OCORRENCIA", "ID_TIPO_OCORRENCIA_QUALIDADE"})
               .row({1, "CT-DIA", "Contusão no dianteiro", 1, 1})
               .row({2, "CT-TRA", "Contusão no traseiro", 2, 1})
               .row({3, "HM-DIA", "Hematoma no dianteiro", 1, 2})
               .row({4, "HM-TRA", "Hematoma no traseiro", 2, 2})
               .row({5, "CI-PAG", "Corte indevido na ponta de agulha", 3, 3})
               .row({6, "CI-TRA", "Corte indevido no traseiro", 2, 3})
               .row({7, "CO-DIA", "Contaminação no dianteiro", 1, 4})
               .row({8, "CO-TRA", "Contaminação no traseiro", 2, 4})
               .sql();

    // Purchase orders and their lots: six of the day, one of the day before.
    struct Lote {
        int id;
        int carcacas;
        QDate data;
    };
    // The order of the lots decides the carcass ids, which run on from lot to lot: 1 to 40 in lot
    // 1, 41 to 75 in lot 2, and so on to 200 at the end of lot 6. The first carcass of the day
    // before is therefore 201, a number written out in the last DIF row below. The special cases 1
    // to 23 rely on lot 1 having at least 23 carcasses.
    const Lote lotes[] = {{1, 40, day}, {2, 35, day}, {3, 30, day}, {4, 35, day}, {5, 30, day}, {6, 30, day},
                          {7, demo::kCarcacasDiaAnterior, yesterday}};
    {
        Insert o(QStringLiteral("VELKO_PEC.ORDEM_COMPRA_GADO"),
                 {"ID_ORDEM_COMPRA_GADO", "CODIGO_EMPRESA", "ID_ENTIDADE_PROPRIETARIO", "ID_PROPRIEDADE_RURAL",
                  "DATA_ABATE", "QUANTIDADE_CABECAS"});
        Insert l(QStringLiteral("VELKO_PEC.LOTE_ABATE"),
                 {"ID_LOTE_ABATE", "CODIGO_EMPRESA", "SEQUENCIA", "NUMERO_LOTE", "ID_ORDEM_COMPRA_GADO", "DATA",
                  "ID_DESTINO_ABATE"});
        Insert c(QStringLiteral("VELKO_PEC.LOTE_ABATE_CURRAL"),
                 {"ID_LOTE_ABATE_CURRAL", "ID_LOTE_ABATE", "NUMERO_CURRAL", "QUANTIDADE"});
        // Runs on across the lots, since each one uses two pen rows: lot 1 gets ids 1 and 2, lot 7
        // gets 13 and 14.
        int curral = 0;
        for (const Lote &lt : lotes) {
            o.row({1000 + lt.id, 1, lt.id, lt.id, lt.data, lt.carcacas});
            // The sequence counts lots within a day, so lot 7, alone on the previous day, starts
            // again at 1. Lot numbers still run on, from 501 to 507.
            l.row({lt.id, 1, lt.id == 7 ? 1 : lt.id, 500 + lt.id, 1000 + lt.id, lt.data, lt.id % 3 == 0 ? 2 : 1});
            // Splits the lot unevenly over two pens whose sum is the lot's head count: 40 gives 23
            // and 17, 35 gives 20 and 15. A lot of fewer than five heads would make the second
            // quantity negative.
            const int first = lt.carcacas / 2 + 3;
            c.row({++curral, lt.id, 10 + lt.id, first});
            c.row({++curral, lt.id, 20 + lt.id, lt.carcacas - first});
        }
        // Purchase orders go before the lots that name them, and lots before their pens.
        out += o.sql() + l.sql() + c.sql();
    }

    // Carcasses. Day's carcasses 1..10: both halves weighed at the demo
    // terminal; 11..15: half A weighed there; 16..20: already classified on the
    // line (refused at the DIF); 21: half A confirmed without weight (not
    // weighed destination); 22..23: both halves weighed at another terminal;
    // the rest wait. Badge = 1000 + sequence, some stored with a leading blank
    // or extra characters.
    Insert ra(QStringLiteral("VELKO_PEC.REGISTRO_ABATE"),
              {"ID_REGISTRO_ABATE", "CODIGO_EMPRESA", "DATA_ABATE", "ID_LOTE_ABATE", "SEQUENCIA_ABATE", "ID_ESPECIE",
               "CRACHA", "SEXO", "ID_IDADE", "ID_RACA", "NUMERO_BRINCO", "TAG_RFID", "PROCEDENCIA_CLASSFINAL",
               "PROCEDENCIA_CLASSFINAL_B", "ID_TIPIFICACAO_CARCACA", "CLASSIFICADO", "CLASSIFICADO_DIF",
               "USUARIO_CLASSIFICACAO", "DATA_CLASSIFICACAO", "ID_TIPIFICACAO", "ID_QUALIDADE", "CLASSIFICADO_BANDA_B",
               "CLASSIFICADO_DIF_BANDA_B", "USUARIO_CLASS_BANDA_B", "DATA_CLASS_BANDA_B", "ID_TIPIFICACAO_B",
               "ID_QUALIDADE_B", "ULTIMO_PONTO_ATUALIZADO", "ULTIMA_BANDA_CLASSIFICADA", "ID_CARCACA_PESAGEM",
               "DATA_PESAGEM_BANDA_A", "DATA_PESAGEM_BANDA_B", "ID_ENDERECO_ALMOXARIFADO", "ID_ENDERECO_ALMOXARIFADO_B",
               "ID_CLASSIFICACAO_AUTO", "ID_CLASSIFICACAO_AUTO_B", "IMPRIMIU"});
    // One row per weighed carcass, holding both halves: names ending in 1 or without a suffix are
    // for half A, those ending in 2 or _B for half B.
    Insert cp(QStringLiteral("VELKO_PEC.CARCACA_PESAGEM"),
              {"ID_CARCACA_PESAGEM", "CARCACA1", "CARCACA2", "PESO1", "PESO2", "SEQUENCIA1", "SEQUENCIA2",
               "ID_CLASSIFICACAO_PESAGEM", "ID_QUALIDADE_CARCACA", "ID_QUALIDADE_CARCACA_B", "ID_TIPIFICACAO_GADO",
               "ID_TIPIFICACAO_GADO_B", "ID_TIPIFICACAO_CARCACA", "ID_LOTE_ABATE", "ID_ESPECIE_GADO", "ID_IDADE",
               "IMPRESSO", "ID_ENDERECO_ALMOXARIFADO", "ID_ENDERECO_ALMOXARIFADO_B", "TARA", "NOME_TERMINAL",
               "PERCENTUAL_DESCONTO_PESO", "LOCAL_PESAGEM_DIF"});
    Insert dif(QStringLiteral("VELKO_PEC.REGISTRO_ABATE_DIF"),
               {"ID_REGISTRO_ABATE_DIF", "ID_REGISTRO_ABATE", "ID_TIPIFICACAO", "ID_MOTIVO_ENTRADA_DIF", "MUTILACAO",
                "ID_GRAU_MUTILACAO", "ID_QUARTO_MUTILACAO", "CONTUSAO", "ID_GRAU_CONTUSAO", "ID_QUARTO_CONTUSAO",
                "PESO_BANDA1_ENTRADA", "PESO_BANDA2_ENTRADA", "PESO_BANDA1_SAIDA", "PESO_BANDA2_SAIDA"});
    Insert oc(QStringLiteral("VELKO_PEC.REGISTRO_ABATE_OCORRENCIA"),
              {"ID_REGISTRO_ABATE_OCORRENCIA", "ID_REGISTRO_ABATE", "ID_OCORRENCIA_QUALIDADE", "BANDA"});

    // These counters live outside both loops so that ids and weighing times run on from one lot to
    // the next.
    int idRegistro = 0, idCarcaca = 0, idDif = 0, idOcorrencia = 0, minutos = 0;
    // Number of halves weighed so far, by lot id. A missing key starts at 0, so the first half of
    // a lot gets order 1.
    std::map<int, int> metadesPesadasNoLote;
    for (const Lote &lt : lotes) {
        for (int n = 0; n < lt.carcacas; ++n) {
            const int id = ++idRegistro;
            // The id is unique over all the data, while the sequence belongs to a slaughter day.
            // Lot 7 starts again at 1, so its badges repeat today's from 1001 on and the date is
            // needed to tell them apart.
            const int seq = lt.id == 7 ? n + 1 : id;
            const int roll = pick(1, 100);
            // Out of 100, rolls 1 to 55 give index 0, 56 to 85 index 1, 86 to 95 index 2 and the
            // last five index 3: shares of 55, 30, 10 and 5 percent.
            const Especie &esp = kEspecies[roll <= 55 ? 0 : roll <= 85 ? 1 : roll <= 95 ? 2 : 3];
            QString cracha = QStringLiteral("%1").arg(1000 + seq, 4, 10, QLatin1Char('0'));
            if (id == 7)
                cracha = u' ' + cracha;
            else if (id == 8)
                cracha += QStringLiteral("-77");
            // About one carcass in ten gets 0, meaning no grade. That becomes NULL in the quality
            // columns but stays 0 in the ID_CLASSIFICACAO_AUTO columns.
            const int gradeA = pick(1, 10) == 1 ? 0 : pick(1, 5);
            // Half B differs from half A by at most one grade and is held within 1 to 5. An
            // ungraded A leaves B ungraded too, without using up a draw.
            const int gradeB = gradeA == 0 ? 0 : qBound(1, gradeA + pick(-1, 1), 5);
            const QVariant qualA = gradeA ? QVariant(gradeA) : N;   // quality id = its grade
            const QVariant qualB = gradeB ? QVariant(gradeB) : N;
            const int tipCarcaca = pick(1, 5);
            const int idade = pick(1, 5);
            const int raca = pick(1, 3);

            const bool outroTerminal = id == 22 || id == 23;
            const bool ambas = (id >= 1 && id <= 10) || outroTerminal;
            const bool soA = id >= 11 && id <= 15;
            const bool linha = id >= 16 && id <= 20;
            const bool semPeso = id == 21;
            // These carcasses get a weighing row and a DIF row. The one without weight is
            // included: its confirmation is recorded just like a weighing.
            const bool pesada = ambas || soA || semPeso;

            // Everything starts in the state of a carcass still waiting: not classified, no
            // weighing and no user. The branches below overwrite what applies, and what they leave
            // alone reaches the database as 0 or NULL.
            QVariant idCp, dataA, dataB, classA = 0, classDifA = N, classB = 0, classDifB = N;
            // Quality is the exception among the unset values: a waiting carcass already carries
            // its drawn grades.
            QVariant usuarioA, usuarioB, dataClassA, dataClassB, tipA, tipB, qA = qualA, qB = qualB, ultimo, ultimaBanda;
            QVariant endA, endB, tipCarc;
            if (pesada) {
                idCp = ++idCarcaca;
                const int destino = semPeso ? 4 : 1;
                const double pesoA = semPeso ? 0.0 : kg(105, 165);
                const double pesoB = ambas ? kg(105, 165) : 0.0;
                // Halves are numbered in weighing order within the lot: carcass 1 takes 1 and 2,
                // carcass 2 takes 3 and 4, and carcass 11, with half A alone, takes 21. An
                // unweighed half B keeps order 0.
                const int ordA = ++metadesPesadasNoLote[lt.id];
                const int ordB = ambas ? ++metadesPesadasNoLote[lt.id] : 0;
                const int endereco = 101 + (id % 4);
                // Half A comes three minutes after the previous weighing and half B one minute
                // after A: 06:03 and 06:04 for the first carcass, 06:07 and 06:08 for the second.
                minutos += 3;
                dataA = at(day, minutos);
                dataClassA = dataA;
                usuarioA = QStringLiteral("DEMO");
                classA = 1;
                classDifA = 1;
                tipA = destino;
                endA = endereco;
                tipCarc = tipCarcaca;
                ultimo = QStringLiteral("DIF");
                ultimaBanda = QStringLiteral("A");
                if (ambas) {
                    minutos += 1;
                    dataB = at(day, minutos);
                    dataClassB = dataB;
                    usuarioB = QStringLiteral("DEMO");
                    classB = 1;
                    classDifB = 1;
                    tipB = destino;
                    endB = endereco;
                    ultimaBanda = QStringLiteral("B");
                }
                const double total = pesoA + pesoB;
                // The class comes from the sum of the weighed halves, so a carcass with half A
                // alone is classed by that half. A zero total is passed as 0.1, which gives the
                // first class of the species. Half B's quality, destination and address stay NULL
                // until it is weighed.
                cp.row({idCp, ordA, ordB, pesoA, pesoB, 0, 0, classePara(esp.id, total == 0 ? 0.1 : total), qualA,
                        ambas ? qualB : N, destino, ambas ? QVariant(destino) : N, tipCarcaca, lt.id, esp.id,
                        idade, 0, endereco, ambas ? QVariant(endereco) : N, esp.grupo == 1 ? 1.5 : 1.2,
                        outroTerminal ? QString::fromLatin1(demo::kOutroTerminal) : terminal, 2.5, "D"});
                // Carcasses 5, 10 and 15 are given a bruise of degree 1 on quarter 3; 20 is
                // divisible by 5 as well but never gets here. Entry weights stay NULL and the exit
                // weights repeat those of the weighing row.
                dif.row({++idDif, id, destino, pick(1, 5), 0, N, N, id % 5 == 0 ? 1 : 0, id % 5 == 0 ? QVariant(1) : N,
                         id % 5 == 0 ? QVariant(3) : N, N, N, semPeso ? QVariant(0.0) : QVariant(pesoA),
                         ambas ? QVariant(pesoB) : N});
                // Two occurrences each, all on half A, give four rows.
                if (id == 2 || id == 12) {
                    oc.row({++idOcorrencia, id, 2, "A"});
                    oc.row({++idOcorrencia, id, 5, "A"});
                }
            } else if (linha) {
                // Classified by the line user at 06:00, with CLASSIFICADO_DIF left NULL and no
                // weighing or DIF row. That is how these differ from carcasses classified at the
                // DIF.
                classA = 1;
                usuarioA = QStringLiteral("LINHA");
                dataClassA = at(day, 0);
                tipA = 6;
                tipCarc = tipCarcaca;
                ultimo = QStringLiteral("CLF");
                ultimaBanda = QStringLiteral("A");
            }
            // The LL suffix is needed because 3300000000 doesn't fit a 32-bit int. Carcass 1 gets
            // ear tag 1053300007919 and RFID tag 982000410000001. The values follow the column
            // list of ra by position, 37 in all.
            ra.row({id, 1, lt.data, lt.id, seq, esp.id, cracha, esp.sexo, idade, raca,
                    QStringLiteral("105%1").arg(3300000000LL + id * 7919LL), QStringLiteral("982000%1").arg(410000000 + id),
                    1, pick(1, 4) == 1 ? QVariant(2) : N, tipCarc, classA, classDifA, usuarioA, dataClassA, tipA, qA, classB,
                    classDifB, usuarioB, dataClassB, tipB, qB, ultimo, ultimaBanda, idCp, dataA, dataB, endA, endB, gradeA,
                    gradeB, 0});
        }
    }
    // A carcass of the day before already passed the DIF.
    dif.row({++idDif, 201, 1, 1, 0, N, N, 0, N, N, N, N, N, N});
    // Carcass weighing rows come before the carcasses that point at them.
    out += cp.sql() + ra.sql() + dif.sql() + oc.sql();

    // Rows above were inserted with explicit ids, which leaves the database sequences behind.
    // Passing the last id used, 18 for the weighings, lets the sequence be brought in line, so
    // that new records don't collide with the demo ones. The statement depends on the engine.
    out += setSequenceStatement(engine, QStringLiteral("VELKO_PEC.SQ_CARCACA_PESAGEM"), idCarcaca) + u'\n';
    out += setSequenceStatement(engine, QStringLiteral("VELKO_PEC.SQ_REGISTRO_ABATE_DIF"), idDif) + u'\n';
    out += setSequenceStatement(engine, QStringLiteral("VELKO_PEC.SQ_REGISTRO_ABATE_OCORRENCIA"), idOcorrencia) + u'\n';
    return out;
}

} // namespace suite
