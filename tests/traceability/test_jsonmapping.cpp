/*
 * Checks how single values and database rows become the compact JSON text that the traceability
 * client sends. One in-memory SQLite connection, opened before the first test and closed after the
 * last, answers small SELECT statements of literals, so the tests need no tables. Value tests
 * compare the written text, parse it back and write it again. Row tests pass a query and a mapping
 * list to GeraJSONRegistro for the current row or to GeraJSONDataSet for the whole result, and the
 * mapping lists themselves are compared entry by entry. A test with a _data slot takes its rows
 * from there, as Qt Test calls that slot first.
 */
#include "traceability/FMXUtils.h"
#include "traceability/JsonValue.h"
#include "traceability/MapeamentoJSON.h"
#include "traceability/TraceabilityError.h"
#include "shell/DecimalRounding.h"

#include "db/Database.h"
#include "db/Query.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace traceability;

// The JSON text conventions and the dataset mapping, over an in-memory SQLite
// dataset (the mapping only reads rows; both engines' type handling is covered
// by the operation tests).
class TestJsonMapping : public QObject {
    Q_OBJECT

private:
    // Lives from initTestCase to cleanupTestCase and is reached through its name, JsonMem, which
    // query() passes to the queries it builds. An in-memory SQLite database is gone once its
    // connection closes, so it has to stay open between tests.
    std::unique_ptr<db::Database> m_db;

    // Hands back a query that is already open, owned by the calling test and therefore destroyed
    // before cleanupTestCase closes the connection. The name given here must stay the same as the
    // one in initTestCase.
    std::unique_ptr<db::Query> query(const QString &sql)
    {
        auto q = std::make_unique<db::Query>(QStringLiteral("JsonMem"));
        q->setSql(sql);
        q->open();
        return q;
    }

private slots:
    void initTestCase()
    {
        m_db = std::make_unique<db::Database>(QStringLiteral("JsonMem"));
        db::ConnectionSettings s;
        s.driver = QStringLiteral("QSQLITE");
        // SQLite gives this name a private, empty database. That is enough because the statements
        // in these tests select literals without a FROM clause.
        s.databaseName = QStringLiteral(":memory:");
        m_db->setSettings(s);
        m_db->open();
    }

    void cleanupTestCase()
    {
        m_db->close();
        m_db.reset();
    }

    // The type held by the QVariant matters as much as its value, since textConventions chooses
    // the JsonValue from it. Integers are therefore wrapped as qint64: a plain int has another
    // type id, would fall into the default branch and come out as null.
    void textConventions_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain letters and digits") << QVariant(QStringLiteral("Abc123")) << QStringLiteral("\"Abc123\"");
        // These punctuation marks pass through unchanged. Characters outside letters, digits and
        // this set get an escape in the rows below, for instance the blank, the comma, the colon
        // and the slash.
        QTest::newRow("allowed punctuation") << QVariant(QStringLiteral("a@b!c$d'e(f)g*h-i.j_k"))
                                             << QStringLiteral("\"a@b!c$d'e(f)g*h-i.j_k\"");
        // In the input the compiler turns the escape into the letter itself, while the doubled
        // backslash in the expected text stands for six literal characters. The blank is escaped
        // as well, as 0020.
        QTest::newRow("blank and e acute") << QVariant(QStringLiteral("Jos\u00E9 Silva"))
                                           << QStringLiteral("\"Jos\\u00E9\\u0020Silva\"");
        QTest::newRow("quote and backslash") << QVariant(QStringLiteral("a\"b\\c")) << QStringLiteral("\"a\\\"b\\\\c\"");
        QTest::newRow("control escapes") << QVariant(QStringLiteral("\b\t\n\f\r")) << QStringLiteral("\"\\b\\t\\n\\f\\r\"");
        QTest::newRow("other control") << QVariant(QStringLiteral("\x01")) << QStringLiteral("\"\\u0001\"");
        // A slash has two written forms. Directly after a less-than sign it becomes a backslash
        // and a slash, elsewhere it becomes the 002F escape, and this input holds one of each.
        QTest::newRow("slash after less-than") << QVariant(QStringLiteral("</a/b"))
                                               << QStringLiteral("\"\\u003C\\/a\\u002Fb\"");
        QTest::newRow("cnpj punctuation and comma") << QVariant(QStringLiteral("12/3,4:5"))
                                                    << QStringLiteral("\"12\\u002F3\\u002C4\\u003A5\"");
        QTest::newRow("upper hex above latin-1") << QVariant(QStringLiteral("\u20AC")) << QStringLiteral("\"\\u20AC\"");
        // A character above FFFF is written as its two UTF-16 units. For 1F402, subtracting 10000
        // leaves F402; its upper ten bits give D83D and its lower ten bits give DC02.
        QTest::newRow("surrogate pair") << QVariant(QString::fromUcs4(U"\U0001F402")) << QStringLiteral("\"\\uD83D\\uDC02\"");
        // The QString is null, but the QVariant still has the string type, so the result is an
        // empty JSON string and not null.
        QTest::newRow("empty string") << QVariant(QString()) << QStringLiteral("\"\"");
        QTest::newRow("integer") << QVariant(qint64(42)) << QStringLiteral("42");
        QTest::newRow("negative integer") << QVariant(qint64(-7)) << QStringLiteral("-7");
        // Decimals travel as quoted text with two places, so 245.5 becomes "245.50". Integers stay
        // bare JSON numbers.
        QTest::newRow("decimal 245.5") << QVariant(245.5) << QStringLiteral("\"245.50\"");
        QTest::newRow("decimal 3.0") << QVariant(3.0) << QStringLiteral("\"3.00\"");
        QTest::newRow("decimal below one") << QVariant(0.456) << QStringLiteral("\"0.46\"");
        QTest::newRow("negative decimal") << QVariant(-12.3) << QStringLiteral("\"-12.30\"");
        QTest::newRow("large decimal no separators") << QVariant(1234567.891) << QStringLiteral("\"1234567.89\"");
        // The nearest double to 2.675 lies slightly below it, so rounding the binary value would
        // give 2.67. The expected 2.68 pins rounding on the decimal digits.
        QTest::newRow("decimal 2.675 rounds up") << QVariant(2.675) << QStringLiteral("\"2.68\"");
        // The same case with a minus sign: the stored double is a little closer to zero than
        // 1.005, yet the half goes away from zero to -1.01.
        QTest::newRow("decimal -1.005 rounds away from zero") << QVariant(-1.005) << QStringLiteral("\"-1.01\"");
        QTest::newRow("true") << QVariant(true) << QStringLiteral("true");
        QTest::newRow("false") << QVariant(false) << QStringLiteral("false");
        // An invalid QVariant matches no case of the switch, so the JsonValue stays as
        // constructed, and that is written as null.
        QTest::newRow("null") << QVariant() << QStringLiteral("null");
    }

    void textConventions()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        JsonValue v;
        // Picks the JsonValue form from the type the data row stored. Doubles go through
        // decimal(), which produces the two-place text, and the default branch leaves v untouched
        // for the null row.
        switch (value.metaType().id()) {
        case QMetaType::QString: v = JsonValue(value.toString()); break;
        case QMetaType::LongLong: v = JsonValue(value.toLongLong()); break;
        case QMetaType::Double: v = JsonValue::decimal(value.toDouble()); break;
        case QMetaType::Bool: v = JsonValue(value.toBool()); break;
        default: break;
        }
        QCOMPARE(v.toText(), expected);
        // Inside an object and an array the same text appears, compact.
        JsonValue obj = JsonValue::object();
        obj.insert(QStringLiteral("k"), v);
        // The keys k and n are in insertion order and in alphabetical order at once. QJsonObject
        // sorts its keys, so the final comparison, which goes through one, depends on keys added
        // here being alphabetical too.
        obj.insert(QStringLiteral("n"), JsonValue(1));
        QCOMPARE(obj.toText(), QStringLiteral("{\"k\":%1,\"n\":1}").arg(expected));
        // What the service receives parses back to the value written.
        const QJsonDocument doc = QJsonDocument::fromJson(obj.toText().toUtf8());
        // A text that fails to parse gives an empty document, for which isObject() is false, so
        // this check also covers malformed JSON.
        QVERIFY(doc.isObject());
        // Limited to strings because a decimal comes back as text: 245.5 returns as "245.50",
        // which is no longer the double in the data row.
        if (value.metaType().id() == QMetaType::QString)
            QCOMPARE(doc.object().value(QStringLiteral("k")).toString(), value.toString());
        // Parsing and writing again gives the same text.
        QCOMPARE(JsonValue::fromQt(doc.object()).toText(), obj.toText());
    }

    // Seven columns feed a mapping of 23 entries. Keys come out in the order of the mapping, not
    // of the SELECT, and a column that is missing or NULL gives the empty value of its type: 0 for
    // an integer, an empty string for text.
    void registroConvertsByType()
    {
        // Both peso and id_destino_mercado are mapped as tpNumeric. The floating 3.0 becomes the
        // text "3.00" while the integer 3 stays the number 3, so this rule follows the type of the
        // column's data.
        auto q = query(QStringLiteral(
            "SELECT 3.0 AS peso, 3 AS id_destino_mercado, NULL AS id_acabamento, '2024-03-07' AS data_abate, "
            "'Jos\u00E9' AS st_forn_ie, NULL AS st_chip, 15 AS nr_sequencial"));
        QString json;
        GeraJSONRegistro(q.get(), MapaClassificacaoAbate(), json);
        const QString expected = QStringLiteral(
            "{\"in_id_acabamento\":0,\"in_id_conformacao\":0,\"in_flag_contusao\":0,\"in_dt_abate\":\"2024-03-07\","
            "\"in_id_destino_abate\":0,\"in_id_destino_mercado\":3,\"in_st_genero_animal\":\"\",\"in_st_forn_cpf_cnpj\":\"\","
            "\"in_nr_escala_abate\":0,\"in_id_empresa_abate\":\"\",\"in_st_forn_ie\":\"Jos\\u00E9\","
            "\"in_id_status_integracao\":0,\"in_nr_banda\":0,\"in_id_maturidade\":0,\"in_nr_lote_abate\":\"\","
            "\"in_id_raca\":0,\"in_nr_sequencial\":15,\"in_nr_sequencial_final\":0,\"in_st_sisbov\":\"\","
            "\"in_st_chip\":\"\",\"in_peso\":\"3.00\",\"in_dif\":\"\",\"in_cod_barra_ind\":\"\"}");
        QCOMPARE(json, expected);
        // Writing one record leaves the dataset where it was, here still at record 0.
        QCOMPARE(q->recNo(), 0);
    }

    // Separates three cases: a dataset without rows still gives a full record or an empty array, a
    // missing dataset gives an empty text, and a missing row gives the date null.
    void registroWithoutRowsAndNullDates()
    {
        // The false condition keeps the column names and removes the row. SEQUENCIA is not
        // selected at all while CARCACA is, and both integer entries still come out as 0.
        auto q = query(QStringLiteral("SELECT 1.5 AS PESO, '2024-03-07' AS DATA_ABATE, 2 AS CARCACA WHERE 1 = 0"));
        QString json;
        GeraJSONRegistro(q.get(), MapaAtualizaPeso(), json);
        // No row: every mapped column takes its null value; a floating peso is "0.00".
        QCOMPARE(json, QStringLiteral("{\"in_dt_abate\":null,\"in_nr_sequencial\":0,\"in_nr_banda\":0,\"in_peso\":\"0.00\"}"));
        // The variable still holds the record written above, so the empty result shows that a null
        // dataset clears the output and does not merely leave it alone.
        GeraJSONRegistro(nullptr, MapaAtualizaPeso(), json);
        QVERIFY(json.isEmpty());
        GeraJSONDataSet(nullptr, MapaAtualizaPeso(), json);
        QVERIFY(json.isEmpty());
        // An open dataset without rows is told apart from a null one: it gives an empty array, not
        // an empty text.
        GeraJSONDataSet(q.get(), MapaAtualizaPeso(), json);
        QCOMPARE(json, QStringLiteral("[]"));
    }

    // Builds the schedule record in the two steps a caller needs: the invoices are written first
    // as an array, and that text is then handed to GeraJSONRegistro, which places it under
    // notas_fiscais at the end of the record.
    void escalaCarriesBlankColumnsAndInvoices()
    {
        auto esc = query(QStringLiteral("SELECT 'OP1' AS NUMERO_ORDEM_PRODUCAO, 12 AS QUANTIDADE, NULL AS DATA_ABATE"));
        auto nf = query(QStringLiteral("SELECT 'K1' AS CHAVE_ACESSO, '10' AS NUMERO_NOTA_FISCAL_PRODUTOR, '1' AS SERIE "
                                       "UNION ALL SELECT 'K2', '11', '2'"));
        QString notas;
        GeraJSONDataSet(nf.get(), MapaNotasFiscais(), notas);
        QCOMPARE(notas, QStringLiteral("[{\"chave\":\"K1\",\"numero\":\"10\",\"serie\":\"1\"},"
                                       "{\"chave\":\"K2\",\"numero\":\"11\",\"serie\":\"2\"}]"));
        // Writing the whole dataset runs through its rows and leaves it past the last one.
        QVERIFY(nf->eof());
        QString json;
        GeraJSONRegistro(esc.get(), MapaEscalaAbate(), json, notas, true);
        const QJsonObject o = QJsonDocument::fromJson(json.toUtf8()).object();
        // The 36 entries of MapaEscalaAbate plus notas_fiscais make 37 keys, although the query
        // supplies three columns.
        QCOMPARE(o.size(), 37);
        // These four entries name a blank as their column, so no data can reach them. The
        // contains() check is needed because looking up an absent key would also convert to an
        // empty string.
        for (const char *k : {"faz_num_lar_lau", "faz_num_licenca_ambiental", "faz_num_licenca_operacao", "faz_num_sisbov"}) {
            QVERIFY2(o.contains(QLatin1String(k)), k);
            QCOMPARE(o.value(QLatin1String(k)).toString(), QString());
        }
        // The fifth entry with a blank column is a date and comes out as null. An absent key would
        // be undefined in QJsonValue, for which isNull() is false, so the key has to be there.
        QVERIFY(o.value(QLatin1String("dt_alteracao_escala")).isNull());
        QVERIFY(o.value(QLatin1String("dt_abate")).isNull());
        QCOMPARE(o.value(QLatin1String("qtde")).toInt(), 12);
        // The order is checked on the raw text because a parsed QJsonObject sorts its keys and no
        // longer shows it.
        QVERIFY(json.startsWith(QLatin1String("{\"nr_op\":\"OP1\",\"dt_abate\":null,")));
        QVERIFY(json.endsWith(QLatin1String(",\"notas_fiscais\":") + notas + u'}'));
        // With the last argument true the invoices are required, and an empty text for them raises
        // instead of producing a record without them.
        QVERIFY_THROWS_EXCEPTION(TraceabilityError, GeraJSONRegistro(esc.get(), MapaEscalaAbate(), json, QString(), true));
    }

    void otherTypes()
    {
        // NADA is not in the query, so its entries show what an absent column gives: null for a
        // date and time, false for a Boolean. NR is listed twice in different case, and both
        // entries find the same column. The tpMoney entry adds no key to the expected texts.
        const MapaJSON mapa{{"ATIVO", "ativo", TJSONTipoCampo::tpBoolean},
                            {"INATIVO", "inativo", TJSONTipoCampo::tpBoolean},
                            {"QUANDO", "quando", TJSONTipoCampo::tpDateTime},
                            {"VALOR", "valor", TJSONTipoCampo::tpMoney},
                            {"NADA", "nada_data", TJSONTipoCampo::tpDateTime},
                            {"NADA", "nada_bool", TJSONTipoCampo::tpBoolean},
                            {"nr", "nr", TJSONTipoCampo::tpInteger},
                            {"NR", "nr_texto", TJSONTipoCampo::tpString}};
        auto q = query(QStringLiteral("SELECT 1 AS ATIVO, NULL AS INATIVO, '2024-03-07 10:05:09' AS QUANDO, 12.5 AS VALOR, 7 AS NR "
                                      "UNION ALL SELECT 0, 1, NULL, 1.0, 8"));
        QString json;
        GeraJSONRegistro(q.get(), mapa, json);
        // A date and time is written with a T, milliseconds and escaped colons. In a single record
        // each entry follows its own type, so NR appears once as the number 7 and once as the text
        // "7".
        QCOMPARE(json, QStringLiteral("{\"ativo\":true,\"inativo\":false,\"quando\":\"2024-03-07T10\\u003A05\\u003A09.000\","
                                      "\"nada_data\":null,\"nada_bool\":false,\"nr\":7,\"nr_texto\":\"7\"}"));
        // Over all rows, a column named twice takes the rule of its first entry.
        GeraJSONDataSet(q.get(), mapa, json);
        QCOMPARE(json, QStringLiteral("[{\"ativo\":true,\"inativo\":false,\"quando\":\"2024-03-07T10\\u003A05\\u003A09.000\","
                                      "\"nada_data\":null,\"nada_bool\":false,\"nr\":7,\"nr_texto\":7},"
                                      "{\"ativo\":false,\"inativo\":true,\"quando\":null,"
                                      "\"nada_data\":null,\"nada_bool\":false,\"nr\":8,\"nr_texto\":8}]"));
        QVERIFY(q->eof());
    }

    // Text that is no date raises instead of becoming null; the check accepts whichever exception
    // derived from std::exception comes out.
    void unconvertibleDateRaises()
    {
        auto q = query(QStringLiteral("SELECT 'not a date' AS DATA_ABATE"));
        QString json;
        QVERIFY_THROWS_EXCEPTION(std::exception, GeraJSONRegistro(q.get(), MapaCancelaPeso(), json));
    }

    void infiniteValueNeverReachesABody()
    {
        // The literal 9e999 is beyond the range of a double, so SQLite yields infinity. That has
        // no two-place decimal text, and writing the record raises.
        auto q = query(QStringLiteral("SELECT 9e999 AS PESO, 1 AS SEQUENCIA"));
        QString json;
        QVERIFY_THROWS_EXCEPTION(shell::NonFiniteValueError, GeraJSONRegistro(q.get(), MapaAtualizaPeso(), json));
    }

    // Flattens each mapping into one string, so a renamed key, a changed type or a moved entry
    // makes the comparison fail. A change to a mapping list needs the same change here.
    void mappingListsInFull_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");   // column:key:type; per entry, in order (" " names no column)
        // The type names are looked up by the numeric value of the enumerator, so their order has
        // to follow the declaration of TJSONTipoCampo, and a new enumerator needs a name added
        // here. An entry such as SERIE is described as SERIE:serie:tpString.
        auto describe = [](const MapaJSON &m) {
            static const char *const tipos[] = {"tpString", "tpNumeric", "tpInteger", "tpBoolean",
                                                "tpDate",   "tpDateTime", "tpMoney"};
            QString s;
            for (const auto &e : m.entries())
                s += e.NomeColunaDataSet() + u':' + e.NomeColunaAPI() + u':'
                   + QLatin1String(tipos[int(e.TipoDoCampoJSON())]) + u';';
            return s;
        };
        // Five entries have a blank in place of the column, four of them text and one a date. The
        // blank is part of the described string, hence the space before the colon.
        QTest::newRow("MapaEscalaAbate") << describe(MapaEscalaAbate())
                             << QStringLiteral(
                                   "NUMERO_ORDEM_PRODUCAO:nr_op:tpString;DATA_ABATE:dt_abate:tpDate;"
                                   "CNPJ_FRIGORIFICO:cnpj_emp_destino:tpString;PROPRIEDADE_RURAL:faz_nome:tpString;"
                                   "NUMERO_CAR:faz_num_car:tpString;INCRA:faz_num_incra:tpString; :faz_num_lar_lau:tpString;"
                                   " :faz_num_licenca_ambiental:tpString; :faz_num_licenca_operacao:tpString;"
                                   "NIRF:faz_num_nirf:tpString; :faz_num_sisbov:tpString;"
                                   "PROPRIEDADE_ENDERECO:faz_endereco:tpString;PROPRIEDADE_CIDADE:faz_cidade:tpString;"
                                   "PROPRIEDADE_ESTADO:faz_estado:tpString;PROPRIEDADE_CEP:faz_cep:tpString;"
                                   "ID_LOTE_ECOTRACE:nr_lote_abate:tpString;SEQUENCIA:nr_escala_abate:tpString;"
                                   "SEQUENCIA_INICIAL_LOTE:nr_seq_abate:tpString;CURRAIS:nr_currais:tpString;"
                                   "SIGLA:mercado:tpString;QUANTIDADE:qtde:tpInteger;ESPECIE:tipo_animal:tpString;"
                                   "GTAS:gtas:tpString;NOME_PRODUTOR:prod_nome_razaosocial:tpString;"
                                   "CNPJ_PROPRIEDADE:prod_cpf_cnpj:tpString;INSCRICAO_PRODUTOR:prod_num_ie:tpString;"
                                   "NUMERO_RG:prod_rg:tpString;RG_ORGAO_EMISSOR:prod_rg_orgaoemissor:tpString;"
                                   "DATA_NASCIMENTO_FORNECEDOR:prod_dt_nascimento:tpDate;ENDERECO:prod_endereco:tpString;"
                                   "CIDADE:prod_cidade:tpString;UF:prod_estado:tpString;CEP:prod_cep:tpString;"
                                   "E_MAIL:prod_email:tpString; :dt_alteracao_escala:tpDate;"
                                   "NUMERO_MONITORAMENTO_TAC:id_monitoramento:tpString;");
        QTest::newRow("MapaNotasFiscais") << describe(MapaNotasFiscais())
                             << QStringLiteral(
                                   "CHAVE_ACESSO:chave:tpString;NUMERO_NOTA_FISCAL_PRODUTOR:numero:tpString;"
                                   "SERIE:serie:tpString;");
        // Column and key do not always differ by the prefix alone: id_contusao feeds
        // in_flag_contusao, id_escala_abate feeds in_nr_escala_abate, and in_dif has the same name
        // on both sides.
        QTest::newRow("MapaClassificacaoAbate") << describe(MapaClassificacaoAbate())
                             << QStringLiteral(
                                   "id_acabamento:in_id_acabamento:tpInteger;id_conformacao:in_id_conformacao:tpInteger;"
                                   "id_contusao:in_flag_contusao:tpInteger;data_abate:in_dt_abate:tpDate;"
                                   "id_destino_abate:in_id_destino_abate:tpInteger;"
                                   "id_destino_mercado:in_id_destino_mercado:tpNumeric;"
                                   "st_genero_animal:in_st_genero_animal:tpString;"
                                   "st_forn_cpf_cnpj:in_st_forn_cpf_cnpj:tpString;"
                                   "id_escala_abate:in_nr_escala_abate:tpInteger;"
                                   "id_empresa_abate:in_id_empresa_abate:tpString;st_forn_ie:in_st_forn_ie:tpString;"
                                   "id_status_integracao:in_id_status_integracao:tpInteger;nr_banda:in_nr_banda:tpInteger;"
                                   "id_maturidade:in_id_maturidade:tpInteger;nr_lote_abate:in_nr_lote_abate:tpString;"
                                   "id_raca:in_id_raca:tpInteger;nr_sequencial:in_nr_sequencial:tpInteger;"
                                   "nr_sequencial_final:in_nr_sequencial_final:tpInteger;st_sisbov:in_st_sisbov:tpString;"
                                   "st_chip:in_st_chip:tpString;peso:in_peso:tpNumeric;in_dif:in_dif:tpString;"
                                   "cod_barra_ind:in_cod_barra_ind:tpString;");
        // The entries of MapaAtualizaPeso in the same order, with the lot added at the end.
        QTest::newRow("MapaPesoResgate") << describe(MapaPesoResgate())
                             << QStringLiteral(
                                   "DATA_ABATE:in_dt_abate:tpDate;SEQUENCIA:in_nr_sequencial:tpInteger;"
                                   "CARCACA:in_nr_banda:tpInteger;PESO:in_peso:tpNumeric;"
                                   "ID_LOTE_ECOTRACE:in_nr_lote_abate:tpString;");
        QTest::newRow("MapaAtualizaPeso") << describe(MapaAtualizaPeso())
                             << QStringLiteral(
                                   "DATA_ABATE:in_dt_abate:tpDate;SEQUENCIA:in_nr_sequencial:tpInteger;"
                                   "CARCACA:in_nr_banda:tpInteger;PESO:in_peso:tpNumeric;");
        // Carries the lot but no weight, unlike MapaAtualizaPeso, which has the weight and no lot.
        QTest::newRow("MapaCancelaPeso") << describe(MapaCancelaPeso())
                             << QStringLiteral(
                                   "DATA_ABATE:in_dt_abate:tpDate;SEQUENCIA:in_nr_sequencial:tpInteger;"
                                   "CARCACA:in_nr_banda:tpInteger;ID_LOTE_ECOTRACE:in_nr_lote_abate:tpString;");
        // The keys of this list begin with v_ where the neighbouring lists use in_.
        QTest::newRow("MapaCorrelacionamento") << describe(MapaCorrelacionamento())
                             << QStringLiteral(
                                   "data_abate:v_dt_abate:tpDate;st_forn_cpf_cnpj:v_forn_cpf_cnpj:tpString;"
                                   "st_forn_ie:v_forn_ie:tpString;forn_nfs:v_forn_nfes:tpString;"
                                   "nr_lote_abate:v_nr_lote_abate:tpString;nr_sequencial:v_nr_sequencial:tpInteger;"
                                   "nr_sequencial_final:v_nr_sequencial_final:tpInteger;"
                                   "id_escala_abate:v_nr_escala_abate:tpInteger;");
        // The barcode test in test_operations.cpp expects these four keys, in this order, as the
        // parameters of its query string.
        QTest::newRow("MapaCodigoBarras") << describe(MapaCodigoBarras())
                             << QStringLiteral(
                                   "dt_abate:in_dt_abate:tpDate;nr_sequencial:in_nr_sequencial:tpInteger;"
                                   "nr_lote_abate:in_nr_lote_abate:tpString;nr_lado:in_nr_lado:tpInteger;");
    }

    void mappingListsInFull()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    // The first column names the function that utils() calls for the row.
    void utils_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Codes are joined without padding: A gives 41, the accented e gives E9 and the euro sign
        // gives 20AC, so the number of digits varies from character to character.
        QTest::newRow("hex of text") << "StringToHex" << QStringLiteral("A\u00E9\u20AC") << QStringLiteral("41E920AC");
        // Digits are read in pairs and the first pair is dropped, so 00, E9, 41 leaves two
        // characters.
        QTest::newRow("hex to text drops the first") << "HexToString" << QStringLiteral("00E941") << QStringLiteral("\u00E9A");
        // After the dropped 00 and the pair 41, the single F has no partner and adds nothing.
        QTest::newRow("hex odd digit ignored") << "HexToString" << QStringLiteral("0041F") << QStringLiteral("A");
        // Of 150 pairs one is dropped and 149 remain, yet the result stops at 100 characters.
        QTest::newRow("hex keeps 100 characters") << "HexToString" << QStringLiteral("41").repeated(150) << QStringLiteral("A").repeated(100);
        // The first escape turns into a backslash, which together with the following u0041 forms a
        // new escape, and that one is replaced too.
        QTest::newRow("escape made by an escape") << "ReplaceHexToString" << QStringLiteral("\\u005Cu0041") << QStringLiteral("A");
        QTest::newRow("escapes restored") << "ReplaceHexToString" << QStringLiteral("\"Jos\\u00E9\\u0020Silva\"")
                                          << QStringLiteral("\"Jos\u00E9 Silva\"");
        QTest::newRow("escape above latin-1") << "ReplaceHexToString" << QStringLiteral("\\u20AC") << QStringLiteral("\u20AC");
        QTest::newRow("quotes removed") << "ReplaceCommaText" << QStringLiteral("\"a\",\"b\"") << QStringLiteral("a,b");
        // An accented letter falls back to its base letter, while the euro sign has none and
        // becomes a question mark.
        QTest::newRow("accents removed") << "RemoveAcento" << QStringLiteral("S\u00E3o Jos\u00E9 \u00C7\u20AC")
                                         << QStringLiteral("Sao Jose C?");
    }

    void utils()
    {
        QFETCH(QString, function);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QString out;
        // The last branch runs RemoveAcento for whatever name did not match before, so a new
        // function needs its own branch as well as its data rows.
        if (function == QLatin1String("StringToHex"))
            out = TFMXUtils::StringToHex(input);
        else if (function == QLatin1String("HexToString"))
            out = TFMXUtils::HexToString(input);
        else if (function == QLatin1String("ReplaceHexToString"))
            out = TFMXUtils::ReplaceHexToString(input);
        else if (function == QLatin1String("ReplaceCommaText"))
            out = TFMXUtils::ReplaceCommaText(input);
        else
            out = TFMXUtils::RemoveAcento(input);
        QCOMPARE(out, expected);
    }

    void replaceHexRejectsNonHex()
    {
        // Four characters follow the escape mark, but ZZ are no hexadecimal digits, and this
        // raises instead of leaving the text as it stands.
        QVERIFY_THROWS_EXCEPTION(TraceabilityError, TFMXUtils::ReplaceHexToString(QStringLiteral("a\\uZZ12")));
    }
};

// Builds a main() with a QCoreApplication and no GUI. The .moc include after it is required
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestJsonMapping)
#include "test_jsonmapping.moc"
