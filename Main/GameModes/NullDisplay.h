#pragma once

#include "display/AnimationLengths.h"
#include "logic/glue/DisplayServices.h"

#include <cstdint>

namespace Framework {

// The game display until the display subsystem exists: it draws nothing and
// answers the animation lengths of "Data\Config\Animations.xml" (elements
// "Animation" with "id" the animation's name and "Length" in turns of 100 ms),
// for the animation ids it is made with. The same with and without a window.
// An animation the file does not name, or a missing file (logged), has length 0.
class CNullDisplay final : public GD::IDisplay {
public:
    explicit CNullDisplay(const GD::SDisplayInitData& init);

    float GetAnimationLength(uint32_t animationId) const override;

private:
    static ED::CAnimationLengths LoggedLengths(const GD::SDisplayInitData& init);

    ED::CAnimationLengths m_lengths;
};

}  // namespace Framework
