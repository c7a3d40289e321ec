#pragma once

#include "gui/game/MiniMapWorld.h"

namespace Framework {

// The minimap's view of a running game: the logic's terrain grids, water
// and regions, the viewing player's exploration, the display's terrain-type
// and player minimap colours and camera, the camera handle's look-at and the
// network session's markers. Heroes are the controlled player's entities the
// logic calls heroes; entity categories are looked up by name in the
// logic's category table. Every query answers "no map" while the display's logic
// globals are not up. The clock is the game mode's frame time (SetFrameTime),
// so with "-TICKRATE:" the heroes' marks blink alike in every run. Never throws.
class CGameMiniMapWorld final : public GGUI::IMiniMapWorld {
public:
    // The real time of the frame being drawn, in seconds.
    void SetFrameTime(double seconds) { m_seconds = seconds; }

    double GetTimeSeconds() override;
    void GetGridSize(int32_t& width, int32_t& height) override;
    void GetLowGridSize(int32_t& width, int32_t& height) override;
    void GetWorldSize(float& width, float& height) override;
    float GetNodeHeight(int32_t x, int32_t y) override;
    int32_t GetNodeFlag(int32_t x, int32_t y) override;
    bool IsBelowWater(int32_t x, int32_t y) override;
    bool GetTerrainTypeColor(int32_t x, int32_t y, uint8_t rgb[3]) override;
    int32_t GetExploration(int32_t x, int32_t y) override;
    void GetRegionEntities(int32_t regionX, int32_t regionY, int32_t category, std::vector<uint32_t>& ids) override;
    bool GetEntityNode(uint32_t id, int32_t& x, int32_t& y) override;
    int32_t GetEntityPlayer(uint32_t id) override;
    uint32_t GetPlayerColor(int32_t player) override;
    void GetHeroes(int32_t player, std::vector<uint32_t>& ids) override;
    void GetPlayerEntitiesOfCategory(int32_t player, const char* category, std::vector<uint32_t>& ids) override;
    const char* GetMilitaryLabel(uint32_t id) override;
    bool GetCamera(GGUI::SMiniMapCamera& camera) override;
    bool HasSession() override;
    bool SendMarker(int32_t kind, float x, float y) override;

private:
    double m_seconds = 0.0;
};

}  // namespace Framework
