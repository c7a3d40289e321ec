#pragma once

#include <cstdint>
#include <vector>

namespace QN {
class IIDManager;
}

namespace ED {

// The animation lengths of "Data\Config\Animations.xml" (elements
// "Animation" with "id" the animation's name and "Length" in turns of
// 100 ms) for the animation ids of a manager, until the display's resource
// manager answers them from the animations themselves. An animation the file
// does not name, or a missing file (logged), has length 0. Never throws.
class CAnimationLengths {
public:
    explicit CAnimationLengths(const QN::IIDManager* animationIds);

    // Seconds; 0 for an unknown id.
    float GetSeconds(uint32_t animationId) const;

private:
    std::vector<float> m_seconds;  // by animation id
};

}  // namespace ED
