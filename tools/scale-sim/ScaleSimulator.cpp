#include "ScaleSimulator.h"

#include <cmath>

ScaleSimulator::ScaleSimulator(ScaleFormat format, QObject *parent) : QObject(parent), m_format(format)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    setRate(10);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        const QByteArray text = tick();
        if (!text.isEmpty() && m_sink)
            m_sink(text);
    });
}

void ScaleSimulator::setRate(double textsPerSecond)
{
    if (!(textsPerSecond > 0))
        textsPerSecond = 10;
    const int ms = std::max(1, int(std::lround(1000.0 / textsPerSecond)));
    m_tickSeconds = ms / 1000.0;
    applyInterval();
}

void ScaleSimulator::setTimeScale(double realSecondsPerScriptSecond)
{
    if (realSecondsPerScriptSecond > 0)
        m_timeScale = realSecondsPerScriptSecond;
    applyInterval();
}

// Ticks count script time; only the real interval between them is scaled.
void ScaleSimulator::applyInterval()
{
    m_timer.setInterval(std::max(1, int(std::lround(m_tickSeconds * 1000.0 * m_timeScale))));
}

void ScaleSimulator::append(const QList<PlacementStep> &steps)
{
    m_steps += steps;
}

void ScaleSimulator::advance()
{
    ++m_index;
    m_stepTicks = 0;
    m_stepStart = m_weight;
}

QByteArray ScaleSimulator::emitReading(double weight, bool stable)
{
    if (m_format.sequenceMode) {
        if (!stable)
            return {};
        if (!m_restedBefore || weight != m_lastRest)
            ++m_sequence;
        m_restedBefore = true;
        m_lastRest = weight;
    }
    return m_format.text(weight, stable, m_sequence);
}

QByteArray ScaleSimulator::tick()
{
    for (int guard = 0; guard < 1000; ++guard) {
        if (m_index >= m_steps.size()) {
            if (m_exitAtEnd) {
                m_timer.stop();
                emit finished();
                return {};
            }
            return emitReading(m_weight, true);
        }
        const PlacementStep &s = m_steps[m_index];
        const int ticks = std::max(1, int(std::lround(s.seconds / m_tickSeconds)));
        switch (s.kind) {
        case PlacementStep::Loop:
            m_index = 0;
            m_stepTicks = 0;
            m_stepStart = m_weight;
            continue;
        case PlacementStep::Quit:
            m_timer.stop();
            emit finished();
            return {};
        case PlacementStep::Ramp:
        case PlacementStep::Empty: {
            const double target = s.kind == PlacementStep::Ramp ? s.target : 0.0;
            ++m_stepTicks;
            const double t = double(m_stepTicks) / ticks;
            if (t >= 1.0) {
                m_weight = target;
                m_target = target;
                const QByteArray text = emitReading(m_weight, false);
                advance();
                return text;
            }
            // A load in motion: on its way, with the platform shaking a little.
            const double shake = (m_random.generateDouble() - 0.5) * 0.8;
            m_weight = m_stepStart + (target - m_stepStart) * t;
            m_target = target;
            return emitReading(std::max(0.0, m_weight + shake), false);
        }
        case PlacementStep::Settle: {
            ++m_stepTicks;
            const int swingTicks = std::max(1, ticks * 6 / 10);
            QByteArray text;
            if (m_stepTicks <= swingTicks) {
                const double decay = 1.0 - double(m_stepTicks) / (swingTicks + 1);
                const double swing = 1.5 * decay * std::sin(m_stepTicks * 2.1);
                text = emitReading(m_target + (swing == 0 ? 0.3 : swing), false);
            } else {
                m_weight = m_target;
                text = emitReading(m_weight, true);
            }
            if (m_stepTicks >= ticks)
                advance();
            return text;
        }
        case PlacementStep::Hold: {
            ++m_stepTicks;
            m_weight = m_target;
            const QByteArray text = emitReading(m_weight, true);
            if (m_stepTicks >= ticks)
                advance();
            return text;
        }
        }
    }
    return {};
}
