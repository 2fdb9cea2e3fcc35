#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace shell {

// Exit handlers of a form's controls: a handler runs when the focus leaves its
// control for another control (Tab, Enter, a click, setFocus), not when the
// window itself loses activation or a menu pops up. A failing handler goes to
// the module's error handler. take() and set() let ExecutaOnExit run a
// handler by hand without it running a second time on the focus change.
class ExitHooks : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void()>;

    explicit ExitHooks(QObject *parent = nullptr);

    void set(QWidget *control, Handler handler);
    Handler take(QWidget *control);
    bool has(QWidget *control) const;
    // The control with a handler that the focused widget belongs to (the
    // widget itself, or a control it is part of, e.g. a spin box's edit).
    QWidget *ownerOf(QWidget *focused) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QHash<const QObject *, Handler> m_handlers;
};

} // namespace shell
