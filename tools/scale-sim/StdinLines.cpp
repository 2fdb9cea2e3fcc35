#include "StdinLines.h"

#include <unistd.h>

StdinLines::StdinLines(std::function<void(const QByteArray &)> onLine, std::function<void()> onEnd, QObject *parent)
    : QObject(parent), m_notifier(STDIN_FILENO, QSocketNotifier::Read), m_onLine(std::move(onLine)),
      m_onEnd(std::move(onEnd))
{
    connect(&m_notifier, &QSocketNotifier::activated, this, &StdinLines::readAvailable);
}

void StdinLines::readAvailable()
{
    char buf[1024];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0) {
        m_notifier.setEnabled(false);
        if (m_onEnd)
            m_onEnd();
        return;
    }
    m_pending.append(buf, n);
    qsizetype nl;
    while ((nl = m_pending.indexOf('\n')) >= 0) {
        const QByteArray line = m_pending.left(nl);
        m_pending.remove(0, nl + 1);
        if (m_discarding)
            m_discarding = false;   // the end of an overlong line
        else
            m_onLine(line);
    }
    // Input without line ends is not kept without limit: an overlong line is dropped.
    if (m_pending.size() > kMaxLine) {
        m_pending.clear();
        m_discarding = true;
    }
}
