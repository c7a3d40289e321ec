#pragma once

#include <cstdint>

namespace Framework {

// A source of the program's time in seconds since its clock started.
using SecondsSource = double (*)();

// The game clock. It keeps a game time (milliseconds) that runs at `speed`
// times the real time and decides once per pass of the main loop whether the
// next logic turn of `turn length` milliseconds is due. At most `turn limit`
// turns run between two drawn frames; when a due turn may not run, the game
// time is held at the end of that turn, so no backlog of turns builds up.
// With a fixed step the real time is the sum of the steps instead of the
// program's clock. Out-of-range arguments are clamped, never rejected.
class CTimeManager {
public:
    // `source` answers the real time in seconds; null uses QN::GetTimeSeconds.
    explicit CTimeManager(SecondsSource source = nullptr);

    // Turn length and limit below 1 become 1, a negative speed 0; the real
    // time restarts from the clock and the game time from 0.
    void Init(int32_t turnLength, double speed, int32_t turnLimit);
    // Milliseconds of real time per pass; above 0 restarts the real time at 0.
    void SetFixedUpdateStep(double milliseconds);
    // Game milliseconds per real millisecond; 0 or less pauses.
    void SetSpeed(double speed);
    void SetGameTime(double milliseconds);
    // The game time of a pass is held at the limit (milliseconds) while it
    // would pass it, the time base kept; negative: no limit.
    void SetGameTimeLimit(double milliseconds) { m_gameTimeLimit = milliseconds; }
    // Keeps the game time continuous at the last sampled real time.
    void UpdateTimeBase();
    // `turn` is the number of turns run so far, `allowed` whether one may run
    // now. Answers false when the next turn is due and may run, true when a
    // frame is to be drawn instead.
    bool Advance(int32_t turn, bool allowed);

    double GetSpeed() const { return m_speed; }
    double GetFixedUpdateStep() const { return m_fixedStep; }
    double GetGameTime() const { return m_gameTime; }
    double GetGameTimeLimit() const { return m_gameTimeLimit; }
    int32_t GetTurnLength() const { return m_turnLength; }
    double GetRealTime() const { return m_realTime; }
    // The real time in seconds: the sum of the steps with a fixed step, else the clock.
    double GetRealTimeSeconds() const;

    int32_t GetTurnsSinceFrame() const { return m_turnsSinceFrame; }
    void IncrementTurnsSinceFrame() { ++m_turnsSinceFrame; }
    void ResetTurnsSinceFrame() { m_turnsSinceFrame = 0; }

private:
    double NowMilliseconds() const { return m_source() * 1000.0; }

    int32_t m_turnsSinceFrame = 0;
    int32_t m_turnLength = 0;
    double m_speed = 0.0;
    int32_t m_turnLimit = 0;
    double m_fixedStep = 0.0;
    double m_gameTime = 0.0;
    double m_realTime = 0.0;
    double m_timeBase = 0.0;
    double m_gameTimeLimit = -1.0;
    SecondsSource m_source;
};

}  // namespace Framework
