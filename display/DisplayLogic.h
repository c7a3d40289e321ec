#pragma once

#include "display/RenderQueue.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct RpAtomic;
struct RpClump;
struct RpMaterial;
struct RpWorldSector;
struct RwCamera;
struct RwSphere;

namespace EGL {
class IGLEGameLogic;
}

namespace ED {

class CDisplayBase;
class CGlobalsLogicEx;
class CLandscapeRegions;
class CPassMarks;
class CRenderStatistics;

// What the display logic's render calls back into its owner.
class IDisplayRenderCallbacks {
public:
    virtual ~IDisplayRenderCallbacks() = default;
    // Draws the effects that cover the whole view, after the visible effects.
    virtual void RenderGlobalEffects(float time) = 0;
};

// The display logic: it lives while a game logic is attached and owns the
// logic globals. Update brings the display up to the logic's state each
// frame; Render draws one frame. Release destroys it.
class IDisplayLogic {
public:
    virtual void Release() = 0;
    // `callbacks` may be null.
    virtual void Render(float time, IDisplayRenderCallbacks* callbacks) = 0;
    virtual void Update(int32_t turn, float gameTime, float realTime) = 0;
    // Whether the frames updated next are drawn (true at start). Frames no one
    // sees synchronise only the display camera's view (scripts read it); the
    // other frames' world matrices are brought up to date when read, and the
    // next drawn frame tells their objects.
    virtual void SetFramesSeen(bool) {}
    // The statistics summary text; empty before a summary was made.
    virtual std::string GetStatisticsText() const = 0;
    virtual void MakeStatisticsSummary() = 0;
    virtual void LogStatisticsHistory() = 0;
    EGL::IGLEGameLogic* GetEngineLogic() const { return m_engineLogic; }

protected:
    explicit IDisplayLogic(EGL::IGLEGameLogic* engineLogic) : m_engineLogic(engineLogic) {}
    virtual ~IDisplayLogic() = default;

private:
    EGL::IGLEGameLogic* m_engineLogic;
};

// What the display logic is made from.
struct SDisplayLogicInit {
    CDisplayBase* displayBase = nullptr;
    EGL::IGLEGameLogic* engineLogic = nullptr;
};

// Makes the display logic with its logic globals (none without an engine
// logic); throws nothing of its own.
IDisplayLogic* CreateDisplayLogic(const SDisplayLogicInit& init);

// What the models tell the visibility walk of a clump; a clump without
// information answers the defaults.
struct SClumpDisplayInfo {
    bool hasGroundHeight = false;  // else the height of the clump's frame
    float groundHeight = 0.0f;
    bool wantsAura = false;
    uint32_t modelFlags = 0;        // the model record's flags; 0x80 keeps it off the logic globals' list
    float onePassDistance = 0.0f;   // compared with the squared distance to the camera
};

// The source of SClumpDisplayInfo (the models' clump extension).
class IClumpDisplayInfo {
public:
    virtual ~IClumpDisplayInfo() = default;
    virtual void Get(const RpClump* clump, SClumpDisplayInfo& info) = 0;
};

// The two depth-bias factors for 32-bit depth buffers ("DbgSetDepthBias32").
void SetDepthBias32(float first, float second);
void GetDepthBias32(float& first, float& second);

// The display logic: it owns the logic globals, the five render queues and
// the frame's lists. Update brings the display services up to the logic's
// state (steps 1-9); Render draws one frame in the fixed order of 30 steps
// through the display camera of the display globals, stopping a pass while
// its render switch is off. A step whose service does not exist yet does
// nothing. Times are seconds.
class CDisplayLogic final : public IDisplayLogic {
public:
    enum EQueue : uint32_t { AlphaTest, AlphaBlend, Opaque, Decal, ShadowCaster, QueueCount };
    // The high-quality-only mark of an atomic and the threshold it must be within.
    static constexpr uint32_t HighQualityMark = 0x20;
    static constexpr uint32_t DetailThreshold = 32;

    explicit CDisplayLogic(const SDisplayLogicInit& init);
    ~CDisplayLogic() override;
    CDisplayLogic(const CDisplayLogic&) = delete;
    CDisplayLogic& operator=(const CDisplayLogic&) = delete;

    void Release() override { delete this; }
    void Render(float time, IDisplayRenderCallbacks* callbacks) override;
    void Update(int32_t turn, float gameTime, float realTime) override;
    void SetFramesSeen(bool seen) override { m_framesSeen = seen; }
    std::string GetStatisticsText() const override;
    void MakeStatisticsSummary() override;
    void LogStatisticsHistory() override;

    CGlobalsLogicEx* GetLogicGlobals() const { return m_globals.get(); }

    // The visibility walk of step 10 over the camera's world (its own step, for measuring).
    void SortAtomics(RwCamera* camera);
    // The models' clump extension unless set; null: every clump has the default information.
    void SetClumpInfo(IClumpDisplayInfo* info) { m_clumpInfo = info; }
    // Called with the number of each render step (1-30) as it begins (tests).
    void SetStepObserver(void (*observer)(void* data, int32_t step), void* data);

    const CRenderQueue& GetQueue(EQueue queue) const { return *m_queues[queue]; }
    CRenderQueue& GetQueue(EQueue queue) { return *m_queues[queue]; }
    SRenderQueueShared& GetQueueShared() { return m_queueShared; }
    const std::vector<RpAtomic*>& GetParticles(int32_t list) const { return m_particles[list & 1]; }
    const std::vector<RpClump*>& GetVisibleClumps() const { return m_visibleClumps; }
    const std::vector<RpMaterial*>& GetUVMaterials() const { return m_uvMaterials; }
    float GetGameTimeStep() const { return m_gameTimeStep; }
    float GetRenderTimeStep() const { return m_renderTimeStep; }
    uint32_t GetRenderFrame() const { return m_renderFrame; }
    uint32_t GetPassMarker() const { return m_passMarker; }
    uint32_t GetDetailThreshold() const { return m_detailThreshold; }
    const float* GetLightDirection() const { return m_lightDirection; }
    const float* GetDepthBias() const { return m_depthBias; }
    uint32_t GetMorphFrame() const { return m_morphFrame; }
    // What the frames drew and how long their phases took.
    const CRenderStatistics& GetStatistics() const { return *m_statistics; }
    CRenderStatistics& GetStatistics() { return *m_statistics; }

    // The sky pass's near plane, and its far plane for a landscape of this
    // size (world units) with the sky box raised by `height`.
    static constexpr float SkyNearPlane = 10.0f;
    static float SkyFarPlane(float width, float depth, float height);
    // The four depth-bias values for a 16-bit or a deeper depth buffer.
    static void ComputeDepthBias(bool depth16, float out[4]);
    // The time each of `count` particle atomics advances by within a frame step.
    static float ParticleTime(float step, uint32_t index, uint32_t count);

private:
    bool RenderBegin(RwCamera* camera);
    bool RenderSky(RwCamera* camera);
    void RenderPasses(RwCamera* camera, float time, IDisplayRenderCallbacks* callbacks);
    void Step(int32_t step);
    void SetSharedParameters(RwCamera* camera, float time);
    void SetCameraAndFog();
    void KeepLightDirection();
    void SortSector(RpWorldSector* sector);
    void SortAtomic(RpAtomic* atomic);
    void HandleVisibleClump(RpAtomic* atomic, const SClumpDisplayInfo& info);
    void QueueVisible(RpAtomic* atomic, const SClumpDisplayInfo& info);
    bool CastsShadowFromOutside(RpAtomic* atomic, const RwSphere& sphere, const SClumpDisplayInfo& info) const;
    void AddUVMaterials(RpAtomic* atomic);
    void RenderIce(CLandscapeRegions& regions, RwCamera* camera);
    bool RenderReflection(RwCamera& reflection, RwCamera& camera, float level);
    void UpdateParticles();
    void UpdateUVAnimations();
    bool GenerateShadowMap();
    void SetFrameStates();
    void RenderObjects();
    void RenderDecals();
    void RenderAlphaBlended();
    void RenderParticles();
    void EndFrame(RwCamera* camera);
    void CountFrame();
    void ClearQueues();

    std::unique_ptr<CGlobalsLogicEx> m_globals;
    uint32_t m_passMarker = 0;
    RwCamera* m_walkCamera = nullptr;
    float m_lightDirection[3] = {0.0f, 0.0f, -1.0f};
    SRenderQueueShared m_queueShared;
    std::unique_ptr<CRenderQueue> m_queues[QueueCount];
    std::vector<RpAtomic*> m_particles[2];
    std::vector<RpClump*> m_visibleClumps;
    std::vector<RpMaterial*> m_uvMaterials;
    float m_lastGameTime = 0.0f;
    float m_lastRealTime = 0.0f;
    float m_lastRenderTime = 0.0f;
    float m_gameTimeStep = 0.0f;
    float m_renderTimeStep = 0.0f;
    uint32_t m_renderFrame = 0;
    uint32_t m_morphFrame = 0;
    float m_morphStep = 0.0f;
    std::unique_ptr<CRenderStatistics> m_statistics;
    float m_cameraPosition[3] = {};
    float m_depthBias[4] = {};
    uint32_t m_detailThreshold = DetailThreshold;
    bool m_ornamentalItemsUsed = false;
    // Step 16 drew this frame's shadow map; step 21 projects it.
    bool m_shadowMapGenerated = false;
    IClumpDisplayInfo* m_clumpInfo = nullptr;
    std::unique_ptr<CPassMarks> m_clumpMarks;
    void (*m_stepObserver)(void*, int32_t) = nullptr;
    void* m_stepObserverData = nullptr;
    bool m_framesSeen = true;
};

}  // namespace ED
