#include "ExitHooks.h"

#include "shell/Excecoes.h"

#include <QApplication>
#include <QFocusEvent>
#include <QWidget>

namespace shell {

ExitHooks::ExitHooks(QObject *parent) : QObject(parent) {}

void ExitHooks::set(QWidget *control, Handler handler)
{
    if (!control)
        return;
    if (!handler) {
        take(control);
        return;
    }
    if (!m_handlers.contains(control)) {
        control->installEventFilter(this);
        // A control whose focus goes to an inner widget hears of it there.
        for (QWidget *p = control->focusProxy(); p && p != control; p = p->focusProxy())
            p->installEventFilter(this);
        connect(control, &QObject::destroyed, this,
                [this](QObject *o) { m_handlers.remove(o); });
    }
    m_handlers.insert(control, std::move(handler));
}

ExitHooks::Handler ExitHooks::take(QWidget *control)
{
    return m_handlers.take(control);
}

bool ExitHooks::has(QWidget *control) const
{
    return m_handlers.contains(control);
}

QWidget *ExitHooks::ownerOf(QWidget *focused) const
{
    for (QWidget *w = focused; w; w = w->parentWidget()) {
        if (m_handlers.contains(w))
            return w;
        if (w->isWindow())
            break;
    }
    // A focus proxy need not be a child of its control.
    for (auto it = m_handlers.constBegin(); it != m_handlers.constEnd(); ++it) {
        auto *control = static_cast<QWidget *>(const_cast<QObject *>(it.key()));
        for (QWidget *p = control->focusProxy(); p && p != control; p = p->focusProxy())
            if (p == focused)
                return control;
    }
    return nullptr;
}

bool ExitHooks::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::FocusOut || !watched->isWidgetType())
        return false;
    const auto reason = static_cast<QFocusEvent *>(event)->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return false;
    QWidget *owner = ownerOf(static_cast<QWidget *>(watched));
    // Focus moving between the parts of one control is not leaving it.
    if (!owner || (QApplication::focusWidget() && ownerOf(QApplication::focusWidget()) == owner))
        return false;
    const auto it = m_handlers.constFind(owner);
    if (it == m_handlers.constEnd())
        return false;
    const Handler handler = it.value();  // a copy: the handler may replace itself
    guarded(handler);
    return false;
}

} // namespace shell
