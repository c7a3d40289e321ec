/*
 * Checks how CGlobalsBaseEx brings its display services up and down. Its constructor asks a maker
 * for one service after another and its destructor has them destroyed in reverse; the makers here
 * record those calls, and one of them throws partway. Meanwhile GetDisplayGlobals shows from when
 * to when the globals are reachable as the singleton. One test passes no maker and looks at which
 * services exist without an engine.
 */
#include "display/GlobalsBase.h"
#include "display/RenderOptions.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ED::EDisplayService;
using S = EDisplayService;

// Records the order in which the globals make and destroy their services.
class CRecordingMaker : public ED::IDisplayServiceMaker {
public:
    void Make(EDisplayService service, ED::CGlobalsBaseEx& globals) override {
        made.push_back(service);
        // Overwritten by each call, so it ends with the answer for the last service made. Services
        // may look up the globals while being built, so the singleton has to be set by then.
        singletonWhileMaking = ED::GetDisplayGlobals() == &globals;
    }
    void Destroy(EDisplayService service, ED::CGlobalsBaseEx&) override { destroyed.push_back(service); }

    std::vector<EDisplayService> made;
    std::vector<EDisplayService> destroyed;
    bool singletonWhileMaking = false;
};

TEST(DisplayGlobals, TheTwentyThreeServicesAreMadeAndDestroyedInTheirOrders) {
    // Declared outside the inner block because the globals' destructor still calls it, and its
    // lists are read after that.
    CRecordingMaker maker;
    {
        ED::CGlobalsBaseEx globals(ED::CGlobalsBase{}, maker);
        EXPECT_TRUE(maker.singletonWhileMaking);
        EXPECT_EQ(ED::GetDisplayGlobals(), &globals);
    }
    EXPECT_EQ(ED::GetDisplayGlobals(), nullptr);
    const std::vector<EDisplayService> made = {
        S::ResetSignal, S::World, S::EntitiesTypeFlags, S::CameraEx, S::GuiScene, S::RenderSettings,
        S::RenderOptions, S::TextureSetAndRegionGrid, S::Light, S::TerrainRenderResources,
        S::WaterRenderResources, S::WaterShoreWaves, S::OcclusionEffect, S::ResourceManager, S::OrnamentalItems,
        S::PostEffects, S::ShadowMap, S::SkyBox, S::PlayerColors, S::Auras, S::CommandAcknowledgements,
        S::WaterIceReflections, S::Synchronizer};
    // The exact reverse of the list above, so a service can rely on those made before it until it
    // is gone itself. A new service needs its place in both lists.
    const std::vector<EDisplayService> destroyed = {
        S::Synchronizer, S::WaterIceReflections, S::CommandAcknowledgements, S::Auras, S::PlayerColors, S::SkyBox,
        S::ShadowMap, S::PostEffects, S::OrnamentalItems, S::ResourceManager, S::OcclusionEffect,
        S::WaterShoreWaves, S::WaterRenderResources, S::TerrainRenderResources, S::Light,
        S::TextureSetAndRegionGrid, S::RenderOptions, S::RenderSettings, S::GuiScene, S::CameraEx,
        S::EntitiesTypeFlags, S::World, S::ResetSignal};
    EXPECT_EQ(maker.made, made);
    EXPECT_EQ(maker.destroyed, destroyed);
}

TEST(DisplayGlobals, TheValuesAreCopiedAndTheServicesNotBuiltYetStayNull) {
    ED::CGlobalsBase values;
    // These ints lend their addresses as distinct pointers to compare. Nothing may be called
    // through them.
    int animationIds = 0, terrain = 0;
    values.animationIds = reinterpret_cast<QN::IIDManager*>(&animationIds);
    values.terrainView = &terrain;
    ED::CGlobalsBaseEx globals(values);
    EXPECT_EQ(globals.animationIds, values.animationIds);
    EXPECT_EQ(globals.terrainView, &terrain);
    ASSERT_NE(globals.resetSignal, nullptr);
    ASSERT_NE(globals.renderOptions, nullptr);
    EXPECT_EQ(globals.renderOptions->GetEffective()[ED::CRenderOptions::ShadowMapSize], 2);
    ASSERT_NE(globals.renderSettings, nullptr);
    ASSERT_NE(globals.entitiesTypeFlags, nullptr);
    // What draws needs an engine.
    EXPECT_EQ(globals.cameraEx, nullptr);
    EXPECT_EQ(globals.guiScene, nullptr);
    EXPECT_EQ(globals.synchronizer, nullptr);
    EXPECT_EQ(globals.world, nullptr);
    EXPECT_EQ(globals.postEffects, nullptr);
    // The light and the sky box keep the scripts' values without an engine.
    EXPECT_NE(globals.light, nullptr);
    EXPECT_NE(globals.skyBox, nullptr);
    EXPECT_EQ(globals.screenDepth, 0u);
}

// A failing service leaves no globals behind: what was made is destroyed.
class CThrowingMaker : public CRecordingMaker {
public:
    // Records first and throws afterwards, so Light, the ninth service, still appears in the list
    // of those made.
    void Make(EDisplayService service, ED::CGlobalsBaseEx& globals) override {
        CRecordingMaker::Make(service, globals);
        if (service == S::Light)
            throw 1;
    }
};

TEST(DisplayGlobals, AServiceThatThrowsLeavesNoSingleton) {
    CThrowingMaker maker;
    EXPECT_THROW(ED::CGlobalsBaseEx(ED::CGlobalsBase{}, maker), int);
    EXPECT_EQ(ED::GetDisplayGlobals(), nullptr);
    // Destroy is called for all 23 services although making stopped at the ninth. A maker
    // therefore has to accept a Destroy for a service it never made.
    EXPECT_EQ(maker.destroyed.size(), 23u);
}

}  // namespace
