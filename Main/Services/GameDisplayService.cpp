#include "Main/Services/GameDisplayService.h"

#include "render/ext/Engine.h"
#include "display/CameraEx.h"
#include "display/GameDisplay.h"
#include "display/GlobalsBase.h"
#include "display/GlobalsLogic.h"
#include "display/Landscape.h"
#include "display/MainMenuDisplay.h"
#include "display/RenderOptions.h"
#include "display/RenderSettings.h"
#include "display/scripting/DisplayLuaFunctions.h"
#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/RwMatrix.h"
#include "script/cutscene/Cutscene.h"

#include <cmath>
#include <iterator>

namespace Framework {
namespace {

RwV3d Cross(const RwV3d& a, const RwV3d& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// False (and v unchanged) for a vector too short to have a direction.
bool Normalise(RwV3d& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (length < 1e-6f)
        return false;
    v = {v.x / length, v.y / length, v.z / length};
    return true;
}

// Puts the camera's frame at `position` looking at `target`, its up vector
// towards the sky (right = up x at, as the camera handler builds it). A
// target on the position, or straight below or above it, keeps the frame.
void PlaceCamera(RwCamera* camera, const ECS::CVector& position, const ECS::CVector& target) {
    RwFrame* frame = camera ? RwCameraGetFrame(camera) : nullptr;
    RwV3d at{target.x - position.x, target.y - position.y, target.z - position.z};
    if (!frame || !Normalise(at))
        return;
    RwV3d right = Cross(RwV3d{0.0f, 0.0f, 1.0f}, at);
    if (!Normalise(right))
        return;
    RwMatrix matrix;
    RwMatrixSetIdentity(&matrix);
    matrix.right = right;
    matrix.up = Cross(at, right);
    matrix.at = at;
    matrix.pos = {position.x, position.y, position.z};
    RwMatrixUpdate(&matrix);
    RwFrameTransform(frame, &matrix, RwCombineReplace);
}

// A display camera over one of the display's cameras, shown in a window.
class CDisplayCamera final : public IDisplayCamera {
public:
    CDisplayCamera(ED::CCamera& camera, void* window) : m_camera(camera), m_window(window) {}
    void Clear() override { m_camera.Clear(); }
    bool BeginUpdate() override { return m_camera.BeginUpdate(); }
    void EndUpdate() override { m_camera.EndUpdate(); }
    void Show() override { m_camera.Show(m_window); }

private:
    ED::CCamera& m_camera;
    void* m_window;
};

// The display's main-menu display of the engine record's size, offering its
// camera. Without a started engine (the framework's tests) its camera draws
// nothing but still lets the GUI update.
class CMainMenuDisplay final : public IMainMenuDisplay {
public:
    CMainMenuDisplay(int width, int height, int depth)
        : m_display(width, height, depth), m_camera(m_display.GetCamera(), m_display.GetWindow()) {
        s_current = this;
    }
    ~CMainMenuDisplay() override {
        if (s_current == this)
            s_current = nullptr;
    }
    // The one that lives, or null.
    static CMainMenuDisplay* Current() { return s_current; }
    IDisplayCamera* GetCamera() override {
        if (m_display.GetCamera().GetEngineCamera())
            return &m_camera;
        return &m_none;
    }
    RwCamera* GetEngineCamera() { return m_display.GetCamera().GetEngineCamera(); }

private:
    class CNoCamera final : public IDisplayCamera {
    public:
        void Clear() override {}
        bool BeginUpdate() override { return true; }
        void EndUpdate() override {}
        void Show() override {}
    };

    static inline CMainMenuDisplay* s_current = nullptr;
    ED::CMainMenuDisplay m_display;
    CDisplayCamera m_camera;
    CNoCamera m_none;
};

class CGameDisplayService final : public IDisplayService {
public:
    // The engine registers the display's plug-ins (the clump extension) through it.
    void* GetFrameCallback() override { return reinterpret_cast<void*>(&GD::RegisterDisplayPlugins); }
    std::unique_ptr<IMainMenuDisplay> CreateMainMenuDisplay(int width, int height, int depth) override {
        return std::make_unique<CMainMenuDisplay>(width, height, depth);
    }
    // The game display's main camera while it has one.
    IDisplayCamera* GetGameCamera() override {
        ED::CCamera* camera = GameCamera();
        if (!camera) {
            m_gameCamera.reset();
            return nullptr;
        }
        if (!m_gameCamera || m_gameCameraOf != camera) {
            QNRw::IEngine* engine = QNRw::GetEngine();
            m_gameCamera = std::make_unique<CDisplayCamera>(*camera, engine ? engine->window : nullptr);
            m_gameCameraOf = camera;
        }
        return m_gameCamera.get();
    }
    // The game display's main camera, else the main menu's.
    void* GetMainRwCamera() override {
        if (GD::CDDisplay* display = GD::GetDisplay())
            return display->GetDisplayCamera();
        return CMainMenuDisplay::Current() ? CMainMenuDisplay::Current()->GetEngineCamera() : nullptr;
    }
    bool GetFarClipLimits(float& minimum, float& maximum) override {
        ED::CGlobalsBaseEx* globals = GD::GetDisplay() ? ED::GetDisplayGlobals() : nullptr;
        if (!globals || !globals->renderSettings)
            return false;
        minimum = globals->renderSettings->GetFarClipMinimum();
        maximum = globals->renderSettings->GetFarClipMaximum();
        return true;
    }
    void SetGameDisplayFlag(bool value) override {
        if (GD::CDDisplay* display = GD::GetDisplay())
            display->ResetGfxSets(value);
    }
    int GetCameraCount() override { return 0; }
    void RegisterTables(EScr::CLuaState* state) override { ED::RegisterDisplayLuaFunctions(state); }
    // A cutscene's camera moves the game display's camera (the camera handler leaves it alone meanwhile).
    void PositionCamera(const void* cutsceneCamera) override {
        GD::CDDisplay* display = GD::GetDisplay();
        const auto* values = static_cast<const ECS::CCamera*>(cutsceneCamera);
        if (display && values)
            PlaceCamera(display->GetDisplayCamera(), values->position, values->lookAt);
    }
    // The camera goes while the engine still runs.
    void ShutDown() override { m_gameCamera.reset(); }
    bool Exists() override { return GD::GetDisplay() != nullptr; }
    void ApplyOptions(const CDisplayOptions& options) override {
        if (ED::CRenderOptions* render = RenderOptions()) {
            render->SetUserOptions({options.iceReflections, options.ornamental, options.occlusion,
                                    options.shadowMapSize, 1, options.terrainDetail});
        }
    }
    bool GetHardwareMinMax(int option, bool, int32_t& max, int32_t& min) override {
        static constexpr ED::CRenderOptions::EOption Options[] = {
            ED::CRenderOptions::IceReflections, ED::CRenderOptions::OrnamentalDetail,
            ED::CRenderOptions::OcclusionEffect, ED::CRenderOptions::ShadowMapSize,
            ED::CRenderOptions::TerrainQuality};
        ED::CRenderOptions* render = RenderOptions();
        if (!render || option < 0 || option >= static_cast<int>(std::size(Options)))
            return false;
        max = render->GetMaximum()[Options[option]];
        min = render->GetMinimum()[Options[option]];
        return true;
    }
    // The ground under a pixel, through the landscape while a game logic is
    // attached; the tools' height does not change what the ground is.
    bool ScreenToTerrain(RwCamera* camera, const RwV2d& pixel, RwV3d& point, float) override {
        const ED::ILandscape* landscape = Landscape();
        return landscape != nullptr && landscape->PickSurface(camera, pixel, point, 0);
    }
    float GetTerrainHeight(float x, float y) override {
        const ED::ILandscape* landscape = Landscape();
        return landscape != nullptr ? landscape->GetTerrainHeight(x, y) : 0.0f;
    }

private:
    static const ED::ILandscape* Landscape() {
        const ED::CGlobalsLogicEx* logic = ED::GetLogicGlobals();
        return logic != nullptr ? logic->landscapeDisplay : nullptr;
    }

    static ED::CRenderOptions* RenderOptions() {
        ED::CGlobalsBaseEx* globals = GD::GetDisplay() ? ED::GetDisplayGlobals() : nullptr;
        return globals ? globals->renderOptions : nullptr;
    }

    static ED::CCamera* GameCamera() {
        ED::CGlobalsBaseEx* globals = GD::GetDisplay() ? ED::GetDisplayGlobals() : nullptr;
        return globals && globals->cameraEx && globals->cameraEx->GetEngineCamera() ? globals->cameraEx : nullptr;
    }

    std::unique_ptr<CDisplayCamera> m_gameCamera;
    const ED::CCamera* m_gameCameraOf = nullptr;
};

}  // namespace

std::unique_ptr<IDisplayService> CreateGameDisplayService() {
    return std::make_unique<CGameDisplayService>();
}

}  // namespace Framework
