/*
 * Lays a tick box over the first column of a query grid and keeps the ticks in the query's own
 * rows. A click reaches setData, which goes through marca to gravaSel; marcaTodos runs the same
 * gravaSel row by row. Both move the query's current row in order to write, put it back afterwards
 * and then announce the change so that views repaint. Reading goes the other way: data asks
 * marcado for the tick and ativo for the text colour, and leaves the other cells to the base
 * model.
 */
#include "ModeloPesquisaReport.h"

#include <QBrush>

namespace dialogs {

namespace {
const QString kSel = QStringLiteral("SEL");

// Compares as text, so a numeric 1, "1" and " 1 " all count as ticked, while null, 0 and "01" do
// not.
bool umTexto(const QVariant &v)
{
    return !v.isNull() && v.toString().trimmed() == QLatin1String("1");
}
} // namespace

ModeloPesquisaReport::ModeloPesquisaReport(db::Query *query, QObject *parent) : shell::DatasetModel(query, parent)
{
}

void ModeloPesquisaReport::setCampoAtivo(const QString &campo, bool colore)
{
    m_campoAtivo = campo;
    // Without a column name there is nothing to watch, so colouring stays off whatever the caller
    // asked.
    m_colore = colore && !campo.isEmpty();
}

bool ModeloPesquisaReport::ativo(int linha) const
{
    const int f = query()->fieldIndex(m_campoAtivo);
    // A query without the flag column has its rows taken as active, so none turns red; a null
    // flag, by contrast, counts as inactive.
    if (f < 0)
        return true;
    const QVariant v = query()->value(linha, f);
    return !v.isNull() && v.toDouble() == 1.0;
}

bool ModeloPesquisaReport::marcado(int linha) const
{
    const int f = query()->fieldIndex(kSel);
    return f >= 0 && umTexto(query()->value(linha, f));
}

void ModeloPesquisaReport::gravaSel(bool marcado)
{
    db::Query &q = *query();
    q.edit();
    // The flag keeps the kind of value the query gave it (a number or a text).
    const QVariant atual = q.fieldByName(kSel).value();
    const bool texto = atual.metaType().id() == QMetaType::QString;
    q.fieldByName(kSel).setValue(texto ? QVariant(marcado ? QStringLiteral("1") : QStringLiteral("0"))
                                       : QVariant(marcado ? 1 : 0));
    q.post();
}

void ModeloPesquisaReport::marca(int linha, bool marcado)
{
    db::Query &q = *query();
    const int atual = q.recNo();
    q.setRecNo(linha);
    gravaSel(marcado);
    q.setRecNo(atual);
    const QModelIndex i = index(linha, ColunaSel);
    emit dataChanged(i, i, {Qt::CheckStateRole});
}

void ModeloPesquisaReport::marcaTodos(Marcacao m)
{
    db::Query &q = *query();
    if (!q.isActive() || q.isEmpty())
        return;
    const int atual = q.recNo();
    for (int linha = 0; linha < q.recordCount(); ++linha) {
        q.setRecNo(linha);
        // marcado reads the row before gravaSel overwrites it, so Inverte turns 1 into 0, and 0 or
        // null into 1.
        gravaSel(m == Marcacao::Todos || (m == Marcacao::Inverte && !marcado(linha)));
    }
    q.setRecNo(atual);
    avisaMarcas();
}

void ModeloPesquisaReport::avisaMarcas()
{
    // One signal covers the whole column. An empty model has no last row to name, hence the test.
    if (rowCount() > 0)
        emit dataChanged(index(0, ColunaSel), index(rowCount() - 1, ColunaSel), {Qt::CheckStateRole});
}

QVariant ModeloPesquisaReport::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (index.column() == ColunaSel) {
        // With multiple selection off the column stays blank for each role, whatever SEL holds.
        if (!m_multipla)
            return {};
        if (role == Qt::CheckStateRole)
            return marcado(index.row()) ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::EditRole)
            return marcado(index.row()) ? 1 : 0;
        return {};
    }
    if (role == Qt::ForegroundRole && m_colore)
        return QBrush(ativo(index.row()) ? Qt::black : Qt::red);
    return shell::DatasetModel::data(index, role);
}

bool ModeloPesquisaReport::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != ColunaSel || role != Qt::CheckStateRole || !m_multipla)
        return false;
    // Qt::Checked is 2, so a value of 1 (partially checked) clears the tick just as 0 does.
    marca(index.row(), value.toInt() == Qt::Checked);
    return true;
}

Qt::ItemFlags ModeloPesquisaReport::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = shell::DatasetModel::flags(index);
    if (index.isValid() && index.column() == ColunaSel && m_multipla)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant ModeloPesquisaReport::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The check-box column has no title.
    if (orientation == Qt::Horizontal && section == ColunaSel && role == Qt::DisplayRole)
        return QString();
    return shell::DatasetModel::headerData(section, orientation, role);
}

} // namespace dialogs
