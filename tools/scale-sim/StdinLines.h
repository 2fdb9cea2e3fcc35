#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <functional>

// Hands each line typed on standard input to a callback as it arrives, and
// says when the input ends. Simulators take live commands this way. A line
// longer than kMaxLine bytes is dropped whole.
class StdinLines : public QObject {
public:
    StdinLines(std::function<void(const QByteArray &line)> onLine, std::function<void()> onEnd, QObject *parent = nullptr);

    static constexpr qsizetype kMaxLine = 64 * 1024;

private:
    void readAvailable();

    QSocketNotifier m_notifier;
    QByteArray m_pending;
    bool m_discarding = false;
    std::function<void(const QByteArray &)> m_onLine;
    std::function<void()> m_onEnd;
};
