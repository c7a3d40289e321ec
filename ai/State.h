#pragma once

#include <cstdint>

namespace QN {
class IFormatter;
}

namespace GAI {

// The state record of every computer-player state machine: a state number,
// the game time at which it was entered with a duration, and that duration
// (-1: none). A state without duration is always timed out.
class CState {
public:
    CState() = default;
    explicit CState(int32_t state) : m_state(state) {}

    void Reset();
    // Without duration; answers the state.
    int32_t Set(int32_t state);
    // Entered now, lasting `duration` game seconds; answers the state.
    int32_t SetFor(int32_t state, float duration);
    // More than the duration has passed since the state was entered, or it has none.
    bool IsTimeUp() const;

    int32_t Get() const { return m_state; }
    float GetEntered() const { return m_entered; }
    float GetDuration() const { return m_duration; }

    // Block "GAIState": i32 state, f32 entered, f32 duration.
    void Save(QN::IFormatter& formatter) const;
    void Load(QN::IFormatter& formatter);

private:
    int32_t m_state = 0;
    float m_entered = 0.0f;
    float m_duration = -1.0f;
};

}  // namespace GAI
