#include "ExitHooks.h"

#include "shell/Excecoes.h"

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

bool ExitHooks::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::FocusOut)
        return false;
    const auto reason = static_cast<QFocusEvent *>(event)->reason();
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return false;
    const auto it = m_handlers.constFind(watched);
    if (it == m_handlers.constEnd())
        return false;
    const Handler handler = it.value();  // a copy: the handler may replace itself
    guarded(handler);
    return false;
}

} // namespace shell
