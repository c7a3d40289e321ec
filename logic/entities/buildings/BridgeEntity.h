#pragma once

#include "logic/entities/Building.h"

#include <cstdint>

namespace GGL {

class CBridgeProperties;

// A bridge: a building that lays walkable ground over water. Once built, its
// "BridgeArea" rectangles are bridge cells (mask 2) open for walking, and the
// water under them is raised to its deck; when it is destroyed the marking
// goes, the units on it lose their ground and animals there die. While built
// it shows the construction models of its type. Standing, it reports itself
// complete; only while collapsing does it report its progress.
class CBridgeEntity : public CBuilding {
public:
    static constexpr uint32_t ClassId = 0x3736FF8E;
    static constexpr uint8_t BridgeMask = 2;
    static constexpr uint8_t WalkingMask = 1;

    CBridgeEntity();

    uint32_t GetClassIdentifier() const override { return ClassId; }
    void CreateBehaviors() override;
    void AttachBehaviors() override;
    void Destroy(bool keepLinks) override;
    void UpdateBlocking() override;
    void SetConstructionProgress(float progress) override;
    float GetConstructionProgress() const override;
    EGL::C2DVector GetFreePositionNear(const EGL::C2DVector& target) override;
    void RegisterWithPlayer() override;

    const CBridgeProperties* GetBridgeProps() const;
    // Raises the water under the bridge areas (and 500 around) to the deck height.
    void WriteDeckHeight();
    // Units on the areas (100 around) lose their ground; animals die, a hero's hawk excepted.
    void ClearBridgeArea();

private:
    void OnHealthZero(QN::CEvent* event);

    bool m_beingDestroyed = false;
};

}  // namespace GGL
