#include "display/GlobalsBase.h"

#include "display/RenderOptions.h"
#include "render/ext/Engine.h"

#include <iterator>

namespace ED {

namespace {

using S = EDisplayService;

CGlobalsBaseEx* g_displayGlobals = nullptr;

// The services the display has so far; the others stay null.
class CDefaultServiceMaker final : public IDisplayServiceMaker {
public:
    void Make(EDisplayService service, CGlobalsBaseEx& globals) override {
        switch (service) {
        case S::ResetSignal: globals.resetSignal = new QN::TSignal<bool>(); break;
        case S::RenderOptions: globals.renderOptions = new CRenderOptions(); break;
        default: break;
        }
    }
    void Destroy(EDisplayService service, CGlobalsBaseEx& globals) override {
        switch (service) {
        case S::ResetSignal: delete globals.resetSignal; globals.resetSignal = nullptr; break;
        case S::RenderOptions: delete globals.renderOptions; globals.renderOptions = nullptr; break;
        default: break;
        }
    }
};

}  // namespace

const EDisplayService CGlobalsBaseEx::Construction[] = {
    S::ResetSignal, S::World, S::EntitiesTypeFlags, S::CameraEx, S::GuiScene, S::RenderSettings,
    S::RenderOptions, S::TextureSetAndRegionGrid, S::Light, S::TerrainRenderResources,
    S::WaterRenderResources, S::WaterShoreWaves, S::OcclusionEffect, S::ResourceManager, S::OrnamentalItems,
    S::PostEffects, S::ShadowMap, S::SkyBox, S::PlayerColors, S::Auras, S::CommandAcknowledgements,
    S::WaterIceReflections, S::Synchronizer,
};

const EDisplayService CGlobalsBaseEx::Destruction[] = {
    S::Synchronizer, S::WaterIceReflections, S::CommandAcknowledgements, S::Auras, S::PlayerColors, S::SkyBox,
    S::ShadowMap, S::PostEffects, S::OrnamentalItems, S::ResourceManager, S::OcclusionEffect,
    S::WaterShoreWaves, S::WaterRenderResources, S::TerrainRenderResources, S::Light,
    S::TextureSetAndRegionGrid, S::RenderOptions, S::RenderSettings, S::GuiScene, S::CameraEx,
    S::EntitiesTypeFlags, S::World, S::ResetSignal,
};

static_assert(std::size(CGlobalsBaseEx::Construction) == static_cast<size_t>(EDisplayService::Count));
static_assert(std::size(CGlobalsBaseEx::Destruction) == static_cast<size_t>(EDisplayService::Count));

IDisplayServiceMaker& GetDefaultServiceMaker() {
    static CDefaultServiceMaker maker;
    return maker;
}

CGlobalsBaseEx::CGlobalsBaseEx(const CGlobalsBase& values, IDisplayServiceMaker& maker)
    : CGlobalsBase(values), m_maker(maker) {
    g_displayGlobals = this;
    try {
        for (EDisplayService service : Construction) {
            m_maker.Make(service, *this);
            if (service == S::World && engine)
                engine->GetScreenSize(screenWidth, screenHeight, screenDepth);
        }
    } catch (...) {
        for (EDisplayService service : Destruction)
            m_maker.Destroy(service, *this);
        g_displayGlobals = nullptr;
        throw;
    }
}

CGlobalsBaseEx::~CGlobalsBaseEx() {
    for (EDisplayService service : Destruction)
        m_maker.Destroy(service, *this);
    if (g_displayGlobals == this)
        g_displayGlobals = nullptr;
}

CGlobalsBaseEx* GetDisplayGlobals() {
    return g_displayGlobals;
}

}  // namespace ED
