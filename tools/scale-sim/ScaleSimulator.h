#pragma once

#include "PlacementScript.h"
#include "ScaleFormat.h"

#include <QObject>
#include <QRandomGenerator>
#include <QTimer>
#include <functional>

// The simulated scale: runs the placement steps and sends one text per tick
// through the sink. Time is counted in ticks, so a script gives the same
// readings however busy the machine is. In sequence mode the scale sends only
// stable readings, each rest at a new load under a new weighing number.
class ScaleSimulator : public QObject {
    Q_OBJECT
public:
    explicit ScaleSimulator(ScaleFormat format, QObject *parent = nullptr);

    void setRate(double textsPerSecond);
    // Real seconds per script second: 0.25 sends the same texts four times as fast.
    void setTimeScale(double realSecondsPerScriptSecond);
    void setSink(std::function<void(const QByteArray &)> sink) { m_sink = std::move(sink); }
    void setExitAtEnd(bool on) { m_exitAtEnd = on; }
    void setSeed(quint32 seed) { m_random.seed(seed); }
    void append(const QList<PlacementStep> &steps);
    void start() { m_timer.start(); }

    // One tick: the next reading as text (empty when nothing is sent).
    QByteArray tick();

signals:
    void finished();

private:
    void advance();
    QByteArray emitReading(double weight, bool stable);

    ScaleFormat m_format;
    QTimer m_timer;
    void applyInterval();

    double m_tickSeconds = 0.1;
    double m_timeScale = 1.0;
    std::function<void(const QByteArray &)> m_sink;
    bool m_exitAtEnd = false;
    QRandomGenerator m_random {20261215};

    QList<PlacementStep> m_steps;
    qsizetype m_index = 0;
    int m_stepTicks = 0;
    double m_weight = 0.0;       // load on the platform now
    double m_stepStart = 0.0;    // load when the step began
    double m_target = 0.0;       // where the load comes to rest
    int m_sequence = 0;
    bool m_restedBefore = false;
    double m_lastRest = 0.0;
};
