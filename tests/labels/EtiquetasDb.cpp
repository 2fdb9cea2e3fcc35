/*
 * Prepares a suite database in which company 1 exists and is current, and counts how often a
 * layout's use is stamped. The constructor sets the company on its own session and leaves the same
 * function as a hook for the sessions of other threads. A trigger is there to write a row per
 * stamp, and carimbos counts those rows.
 */
#include "EtiquetasDb.h"

#include "db/Query.h"
#include "shell/U_Global_Library.h"

namespace testing_support {

namespace {

void empresaUm(db::Database &d)
{
    db::Query q(d.alias());
    q.setSql(d.dialect().callStatement(QStringLiteral("VELKO.PKG_VELKO.SET_EMPRESA"), QStringLiteral(":empresa")));
    q.paramByName(QStringLiteral("empresa")).setFloat(1);
    q.open();
}

} // namespace

// Needs the SQL set beforehand, as prepare supplies the names. Only position counts: :A, :E with
// the values 10, 1 give A = 10 and E = 1. A short list leaves the remaining parameters with an
// invalid variant, and surplus values are ignored.
void ligaEmOrdem(db::Query &q, const QVariantList &valores)
{
    const QStringList nomes = q.prepare();
    for (int i = 0; i < nomes.size(); ++i)
        q.paramByName(nomes[i]).setValue(valores.value(i));
}

void executa(const QString &sql, const QVariantList &valores)
{
    db::Query q;
    q.setSql(sql);
    ligaEmOrdem(q, valores);
    q.execSql();
}

EtiquetasDb::EtiquetasDb(db::Engine engine) : m_suite(engine)
{
    db::Database &d = m_suite.database();
    d.afterThreadSession = empresaUm;
    empresaUm(d);
    executa(QStringLiteral("INSERT INTO VELKO_FIS.EMPRESA (CODIGO_EMPRESA, RAZAO_SOCIAL, CGC) VALUES (:C, :R, :G)"),
            {1, QStringLiteral("Frigorífico Teste"), QStringLiteral("11.222.333/0001-81")});
    // Each stamp of a layout's use leaves a row.
    if (engine == db::Engine::SQLite) {
        testing_support::execSql(QStringLiteral("CREATE TABLE velko_ven.CARIMBO_TESTE (ID NUMERIC)"));
        testing_support::execSql(QStringLiteral("CREATE TRIGGER velko_ven.CONTA_CARIMBO AFTER UPDATE OF DATA_UTILIZACAO ON velko_ven.LAYOUT_EXP "
                                 "BEGIN INSERT INTO velko_ven.CARIMBO_TESTE (ID) VALUES (NEW.ID_LAYOUT_EXP); END"));
    } else {
        testing_support::execSql(QStringLiteral("CREATE TABLE velko_ven.carimbo_teste (id numeric)"));
        // The trigger below names this function, so it has to exist first. That trigger fires for
        // each row of an UPDATE that lists data_utilizacao, even when the value stays the same.
        testing_support::execSql(QStringLiteral("CREATE FUNCTION velko_ven.conta_carimbo() RETURNS trigger LANGUAGE plpgsql AS $$ "
                                 "BEGIN INSERT INTO velko_ven.carimbo_teste (id) VALUES (NEW.id_layout_exp); RETURN NEW; END $$"));
        testing_support::execSql(QStringLiteral("CREATE TRIGGER conta_carimbo AFTER UPDATE OF data_utilizacao ON velko_ven.layout_exp "
                                 "FOR EACH ROW EXECUTE FUNCTION velko_ven.conta_carimbo()"));
    }
}

void EtiquetasDb::insereLayout(double id, const QString &sql, const QString &zpl203, const QString &zpl300,
                               const QString &zpl600, int novoLayout)
{
    // The value list follows the placeholders, not the signature: novoLayout comes fourth, ahead
    // of the ZPL texts.
    executa(QStringLiteral("INSERT INTO VELKO_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, SQL, NOVO_LAYOUT, LAYOUT_ETIQUETA, "
                           "LAYOUT_ETIQUETA_300DPI, LAYOUT_ETIQUETA_600DPI) VALUES (:I, :D, :S, :N, :A, :B, :C)"),
            {id, QStringLiteral("Etiqueta %1").arg(id), sql, novoLayout, zpl203, zpl300, zpl600});
}

void EtiquetasDb::defineResolucao(const QVariant &codigo)
{
    // Each call inserts a row with the fixed id 77 and does not update an earlier one.
    executa(QStringLiteral("INSERT INTO VELKO_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, CODIGO_EMPRESA, ESTACAO, "
                           "RESOLUCAO_IMPRESSORA_ZEBRA) VALUES (:I, :E, :S, :R)"),
            {77, 1, RetornaNomeTerminal(), codigo.isNull() ? QVariant(QMetaType(QMetaType::QString)) : codigo});
}

// Counts from the creation of the database. Nothing here clears the rows, so compare with an
// earlier count to measure one step.
int EtiquetasDb::carimbos(double id)
{
    db::Query q;
    q.setSql(QStringLiteral("SELECT COUNT(*) AS N FROM VELKO_VEN.CARIMBO_TESTE WHERE ID = :I"));
    q.paramByName(QStringLiteral("I")).setFloat(id);
    q.open();
    return int(q.field(0).asInteger());
}

} // namespace testing_support
