#pragma once

#include "db/Query.h"

#include <QAbstractTableModel>
#include <QLocale>
#include <QPointer>
#include <vector>

class QAbstractItemView;

namespace shell {

// One grid column over a dataset field.
struct DatasetColumn {
    QString field;          // the dataset's field name (any letter case)
    QString title;          // header text; the field's name as written when empty
    QString displayFormat;  // numeric mask (see formatNumber); empty for none
};

// Read-mostly table model over the rows a db::Query holds in memory. Rows are
// the query's rows; columns are the listed fields (all fields when none are
// listed). The model follows the query when it opens or closes; after other
// changes to the rows call reload().
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DatasetModel(db::Query *query, QObject *parent = nullptr);

    db::Query *query() const { return m_query; }
    void setColumns(std::vector<DatasetColumn> columns);
    const std::vector<DatasetColumn> &columns() const { return m_columns; }
    // Mask of one field's column (the grid's display format).
    void setDisplayFormat(const QString &field, const QString &mask);
    void setLocale(const QLocale &locale);

    // The field shown in a column, as the engine names it (empty when missing).
    QString fieldName(int column) const;
    // Index of the query field shown in a column, -1 when missing.
    int fieldIndex(int column) const;
    int columnOfField(const QString &field) const;

    // The dataset model a grid shows, also through sorting or filtering
    // proxies; null for a grid over anything else.
    static const DatasetModel *behind(const QAbstractItemView *view);

    // Takes the query's rows again.
    void reload();
    // Makes the view's current row the query's current row.
    void bindView(QAbstractItemView *view);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    void hookQuery();
    int columnsShown() const;

    db::Query *m_query;
    std::vector<DatasetColumn> m_columns;
    QHash<QString, QString> m_masks;  // upper-case field name -> mask
    QLocale m_locale = QLocale::system();
};

} // namespace shell
