/*
 * Turns dataset rows into JSON objects by tables that pair a column with a key and a type. The
 * Mapa functions each hold one such table; GeraJSONRegistro applies a table to the current row,
 * and GeraJSONDataSet walks the rows into an array. Both find the column through colunaDe and
 * leave the conversion to adicionaValor, which falls back to valorAusente when there is no column.
 * Entry order becomes key order in the text. A column missing from the dataset raises no error
 * here, so a misspelled name shows up just as a default value.
 */
#include "MapeamentoJSON.h"

#include "JsonValue.h"
#include "TraceabilityError.h"
#include "db/DatabaseError.h"
#include "db/Query.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace traceability {

using T = TJSONTipoCampo;

// Names compare without regard to case, and the first match wins when a column is listed twice;
// GeraJSONDataSet relies on that to choose the type. -1 means not listed.
int MapaJSON::indexOf(const QString &nomeColunaDataSet) const
{
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].NomeColunaDataSet().compare(nomeColunaDataSet, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}


// Entries whose column is a single blank name no column: the key always takes
// its missing-column value.
const MapaJSON &MapaEscalaAbate()
{
    // Built once on first use and shared by reference afterwards, as are the tables below. The
    // blank entries keep their keys in the object: the tpString ones go out as "", and
    // dt_alteracao_escala, a tpDate, as null.
    static const MapaJSON mapa{
        {"NUMERO_ORDEM_PRODUCAO", "nr_op", T::tpString},
        {"DATA_ABATE", "dt_abate", T::tpDate},
        {"CNPJ_FRIGORIFICO", "cnpj_emp_destino", T::tpString},
        {"PROPRIEDADE_RURAL", "faz_nome", T::tpString},
        {"NUMERO_CAR", "faz_num_car", T::tpString},
        {"INCRA", "faz_num_incra", T::tpString},
        {" ", "faz_num_lar_lau", T::tpString},
        {" ", "faz_num_licenca_ambiental", T::tpString},
        {" ", "faz_num_licenca_operacao", T::tpString},
        {"NIRF", "faz_num_nirf", T::tpString},
        {" ", "faz_num_sisbov", T::tpString},
        {"PROPRIEDADE_ENDERECO", "faz_endereco", T::tpString},
        {"PROPRIEDADE_CIDADE", "faz_cidade", T::tpString},
        {"PROPRIEDADE_ESTADO", "faz_estado", T::tpString},
        {"PROPRIEDADE_CEP", "faz_cep", T::tpString},
        {"ID_LOTE_ECOTRACE", "nr_lote_abate", T::tpString},
        {"SEQUENCIA", "nr_escala_abate", T::tpString},
        {"SEQUENCIA_INICIAL_LOTE", "nr_seq_abate", T::tpString},
        {"CURRAIS", "nr_currais", T::tpString},
        {"SIGLA", "mercado", T::tpString},
        {"QUANTIDADE", "qtde", T::tpInteger},
        {"ESPECIE", "tipo_animal", T::tpString},
        {"GTAS", "gtas", T::tpString},
        {"NOME_PRODUTOR", "prod_nome_razaosocial", T::tpString},
        {"CNPJ_PROPRIEDADE", "prod_cpf_cnpj", T::tpString},
        {"INSCRICAO_PRODUTOR", "prod_num_ie", T::tpString},
        {"NUMERO_RG", "prod_rg", T::tpString},
        {"RG_ORGAO_EMISSOR", "prod_rg_orgaoemissor", T::tpString},
        {"DATA_NASCIMENTO_FORNECEDOR", "prod_dt_nascimento", T::tpDate},
        {"ENDERECO", "prod_endereco", T::tpString},
        {"CIDADE", "prod_cidade", T::tpString},
        {"UF", "prod_estado", T::tpString},
        {"CEP", "prod_cep", T::tpString},
        {"E_MAIL", "prod_email", T::tpString},
        {" ", "dt_alteracao_escala", T::tpDate},
        {"NUMERO_MONITORAMENTO_TAC", "id_monitoramento", T::tpString},
    };
    return mapa;
}

const MapaJSON &MapaNotasFiscais()
{
    // These are strings, so numero goes out quoted whatever type its column has. An array that
    // GeraJSONDataSet writes with this table has the form GeraJSONRegistro takes as ANotasFiscais.
    static const MapaJSON mapa{
        {"CHAVE_ACESSO", "chave", T::tpString},
        {"NUMERO_NOTA_FISCAL_PRODUTOR", "numero", T::tpString},
        {"SERIE", "serie", T::tpString},
    };
    return mapa;
}

const MapaJSON &MapaClassificacaoAbate()
{
    // The type is set per key and does not follow from its name: in_id_empresa_abate goes out as a
    // string, and in_id_destino_mercado, being tpNumeric, is an integer or a two-decimal string
    // depending on its column's type.
    static const MapaJSON mapa{
        {"id_acabamento", "in_id_acabamento", T::tpInteger},
        {"id_conformacao", "in_id_conformacao", T::tpInteger},
        {"id_contusao", "in_flag_contusao", T::tpInteger},
        {"data_abate", "in_dt_abate", T::tpDate},
        {"id_destino_abate", "in_id_destino_abate", T::tpInteger},
        {"id_destino_mercado", "in_id_destino_mercado", T::tpNumeric},
        {"st_genero_animal", "in_st_genero_animal", T::tpString},
        {"st_forn_cpf_cnpj", "in_st_forn_cpf_cnpj", T::tpString},
        {"id_escala_abate", "in_nr_escala_abate", T::tpInteger},
        {"id_empresa_abate", "in_id_empresa_abate", T::tpString},
        {"st_forn_ie", "in_st_forn_ie", T::tpString},
        {"id_status_integracao", "in_id_status_integracao", T::tpInteger},
        {"nr_banda", "in_nr_banda", T::tpInteger},
        {"id_maturidade", "in_id_maturidade", T::tpInteger},
        {"nr_lote_abate", "in_nr_lote_abate", T::tpString},
        {"id_raca", "in_id_raca", T::tpInteger},
        {"nr_sequencial", "in_nr_sequencial", T::tpInteger},
        {"nr_sequencial_final", "in_nr_sequencial_final", T::tpInteger},
        {"st_sisbov", "in_st_sisbov", T::tpString},
        {"st_chip", "in_st_chip", T::tpString},
        {"peso", "in_peso", T::tpNumeric},
        {"in_dif", "in_dif", T::tpString},
        {"cod_barra_ind", "in_cod_barra_ind", T::tpString},
    };
    return mapa;
}

const MapaJSON &MapaPesoResgate()
{
    // The entries of MapaAtualizaPeso plus the lot, so a change to a shared key has to be made in
    // both tables.
    static const MapaJSON mapa{
        {"DATA_ABATE", "in_dt_abate", T::tpDate},
        {"SEQUENCIA", "in_nr_sequencial", T::tpInteger},
        {"CARCACA", "in_nr_banda", T::tpInteger},
        {"PESO", "in_peso", T::tpNumeric},
        {"ID_LOTE_ECOTRACE", "in_nr_lote_abate", T::tpString},
    };
    return mapa;
}

const MapaJSON &MapaAtualizaPeso()
{
    // No lot key is sent with this table, even when the dataset has an ID_LOTE_ECOTRACE column:
    // unlisted columns are ignored.
    static const MapaJSON mapa{
        {"DATA_ABATE", "in_dt_abate", T::tpDate},
        {"SEQUENCIA", "in_nr_sequencial", T::tpInteger},
        {"CARCACA", "in_nr_banda", T::tpInteger},
        {"PESO", "in_peso", T::tpNumeric},
    };
    return mapa;
}

const MapaJSON &MapaCancelaPeso()
{
    // Without a PESO entry the object has no in_peso key at all, which differs from sending it as
    // 0.
    static const MapaJSON mapa{
        {"DATA_ABATE", "in_dt_abate", T::tpDate},
        {"SEQUENCIA", "in_nr_sequencial", T::tpInteger},
        {"CARCACA", "in_nr_banda", T::tpInteger},
        {"ID_LOTE_ECOTRACE", "in_nr_lote_abate", T::tpString},
    };
    return mapa;
}

const MapaJSON &MapaCorrelacionamento()
{
    // The keys here start with "v_" where the neighbouring tables use "in_", so entries cannot be
    // copied between them unchanged.
    static const MapaJSON mapa{
        {"data_abate", "v_dt_abate", T::tpDate},
        {"st_forn_cpf_cnpj", "v_forn_cpf_cnpj", T::tpString},
        {"st_forn_ie", "v_forn_ie", T::tpString},
        {"forn_nfs", "v_forn_nfes", T::tpString},
        {"nr_lote_abate", "v_nr_lote_abate", T::tpString},
        {"nr_sequencial", "v_nr_sequencial", T::tpInteger},
        {"nr_sequencial_final", "v_nr_sequencial_final", T::tpInteger},
        {"id_escala_abate", "v_nr_escala_abate", T::tpInteger},
    };
    return mapa;
}

const MapaJSON &MapaCodigoBarras()
{
    // The date column is dt_abate here, not data_abate as in MapaCorrelacionamento; with the wrong
    // name the key would quietly become null.
    static const MapaJSON mapa{
        {"dt_abate", "in_dt_abate", T::tpDate},
        {"nr_sequencial", "in_nr_sequencial", T::tpInteger},
        {"nr_lote_abate", "in_nr_lote_abate", T::tpString},
        {"nr_lado", "in_nr_lado", T::tpInteger},
    };
    return mapa;
}

namespace {

// The value a key takes when the dataset has no such column.
JsonValue valorAusente(T tipo)
{
    // A missing tpNumeric column gives the integer 0, not the string "0.00" that a zero in a
    // floating-point column gives. The default branch serves dates and date-times; tpMoney does
    // not get here because adicionaValor returns first.
    switch (tipo) {
    case T::tpString: return JsonValue(QString());
    case T::tpNumeric:
    case T::tpInteger: return JsonValue(0);
    case T::tpBoolean: return JsonValue(false);
    default: return JsonValue::null();
    }
}

bool valorBooleano(const QVariant &v)
{
    if (v.isNull())
        return false;
    // Text is judged here because QVariant::toBool takes nearly any non-empty string as true, "F"
    // and "N" among them. Only "true", "1" and "T" count, in either case and with blanks around
    // them allowed.
    if (v.metaType().id() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        return s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s == QLatin1String("1")
            || s.compare(QLatin1String("T"), Qt::CaseInsensitive) == 0;
    }
    return v.toBool();
}

QDateTime valorDataHora(db::Field &f)
{
    // Tries the field's own conversion, then text with date and time, then a date alone, which
    // becomes the start of that day. Text that fits none of these throws instead of yielding an
    // empty date; the callers handle blank fields beforehand.
    QDateTime dt = f.asDateTime();
    if (!dt.isValid()) {
        // A text column holding a date in the layer's own shapes.
        const QString s = f.asString().trimmed();
        dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (!dt.isValid()) {
            const QDate d = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
            if (d.isValid())
                dt = d.startOfDay();
        }
    }
    if (!dt.isValid())
        throw db::DatabaseError(QStringLiteral("'%1' is not a valid date").arg(f.asString()));
    return dt;
}

// Adds the key of one entry to the object, by the rule given.
void adicionaValor(JsonValue &obj, db::Query &ds, const TDeDadosParaJSON &entrada, int coluna, T tipo)
{
    const QString &chave = entrada.NomeColunaAPI();
    // The key is left out entirely, not set to null. The test comes before the column check, so it
    // holds for a missing column too.
    if (tipo == T::tpMoney)
        return;
    if (coluna < 0) {
        obj.insert(chave, valorAusente(tipo));
        return;
    }
    db::Field f = ds.field(coluna);
    switch (tipo) {
    case T::tpString:
        obj.insert(chave, JsonValue(f.asString()));
        break;
    case T::tpNumeric:
        // Only a 32-bit integer column is written as a JSON integer.
        if (f.def().type == db::FieldType::Integer)
            obj.insert(chave, JsonValue(f.asInteger()));
        else
            obj.insert(chave, JsonValue::decimal(f.asFloat()));
        break;
    case T::tpInteger:
        obj.insert(chave, JsonValue(f.asInteger()));
        break;
    case T::tpBoolean:
        obj.insert(chave, JsonValue(valorBooleano(f.value())));
        break;
    case T::tpDate:
        // Blank must be caught before valorDataHora, which would throw on it. The time of day is
        // dropped; tpDateTime below keeps it down to the millisecond, without a zone offset.
        if (f.asString().trimmed().isEmpty())
            obj.insert(chave, JsonValue::null());
        else
            obj.insert(chave, JsonValue(valorDataHora(f).date().toString(QStringLiteral("yyyy-MM-dd"))));
        break;
    case T::tpDateTime:
        if (f.asString().trimmed().isEmpty())
            obj.insert(chave, JsonValue::null());
        else
            obj.insert(chave, JsonValue(valorDataHora(f).toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"))));
        break;
    case T::tpMoney:
        break;
    }
}

int colunaDe(db::Query &ds, const TDeDadosParaJSON &entrada)
{
    // Blank names are settled here without asking the dataset; adicionaValor treats any negative
    // index as a missing column.
    if (entrada.NomeColunaDataSet().trimmed().isEmpty())
        return -1;
    return ds.fieldIndex(entrada.NomeColunaDataSet());
}

} // namespace

void GeraJSONRegistro(db::Query *ADataSet, const MapaJSON &AMapa, QString &AJSON, const QString &ANotasFiscais,
                      bool AAdicionaNotas)
{
    // Cleared first and assigned at the very end, so a null dataset or an exception on the way
    // leaves AJSON empty rather than holding an earlier record.
    AJSON.clear();
    if (!ADataSet)
        return;
    JsonValue obj = JsonValue::object();
    // Reads the row the dataset stands on and does not move it; positioning is the caller's task.
    // Each entry uses its own type, unlike in GeraJSONDataSet.
    for (const TDeDadosParaJSON &entrada : AMapa.entries())
        adicionaValor(obj, *ADataSet, entrada, colunaDe(*ADataSet, entrada), entrada.TipoDoCampoJSON());
    if (AAdicionaNotas) {
        QJsonParseError erro{};
        const QJsonDocument doc = QJsonDocument::fromJson(ANotasFiscais.toUtf8(), &erro);
        // With AAdicionaNotas set the text must be a JSON array: "[]" passes, while an empty
        // string fails to parse and throws.
        if (erro.error != QJsonParseError::NoError || !doc.isArray())
            throw TraceabilityError(QStringLiteral("Lista de notas fiscais inválida: %1").arg(erro.errorString()));
        // Placed after the mapped keys. Going through fromQt rewrites the list in this layer's
        // form, so a fraction such as 2.5 becomes the string "2.50".
        obj.insert(QStringLiteral("notas_fiscais"), JsonValue::fromQt(doc.array()));
    }
    AJSON = obj.toText();
}

void GeraJSONDataSet(db::Query *ADataSet, const MapaJSON &AMapa, QString &AJSON)
{
    AJSON.clear();
    if (!ADataSet)
        return;
    JsonValue arr = JsonValue::array();
    // A dataset that is not active gives "[]", as does one without rows, whereas a null pointer
    // gives an empty text.
    if (ADataSet->isActive()) {
        // Rewinds, so the array starts at the first row wherever the caller stood. The dataset is
        // left at its end, not back on the earlier row.
        ADataSet->first();
        while (!ADataSet->eof()) {
            JsonValue obj = JsonValue::object();
            for (const TDeDadosParaJSON &entrada : AMapa.entries()) {
                const int coluna = colunaDe(*ADataSet, entrada);
                T tipo = entrada.TipoDoCampoJSON();
                // If a table listed column A first as tpString and again as tpInteger under
                // another key, both keys would be written as strings. Without a column the entry's
                // own type stays and picks the default value.
                if (coluna >= 0) {
                    // The rule of the first entry naming this column (differs only for a column named twice).
                    const int primeira = AMapa.indexOf(ADataSet->fieldDefs()[size_t(coluna)].name);
                    if (primeira >= 0)
                        tipo = AMapa.at(primeira).TipoDoCampoJSON();
                }
                adicionaValor(obj, *ADataSet, entrada, coluna, tipo);
            }
            arr.append(std::move(obj));
            ADataSet->next();
        }
    }
    AJSON = arr.toText();
}

} // namespace traceability
