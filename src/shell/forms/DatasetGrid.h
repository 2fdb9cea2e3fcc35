#pragma once

#include <QTableView>

namespace shell {

class DatasetModel;

// The grid of the suite's grid pack: a read-only table view bound to a dataset,
// whole-row selection, columns sized to the width. It is not a "data-aware
// grid" for the form frames' Enter handling (see ControlKinds.h).
class DatasetGrid : public QTableView {
    Q_OBJECT
public:
    explicit DatasetGrid(QWidget *parent = nullptr);
    void setDatasetModel(DatasetModel *model);
    DatasetModel *datasetModel() const;
};

} // namespace shell
