#pragma once

#include "gui/game/EntityCommandStates.h"
#include "gui/game/State.h"

#include <cstdint>

namespace ERwTools {
class ICameraHandle;
}

namespace GGUI {

// Places a building of an upgrade category for the selected serfs to build.
// The preview follows the mouse and the camera, snapped to the building grid
// and moved to the logic's free position nearby (asked only when the snapped
// cell changes); it shows whether the controlled player can afford and place
// the building there, the first selected serf can reach it, and the place
// lies in the player's build area. A click sends one 0x11003 naming every
// selected serf; the state then stays current but places nothing until the
// script activates a state again. Leaving it, or a selection that is not all
// serfs, calls "GameCallback_GUI_ConstructBuildAbort".
class CPlaceBuildingState final : public CBasicState {
public:
    GGUI_STATE_IDENTITY(0x956CDD97, "PlaceBuilding")

    // Follows the camera's moves while the camera handler exists.
    CPlaceBuildingState();
    ~CPlaceBuildingState() override;
    CPlaceBuildingState(const CPlaceBuildingState&) = delete;
    CPlaceBuildingState& operator=(const CPlaceBuildingState&) = delete;

    void OnEnter(const SStateParameters* parameters) override;
    void OnSelectionChanged(bool idReplaced) override;
    bool CheckTarget(const SCommandTarget& target, uint32_t actor) override;
    bool Execute(const SCommandTarget& target, SActorRecord* actor) override;
    void PickTarget(SCommandTarget& target, int32_t x, int32_t y) override;
    void OnMouseMove(int32_t x, int32_t y) override;
    bool ReturnToSelection() override;

    // The category being placed; 0 once placed or cancelled.
    uint32_t GetUpgradeCategory() const { return m_category; }

private:
    // The entity type of the category for the controlled player; 0 for none.
    uint32_t BuildingType() const;
    void OnCameraMoved();
    void UpdatePreview();
    // Sets the model of the type again and gives back the look it had.
    void RefreshPreviewModel();
    void SwitchPreviewOff();
    // The sector of the first selected serf; 0 without one.
    int32_t FirstSerfSector() const;

    uint32_t m_category = 0;
    // The last snapped position, and where it led (the free position found
    // near it) with the surface height there.
    bool m_hasLast = false;
    float m_lastSnappedX = 0.0f;
    float m_lastSnappedY = 0.0f;
    float m_placeX = 0.0f;
    float m_placeY = 0.0f;
    float m_placeHeight = 0.0f;
    int32_t m_mouseX = -1;
    int32_t m_mouseY = -1;
    uint32_t m_look = 0;
    ERwTools::ICameraHandle* m_camera = nullptr;
};

}  // namespace GGUI
