#include "Main/Services/AppCamera.h"

#include <algorithm>
#include <memory>

#include "Main/Framework/Main.h"
#include "Main/Services/DisplayService.h"

namespace GK3VTools {
namespace {

constexpr uint32_t SecondCameraToolId = 0x45CAFEBB;
constexpr uint32_t CameraHandlerId = 0x45CAFEB1;
constexpr float CellSize = 100.0f;

QN::IObject* MakeAppCamera() {
    return new CAppCamera();
}

}  // namespace

void* CAppCamera::CastToIdentifier(uint32_t interfaceId) {
    if (interfaceId == CameraInterfaceId) {
        return static_cast<ERwTools::IRwCamera*>(this);
    }
    return QN::IObject::CastToIdentifier(interfaceId);
}

void* CAppCamera::GetCamera() {
    Framework::CMain* main = Framework::CMain::GetInstance();
    return main != nullptr ? main->GetServices().display->GetMainRwCamera() : nullptr;
}

void CTerrainCoordTransformer::WorldToTerrain(float& x, float& y) const {
    x /= CellSize;
    y /= CellSize;
}

void CTerrainCoordTransformer::TerrainToWorld(float& x, float& y) const {
    x *= CellSize;
    y *= CellSize;
}

void ClampToLandscape(float& x, float& y, int32_t width, int32_t height) {
    x = std::clamp(x, 0.0f, static_cast<float>(std::max(width, 0)) * CellSize);
    y = std::clamp(y, 0.0f, static_cast<float>(std::max(height, 0)) * CellSize);
}

float CAppCameraCallbacks::GetTerrainHeight(float x, float y) {
    return m_display != nullptr ? m_display->GetTerrainHeight(x, y) : 0.0f;
}

void CAppCameraCallbacks::ClampPosition(float& x, float& y) {
    int32_t width = 0;
    int32_t height = 0;
    if (m_landscapeSize && m_landscapeSize(width, height)) {
        ClampToLandscape(x, y, width, height);
        return;
    }
    x = std::max(x, 0.0f);
    y = std::max(y, 0.0f);
}

bool CAppCameraCallbacks::GetFollowedPosition(float& x, float& y, float& z) {
    x = 0.0f;
    y = 0.0f;
    z = 0.0f;
    return m_display != nullptr && m_display->GetFollowedPosition(x, y, z);
}

void SetupCameraTools(ERwTools::ICameraTools& tools, ERwTools::ICameraCallbacks& callbacks) {
    tools.RegisterToolClass(CAppCamera::ClassId, &MakeAppCamera);
    tools.LinkTools(SecondCameraToolId, CameraHandlerId);
    tools.LinkTools(CameraHandlerId, CAppCamera::ClassId);
    tools.SetCoordTransformer(std::make_unique<CTerrainCoordTransformer>());
    if (ERwTools::ICameraHandle* handle = tools.GetCameraHandle()) {
        handle->SetCallbacks(&callbacks);
        handle->SetMode(1, true);
        handle->Init();
    }
}

void ShutdownCameraTools(ERwTools::ICameraTools& tools) {
    tools.UnlinkTool(SecondCameraToolId);
    tools.UnlinkTool(CameraHandlerId);
    tools.DestroyTool(SecondCameraToolId);
}

}  // namespace GK3VTools
