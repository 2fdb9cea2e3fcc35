#pragma once

#include "shell/forms/DatasetModel.h"

namespace dialogs {

// The grid model of the multi-select search: a check-box column bound to the
// query's SEL column ("1" ticked, "0" not), then the data columns. Ticking a
// row edits SEL in the query's memory only (cached, never applied). Rows
// whose active flag is not 1 come out red while the flag is watched.
class ModeloPesquisaReport : public shell::DatasetModel {
    Q_OBJECT
public:
    static constexpr int ColunaSel = 0;

    explicit ModeloPesquisaReport(db::Query *query, QObject *parent = nullptr);

    // Whether the check-box column shows SEL.
    void setMultiplaSelecao(bool ligada) { m_multipla = ligada; }
    // The active-flag column, and whether its rows are coloured.
    void setCampoAtivo(const QString &campo, bool colore);

    // Whether the row's active flag is 1.
    bool ativo(int linha) const;
    // Whether the row is ticked.
    bool marcado(int linha) const;
    // Sets SEL of a row in memory (the query's current row stays where it was).
    void marca(int linha, bool marcado);
    // Sets SEL of every row: ticked, cleared or the opposite of what it was.
    enum class Marcacao { Todos, Nenhum, Inverte };
    void marcaTodos(Marcacao m);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // Sets SEL of the current row and posts it; the caller places the row.
    void gravaSel(bool marcado);
    void avisaMarcas();

    bool m_multipla = false;
    QString m_campoAtivo;
    bool m_colore = false;
};

} // namespace dialogs
