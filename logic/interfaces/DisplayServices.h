#pragma once

#include <cstdint>

namespace QN {
class IIDGroups;
class IIDManager;
}  // namespace QN

// What the type-property databases need of the display and hand to it.
namespace GD {

// The game's display as far as the databases use it: the length of an
// animation, in seconds (0 for an unknown one). Made by the game mode from an
// SDisplayInitData; never throws.
class IDisplay {
public:
    virtual ~IDisplay() = default;
    virtual float GetAnimationLength(uint32_t animationId) const = 0;
};

// The twelve words the display is made from; words 8 and 9 are the game
// mode's (the engine object and a flag, 0 from the start-up). Nothing is owned.
struct SDisplayInitData {
    QN::IIDManager* animationIds = nullptr;        // 0
    QN::IIDManager* modelIds = nullptr;            // 1
    QN::IIDManager* effectTextureIds = nullptr;    // 2
    QN::IIDManager* displayIds = nullptr;          // 3
    const void* effectDisplayTable = nullptr;      // 4
    const void* entityDisplayTable = nullptr;      // 5
    const void* terrainDisplayTable = nullptr;     // 6
    const void* waterDisplayTable = nullptr;       // 7
    void* engine = nullptr;                        // 8
    uint32_t renderSwitchesFlag = 0;               // 9
    const void* goodsDisplayTable = nullptr;       // 10
    const QN::IIDGroups* buildingBannersProps = nullptr;  // 11: banner kinds x states -> model ids
};

}  // namespace GD
