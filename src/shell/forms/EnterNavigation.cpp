/*
 * An application-wide event filter that turns Enter into movement inside one form. eventFilter
 * drops events that do not concern its form's focused control, lets memos and cell editors keep
 * the key, shifts a data-aware grid's column through moveGridColumn, and otherwise focuses what
 * nextControl finds. Returning true swallows the key, returning false lets it travel on.
 */
#include "EnterNavigation.h"

#include "ControlKinds.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace shell {

EnterNavigation::EnterNavigation(QWidget *form, bool leavePackGrid)
    : QObject(form), m_form(form), m_leavePackGrid(leavePackGrid)
{
    // Key preview: the application's filter sees a key before the focused control.
    qApp->installEventFilter(this);
}

QWidget *EnterNavigation::nextControl(QWidget *form, QWidget *from)
{
    if (!form || !from)
        return nullptr;
    // The focus chain is a ring, so coming back to the starting widget means that nothing
    // qualified.
    for (QWidget *w = from->nextInFocusChain(); w && w != from; w = w->nextInFocusChain()) {
        if (w->window() != form || w == form)
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus)
            continue;
        if (!w->isEnabled() || !w->isVisibleTo(form))
            continue;
        if (w->focusProxy())
            continue;
        return w;
    }
    return nullptr;
}

bool EnterNavigation::moveGridColumn(QWidget *grid)
{
    auto *view = qobject_cast<QAbstractItemView *>(grid);
    if (!view || !view->model())
        return false;
    const int columns = view->model()->columnCount(view->rootIndex());
    if (columns <= 0)
        return true;
    QModelIndex current = view->currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    // With 4 columns, column 3 leads to (3 + 1) % 4 = 0 in the same row; without a current cell it
    // starts at row 0, column 0.
    const int column = current.isValid() ? (current.column() + 1) % columns : 0;
    if (view->model()->rowCount(view->rootIndex()) > row)
        view->setCurrentIndex(view->model()->index(row, column, view->rootIndex()));
    return true;
}

bool EnterNavigation::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    // Shift is not listed, so Shift+Enter moves forward just as Enter does.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    auto *w = static_cast<QWidget *>(watched);
    // Only the first delivery (to the focused control) counts, not the
    // propagation of an ignored key to its parents.
    if (w != QApplication::focusWidget() || w->window() != m_form)
        return false;
    if (isMemo(w) || isMemo(w->parentWidget()) || isInsideItemView(w))
        return false;
    if (isDataAwareGrid(w)) {
        moveGridColumn(w);
        return false;
    }
    if (m_leavePackGrid && isPackGrid(w))
        return false;
    // The key is swallowed even when no other control can take the focus.
    if (QWidget *next = nextControl(m_form, w))
        next->setFocus(Qt::TabFocusReason);
    return true;
}

} // namespace shell
