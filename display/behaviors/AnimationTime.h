#pragma once

#include <cstdint>

namespace ED {

// What an animation behaviour plays: the animation id (0 for none), its
// length and its start in game seconds, the speed factor and the direction.
struct SAnimationState {
    uint32_t id = 0;
    float duration = 1.0f;
    float start = 0.0f;
    float speed = 1.0f;
    bool backwards = false;
};

// Seconds into the animation at `gameTime`, going forwards: (time - start) x
// speed, wrapped once it runs past the end (the animation loops).
float AnimationPlayTime(const SAnimationState& state, float gameTime);
// The same, counted from the end when the animation plays backwards.
float AnimationTime(const SAnimationState& state, float gameTime);

}  // namespace ED
