// The placement preview over the started engine: its copy of a model, world
// membership by mode, its position, the colours of a refused position, and
// that the picker never finds it.
#include "ModelLoadingTestEngine.h"

#include "render/core/RwCamera.h"
#include "render/core/RwFrame.h"
#include "render/core/RwRaster.h"
#include "render/ext/AtomicEffectData.h"
#include "render/ext/Effect.h"
#include "render/ext/EffectPipelineFFP.h"
#include "render/ext/ModelLoading.h"
#include "render/ext/tools/RpClumpRenderable.h"
#include "render/ext/tools/RwPicker.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/sectors/RpWorld.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using ERwTools::CRpClumpRenderable;

// The vector travels through the untyped data pointer, because a callback without captures is what
// converts to the plain function pointer the enumeration takes. Returning the atomic keeps the
// enumeration going; a null would end it early and leave the list short.
std::vector<RpAtomic*> Atomics(RpClump* clump) {
    std::vector<RpAtomic*> atomics;
    RpClumpForAllAtomics(
        clump,
        [](RpAtomic* atomic, void* data) {
            static_cast<std::vector<RpAtomic*>*>(data)->push_back(atomic);
            return atomic;
        },
        &atomics);
    return atomics;
}

// Counts through the same data pointer scheme as Atomics, so a preview left behind in the world,
// or added to it twice, shows up as a wrong number.
int ClumpCount(RpWorld* world) {
    int count = 0;
    RpWorldForAllClumps(
        world,
        [](RpClump* clump, void* data) {
            ++*static_cast<int*>(data);
            return clump;
        },
        &count);
    return count;
}

// A box, an emitter on a small box, and a hidden box that picking may hit.
const char* const MixedModel =
    "frame F\nframe S parent F\nframe H parent F position 3 0 0\n"
    "material M colour 255 255 255 255\ngeometry G normals uvsets 1\nbox G M 0.5 0.5 0.5\n"
    "geometry P\nbox P M 0.05 0.05 0.05\n"
    "atomic F G\natomic S P flags 4\n"
    "emitter S\nparticle seed 1 max 16 batch 8 count 2 0 gap 0.1 0 life 1 0\n"
    "atomic H G flags 1\n";

// Owns everything a case puts into the world: loaded clumps are noted in a list, the renderable is
// held by pointer, and the teardown takes them out in an order that keeps the world alive until
// last.
class ClumpRenderable : public ModelLoadingTest::Engine {
protected:
    void SetUp() override {
        StartEngine();
        // The upper corner comes first in an RwBBox, so this is a cube from -100 to 100 on each
        // axis, which leaves room for the origin and for all frames used below.
        const RwBBox box = {{100, 100, 100}, {-100, -100, -100}};
        world = RpWorldCreate(&box);
        ASSERT_NE(world, nullptr);
        crate = LoadSample("Crate");
        ASSERT_NE(crate, nullptr);
    }
    void TearDown() override {
        // The callbacks go first: one of them refers to a local vector of its test, which no
        // longer exists by now, so nothing later in the teardown may reach it.
        ERwTools::SetRenderableDisplay({});
        // Destroyed while the world still stands, since its copy may still be a member of it.
        renderable.reset();
        for (RpClump* clump : clumps) {
            // A case may have added a loaded clump itself, as the picking case does with the
            // crate, so membership is ended before the clump is freed.
            if (RpClumpGetWorld(clump))
                RpWorldRemoveClump(RpClumpGetWorld(clump), clump);
            RpClumpDestroy(clump);
        }
        if (camera) {
            RpWorldRemoveCamera(world, camera);
            // The frame buffer is a member of this fixture and not a raster the engine allocated,
            // so the camera lets go of it before it is destroyed.
            camera->frameBuffer = nullptr;
            RwCameraDestroy(camera);
        }
        WorldDestroy(world);
    }

    // Loads by bare model name and notes each clump that did load for the teardown, so callers
    // must not destroy it themselves. A failed load gives null and is not noted.
    RpClump* Load(const std::string& name) {
        RpClump* clump = QNRw::LoadClump(("Data\\Graphics\\Models\\" + name + ".dff").c_str(), 0);
        if (clump)
            clumps.push_back(clump);
        return clump;
    }
    RpClump* LoadSample(const std::string& name) {
        WriteSampleModel(name);
        return Load(name);
    }
    // Turns a textual description into model bytes, writes them where Load looks and loads them.
    // The checks are EXPECT and not ASSERT, because a fatal assertion can only be used in a
    // function that returns void; a bad description therefore still runs on to Load, and callers
    // check for null.
    RpClump* LoadWritten(const std::string& name, const std::string& description) {
        QNTools::CModelDescription model;
        std::string error;
        EXPECT_TRUE(QNTools::ParseModelDescription(description, model, error)) << error;
        const std::string bytes = QNTools::WriteModel(model, error);
        EXPECT_FALSE(bytes.empty()) << error;
        // The file is written in lower case with forward slashes, while Load asks for it in mixed
        // case with backslashes, so the lookup has to treat both spellings as one file.
        dir.WriteFile("data/graphics/models/" + name + ".dff", bytes);
        return Load(name);
    }

    // The shared parameter `name` of the atomic's effect as it was last set.
    std::array<float, 4> Parameter(RpAtomic* atomic, QNRw::CEffect::Handle name) {
        // No colour expected below has a component of -1, so a parameter that could not be read
        // fails the comparison instead of passing as zero.
        std::array<float, 4> values{-1, -1, -1, -1};
        QNRw::CEffect* effect = QNRw::GetAtomicEffectData(atomic)->effect.Get();
        EXPECT_NE(effect, nullptr);
        if (effect)
            effect->GetD3DXEffect()->GetFloatArray(effect->GetHandle(name), values.data(), 4);
        return values;
    }

    RpWorld* world = nullptr;
    RwCamera* camera = nullptr;
    // Stands in for a frame buffer in the picking case, which fills in no more than its size.
    RwRaster raster;
    RpClump* crate = nullptr;
    std::vector<RpClump*> clumps;
    // Built together with the fixture, before SetUp starts the engine. Holding it by pointer lets
    // a case end it early and look at what remains.
    std::unique_ptr<CRpClumpRenderable> renderable = std::make_unique<CRpClumpRenderable>();
};

TEST_F(ClumpRenderable, ShowsItsCopyOnlyWhileItHasAWorldAndAShownMode) {
    EXPECT_EQ(renderable->GetMode(), 0u);
    EXPECT_EQ(renderable->GetClump(), nullptr);
    renderable->SetClump(crate, 0);
    RpClump* copy = renderable->GetClump();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, crate);
    // The mode is kept although there is no world yet; the copy joins only once SetWorld supplies
    // one.
    renderable->SetMode(2);
    EXPECT_EQ(renderable->GetMode(), 2u);
    EXPECT_EQ(RpClumpGetWorld(copy), nullptr);
    renderable->SetWorld(world);
    EXPECT_EQ(RpClumpGetWorld(copy), world);
    renderable->SetMode(0);
    EXPECT_EQ(RpClumpGetWorld(copy), nullptr);
    renderable->SetMode(1);
    EXPECT_EQ(RpClumpGetWorld(copy), world);

    // Taking the world away also puts the mode back to 0, so a later SetWorld alone would not show
    // the copy again.
    renderable->SetWorld(nullptr);
    EXPECT_EQ(RpClumpGetWorld(copy), nullptr);
    EXPECT_EQ(renderable->GetMode(), 0u);
    EXPECT_EQ(RpClumpGetWorld(crate), nullptr);
}

TEST_F(ClumpRenderable, ANewClumpReplacesTheShownCopyInTheWorld) {
    // World and mode are set before there is a clump, so SetClump itself has to add the new copy.
    renderable->SetWorld(world);
    renderable->SetMode(1);
    renderable->SetClump(crate, 0);
    RpClump* first = renderable->GetClump();
    EXPECT_EQ(RpClumpGetWorld(first), world);
    std::vector<RpClump*> removedAuras;
    ERwTools::SetRenderableDisplay({nullptr, [&removedAuras](RpClump* clump) { removedAuras.push_back(clump); }});
    renderable->SetClump(crate, 45);
    // The removal callback names the old copy exactly once, and by its address alone: the vector
    // compares pointers and never looks into the clump.
    EXPECT_EQ(removedAuras, std::vector<RpClump*>{first});
    RpClump* second = renderable->GetClump();
    EXPECT_EQ(RpClumpGetWorld(second), world);
    EXPECT_EQ(CRpClumpRenderable::FindOwner(second), renderable.get());
    EXPECT_EQ(ClumpCount(world), 1);

    renderable.reset();
    // Only the address of the copy is looked up here, which shows that the owner's entry went away
    // with the renderable.
    EXPECT_EQ(CRpClumpRenderable::FindOwner(second), nullptr);
    EXPECT_EQ(ClumpCount(world), 0);
}

TEST_F(ClumpRenderable, TheCopyLosesEmittersHiddenAtomicsAndCollisionAndDrawsWithTheEmissiveEffect) {
    RpClump* source = LoadWritten("Mixed", MixedModel);
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(Atomics(source).size(), 3u);
    renderable->SetClump(source, 0);
    const std::vector<RpAtomic*> copy = Atomics(renderable->GetClump());
    // Of the three atomics, the one on S shares its frame with the emitter and the one on H has
    // flags 1, collision without rendering. Only the one on F, with the default flags, is left.
    ASSERT_EQ(copy.size(), 1u);
    RpAtomic* atomic = copy[0];
    // Masking with both bits checks two things at once: rendering must be on and collision off.
    EXPECT_EQ(atomic->object.object.flags & (rpATOMICCOLLISIONTEST | rpATOMICRENDER), rpATOMICRENDER);
    EXPECT_EQ(atomic->renderCallBack, ERwTools::RenderableAtomicRenderCallBack);
    QNRw::CEffect* effect = QNRw::GetAtomicEffectData(atomic)->effect.Get();
    ASSERT_NE(effect, nullptr);
    EXPECT_STREQ(effect->GetName(), "SimpleObjectEmissive");
    EXPECT_EQ(atomic->pipeline, QNRw::GetEngine()->effects->GetPipelineFFP()->GetAtomicPipeline());
    // The source is untouched.
    EXPECT_EQ(Atomics(source).size(), 3u);
    EXPECT_EQ(Atomics(source)[0]->object.object.flags & rpATOMICCOLLISIONTEST, rpATOMICCOLLISIONTEST);
}

TEST_F(ClumpRenderable, SetPositionPutsTheLocalPositionThereWhateverItWas) {
    renderable->SetPosition(1, 2, 3);  // no clump: nothing
    renderable->SetClump(crate, 90);
    // Set twice with the same values: if the call moved the frame by an offset, the second one
    // would end at 20, 40, 0.
    renderable->SetPosition(10, 20, 0);
    renderable->SetPosition(10, 20, 0);
    // The modelling matrix is the frame's own, relative to its parent, so no world matrix has to
    // be brought up to date before reading it.
    const RwV3d& at = renderable->GetFrame()->modelling.pos;
    EXPECT_FLOAT_EQ(at.x, 10);
    EXPECT_FLOAT_EQ(at.y, 20);
    EXPECT_FLOAT_EQ(at.z, 0);
    // Turned a quarter about z: x goes to y.
    EXPECT_NEAR(renderable->GetFrame()->modelling.right.y, 1.0f, 1e-5f);
}

// One row of the colour table: the mode, whether a colour callback is installed, and the two
// colours the effect must then hold, as floats from 0 to 1.
struct ColourCase {
    uint32_t mode;
    bool display;
    std::array<float, 4> modulate;
    std::array<float, 4> emissive;
};

// The base fixture already is a testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ClumpRenderableColours : public ClumpRenderable, public testing::WithParamInterface<ColourCase> {};

TEST_P(ClumpRenderableColours, TheEffectGetsTheModesColours) {
    const ColourCase& c = GetParam();
    if (c.display)
        ERwTools::SetRenderableDisplay({[](uint8_t modulate[4], uint8_t emissive[4]) {
                                            // The alpha bytes 77 and 99 are chosen to be noticed:
                                            // the expected alphas are 1 and 0, so neither may get
                                            // through from the callback.
                                            const uint8_t m[4] = {255, 0, 0, 77};
                                            const uint8_t e[4] = {64, 0, 0, 99};
                                            std::memcpy(modulate, m, 4);
                                            std::memcpy(emissive, e, 4);
                                            return true;
                                        },
                                        nullptr});
    renderable->SetClump(crate, 0);
    renderable->SetMode(c.mode);
    RpAtomic* atomic = Atomics(renderable->GetClump())[0];
    // Drawing is what sets the parameters, so the callback has to run before they are read back.
    EXPECT_EQ(atomic->renderCallBack(atomic), atomic);
    const std::array<float, 4> modulate = Parameter(atomic, QNRw::CEffect::HandleMaterialDiffuseAmbient);
    const std::array<float, 4> emissive = Parameter(atomic, QNRw::CEffect::HandleMaterialEmissive);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(modulate[i], c.modulate[i], 1e-3f) << i;
        EXPECT_NEAR(emissive[i], c.emissive[i], 1e-3f) << i;
    }
}

// Only mode 2 with a callback takes its colours, where the emissive red 64 becomes 64 / 255 =
// 0.251. Mode 1 ignores the callback, and mode 2 without one has nothing to ask; both fall back to
// white and no emissive.
INSTANTIATE_TEST_SUITE_P(
    Modes, ClumpRenderableColours,
    testing::Values(ColourCase{2, true, {1, 0, 0, 1}, {0.251f, 0, 0, 0}}, ColourCase{1, true, {1, 1, 1, 1}, {0, 0, 0, 0}},
                    ColourCase{2, false, {1, 1, 1, 1}, {0, 0, 0, 0}}));

TEST_F(ClumpRenderable, AHiddenRenderableDrawsNothing) {
    // The mode is left at 0, so the copy exists and can be passed in, yet each way of drawing it
    // refuses; the render callback answers null instead of the atomic.
    renderable->SetClump(crate, 0);
    RpAtomic* atomic = Atomics(renderable->GetClump())[0];
    EXPECT_FALSE(renderable->RenderAtomic(atomic));
    EXPECT_EQ(atomic->renderCallBack(atomic), nullptr);
    EXPECT_FALSE(renderable->Render());
}

TEST_F(ClumpRenderable, PickingFindsTheModelButNeverThePreviewOverIt) {
    camera = RwCameraCreate();
    std::memset(&raster, 0, sizeof raster);
    raster.width = 100;
    raster.height = 100;
    camera->frameBuffer = &raster;
    // Both ends of the frustum get the same square, at z 10 and z -10, so the view volume is a box
    // and the picking line runs parallel to z. Pixel 50, 50 is the middle of the 100 x 100 raster
    // and so meets x 0, y 0.
    const float xs[4] = {-10, 10, 10, -10};
    const float ys[4] = {10, 10, -10, -10};
    for (int i = 0; i < 4; ++i) {
        camera->frustumCorners[i] = {xs[i], ys[i], 10};
        camera->frustumCorners[i + 4] = {xs[i], ys[i], -10};
    }
    RpWorldAddCamera(world, camera);
    ERwTools::CRwPicker picker;
    renderable->SetWorld(world);
    renderable->SetMode(1);
    renderable->SetClump(crate, 0);
    // First the preview is alone in the world and must not be hit. Then the crate joins at the
    // same place, and the pick has to pass over the preview and answer the crate's own atomic.
    EXPECT_EQ(picker.Pick(camera, 50, 50, nullptr), nullptr);
    RpWorldAddClump(world, crate);
    RpAtomic* hit = picker.Pick(camera, 50, 50, nullptr);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->clump, crate);
}

}  // namespace
