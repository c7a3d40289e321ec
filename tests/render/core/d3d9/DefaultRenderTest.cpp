/*
 * Drives the default render callback over hand-built instance data and checks which device states
 * each mesh is drawn with. Instance makes an entry of one-triangle meshes for a list of materials,
 * which the callback then draws. Results are read in two ways: Stage and State give the cached
 * value after the whole render, while DeviceNow and DrawStates rebuild from the call log what held
 * at each single draw. The last two tests leave the callback aside and check when clipping is
 * switched on for an atomic or a world sector.
 */
#include "GeometryWorld.h"

#include "platform/devices/d3d9/recording/CallLog.h"
#include "render/core/RwBBox.h"
#include "render/core/RwCamera.h"
#include "render/core/RwEngine.h"
#include "render/core/RwRaster.h"
#include "render/core/RwResources.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9DefaultRender.h"
#include "render/core/d3d9/RwD3D9InstanceData.h"
#include "render/core/d3d9/RwD3D9StateCache.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

using RenderTest::CountedMaterial;

// What the device held at one draw, replayed from the call log.
struct DrawState {
    // DeviceNow fills this struct by position, so the order of the fields must match its
    // initialiser.
    uint32_t colourOp0, colourArg1_0, alphaOp0, colourOp1, alphaOp1;
    uint32_t texture0;  // 1 when a texture is bound
    uint32_t shadeMode;
    uint32_t factor;
    uint32_t stageCallsBefore;  // texture-stage calls since the previous draw
};

// The atomic of these tests is its world bounding sphere.
class DefaultRender : public RenderTest::GeometryFixture {
protected:
    // Tests that loop over rows free their entry themselves. The check of m_entry needs such a
    // free to have cleared the pointer, whose address Instance hands over as the entry's owner.
    void TearDown() override {
        if (m_entry)
            RwResourcesFreeEntry(m_entry);
        for (RwTexture* texture : m_textures)
            RwTextureDestroy(texture);
    }

    // Holds one entry at a time in m_entry, so an earlier one is to be freed before the next call.
    // The entry is allocated to fit the number of materials.
    RwResEntry* Instance(const std::vector<CountedMaterial*>& materials) {
        m_entry = RwResourcesAllocateEntry(this, &m_entry, RwD3D9InstanceDataSize(uint32_t(materials.size())),
                                           nullptr);
        RwD3D9InstanceData* data = RwD3D9EntryInstanceData(m_entry);
        // Everything not set below is zero, so the data names no index buffer and the callback
        // draws unindexed.
        std::memset(static_cast<void*>(data), 0, size_t(RwD3D9InstanceDataSize(uint32_t(materials.size()))));
        data->numMeshes = uint32_t(materials.size());
        data->primitiveType = D3D9::D3DPT_TRIANGLELIST;
        RwD3D9MeshInstance* meshes = RwD3D9InstanceDataMeshes(data);
        // Mesh i is one triangle that begins at vertex 3 * i, so three meshes start at 0, 3 and 6.
        for (size_t i = 0; i < materials.size(); ++i)
            meshes[i] = {3, 0, AsMaterial(*materials[i]), 0, nullptr, uint32_t(3 * i), 3, 0, 1};
        return m_entry;
    }

    // Reads the cache, which may be ahead of the device until the states are flushed. That is
    // enough for checks made after the render.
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

    // The state the device holds now, as far as DrawState tells it (a bound texture as 1).
    DrawState DeviceNow() {
        // States set through the cache may still be waiting. Without the flush the snapshot would
        // miss them, and they would turn up later in the log as if the render had made them.
        RwD3D9FlushStates();
        const D3D9::DeviceState& device = Recording().State();
        const auto& stage0 = device.stageStates[0];
        const auto& stage1 = device.stageStates[1];
        return {stage0[D3D9::D3DTSS_COLOROP],
                stage0[D3D9::D3DTSS_COLORARG1],
                stage0[D3D9::D3DTSS_ALPHAOP],
                stage1[D3D9::D3DTSS_COLOROP],
                stage1[D3D9::D3DTSS_ALPHAOP],
                device.textures[0] ? 1u : 0u,
                device.renderStates[D3D9::D3DRS_SHADEMODE],
                device.renderStates[D3D9::D3DRS_TEXTUREFACTOR],
                0};
    }

    // The state at each draw logged from entry `from` on, starting from `start`.
    std::vector<DrawState> DrawStates(size_t from, DrawState start) {
        // The by-value start serves as the running state: each logged call updates it, and each
        // draw takes a copy. Calls for states that are not in DrawState change nothing, except
        // that the stage calls are counted.
        std::vector<DrawState> draws;
        const auto& entries = Log().Entries();
        for (size_t i = from; i < entries.size(); ++i) {
            const D3D9::CallEntry& entry = entries[i];
            const uint32_t* a = entry.args;
            if (entry.call == D3D9::Call::SetTextureStageState) {
                // Counts calls for every stage and type, also those not followed below, so that 0
                // means no stage state was set at all.
                ++start.stageCallsBefore;
                if (a[0] == 0 && a[1] == D3D9::D3DTSS_COLOROP)
                    start.colourOp0 = a[2];
                if (a[0] == 0 && a[1] == D3D9::D3DTSS_COLORARG1)
                    start.colourArg1_0 = a[2];
                if (a[0] == 0 && a[1] == D3D9::D3DTSS_ALPHAOP)
                    start.alphaOp0 = a[2];
                if (a[0] == 1 && a[1] == D3D9::D3DTSS_COLOROP)
                    start.colourOp1 = a[2];
                if (a[0] == 1 && a[1] == D3D9::D3DTSS_ALPHAOP)
                    start.alphaOp1 = a[2];
            } else if (entry.call == D3D9::Call::SetTexture && a[0] == 0) {
                // Only whether a texture is bound is kept, not which one, so a change from one
                // texture to another does not show here.
                start.texture0 = a[1] != 0;
            } else if (entry.call == D3D9::Call::SetRenderState && a[0] == D3D9::D3DRS_SHADEMODE) {
                start.shadeMode = a[1];
            } else if (entry.call == D3D9::Call::SetRenderState && a[0] == D3D9::D3DRS_TEXTUREFACTOR) {
                start.factor = a[1];
            } else if (entry.call == D3D9::Call::DrawPrimitive || entry.call == D3D9::Call::DrawIndexedPrimitive) {
                draws.push_back(start);
                // The count starts anew after each draw; the other fields carry over, as they do
                // on the device.
                start.stageCallsBefore = 0;
            }
        }
        return draws;
    }

    // The texture is kept in m_textures and destroyed in TearDown, after the entry whose materials
    // refer to it.
    RwTexture* Texture(uint32_t format) {
        RwTexture* texture = RwTextureCreate(RwRasterCreate(4, 4, 32, int32_t(rwRASTERTYPETEXTURE | format)));
        m_textures.push_back(texture);
        return texture;
    }

    RwSphere m_atomic{{0, 0, 0}, 1};
    RwResEntry* m_entry = nullptr;
    std::vector<RwTexture*> m_textures;
};

// One material colour with the stage 0 operation and texture factor expected after its draw.
struct ModeRow {
    const char* name;
    RwRGBA colour;
    uint32_t colourOp;
    uint32_t factor;
};

// Opaque white changes nothing when multiplied, so the vertex colour is simply selected. Another
// colour, or an alpha below 255, goes into the texture factor and is modulated in.
TEST_F(DefaultRender, UnlitModulatedMaterialsPickTheirStageMode) {
    // The factor packs alpha, red, green and blue from the top: alpha 128 with white becomes
    // 0x80FFFFFF. For white, the expected 0x12345678 is the value set before the draw, which shows
    // that the factor was left alone.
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
        // Frees the row's entry, since the next Instance call overwrites m_entry.
        RwResourcesFreeEntry(m_entry);
    }
}

// With neither lighting nor vertex colours there is nothing to take a colour from, so opaque black
// is put in the texture factor and selected as the second argument. The meshes are still drawn,
// one call each.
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
    // The caller's shade mode and dithering must be back after the render, whatever the path used
    // while drawing.
    EXPECT_EQ(State(D3D9::D3DRS_SHADEMODE), uint32_t(D3D9::D3DSHADE_GOURAUD));
    EXPECT_EQ(State(D3D9::D3DRS_DITHERENABLE), 1u);
}

// For a lit mesh without a texture the lighting result arrives as the diffuse colour, and stage 0
// passes it through instead of modulating it.
TEST_F(DefaultRender, LitMeshesTakeTheirSurfaceProperties) {
    CountedMaterial material;
    RwD3D9SetRenderStateCached(D3D9::D3DRS_LIGHTING, 1);
    RwD3D9DefaultRenderCallBack(Instance({&material, &material}), &m_atomic, RpObjectKindAtomic, 0x20);
    EXPECT_EQ(Log().CountOf(D3D9::Call::DrawPrimitive), 2u);
    EXPECT_EQ(Stage(0, D3D9::D3DTSS_COLOROP), uint32_t(D3D9::D3DTOP_SELECTARG2));
    EXPECT_EQ(Stage(0, D3D9::D3DTSS_COLORARG2), uint32_t(D3D9::D3DTA_DIFFUSE));
}

TEST_F(DefaultRender, WithoutAnIndexBufferEachMeshDrawsFromItsBaseVertex) {
    CountedMaterial a, b, c;
    RwD3D9SetRenderStateCached(D3D9::D3DRS_LIGHTING, 1);
    // Remembers the end of the log, so that only the calls of this render are examined.
    const size_t from = Log().Entries().size();
    RwD3D9DefaultRenderCallBack(Instance({&a, &b, &c}), &m_atomic, RpObjectKindAtomic, 0x20);
    std::vector<uint32_t> starts;
    for (size_t i = from; i < Log().Entries().size(); ++i) {
        const D3D9::CallEntry& entry = Log().Entries()[i];
        EXPECT_NE(entry.call, D3D9::Call::DrawIndexedPrimitive);
        if (entry.call == D3D9::Call::DrawPrimitive) {
            // The arguments of DrawPrimitive are logged in call order: primitive type, start
            // vertex, primitive count.
            EXPECT_EQ(entry.args[0], uint32_t(D3D9::D3DPT_TRIANGLELIST));
            EXPECT_EQ(entry.args[2], 1u);
            starts.push_back(entry.args[1]);
        }
    }
    EXPECT_EQ(starts, (std::vector<uint32_t>{0, 3, 6}));
}

// Materials of the stage-mode tests: by texture and by colour.
enum class Kind { PlainWhite, PlainRed, TexturedWhite, TexturedRed };

// A row is a sequence of meshes drawn by one callback. The order matters, because each mesh starts
// from the stage state that the one before it left.
struct StageRow {
    const char* name;
    std::vector<Kind> meshes;
};

// One stage multiplies two inputs. A texture or a factor alone fits into stage 0; with both, stage
// 0 takes texture by vertex colour and stage 1 has to multiply by the factor. Stage 1 must be
// disabled again when the next mesh needs only one of them, or that mesh would be tinted.
TEST_F(DefaultRender, StageModesFollowTextureAndFactorMeshByMesh) {
    // Indexed by Kind, so it needs one element per enumerator. The plain white one is left as
    // constructed.
    CountedMaterial materials[4];
    materials[int(Kind::PlainRed)].colour = {255, 0, 0, 255};
    materials[int(Kind::TexturedRed)].colour = {255, 0, 0, 255};
    materials[int(Kind::TexturedWhite)].texture = Texture(rwRASTERFORMAT8888);
    materials[int(Kind::TexturedRed)].texture = Texture(rwRASTERFORMAT8888);
    const StageRow rows[] = {
        {"textured factor twice, then factor", {Kind::TexturedRed, Kind::TexturedRed, Kind::PlainRed}},
        {"factor, then textured factor", {Kind::PlainRed, Kind::TexturedRed}},
        {"textured factor, then textured", {Kind::TexturedRed, Kind::TexturedWhite}},
        {"textured factor alone", {Kind::TexturedRed}},
        {"plain around textured factor", {Kind::PlainWhite, Kind::TexturedRed, Kind::PlainWhite}},
        {"textured twice", {Kind::TexturedWhite, Kind::TexturedWhite}},
    };
    RwD3D9SetRenderStateCached(D3D9::D3DRS_LIGHTING, 0);
    for (const StageRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<CountedMaterial*> meshes;
        for (Kind kind : row.meshes)
            meshes.push_back(&materials[int(kind)]);
        // Taken before the log position, since its flush may log calls of its own. The replay then
        // starts from this state and covers just the render.
        const DrawState before = DeviceNow();
        const size_t from = Log().Entries().size();
        RwD3D9DefaultRenderCallBack(Instance(meshes), &m_atomic, RpObjectKindAtomic, 0x08 | 0x04 | 0x40);
        const std::vector<DrawState> draws = DrawStates(from, before);
        ASSERT_EQ(draws.size(), row.meshes.size());
        for (size_t i = 0; i < draws.size(); ++i) {
            const Kind kind = row.meshes[i];
            const bool textured = kind == Kind::TexturedWhite || kind == Kind::TexturedRed;
            const bool factor = kind == Kind::PlainRed || kind == Kind::TexturedRed;
            const DrawState& draw = draws[i];
            EXPECT_EQ(draw.texture0, textured ? 1u : 0u) << i;
            EXPECT_EQ(draw.colourOp0, uint32_t(textured || factor ? D3D9::D3DTOP_MODULATE : D3D9::D3DTOP_SELECTARG2))
                << i;
            // The first argument is checked only where the operation uses it; SELECTARG2 ignores
            // it, so an old value there is harmless.
            if (textured || factor) {
                EXPECT_EQ(draw.colourArg1_0, uint32_t(textured ? D3D9::D3DTA_TEXTURE : D3D9::D3DTA_DIFFUSE)) << i;
            }
            const uint32_t stage1 = textured && factor ? D3D9::D3DTOP_MODULATE : D3D9::D3DTOP_DISABLE;
            EXPECT_EQ(draw.colourOp1, stage1) << i;
            EXPECT_EQ(draw.alphaOp1, stage1) << i;
            // Without a factor in use, the register may hold an earlier mesh's colour and is not
            // checked.
            if (factor) {
                EXPECT_EQ(draw.factor, 0xFFFF0000u) << i;
            }
            // A mesh of the previous mesh's mode sets no stage state.
            if (i > 0 && kind == row.meshes[i - 1]) {
                EXPECT_EQ(draw.stageCallsBefore, 0u) << i;
            }
        }
        // Stage 1 is off again after the last mesh.
        EXPECT_EQ(Stage(1, D3D9::D3DTSS_COLOROP), uint32_t(D3D9::D3DTOP_DISABLE));
        EXPECT_EQ(Stage(1, D3D9::D3DTSS_ALPHAOP), uint32_t(D3D9::D3DTOP_DISABLE));
        RwResourcesFreeEntry(m_entry);
    }
}

// The enumerators index the materials of the test below; the last one keeps its null texture.
enum class Black { AlphaTexture, OpaqueTexture, NoTexture };

// The expected list must have one entry per mesh, as it is compared with the number of draws.
struct BlackRow {
    const char* name;
    uint32_t flags;
    std::vector<Black> meshes;
    std::vector<uint32_t> textured;  // per draw: 1 when the texture is bound
};

// On the black path colour comes from the factor, so a texture matters only for its alpha. One
// with alpha stays bound and modulates stage 0's alpha; an opaque one, or one whose geometry flags
// leave texturing out, is unbound and alpha comes from the factor.
TEST_F(DefaultRender, TheBlackPathKeepsOnlyTheAlphaOfTexturesWithAlpha) {
    CountedMaterial materials[3];
    materials[int(Black::AlphaTexture)].texture = Texture(rwRASTERFORMAT8888);
    materials[int(Black::OpaqueTexture)].texture = Texture(rwRASTERFORMAT888);
    // The mixed row takes the texture off for the second mesh and needs it bound again for the
    // third, hence 1, 0, 1.
    const BlackRow rows[] = {
        {"alpha texture", 0x04, {Black::AlphaTexture}, {1}},
        {"opaque texture", 0x04, {Black::OpaqueTexture}, {0}},
        {"no texture", 0x80, {Black::NoTexture}, {0}},
        {"alpha, opaque, alpha", 0x04, {Black::AlphaTexture, Black::OpaqueTexture, Black::AlphaTexture}, {1, 0, 1}},
        {"alpha texture in an untextured format", 0x00, {Black::AlphaTexture}, {0}},
    };
    RwD3D9SetRenderStateCached(D3D9::D3DRS_LIGHTING, 0);
    RwD3D9SetRenderStateCached(D3D9::D3DRS_SHADEMODE, D3D9::D3DSHADE_GOURAUD);
    for (const BlackRow& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<CountedMaterial*> meshes;
        for (Black kind : row.meshes)
            meshes.push_back(&materials[int(kind)]);
        // A texture and a modulating alpha left over from earlier drawing.
        RwD3D9SetTexture(materials[int(Black::AlphaTexture)].texture, 0);
        RwD3D9SetTextureStageStateCached(0, D3D9::D3DTSS_ALPHAOP, D3D9::D3DTOP_MODULATE);
        // The snapshot includes the leftovers set above, so a render that failed to unbind the
        // texture or reset the alpha operation would show them at its first draw.
        const DrawState before = DeviceNow();
        const size_t from = Log().Entries().size();
        RwD3D9DefaultRenderCallBack(Instance(meshes), &m_atomic, RpObjectKindAtomic, row.flags);
        const std::vector<DrawState> draws = DrawStates(from, before);
        ASSERT_EQ(draws.size(), row.textured.size());
        for (size_t i = 0; i < draws.size(); ++i) {
            const DrawState& draw = draws[i];
            EXPECT_EQ(draw.texture0, row.textured[i]) << i;
            EXPECT_EQ(draw.alphaOp0, uint32_t(row.textured[i] ? D3D9::D3DTOP_MODULATE : D3D9::D3DTOP_SELECTARG2))
                << i;
            EXPECT_EQ(draw.colourOp0, uint32_t(D3D9::D3DTOP_SELECTARG2)) << i;
            EXPECT_EQ(draw.factor, 0xFF000000u) << i;
            EXPECT_EQ(draw.shadeMode, uint32_t(D3D9::D3DSHADE_FLAT)) << i;
        }
        // The draws themselves were flat shaded, which is enough for one colour; the caller's
        // Gouraud setting has to return afterwards.
        EXPECT_EQ(State(D3D9::D3DRS_SHADEMODE), uint32_t(D3D9::D3DSHADE_GOURAUD));
        RwResourcesFreeEntry(m_entry);
    }
}

// The sphere's centre stays at the origin, so the radius alone decides how it lies to the planes.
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
    // The centre lies at 0 - 10 = -10 from each plane. Clipping goes off only when that is below
    // minus the radius: radius 1 passes as -10 < -1, but radius 10 fails as -10 < -10 is false, so
    // touching counts as clipped. Without a camera there are no planes to test and clipping stays
    // on.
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
    // The engine must not keep the pointer, since the camera is freed when the test ends.
    g_rwEngineInstance->currentCamera = nullptr;
}

// Kept at namespace scope because the captureless lambda in the test below returns its address and
// cannot reach a local variable.
RwBBox g_sectorBox;

struct BoxRow {
    const char* name;
    bool camera;
    // The upper corner comes first and the lower one second.
    RwBBox box;
    uint32_t clipping;
};

TEST_F(DefaultRender, ASectorIsClippedUnlessItsBoxLiesWhollyInside) {
    // Starts from a copy of the current service, so that only the bounding box lookup is replaced.
    RpWorldObjectService service = RpWorldObjects();
    service.worldSectorBoundingBox = [](const void*) -> const RwBBox* { return &g_sectorBox; };
    RpSetWorldObjectService(&service);
    // The cube frustum of the atomic test; each plane's closest corner is the one along its normal.
    auto camera = std::make_unique<RwCamera>();
    const RwV3d normals[6] = {{0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    for (int i = 0; i < 6; ++i) {
        RwFrustumPlane& plane = camera->frustumPlanes[i];
        plane.plane = {normals[i], 10};
        // A zero component sets the flag too. Either corner would do for that axis, since its
        // product with the normal is zero.
        plane.closestX = normals[i].x >= 0;
        plane.closestY = normals[i].y >= 0;
        plane.closestZ = normals[i].z >= 0;
    }
    // A box is inside when its furthest corner along each normal lies below 10: 9 - 10 = -1
    // passes, 10 - 10 = 0 does not. The crossing -x row needs the lower corner, as 12 - 10 = 2 is
    // outside while its upper corner gives 5 - 10 = -5. A box wholly outside gets clipping just
    // like a crossing one.
    const BoxRow rows[] = {
        {"no camera", false, {{1, 1, 1}, {-1, -1, -1}}, 1},
        {"inside", true, {{9, 9, 9}, {-9, -9, -9}}, 0},
        {"touching", true, {{10, 1, 1}, {-1, -1, -1}}, 1},
        {"crossing +x", true, {{12, 1, 1}, {5, -1, -1}}, 1},
        {"crossing -x", true, {{-5, 1, 1}, {-12, -1, -1}}, 1},
        {"crossing -z", true, {{1, 1, 0}, {-1, -1, -11}}, 1},
        {"wholly outside", true, {{30, 1, 1}, {20, -1, -1}}, 1},
    };
    for (const BoxRow& row : rows) {
        g_rwEngineInstance->currentCamera = row.camera ? camera.get() : nullptr;
        g_sectorBox = row.box;
        // The other value first, so that each row shows its own.
        RwD3D9SetRenderStateCached(D3D9::D3DRS_CLIPPING, 1 - row.clipping);
        // The replaced lookup ignores the sector pointer it receives and answers with g_sectorBox,
        // which holds the current row's box.
        RwD3D9UpdateClipping(&g_sectorBox, RpObjectKindWorldSector);
        EXPECT_EQ(State(D3D9::D3DRS_CLIPPING), row.clipping) << row.name;
    }
    // Cleared before the camera is freed at the end of the test.
    g_rwEngineInstance->currentCamera = nullptr;
}

}  // namespace
