/*
 * Derives the game time as (real time - time base) * speed and chooses between a logic turn and a
 * frame. The base is the value that makes this formula give the current game time, so the setters
 * for speed and game time recompute it; without that the next Advance would make the game time
 * jump.
 */
#include "Main/GameModes/GameClock.h"

#include "core/PlatformUtils.h"

namespace Framework {

CTimeManager::CTimeManager(SecondsSource source) : m_source(source ? source : &QN::GetTimeSeconds) {}

void CTimeManager::Init(int32_t turnLength, double speed, int32_t turnLimit) {
    m_turnLength = turnLength < 1 ? 1 : turnLength;
    m_turnLimit = turnLimit < 1 ? 1 : turnLimit;
    m_speed = speed > 0.0 ? speed : 0.0;
    m_realTime = NowMilliseconds();
    m_timeBase = m_realTime;
    m_gameTime = 0.0;
}

void CTimeManager::SetFixedUpdateStep(double milliseconds) {
    m_fixedStep = milliseconds > 0.0 ? milliseconds : 0.0;
    if (m_fixedStep > 0.0) {
        m_realTime = 0.0;
        m_timeBase = 0.0;
    }
}

void CTimeManager::SetSpeed(double speed) {
    if (!(speed > 0.0))
        speed = 0.0;
    if (speed != m_speed) {
        m_speed = speed;
        UpdateTimeBase();
    }
}

void CTimeManager::SetGameTime(double milliseconds) {
    if (milliseconds != m_gameTime) {
        m_gameTime = milliseconds;
        UpdateTimeBase();
    }
}

void CTimeManager::UpdateTimeBase() {
    // With real time 10000, game time 6000 and speed 2 the base is 7000, and (10000 - 7000) * 2
    // gives 6000 again. Speed 0 would divide by zero, so it has its own case.
    if (m_speed <= 0.0)
        m_timeBase = m_realTime;
    else
        m_timeBase = m_realTime - m_gameTime / m_speed;
}

bool CTimeManager::Advance(int32_t turn, bool allowed) {
    // 64-bit products: a long game must not overflow the turn grid.
    const int64_t start = int64_t{m_turnLength} * turn;
    const int64_t end = int64_t{m_turnLength} * (int64_t{turn} + 1);

    if (m_fixedStep > 0.0)
        m_realTime += m_fixedStep;
    else
        m_realTime = NowMilliseconds();
    m_gameTime = (m_realTime - m_timeBase) * m_speed;
    // Held for this pass only: the frames after it keep their times.
    if (m_gameTimeLimit >= 0.0 && m_gameTime > m_gameTimeLimit)
        m_gameTime = m_gameTimeLimit;

    // Game time behind the grid is raised to the start of the turn. This also covers a pause,
    // where the product above is 0.
    if (static_cast<double>(start) > m_gameTime) {
        SetGameTime(static_cast<double>(start));
        return true;
    }
    // With a turn length of 100 and 5 turns run, the span is 500 to 600: at 550 a frame is drawn,
    // at exactly 600 the turn is due.
    if (static_cast<double>(end) > m_gameTime)
        return true;
    if (allowed && m_turnsSinceFrame < m_turnLimit)
        return false;
    SetGameTime(static_cast<double>(end));
    return true;
}

double CTimeManager::GetRealTimeSeconds() const {
    if (m_fixedStep > 0.0)
        return m_realTime * 0.001;
    return m_source();
}

}  // namespace Framework
