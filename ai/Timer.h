#pragma once

namespace QN {
class IFormatter;
}

namespace GAI {

// Paces a component's work: due at its first test, then once `interval` game
// seconds have passed since the last time it was due.
class CTimer {
public:
    explicit CTimer(float interval = 0.0f) : m_interval(interval) {}

    bool IsDue();

    float GetLastTime() const { return m_lastTime; }
    float GetInterval() const { return m_interval; }
    void SetInterval(float interval) { m_interval = interval; }

    // Block "GAITimer": f32 last time, f32 interval.
    void Save(QN::IFormatter& formatter) const;
    void Load(QN::IFormatter& formatter);

private:
    float m_lastTime = 0.0f;  // 0: never due yet
    float m_interval;
};

}  // namespace GAI
