#pragma once

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

// Runs fn on the next modal dialog once it is up: the test itself is blocked
// in that dialog's exec() meanwhile. fn must close the dialog. The watch ends
// when the returned object goes away, so a dialog that never came cannot be
// taken for a later one (the test then fails on what fn should have recorded).
class ModalWatch {
public:
    explicit ModalWatch(std::function<void(QWidget *)> fn) : m_timer(new QTimer)
    {
        m_timer->setInterval(5);
        QTimer *t = m_timer;
        QObject::connect(t, &QTimer::timeout, t, [t, fn] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || !w->isVisible())
                return;
            t->stop();
            fn(w);
        });
        m_timer->start();
    }
    ~ModalWatch() { delete m_timer; }
    ModalWatch(const ModalWatch &) = delete;
    ModalWatch &operator=(const ModalWatch &) = delete;

private:
    QTimer *m_timer;
};
