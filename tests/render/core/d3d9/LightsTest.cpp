/*
 * Drives the light slots, which give engine lights their device indices, against a recording D3D9
 * device. A fake light service supplies the light descriptions and captures the plugin callbacks,
 * so the tests construct, copy and destroy slot data themselves. Setting a light writes it to the
 * device and makes it pending; RwD3D9CommitLights then enables or disables what differs from the
 * previous commit. The service has to be in place before the plugin is attached, and the plugin
 * before a light is made.
 */
#include "DriverFixture.h"

#include "platform/devices/d3d9/recording/CallLog.h"
#include "render/core/RpLightServices.h"
#include "render/core/RwFrame.h"
#include "render/core/d3d9/RwD3D9Lights.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/core/d3d9/RwD3D9Transforms.h"

#include <cmath>
#include <cstddef>
#include <deque>
#include <vector>

namespace {

// A light of the tests: what the world plugin would report, then the plugin data.
struct FakeLight {
    // The colour channels differ (1, 0.5, 0.25), so a test reading one of them would notice a
    // swap.
    RpLightInfo info{rpLIGHTDIRECTIONAL, rpLIGHTLIGHTATOMICS, 1.0f, 0.5f, 0.25f, 0.0f, 0.0f, nullptr};
    // Room for the slot data. The fake registration returns the offset of this array, so
    // RwD3D9GetLightSlot finds the slot inside the fake light.
    alignas(8) uint8_t plugin[16] = {};
};

// Holds what the service callbacks need: the three plugin functions captured at registration, and
// the lights reported as global.
struct LightWorld {
    RwPluginObjectConstructor construct = nullptr;
    RwPluginObjectDestructor destruct = nullptr;
    RwPluginObjectCopy copy = nullptr;
    std::vector<FakeLight*> globals;
};

// Global because the service takes plain function pointers, so its lambdas cannot capture the
// fixture. The Lights constructor resets it for each test.
LightWorld g_world;

RpLight* AsLight(FakeLight& light) {
    return reinterpret_cast<RpLight*>(&light);
}

class Lights : public RenderTest::DriverFixture {
protected:
    Lights() {
        g_world = LightWorld{};
        RpLightService service{};
        service.lightInfo = [](const RpLight* light, RpLightInfo* info) {
            *info = reinterpret_cast<const FakeLight*>(light)->info;
            return true;
        };
        service.worldGlobalLight = [](int32_t index) -> RpLight* {
            // A negative index turns into a huge size_t, so it gives null just like an index past
            // the end.
            return size_t(index) < g_world.globals.size() ? AsLight(*g_world.globals[size_t(index)]) : nullptr;
        };
        service.lightRegisterPlugin = [](int32_t, uint32_t pluginID, RwPluginObjectConstructor construct,
                                         RwPluginObjectDestructor destruct, RwPluginObjectCopy copy) {
            EXPECT_EQ(pluginID, RwD3D9PluginIdLightSlot);
            g_world.construct = construct;
            g_world.destruct = destruct;
            g_world.copy = copy;
            return int32_t(offsetof(FakeLight, plugin));
        };
        RpSetLightService(&service);
    }

    // The slots are released while the service is still set, and only then is the service
    // withdrawn.
    ~Lights() override {
        RwD3D9LightSlotsRelease();
        RpSetLightService(nullptr);
    }

    // The order matters: the light maximum is set before the device opens, and attaching the
    // plugin fills the callbacks that Make calls. Eight is the limit that
    // PendingLightsAreCutToTheDeviceMaximum runs into.
    void SetUp() override {
        profile.caps.MaxActiveLights = 8;
        ASSERT_TRUE(OpenAndStart());
        ASSERT_TRUE(RwD3D9LightSlotPluginAttach());
        ASSERT_TRUE(RwD3D9LightSlotsOpen());
    }

    // Runs the captured constructor by hand, as no real light is created. The reference stays good
    // while more lights are added, because a deque does not move its elements when it grows at the
    // end.
    FakeLight& Make(int32_t kind = rpLIGHTDIRECTIONAL, float radius = 0.0f) {
        FakeLight& light = m_lights.emplace_back();
        light.info.kind = kind;
        light.info.radius = radius;
        g_world.construct(&light, offsetof(FakeLight, plugin), 16);
        return light;
    }

    // Ends only the slot data, which hands the index back. The fake light itself stays in m_lights
    // until the fixture goes.
    static void Destroy(FakeLight& light) { g_world.destruct(&light, offsetof(FakeLight, plugin), 16); }
    static int32_t Index(FakeLight& light) { return RwD3D9GetLightSlot(AsLight(light))->index; }
    // at() throws for an index the device never received, so a missing SetLight fails the test.
    const D3D9::D3DLIGHT9& DeviceLight(int32_t index) { return Recording().State().lights.at(size_t(index)).light; }
    uint64_t Count(D3D9::Call call) { return Log().CountOf(call); }

    std::deque<FakeLight> m_lights;
};

TEST_F(Lights, NewSlotsHoldNoIndexAndTheDefaultAttenuation) {
    FakeLight& light = Make();
    const RwD3D9LightSlot* slot = RwD3D9GetLightSlot(AsLight(light));
    EXPECT_EQ(slot->index, -1);
    EXPECT_EQ(slot->constant, 1.0f);
    EXPECT_EQ(slot->linear, 0.0f);
    EXPECT_EQ(slot->quadratic, 5.0f);
}

// Light c takes index 0, which a gave back, although b still holds 1. Once b and c are gone no
// index is in use and numbering starts again at 0, for d and, after d is destroyed, for e.
TEST_F(Lights, IndicesComeBackAndTheAllocatorResetsWhenAllAreBack) {
    FakeLight& a = Make();
    FakeLight& b = Make();
    RwD3D9SetDirectionalLight(AsLight(a));
    RwD3D9SetDirectionalLight(AsLight(b));
    EXPECT_EQ(Index(a), 0);
    EXPECT_EQ(Index(b), 1);
    Destroy(a);
    FakeLight& c = Make();
    RwD3D9SetDirectionalLight(AsLight(c));
    EXPECT_EQ(Index(c), 0);
    Destroy(b);
    Destroy(c);
    FakeLight& d = Make();
    RwD3D9SetDirectionalLight(AsLight(d));
    EXPECT_EQ(Index(d), 0);
    Destroy(d);
    FakeLight& e = Make();
    RwD3D9SetDirectionalLight(AsLight(e));
    EXPECT_EQ(Index(e), 0);
}

TEST_F(Lights, ACopiedLightGetsItsOwnIndex) {
    FakeLight& source = Make();
    RwD3D9SetDirectionalLight(AsLight(source));
    // The copy is deliberately not constructed, so the slot values come from the copy callback
    // alone. The index must not be carried over: two lights with one index would overwrite each
    // other on the device.
    FakeLight& copy = m_lights.emplace_back();
    g_world.copy(&copy, &source, offsetof(FakeLight, plugin), 16);
    EXPECT_EQ(Index(copy), -1);
    EXPECT_EQ(RwD3D9GetLightSlot(AsLight(copy))->quadratic, 5.0f);
    RwD3D9SetDirectionalLight(AsLight(copy));
    EXPECT_EQ(Index(copy), 1);
}

TEST_F(Lights, DirectionalLightPointsAlongItsFrame) {
    FakeLight& light = Make();
    RwFrame* frame = RwFrameCreate();
    light.info.frame = frame;
    EXPECT_TRUE(RwD3D9SetDirectionalLight(AsLight(light)));
    const D3D9::D3DLIGHT9& set = DeviceLight(0);
    EXPECT_EQ(set.Type, D3D9::D3DLIGHT_DIRECTIONAL);
    EXPECT_EQ(set.Direction.z, 1.0f);
    EXPECT_EQ(set.Diffuse.g, 0.5f);
    EXPECT_EQ(set.Diffuse.a, 1.0f);
    EXPECT_EQ(set.Ambient.a, 1.0f);
    RwFrameDestroy(frame);
}

struct LocalRow {
    const char* name;
    int32_t kind;
    float radius;
    float coneDegrees;
    // Whether the light is expected to reach the device. Where this is false, type and theta are
    // not looked at.
    bool set;
    D3D9::D3DLIGHTTYPE type;
    float theta;  // in units of phi, or -1: phi less 0.001
};

// The quadratic attenuation is the slot's 5 divided by the radius squared: 5 / (2 * 2) = 1.25. A
// point light without radius and an ambient light are refused.
TEST_F(Lights, LocalLightsByKind) {
    const LocalRow rows[] = {
        {"point", rpLIGHTPOINT, 2.0f, 0.0f, true, D3D9::D3DLIGHT_POINT, 0.0f},
        {"spot", rpLIGHTSPOT, 2.0f, 30.0f, true, D3D9::D3DLIGHT_SPOT, 1.0f},
        {"wide spot", rpLIGHTSPOT, 2.0f, 100.0f, true, D3D9::D3DLIGHT_SPOT, -1.0f},
        {"soft spot", rpLIGHTSPOTSOFT, 2.0f, 30.0f, true, D3D9::D3DLIGHT_SPOT, 0.0f},
        {"no radius", rpLIGHTPOINT, 0.0f, 0.0f, false, D3D9::D3DLIGHT_POINT, 0.0f},
        {"ambient", rpLIGHTAMBIENT, 2.0f, 0.0f, false, D3D9::D3DLIGHT_POINT, 0.0f},
    };
    for (const LocalRow& row : rows) {
        FakeLight& light = Make(row.kind, row.radius);
        light.info.coneAngle = row.coneDegrees * 3.14159265f / 180.0f;
        // Counted per row, so a refused light is also shown to make no SetLight call.
        const uint64_t before = Count(D3D9::Call::SetLight);
        EXPECT_EQ(RwD3D9SetLocalLight(AsLight(light)) != 0, row.set) << row.name;
        EXPECT_EQ(Count(D3D9::Call::SetLight) - before, row.set ? 1u : 0u) << row.name;
        if (!row.set)
            continue;
        const D3D9::D3DLIGHT9& set = DeviceLight(Index(light));
        EXPECT_EQ(set.Type, row.type) << row.name;
        EXPECT_EQ(set.Range, 2.0f) << row.name;
        EXPECT_EQ(set.Attenuation0, 1.0f) << row.name;
        EXPECT_EQ(set.Attenuation1, 0.0f) << row.name;
        EXPECT_EQ(set.Attenuation2, 1.25f) << row.name;
        EXPECT_EQ(set.Falloff, 1.0f) << row.name;
        if (row.kind == rpLIGHTPOINT)
            continue;
        // The engine's cone angle runs from the axis to the edge, while Phi spans the whole cone:
        // 30 degrees gives 60. A plain spot has Theta equal to Phi, a soft one 0, and the wide one
        // just below Phi.
        EXPECT_FLOAT_EQ(set.Phi, 2 * light.info.coneAngle) << row.name;
        EXPECT_FLOAT_EQ(set.Theta, row.theta < 0 ? set.Phi - 0.001f : row.theta * set.Phi) << row.name;
    }
    // Uses up the pending lights that the accepted rows left behind.
    RwD3D9CommitLights(1);
}

TEST_F(Lights, CommitSwitchesOnlyTheDifference) {
    FakeLight& shared = Make();
    FakeLight& other = Make();
    RwD3D9SetDirectionalLight(AsLight(shared));
    RwD3D9SetDirectionalLight(AsLight(other));
    RwD3D9CommitLights(1);
    // The second commit has the same two lights and must add no call. The third lacks one, which
    // costs a single call to disable it.
    const uint64_t enables = Count(D3D9::Call::LightEnable);
    RwD3D9SetDirectionalLight(AsLight(shared));
    RwD3D9SetDirectionalLight(AsLight(other));
    RwD3D9CommitLights(1);
    EXPECT_EQ(Count(D3D9::Call::LightEnable), enables);
    RwD3D9SetDirectionalLight(AsLight(shared));
    RwD3D9CommitLights(1);
    EXPECT_EQ(Count(D3D9::Call::LightEnable), enables + 1);
    EXPECT_FALSE(Recording().State().lights.at(size_t(Index(other))).enabled);
    EXPECT_TRUE(Recording().State().lights.at(size_t(Index(shared))).enabled);
    // Starts at 7 so that the expected 1 can only come from the cache.
    uint32_t lighting = 7;
    RwD3D9GetRenderStateCached(D3D9::D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, 1u);
    RwD3D9CommitLights(0);
    RwD3D9GetRenderStateCached(D3D9::D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, 0u);
}

TEST_F(Lights, PendingLightsAreCutToTheDeviceMaximum) {
    // All ten lights get an index and are written to the device, but only the first eight are
    // enabled; 8 and 9 stay off.
    for (int i = 0; i < 10; ++i)
        RwD3D9SetDirectionalLight(AsLight(Make()));
    RwD3D9CommitLights(1);
    EXPECT_EQ(Count(D3D9::Call::LightEnable), 8u);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(Recording().State().lights.at(i).enabled != 0, i < 8) << i;
    // An empty object next disables exactly the eight.
    RwD3D9CommitLights(1);
    EXPECT_EQ(Count(D3D9::Call::LightEnable), 16u);
}

// The sun lights atomics only, the sky both atomics and world. With the world mask just the
// ambient sky matches, and that alone still counts as success.
TEST_F(Lights, GlobalLightsByMask) {
    FakeLight& sun = Make();
    FakeLight& sky = Make(rpLIGHTAMBIENT);
    sky.info.flags = rpLIGHTLIGHTATOMICS | rpLIGHTLIGHTWORLD;
    g_world.globals = {&sun, &sky};
    EXPECT_TRUE(RwD3D9SetGlobalLights(rpLIGHTLIGHTATOMICS));
    EXPECT_EQ(Index(sun), 0);
    EXPECT_EQ(RwD3D9AmbientLightColour()[1], 0.5f);
    EXPECT_TRUE(RwD3D9SetGlobalLights(rpLIGHTLIGHTWORLD));
    EXPECT_EQ(RwD3D9AmbientLightColour()[0], 1.0f);
    sky.info.flags = rpLIGHTLIGHTATOMICS;
    // With no light matching, the ambient colour must fall back to 0 in both the stored colour and
    // the render state, not keep the sky's value from the call before.
    EXPECT_FALSE(RwD3D9SetGlobalLights(rpLIGHTLIGHTWORLD));
    EXPECT_EQ(RwD3D9AmbientLightColour()[0], 0.0f);
    uint32_t ambient = 7;
    RwD3D9GetRenderStateCached(D3D9::D3DRS_AMBIENT, &ambient);
    EXPECT_EQ(ambient, 0u);
    RwD3D9CommitLights(1);
}

}  // namespace
