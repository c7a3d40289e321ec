#pragma once

#include "gui/game/EntityCommandStates.h"
#include "gui/game/State.h"

#include <cstdint>

namespace GGUI {

// Places a cannon on a foundation: the position is snapped to the building
// grid and moved to the logic's free position for the foundation nearby
// (asked only when the snapped cell changes); the controlled player must
// afford and be able to place the foundation there, inside the build area.
// Each click sends 0x1102F for each selected actor and the state stays, so
// the player may place again. Every selection change but an id renewal
// cancels it; cancelling calls "GameCallback_GUI_ConstructCannonAbort".
class CPlaceCannonState final : public CCommandState {
public:
    GGUI_STATE_IDENTITY(0x8BF90FCD, "PlaceCannon")

    CPlaceCannonState() = default;
    CPlaceCannonState(const CPlaceCannonState&) = delete;
    CPlaceCannonState& operator=(const CPlaceCannonState&) = delete;

    void OnEnter(const SStateParameters* parameters) override;
    bool CheckTarget(const SCommandTarget& target, uint32_t actor) override;
    bool Execute(const SCommandTarget& target, SActorRecord* actor) override;
    void PickTarget(SCommandTarget& target, int32_t x, int32_t y) override;
    void OnMouseMove(int32_t x, int32_t y) override;
    bool ReturnToSelection() override;

    uint32_t GetCannonType() const { return m_cannonType; }
    uint32_t GetFoundationType() const { return m_foundationType; }

private:
    void SwitchPreviewOff();

    bool m_hasLast = false;
    float m_lastSnappedX = 0.0f;
    float m_lastSnappedY = 0.0f;
    float m_placeX = 0.0f;
    float m_placeY = 0.0f;
    uint32_t m_cannonType = 0;
    uint32_t m_foundationType = 0;
    uint32_t m_look = 0;
};

}  // namespace GGUI
