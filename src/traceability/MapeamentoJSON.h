#pragma once

#include <QString>
#include <vector>

namespace db {
class Query;
}

namespace traceability {

// How a dataset column becomes a JSON value.
enum class TJSONTipoCampo { tpString, tpNumeric, tpInteger, tpBoolean, tpDate, tpDateTime, tpMoney };

// One entry of a mapping list: dataset column (case ignored), JSON key, rule.
class TDeDadosParaJSON {
public:
    TDeDadosParaJSON(const QString &ANomeColunaDataSet, const QString &ANomeColunaAPI, TJSONTipoCampo ATipoDoCampoJSon)
        : FNomeColunaDataSet(ANomeColunaDataSet), FNomeColunaAPI(ANomeColunaAPI), FTipoDoCampoJSON(ATipoDoCampoJSon) {}

    const QString &NomeColunaDataSet() const { return FNomeColunaDataSet; }
    void setNomeColunaDataSet(const QString &v) { FNomeColunaDataSet = v; }
    const QString &NomeColunaAPI() const { return FNomeColunaAPI; }
    void setNomeColunaAPI(const QString &v) { FNomeColunaAPI = v; }
    TJSONTipoCampo TipoDoCampoJSON() const { return FTipoDoCampoJSON; }
    void setTipoDoCampoJSON(TJSONTipoCampo v) { FTipoDoCampoJSON = v; }

private:
    QString FNomeColunaDataSet;
    QString FNomeColunaAPI;
    TJSONTipoCampo FTipoDoCampoJSON;
};

// An ordered mapping list; the order is the order of the keys in the object.
class MapaJSON {
public:
    MapaJSON(std::initializer_list<TDeDadosParaJSON> entries) : m_entries(entries) {}
    const std::vector<TDeDadosParaJSON> &entries() const { return m_entries; }
    int count() const { return int(m_entries.size()); }
    const TDeDadosParaJSON &at(int i) const { return m_entries.at(size_t(i)); }
    // First entry whose dataset column has that name (case ignored), or -1.
    int indexOf(const QString &nomeColunaDataSet) const;

private:
    std::vector<TDeDadosParaJSON> m_entries;
};

// The eight process-wide lists of the traceability bodies.
const MapaJSON &MapaEscalaAbate();
const MapaJSON &MapaNotasFiscais();
const MapaJSON &MapaClassificacaoAbate();
const MapaJSON &MapaPesoResgate();
const MapaJSON &MapaAtualizaPeso();
const MapaJSON &MapaCancelaPeso();
const MapaJSON &MapaCorrelacionamento();
const MapaJSON &MapaCodigoBarras();

// The current row as one object (the dataset does not move). With
// AAdicionaNotas, ANotasFiscais (a JSON array text) goes under "notas_fiscais"
// after the mapped keys; a text that is no array throws TraceabilityError.
// No dataset gives the empty text. Unconvertible values throw.
void GeraJSONRegistro(db::Query *ADataSet, const MapaJSON &AMapa, QString &AJSON,
                      const QString &ANotasFiscais = QString(), bool AAdicionaNotas = false);
// Every row from the first as an array; the dataset is left at its end.
void GeraJSONDataSet(db::Query *ADataSet, const MapaJSON &AMapa, QString &AJSON);

} // namespace traceability
