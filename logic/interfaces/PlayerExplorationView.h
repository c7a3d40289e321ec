#pragma once

#include "logic/interfaces/BitGridView.h"

#include <cstdint>

namespace EGL {

// What one player sees of the world, one bit per landscape cell.
struct SExplorationView {
    CBitGridView visible;   // the cells the player sees now
    CBitGridView explored;  // every cell the player has ever seen
    // Changes whenever the visible cells are published anew.
    uint32_t updateCounter = 0;
};

// One player's exploration as the display reads it. The views hold until
// the logic's next turn.
class IPlayerExplorationView {
public:
    virtual ~IPlayerExplorationView() = default;
    virtual SExplorationView GetExplorationView() const = 0;
};

}  // namespace EGL
