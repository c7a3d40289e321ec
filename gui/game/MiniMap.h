#pragma once

#include "gui/engine/Rectangle.h"
#include "gui/game/MiniMapLayers.h"
#include "gui/game/MiniMapSignals.h"

#include <cstdint>

namespace QN {
class IStream;
}

namespace GGUI {

class IMiniMapCanvas;
class IMiniMapWorld;

// The minimap's data, shared by the minimap widget (the map) and the
// overlay widget (signals and mouse): made by the first widget, counted by
// every widget, destroyed with the last. Outside callers (the GUI manager,
// the script table, save and load) reach it through GetInstance and do
// nothing when it is null. The map is drawn as a diamond: the square map
// turned by 45 degrees about its centre and mirrored, unless the process-wide
// debug mode is on. World positions are world units; the signals take them
// as nodes of the terrain grid normalised to 0..1.
class CMiniMap {
public:
    static constexpr size_t DebugTextSize = 515;
    static constexpr float Angle = 0.7853982f;

    // The instance, null while no minimap widget exists.
    static CMiniMap* GetInstance();
    // A widget's reference: the first makes the instance, the last destroys it.
    static void AddReference();
    static void RemoveReference();

    // What the minimap reads of the game (at once) and where it draws (for
    // instances made later); null restores the defaults (no map; the
    // rendering engine). Not owned.
    static void SetWorld(IMiniMapWorld* world);
    static IMiniMapWorld& GetWorld();
    static void SetCanvas(IMiniMapCanvas* canvas);
    static IMiniMapCanvas& GetCanvas();

    // The process-wide debug mode, off at start.
    static bool IsDebugMode();
    static void SetDebugMode(bool on);

    // The map's square turned as drawn: maps a point of the widget's
    // rectangle to map coordinates a, b; true when both lie in 0..1.
    static bool MapPoint(const EGUIX::CRectangle& widget, float x, float y, float& a, float& b);

    // Outside the debug mode: the rotation record on (45 degrees about the
    // centre) and the rectangle normalised; in it: the rectangle as given, the record off.
    void SetRectangle(const EGUIX::CRectangle& rectangle);
    const EGUIX::CRectangle& GetRectangle() const { return m_rectangle; }
    // Terrain, camera view, entities, fog, debug text.
    void Draw();
    // The overlay: in the debug mode the entities and the debug view, then the signals.
    void DrawOverlay();

    void SetRenderFogOfWar(bool on);
    bool GetRenderFogOfWar() const { return m_renderFogOfWar; }
    // 0 or 1: terrain image 1 or 2, entity mode flag clear; 2: image 2 with the flag; others only stored.
    void SetMode(int32_t mode);
    int32_t GetMode() const { return m_mode; }
    int32_t GetTerrainImage() const { return m_terrainImage; }
    void RebuildTerrain() { m_terrain.Rebuild(); }
    // Every fog row at once.
    void RefreshFog();
    // Shows the text (cut to 514 characters).
    void SetDebugText(const char* text);
    const char* GetDebugText() const { return m_debugText; }
    bool IsDebugTextShown() const { return m_debugTextShown; }

    // Signals at world positions.
    void AddBattleSignal(float worldX, float worldY, int32_t kind);
    void EnableBattleSignals(bool on) { m_battleSignalsEnabled = on; }
    bool AreBattleSignalsEnabled() const { return m_battleSignalsEnabled; }
    void CreatePulse(float worldX, float worldY, int32_t colorIndex);
    void CreateMarker(float worldX, float worldY, int32_t colorIndex);
    void DestroyPulse(float worldX, float worldY);
    void AddScriptSignal(float worldX, float worldY, int32_t colorIndex);

    CMiniMapSignals& GetSignals() { return m_signals; }
    CMiniMapEntityLayer& GetEntityLayer() { return m_entities; }
    CMiniMapFogLayer& GetFogLayer() { return m_fog; }
    // Real-time seconds of the world's clock.
    float Now() const;

    // "MiniMap.bin" in a folder: the signal set's pulses and markers. False
    // (logged with the file's name) when it cannot be written or read.
    bool Save(const char* folder);
    bool Load(const char* folder);

private:
    CMiniMap();
    ~CMiniMap();
    CMiniMap(const CMiniMap&) = delete;
    CMiniMap& operator=(const CMiniMap&) = delete;

    SMiniMapFrame Frame();
    void Normalise(float worldX, float worldY, float& x, float& y) const;

    bool m_renderFogOfWar = true;
    bool m_battleSignalsEnabled = true;
    int32_t m_mode = 0;
    EGUIX::CRectangle m_rectangle{0.0f, 0.0f, 930.0f, 760.0f};
    CMiniMapTerrainLayer m_terrain;
    int32_t m_terrainImage = 0;
    CMiniMapEntityLayer m_entities;
    CMiniMapFogLayer m_fog;
    CMiniMapCameraLayer m_camera;
    CMiniMapSignals m_signals;
    bool m_debugTextShown = false;
    char m_debugText[DebugTextSize] = {};
};

}  // namespace GGUI
