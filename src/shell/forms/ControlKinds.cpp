/*
 * Sorts widgets by casting to their classes, looking through proxy models or up the parent chain
 * where the widget's own class does not tell enough; a null widget answers false.
 */
#include "ControlKinds.h"

#include "DatasetGrid.h"
#include "DatasetModel.h"

#include <QAbstractProxyModel>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace shell {

bool isMemo(const QWidget *w)
{
    return qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QTextEdit *>(w);
}

bool isPackGrid(const QWidget *w)
{
    return qobject_cast<const DatasetGrid *>(w) != nullptr;
}

bool isDataAwareGrid(const QWidget *w)
{
    const auto *view = qobject_cast<const QTableView *>(w);
    // DatasetGrid is itself a QTableView, so it has to be ruled out here.
    if (!view || isPackGrid(w))
        return false;
    const QAbstractItemModel *m = view->model();
    while (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(m))
        m = proxy->sourceModel();
    return qobject_cast<const DatasetModel *>(m) != nullptr;
}

bool isInsideItemView(const QWidget *w)
{
    // Starts at the parent, so a view is not inside itself, and stops at the enclosing window.
    for (const QWidget *p = w ? w->parentWidget() : nullptr; p && !p->isWindow(); p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView *>(p))
            return true;
    return false;
}

} // namespace shell
