/*
 * Keeps a raster and a camera that match the ice-reflection option. The constructor builds them
 * and then listens for option changes; a changed level drops the old pair before the new one is
 * built. Raster and camera exist together or not at all.
 */
#include "display/water/WaterIceReflections.h"

#include "display/RenderOptions.h"
#include "render/core/RwCamera.h"
#include "render/core/RwRaster.h"
#include "render/ext/DisplaySupport.h"

namespace ED {

namespace {

constexpr int32_t RasterDepth = 32;
constexpr int32_t RasterFlags = rwRASTERTYPECAMERATEXTURE | static_cast<int32_t>(rwRASTERFORMAT8888);

}  // namespace

CWaterIceReflections::CWaterIceReflections(CRenderOptions* options) : m_options(options) {
    m_level = m_options ? m_options->Get(CRenderOptions::IceReflections) : 0;
    Build();
    if (m_options)
        m_options->GetChangeSignal().Connect(this, &CWaterIceReflections::OnOptionsChanged);
}

CWaterIceReflections::~CWaterIceReflections() {
    Drop();
    if (m_options)
        m_options->GetChangeSignal().DisconnectTarget(this);
}

int32_t CWaterIceReflections::SizeOfLevel(int32_t level) {
    // Any level not listed means no target, so Build stops early.
    switch (level) {
    case 1: return 512;
    case 2: return 1024;
    default: return 0;
    }
}

void CWaterIceReflections::OnOptionsChanged() {
    const int32_t level = m_options->Get(CRenderOptions::IceReflections);
    // The signal covers other options too; an unchanged level keeps the target and its contents.
    if (level == m_level)
        return;
    Drop();
    // Build reads m_level, so it must be set first.
    m_level = level;
    Build();
}

void CWaterIceReflections::Build() {
    const int32_t size = SizeOfLevel(m_level);
    if (size == 0)
        return;
    m_raster = RwRasterCreate(size, size, RasterDepth, RasterFlags);
    if (!m_raster)
        return;
    m_camera = QNRw::CreateCameraWithRaster(size);
    if (!m_camera) {
        RwRasterDestroy(m_raster);
        m_raster = nullptr;
        return;
    }
    m_camera->frameBuffer = m_raster;
}

void CWaterIceReflections::Drop() {
    if (m_camera) {
        // The raster is destroyed separately below, so the camera lets go of it first.
        m_camera->frameBuffer = nullptr;
        QNRw::DestroyCameraWithRaster(m_camera);
        m_camera = nullptr;
    }
    if (m_raster) {
        RwRasterDestroy(m_raster);
        m_raster = nullptr;
    }
}

}  // namespace ED
