#pragma once

#include "core/ReleasePtr.h"
#include "render/core/d3d9/RwD3D9Im2D.h"
#include "render/ext/VectorFont.h"

#include <cstdint>

struct RwCamera;

// The engine's statistics of the last frame, as the overlay reads them.
struct RwMetrics {
    int32_t triangles;
    int32_t processedTriangles;
    int32_t vertices;
    int32_t resourceAllocations;
    int32_t textureUploads;
    int32_t textureUploadBytes;
    void* driverMetrics;  // an RwD3D9Metrics, or null
};

// The Direct3D 9 driver's statistics of the last frame.
struct RwD3D9Metrics {
    int32_t renderStateChanges;
    int32_t textureStageStateChanges;
    int32_t samplerStateChanges;
    int32_t materialChanges;
    int32_t lightChanges;
    int32_t vertexBufferSwitches;
};

namespace QNRw {

class IMetrics {
public:
    virtual ~IMetrics() = default;
    virtual void Release() = 0;
    // Draws the statistics of the last frame; nothing while the engine keeps none.
    virtual void Render() = 0;
};

// The engine's statistics as twelve lines of vector text, the first at
// (10, 90) and ten pixels apart, over a translucent black box from (0, 80)
// to x 350. The box has no height on the first call and reaches y 220 from
// the second. Render sets depth test and write off, then on again; it keeps
// and restores the blend states it changes.
class CMetrics final : public IMetrics {
public:
    using Source = RwMetrics* (*)();

    // Takes the font. screenZ and recipZ go to the box's vertices; the
    // statistics come from `source` (RwEngineGetMetrics in the game).
    CMetrics(IVectorFont* font, float screenZ, float recipZ, Source source);

    void Release() override;
    void Render() override;

private:
    void DrawLines(const RwMetrics& metrics);

    QN::TReleasePtr<IVectorFont> m_font;
    RwIm2DVertex m_box[4];
    Source m_source;
};

// Null for a null camera: a white 10 x 10 vector font for the camera and the
// engine's statistics.
IMetrics* CreateMetrics(RwCamera* camera);

}  // namespace QNRw
