#pragma once

#include "gui/game/ViewServices.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ERwTools {
class CRwPicker;
}

namespace Framework {
class CPlacementPreview;
}

namespace Framework {

// The game GUI's view of a running game: what it asks of the display, the
// camera tools and the network. Entities under a pixel are picked among the
// display entities of the display's main camera (a person by its bounding
// sphere, anything else by its triangles); the ground under a pixel comes
// from the display landscape; world points reach the screen through the
// camera handle; the selection goes to the display's selection list. The
// rectangle selection reads the logic's entities and terrain. Pixels are the
// main camera's raster pixels, positions world units. Every call answers
// "nothing there" while the display, the landscape or the camera tools are
// not up. The clock is the game mode's frame time (SetFrameTime), not the
// system's: with "-TICKRATE:" it is the sum of the fixed steps, so a GUI
// replay tells double clicks apart as they were recorded. Never throws.
class CGameViewServices final : public GGUI::IViewServices {
public:
    CGameViewServices();
    ~CGameViewServices() override;
    CGameViewServices(const CGameViewServices&) = delete;
    CGameViewServices& operator=(const CGameViewServices&) = delete;

    // The real time of the frame being drawn, in seconds.
    void SetFrameTime(double seconds) { m_seconds = seconds; }

    uint32_t PickEntity(int32_t x, int32_t y, GGUI::IPickFilter* filter) override;
    bool PickGround(int32_t x, int32_t y, int mode, float point[3]) override;
    float GetSurfaceHeight(float x, float y) override;
    // The placement preview in the display world (CPlacementPreview), made on first use.
    void SetPreviewModel(uint32_t type, float angle) override;
    void SetPreviewPosition(float x, float y, float z) override;
    void SetPreviewLook(uint32_t look) override;
    // Takes the preview out of the display world; before the display goes.
    void DropPreview();
    void SetSelectionList(const GGUI::CEntitySelection& selection) override;
    void SetViewingPlayer(int32_t player) override;
    void LookAt(float x, float y) override;
    std::string GetLocalUserName() override;

    double GetTimeSeconds() override { return m_seconds; }
    void GetScreenSize(int32_t& width, int32_t& height) override;
    void SetCameraMouseFlag(bool on) override;
    void GetEntitiesOfPlayer(int32_t player, std::vector<uint32_t>& ids) override;
    bool GetDisplayedPosition(uint32_t entityId, float& x, float& y) override;
    float GetTileTerrainHeight(float x, float y) override;
    float GetWaterHeight(float x, float y) override;
    bool ProjectToScreen(float x, float y, float z, float& screenX, float& screenY) override;
    void AcknowledgePosition(float x, float y) override;

    bool GetCameraReadout(GGUI::SCameraReadout& readout) override;
    bool GetNetworkReadout(GGUI::SNetworkReadout& readout) override;
    void GetVisibleRegions(std::vector<std::pair<int32_t, int32_t>>& regions) override;
    bool GetGridCell(int32_t cellX, int32_t cellY, float& height, uint32_t& tile) override;
    void GetRegionEntities(int32_t regionX, int32_t regionY, uint32_t categoryMask,
                           std::vector<uint32_t>& ids) override;
    // The logic globals' clump list with the display entities' frames.
    void GetEntitiesOnScreen(std::vector<GGUI::SScreenEntity>& entities) override;
    bool GetDisplayedFrame(uint32_t entityId, float& x, float& y, float& z) override;
    // The display's player colour table.
    uint32_t GetPlayerColor(int32_t player) override;

    // The mouse effect's model in the display's GUI scene.
    std::unique_ptr<GGUI::IMouseEffectModel> CreateMouseEffectModel() override;

private:
    std::unique_ptr<ERwTools::CRwPicker> m_picker;
    std::unique_ptr<CPlacementPreview> m_preview;
    double m_seconds = 0.0;
};

}  // namespace Framework
