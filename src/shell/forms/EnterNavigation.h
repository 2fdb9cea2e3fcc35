#pragma once

#include <QObject>

class QWidget;

namespace shell {

// The frames' Enter key, seen by the form before its controls (key preview):
// in an ordinary control Enter is swallowed and the focus goes to the next
// control in tab order; in a data-aware grid the current column moves one to
// the right, wrapping from the last to the first, and the grid still gets the
// key; a memo, a cell editor and (when asked) the grid pack's grid keep it.
class EnterNavigation : public QObject {
    Q_OBJECT
public:
    EnterNavigation(QWidget *form, bool leavePackGrid);

    // Next control in tab order within the form that can take the focus.
    static QWidget *nextControl(QWidget *form, QWidget *from);
    // Moves a data-aware grid's current column; returns false for other controls.
    static bool moveGridColumn(QWidget *grid);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *m_form;
    bool m_leavePackGrid;
};

} // namespace shell
