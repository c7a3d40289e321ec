/*
 * Turns game time into a position within a looping animation, mirrored for backwards play.
 */
#include "display/behaviors/AnimationTime.h"

#include <cmath>

namespace ED {

float AnimationPlayTime(const SAnimationState& state, float gameTime) {
    float t = (gameTime - state.start) * state.speed;
    // A time equal to the duration is not wrapped, so the end pose can show: with a duration of 2,
    // 2 stays 2 and 5 becomes 1.
    if (t > state.duration)
        t = std::fmod(t, state.duration);
    return t;
}

float AnimationTime(const SAnimationState& state, float gameTime) {
    const float t = AnimationPlayTime(state, gameTime);
    return state.backwards ? state.duration - t : t;
}

}  // namespace ED
