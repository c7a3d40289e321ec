#include "GeometryWorld.h"

#include "platform/d3d9/CallLog.h"
#include "render/core/RwCamera.h"
#include "render/core/RwEngine.h"
#include "render/core/RwResources.h"
#include "render/core/d3d9/RwD3D9DefaultRender.h"
#include "render/core/d3d9/RwD3D9InstanceData.h"
#include "render/core/d3d9/RwD3D9StateCache.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

using RenderTest::CountedMaterial;

// The atomic of these tests is its world bounding sphere.
class DefaultRender : public RenderTest::GeometryFixture {
protected:
    void TearDown() override {
        if (m_entry)
            RwResourcesFreeEntry(m_entry);
    }

    RwResEntry* Instance(const std::vector<CountedMaterial*>& materials) {
        m_entry = RwResourcesAllocateEntry(this, &m_entry, RwD3D9InstanceDataSize(uint32_t(materials.size())),
                                           nullptr);
        RwD3D9InstanceData* data = RwD3D9EntryInstanceData(m_entry);
        std::memset(static_cast<void*>(data), 0, size_t(RwD3D9InstanceDataSize(uint32_t(materials.size()))));
        data->numMeshes = uint32_t(materials.size());
        data->primitiveType = D3D9::D3DPT_TRIANGLELIST;
        RwD3D9MeshInstance* meshes = RwD3D9InstanceDataMeshes(data);
        for (size_t i = 0; i < materials.size(); ++i)
            meshes[i] = {3, 0, AsMaterial(*materials[i]), 0, nullptr, uint32_t(3 * i), 3, 0, 1};
        return m_entry;
    }

    static uint32_t Stage(uint32_t stage, uint32_t type) {
        uint32_t value = 0;
        RwD3D9GetTextureStageStateCached(stage, type, &value);
        return value;
    }

    static uint32_t State(uint32_t state) {
        uint32_t value = 0;
        RwD3D9GetRenderStateCached(state, &value);
        return value;
    }

    RwSphere m_atomic{{0, 0, 0}, 1};
    RwResEntry* m_entry = nullptr;
};

struct ModeRow {
    const char* name;
    RwRGBA colour;
    uint32_t colourOp;
    uint32_t factor;
};

TEST_F(DefaultRender, UnlitModulatedMaterialsPickTheirStageMode) {
    const ModeRow rows[] = {
        {"white", {255, 255, 255, 255}, D3D9::D3DTOP_SELECTARG2, 0x12345678},
        {"red", {255, 0, 0, 255}, D3D9::D3DTOP_MODULATE, 0xFFFF0000},
        {"translucent", {255, 255, 255, 128}, D3D9::D3DTOP_MODULATE, 0x80FFFFFF},
    };
    for (const ModeRow& row : rows) {
        CountedMaterial material;
        material.colour = row.colour;
        RwD3D9SetRenderStateCached(D3D9::D3DRS_LIGHTING, 0);
        RwD3D9SetRenderStateCached(D3D9::D3DRS_TEXTUREFACTOR, 0x12345678);
        const uint64_t draws = Log().CountOf(D3D9::Call::DrawPrimitive);
        RwD3D9DefaultRenderCallBack(Instance({&material}), &m_atomic, RpObjectKindAtomic, 0x08 | 0x40);
        EXPECT_EQ(Stage(0, D3D9::D3DTSS_COLOROP), row.colourOp) << row.name;
        EXPECT_EQ(State(D3D9::D3DRS_TEXTUREFACTOR), row.factor) << row.name;
        EXPECT_EQ(Log().CountOf(D3D9::Call::DrawPrimitive), draws + 1) << row.name;
        RwResourcesFreeEntry(m_entry);
    }
}

TEST_F(DefaultRender, UnlitUnprelitGeometryDrawsBlack) {
    CountedMaterial a, b;
    RwD3D9SetRenderStateCached(D3D9::D3DRS_LIGHTING, 0);
    RwD3D9SetRenderStateCached(D3D9::D3DRS_SHADEMODE, D3D9::D3DSHADE_GOURAUD);
    RwD3D9SetRenderStateCached(D3D9::D3DRS_DITHERENABLE, 1);
    const uint64_t draws = Log().CountOf(D3D9::Call::DrawPrimitive);
    RwD3D9DefaultRenderCallBack(Instance({&a, &b}), &m_atomic, RpObjectKindAtomic, 0x04);
    EXPECT_EQ(Log().CountOf(D3D9::Call::DrawPrimitive), draws + 2);
    EXPECT_EQ(State(D3D9::D3DRS_TEXTUREFACTOR), 0xFF000000u);
    EXPECT_EQ(Stage(0, D3D9::D3DTSS_COLORARG2), uint32_t(D3D9::D3DTA_TFACTOR));
    EXPECT_EQ(Stage(0, D3D9::D3DTSS_ALPHAOP), uint32_t(D3D9::D3DTOP_SELECTARG2));
    EXPECT_EQ(State(D3D9::D3DRS_SHADEMODE), uint32_t(D3D9::D3DSHADE_GOURAUD));
    EXPECT_EQ(State(D3D9::D3DRS_DITHERENABLE), 1u);
}

TEST_F(DefaultRender, LitMeshesTakeTheirSurfaceProperties) {
    CountedMaterial material;
    RwD3D9SetRenderStateCached(D3D9::D3DRS_LIGHTING, 1);
    RwD3D9DefaultRenderCallBack(Instance({&material, &material}), &m_atomic, RpObjectKindAtomic, 0x20);
    EXPECT_EQ(Log().CountOf(D3D9::Call::DrawPrimitive), 2u);
    EXPECT_EQ(Stage(0, D3D9::D3DTSS_COLOROP), uint32_t(D3D9::D3DTOP_SELECTARG2));
    EXPECT_EQ(Stage(0, D3D9::D3DTSS_COLORARG2), uint32_t(D3D9::D3DTA_DIFFUSE));
}

struct ClipRow {
    const char* name;
    bool camera;
    float radius;
    uint32_t clipping;
};

TEST_F(DefaultRender, ClippingIsOffOnlyWhollyInsideTheFrustum) {
    // A cube frustum: six planes at distance 10 around the origin, normals out.
    auto camera = std::make_unique<RwCamera>();
    const RwV3d normals[6] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (int i = 0; i < 6; ++i)
        camera->frustumPlanes[i].plane = {normals[i], 10};
    const ClipRow rows[] = {
        {"no camera", false, 1, 1},
        {"inside", true, 1, 0},
        {"touching", true, 10, 1},
        {"crossing", true, 12, 1},
    };
    for (const ClipRow& row : rows) {
        g_rwEngineInstance->currentCamera = row.camera ? camera.get() : nullptr;
        m_atomic.radius = row.radius;
        RwD3D9UpdateClipping(&m_atomic, RpObjectKindAtomic);
        EXPECT_EQ(State(D3D9::D3DRS_CLIPPING), row.clipping) << row.name;
    }
    g_rwEngineInstance->currentCamera = nullptr;
}

}  // namespace
