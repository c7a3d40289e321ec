#pragma once

#include "display/BuildingEffectsProps.h"
#include "display/DisplayLogic.h"
#include "logic/interfaces/DisplayServices.h"

#include <cstdint>
#include <memory>
#include <string>

namespace GGL {
class IGLGameLogic;
class IWeatherSystem;
}

struct RwCamera;

namespace ED {
class CAnimationLengths;
class CDisplayBase;
class IDisplayServiceMaker;
}

namespace GD {

class CGlobalsBase;
class CGlobalEffects;

// The game's display as the game mode drives it. Positions are in world
// units, times in seconds. Update and Render do nothing while no game logic
// is attached.
class IDDisplay {
public:
    virtual ~IDDisplay() = default;
    // Detaches the current game logic, then attaches `logic` (null: none).
    virtual void AttachGameLogic(GGL::IGLGameLogic* logic) = 0;
    // Fires the display globals' reset signal: the per-gfx-set values are dropped.
    virtual void ResetGfxSets(bool flag) = 0;
    virtual void Update(int32_t turn, float gameTime, double realTime) = 0;
    virtual void Render(float realTime) = 0;
    // Shows the display camera's picture in the engine's window.
    virtual void Present() = 0;
    virtual void Resize(int32_t width, int32_t height) = 0;
    virtual float GetAnimationDuration(uint32_t animationId) = 0;
    // Empty without a display logic.
    virtual std::string GetStatisticsText() = 0;
    virtual void MakeStatisticsSummary() = 0;
    // The display camera's position (x 100 / the world scale); 0, 0, 0 without a camera.
    virtual void GetCameraPosition(float& x, float& y, float& z) = 0;
    // The camera handle's look-at point; 0, 0, 0 without a handle.
    virtual void GetCameraTarget(float& x, float& y, float& z) = 0;
    // The up and at vectors of the display camera's frame; 0, 0, 0 without a camera.
    virtual void GetCameraUp(float& x, float& y, float& z) = 0;
    virtual void GetCameraAt(float& x, float& y, float& z) = 0;
};

// The game display: it stands on the engine display (which owns the display
// globals), makes the display logic while a game logic is attached, owns the
// building-effect properties of "Data\Config\BuildingEffects.xml" and the
// global weather effects. There is one; GetDisplay answers it.
class CDDisplay final : public IDDisplay, public ED::IDisplayRenderCallbacks, public GD::IDisplay {
public:
    // Throws what the configuration readers throw (QN::CFileException for a
    // missing file, QN::CMessageException for a malformed one); nothing stays
    // made then.
    explicit CDDisplay(const SDisplayInitData& init);
    // With the display services of `maker` (tests).
    CDDisplay(const SDisplayInitData& init, ED::IDisplayServiceMaker& maker);
    ~CDDisplay() override;
    CDDisplay(const CDDisplay&) = delete;
    CDDisplay& operator=(const CDDisplay&) = delete;

    void AttachGameLogic(GGL::IGLGameLogic* logic) override;
    void ResetGfxSets(bool flag) override;
    void Update(int32_t turn, float gameTime, double realTime) override;
    void Render(float realTime) override;
    void Present() override;
    void Resize(int32_t width, int32_t height) override;
    float GetAnimationDuration(uint32_t animationId) override;
    std::string GetStatisticsText() override;
    void MakeStatisticsSummary() override;
    void GetCameraPosition(float& x, float& y, float& z) override;
    void GetCameraTarget(float& x, float& y, float& z) override;
    void GetCameraUp(float& x, float& y, float& z) override;
    void GetCameraAt(float& x, float& y, float& z) override;

    void RenderGlobalEffects(float time) override;
    float GetAnimationLength(uint32_t animationId) const override;

    // Frames that no one sees update no weather effects (true at start).
    void SetFramesSeen(bool seen) { m_framesSeen = seen; }

    // The script table's "GetDistanceToCamera": 0 when the entity has no display object or there is no camera.
    float GetDistanceToCamera(uint32_t entityId);
    // The script table's "LoadAllModels": loads every named model not in the model cache yet.
    void LoadAllModels();
    // The script table's "DbgDumpLoopCounters": logs the display logic's last 64 frames' phase times.
    void DbgDumpLoopCounters();

    // What the game display behaviours ask.
    uint32_t PickDamageModel() { return m_buildingEffects.PickDamageModel(); }
    uint32_t PickDestroyModel() { return m_buildingEffects.PickDestroyModel(); }
    float GetHealthNoDamage() const { return m_buildingEffects.GetHealthNoDamage(); }
    float GetHealthAllDamage() const { return m_buildingEffects.GetHealthAllDamage(); }

    bool IsAttached() const { return m_attached; }
    GGL::IWeatherSystem* GetWeatherSource() const { return m_weatherSource; }
    ED::CDisplayBase* GetDisplayBase() const { return m_displayBase.get(); }
    ED::IDisplayLogic* GetDisplayLogic() const { return m_displayLogic; }
    CGlobalEffects* GetGlobalEffects() const { return m_globalEffects.get(); }
    CBuildingEffectsProps& GetBuildingEffects() { return m_buildingEffects; }
    // The attached landscape's size in nodes less one on each axis; 0, 0 while detached.
    void GetWorldSize(uint32_t& width, uint32_t& height) const;
    // An engine camera in place of the camera extension's (tools and tests); null: the extension's.
    void SetDisplayCamera(RwCamera* camera) { m_camera = camera; }
    // The display camera: the one set, else the camera extension's; null without either.
    RwCamera* GetDisplayCamera() const;
    // Whether the start record asked for the render switches 0x80000040.
    bool WantsExtraRenderSwitches() const { return m_extraRenderSwitches; }

    // The file the building-effect properties are read from.
    static constexpr const char* BuildingEffectsFile = "Data\\Config\\BuildingEffects.xml";

private:
    void Detach();

    bool m_attached = false;
    GGL::IWeatherSystem* m_weatherSource = nullptr;
    CBuildingEffectsProps m_buildingEffects;
    std::unique_ptr<ED::CDisplayBase> m_displayBase;
    ED::IDisplayLogic* m_displayLogic = nullptr;  // released by Detach
    std::unique_ptr<CGlobalsBase> m_gameGlobals;
    std::unique_ptr<CGlobalEffects> m_globalEffects;
    std::unique_ptr<ED::CAnimationLengths> m_animationLengths;
    RwCamera* m_camera = nullptr;
    uint32_t m_worldWidth = 0;
    uint32_t m_worldHeight = 0;
    bool m_extraRenderSwitches = false;
    bool m_framesSeen = true;
};

// Makes the game display; null when it cannot be allocated. Throws what the
// construction throws.
IDDisplay* CreateDisplay(const SDisplayInitData& init);
// The game display, or null.
CDDisplay* GetDisplay();
// Handed to the engine start-up: registers the display's engine plug-ins
// (the models' clump extension, which comes with the models). Answers 1.
uint32_t RegisterDisplayPlugins();

}  // namespace GD
