/*
 * Sets up a read-only, row-selecting table and leaves the binding to DatasetModel::bindView, which
 * also links the current row to the query.
 */
#include "DatasetGrid.h"

#include "DatasetModel.h"

#include <QHeaderView>

namespace shell {

DatasetGrid::DatasetGrid(QWidget *parent) : QTableView(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    verticalHeader()->hide();
}

void DatasetGrid::setDatasetModel(DatasetModel *model)
{
    // Plain setModel would show the rows but not move the query with the selection.
    if (model)
        model->bindView(this);
    else
        setModel(nullptr);
}

DatasetModel *DatasetGrid::datasetModel() const
{
    // Gives null when the view's model is a proxy, even one over a DatasetModel.
    return qobject_cast<DatasetModel *>(model());
}

} // namespace shell
