#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <functional>

// Hands each line typed on standard input to a callback as it arrives, and
// says when the input ends. Simulators take live commands this way.
class StdinLines : public QObject {
public:
    StdinLines(std::function<void(const QByteArray &line)> onLine, std::function<void()> onEnd, QObject *parent = nullptr);

private:
    void readAvailable();

    QSocketNotifier m_notifier;
    QByteArray m_pending;
    std::function<void(const QByteArray &)> m_onLine;
    std::function<void()> m_onEnd;
};
