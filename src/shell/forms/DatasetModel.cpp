/*
 * Shows a query's rows in Qt item views without keeping a copy: counts, names and values are read
 * from the query at each request. The query's open and close hooks call reload, which makes the
 * views ask again. In the other direction, bindView moves the query to the row made current in the
 * view. Columns are either the query's own fields or a configured list, and fieldIndex turns a
 * view column into a field position for both. Display masks are kept by upper-case field name.
 */
#include "DatasetModel.h"

#include "DisplayFormat.h"
#include "shell/Excecoes.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QItemSelectionModel>

namespace shell {

DatasetModel::DatasetModel(db::Query *query, QObject *parent) : QAbstractTableModel(parent), m_query(query)
{
    hookQuery();
}

void DatasetModel::hookQuery()
{
    if (!m_query)
        return;
    // Chain to whatever the form put there; the guard keeps a query that
    // outlives the model safe.
    QPointer<DatasetModel> self(this);
    auto chain = [self](std::function<void(db::Query &)> previous) {
        return [self, previous](db::Query &q) {
            if (previous)
                previous(q);
            if (self)
                self->reload();
        };
    };
    // The present hook is copied into the new one before it is overwritten, and runs first.
    // Assigning afterOpen or afterClose later would drop the reload, so a form has to set its own
    // hooks before the model is made.
    m_query->afterOpen = chain(m_query->afterOpen);
    m_query->afterClose = chain(m_query->afterClose);
}

void DatasetModel::setColumns(std::vector<DatasetColumn> columns)
{
    beginResetModel();
    m_columns = std::move(columns);
    // Formats add to those already set: a column without one leaves an earlier mask of its field
    // in place.
    for (const DatasetColumn &c : m_columns)
        if (!c.displayFormat.isEmpty())
            m_masks.insert(c.field.toUpper(), c.displayFormat);
    endResetModel();
}

void DatasetModel::setDisplayFormat(const QString &field, const QString &mask)
{
    m_masks.insert(field.toUpper(), mask);
    // With no rows, index(0, 0) is invalid and there is nothing to repaint.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
}

void DatasetModel::setLocale(const QLocale &locale)
{
    m_locale = locale;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
}

// Gives -1 when there is no field to show. Without configured columns the view column is the field
// position; otherwise the name decides, so with columns NOME, CODIGO over a query returning
// CODIGO, NOME, column 0 maps to field 1.
int DatasetModel::fieldIndex(int column) const
{
    if (!m_query || !m_query->isActive() || column < 0)
        return -1;
    if (m_columns.empty())
        return column < m_query->fieldCount() ? column : -1;
    if (column >= int(m_columns.size()))
        return -1;
    return m_query->fieldIndex(m_columns[size_t(column)].field);
}

QString DatasetModel::fieldName(int column) const
{
    const int f = fieldIndex(column);
    // While the query is closed the configured name answers instead, so columnOfField also works
    // before the open.
    if (f >= 0)
        return m_query->fieldDefs()[size_t(f)].name;
    if (column >= 0 && column < int(m_columns.size()))
        return m_columns[size_t(column)].field;
    return {};
}

int DatasetModel::columnOfField(const QString &field) const
{
    for (int c = 0; c < columnCount(); ++c)
        if (fieldName(c).compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

const DatasetModel *DatasetModel::behind(const QAbstractItemView *view)
{
    const QAbstractItemModel *m = view ? view->model() : nullptr;
    while (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(m))
        m = proxy->sourceModel();
    return qobject_cast<const DatasetModel *>(m);
}

void DatasetModel::reload()
{
    // Nothing stands between the two calls because the model holds no rows itself; the reset tells
    // the views that row and column counts may have changed.
    beginResetModel();
    endResetModel();
}

void DatasetModel::bindView(QAbstractItemView *view)
{
    if (!view)
        return;
    // setModel gives the view a new selection model, so the connection has to come after it.
    // Another setModel on the view would replace that selection model and lose the link.
    view->setModel(this);
    QPointer<DatasetModel> self(this);
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [self](const QModelIndex &current) {
                if (!self || !self->m_query || !current.isValid())
                    return;
                // The view uses this model directly, so its row number can be compared with recNo
                // as it is; no move is made when they already agree.
                db::Query *q = self->m_query;
                // Moving while a row is being edited would post it behind the operator's back.
                if (q->state() == db::Query::State::Browse && q->recNo() != current.row())
                    guarded([&] { q->setRecNo(current.row()); });
            });
}

int DatasetModel::columnsShown() const
{
    // Configured columns still count while the query is closed, so their headers stay on screen.
    if (!m_columns.empty())
        return int(m_columns.size());
    return m_query && m_query->isActive() ? m_query->fieldCount() : 0;
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_query || !m_query->isActive())
        return 0;
    return m_query->recordCount();
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columnsShown();
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_query)
        return {};
    const int f = fieldIndex(index.column());
    if (f < 0)
        return {};
    const db::FieldDef &def = m_query->fieldDefs()[size_t(f)];
    const bool numeric = db::isWholeNumber(def.type) || def.type == db::FieldType::Float;
    switch (role) {
    case Qt::DisplayRole:
        return formatValue(m_query->value(index.row(), f), def.type, m_masks.value(def.name.toUpper()), m_locale);
    // Editors get the raw value, not the masked text.
    case Qt::EditRole:
        return m_query->value(index.row(), f);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment((numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    default:
        return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical)
        return section + 1;
    // The configured title wins, then the field's display name; with neither, the header is empty.
    if (section >= 0 && section < int(m_columns.size()) && !m_columns[size_t(section)].title.isEmpty())
        return m_columns[size_t(section)].title;
    const int f = fieldIndex(section);
    if (f >= 0)
        return m_query->fieldDefs()[size_t(f)].displayName;
    return {};
}

} // namespace shell
