// What the display, the GUI and the media code call of the rendering engine's
// world layer and of the rendering extension: every call compiles here, the
// simple ones run.
#include "RecordingEngine.h"

#include "core/IDList.h"
#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/ext/AtomicEffectData.h"
#include "render/ext/DisplayServices.h"
#include "render/ext/DisplaySupport.h"
#include "render/ext/DynTexMgr.h"
#include "render/ext/DynamicIB16.h"
#include "render/ext/EffectOptions.h"
#include "render/ext/Effects.h"
#include "render/ext/Engine.h"
#include "render/ext/ModelLoading.h"
#include "render/ext/RwTextures.h"
#include "render/ext/ServiceAccessors.h"
#include "render/ext/VBAllocation.h"
#include "render/ext/VBBucket.h"
#include "render/ext/VBPool.h"
#include "render/ext/tools/CameraTools.h"
#include "render/ext/tools/DefCameraBehaviour.h"
#include "render/ext/tools/RpClumpRenderable.h"
#include "render/ext/tools/RwCameraHandler.h"
#include "render/ext/tools/RwPicker.h"
#include "render/ext/tools/RwPlacer.h"
#include "render/ext/tools/ToolIds.h"
#include "render/ext/tools/ToolsManager.h"
#include "render/world/RwCameraRays.h"
#include "render/world/anim/RpSkin.h"
#include "render/world/anim/RtAnim.h"
#include "render/world/hanim/RpHAnim.h"
#include "render/world/images/RtDDSTextureRead.h"
#include "render/world/matfx/RpMatFX.h"
#include "render/world/morph/RpMorph.h"
#include "render/world/objects/RpAtomic.h"
#include "render/world/objects/RpClump.h"
#include "render/world/objects/RpClumpStream.h"
#include "render/world/objects/RpLight.h"
#include "render/world/objects/RpMaterial.h"
#include "render/world/particles/RpPrtStd.h"
#include "render/world/ptank/RpPTank.h"
#include "render/world/sectors/RpWorld.h"
#include "render/world/toolkit2d/Rt2D.h"
#include "render/world/toolkit2d/Rt2DBrush.h"
#include "render/world/toolkit2d/Rt2DDevice.h"
#include "render/world/toolkit2d/Rt2DFont.h"
#include "render/world/toolkit2d/Rt2DFontModule.h"
#include "render/world/toolkit2d/Rt2DFontRead.h"
#include "render/world/toolkit2d/Rt2DFontShow.h"
#include "render/world/userdata/RpUserData.h"
#include "render/world/uvanim/RpUVAnim.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using RenderExtTest::RecordingEngine;

// The body sits in a lambda that is never called, so the test has nothing to check at run time:
// its result is that this file builds. A lambda without template parameters is still fully
// type-checked, so a renamed function, a changed parameter type or a dropped return value stops
// the build here. That is also why null worlds, clumps and frames may be passed about freely; do
// not turn the lambda into a running test without real objects.
TEST(NeighbourCalls, TheWorldAnimationAndToolkitCallsCompile) {
    const auto calls = [] {
        RpWorld* world = nullptr;
        RpClump* clump = nullptr;
        RpAtomic* atomic = nullptr;
        RwCamera* camera = nullptr;
        RwFrame* frame = nullptr;
        RpMaterial* material = nullptr;
        RwTexture* texture = nullptr;
        RwBBox box{};
        world = RpWorldCreate(&box);
        RpWorldRender(world);
        // The callback captures nothing, which lets it convert to the plain function pointer these
        // iterators take. State has to travel through the last argument instead, here null.
        // Returning the object received is the RenderWare way to ask for the next one.
        RpWorldForAllWorldSectors(world, [](RpWorldSector* sector, void*) { return sector; }, nullptr);
        RpWorldAddCamera(world, camera);
        RpWorldRemoveCamera(world, camera);
        RwCameraGetWorld(camera);
        RpWorldAddClump(world, clump);
        RpWorldRemoveClump(world, clump);
        RpClumpGetWorld(clump);
        RpWorldAddAtomic(world, atomic);
        RpWorldRemoveAtomic(world, atomic);
        RpAtomicGetWorld(atomic);
        RpLight* light = LightCreate(1);
        const RwRGBAReal colour{1.0f, 1.0f, 1.0f, 1.0f};
        RpLightSetColor(light, &colour);
        WorldAddLight(world, light);
        WorldRemoveLight(world, light);
        LightDestroy(light);
        WorldDestroy(world);

        clump = RpClumpStreamRead(nullptr);
        RpClump* copy = RpClumpClone(clump);
        RpClumpForAllAtomics(copy, [](RpAtomic* a, void*) { return a; }, nullptr);
        RpClumpRemoveAtomic(copy, atomic);
        RpClumpRender(copy);
        RpClumpDestroy(copy);
        RpAtomic* twin = AtomicClone(atomic);
        RpAtomicSetFrame(twin, frame);
        RpAtomicDefaultRender(twin);
        RpAtomicDestroy(twin);
        MaterialSetTexture(material, texture);

        RwLine line{};
        const RwV2d pixel{};
        RwCameraCalcPixelRay(camera, &line, &pixel);
        const RwPlane plane{};
        RwLineClipPlane(&line, &plane);

        RpHAnimHierarchy* hierarchy = RpHAnimFrameGetHierarchy(frame);
        RpHAnimIDGetIndex(hierarchy, RpHAnimFrameGetID(frame));
        RpHAnimHierarchyAttach(hierarchy);
        RpHAnimHierarchy* clone = RpHAnimHierarchyCreateFromHierarchy(hierarchy, 0, 36);
        RpHAnimHierarchy* sub = RpHAnimHierarchyCreateSubHierarchy(hierarchy, 1, 0, -1);
        RpHAnimHierarchyUpdateMatrices(clone);
        RpHAnimHierarchyDestroy(sub);
        RpHAnimHierarchyDestroy(clone);
        RtAnimInterpolator* interpolator = nullptr;
        RtAnimAnimation* animation = RtAnimAnimationRead("walk.anm");
        RtAnimInterpolatorSetCurrentAnim(interpolator, animation);
        RtAnimInterpolatorSetCurrentTime(interpolator, 0.0f);
        RtAnimInterpolatorAddAnimTime(interpolator, 0.1f);
        // One interpolator fills all three places because only the parameter types matter here.
        RtAnimInterpolatorBlend(interpolator, interpolator, interpolator, 0.5f);
        RtAnimAnimationDestroy(animation);
        RpSkinGeometryGetSkin(nullptr);
        RpSkinAtomicSetHAnimHierarchy(atomic, hierarchy);
        RpMorphAtomicAddTime(atomic, 0.1f);

        RpPrtStdAtomicHasEmitters(atomic);
        RpPrtStdAtomicForAllEmitters(atomic, [](RpAtomic*, RpPrtStdEmitter* e, void*) { return e; }, nullptr);
        // The time step goes in by address, unlike the plain float of the morph call above, so it
        // needs a variable of its own.
        float step = 0.1f;
        RpPrtStdAtomicUpdate(atomic, &step);
        RpAtomic* tank = RpPTankAtomicCreate(16, 0, 0);
        RpPTankArrayLock lock{};
        RpPTankAtomicLock(tank, &lock, 0, 0);
        RpPTankAtomicUnlock(tank);

        RpUVAnimMaterialIsAnimated(material);
        RpUVAnimMaterialSetCurrentTime(material, 0.0f);
        RpUVAnimMaterialAddAnimTime(material, 0.1f);
        RpUVAnimMaterialApplyInterpolators(material);
        // Both matrices are results: the call receives the addresses of these pointers and can set
        // each to a matrix of the material.
        RwMatrix* base = nullptr;
        RwMatrix* dual = nullptr;
        RpMatFXMaterialGetUVTransformMatrices(material, &base, &dual);

        // The count is read again on each turn and compared with a signed index. A string is
        // fetched only from an array whose format is 3 and which holds at least one element, so
        // that element 0 exists; the name is asked for whatever the format.
        for (int32_t i = 0; i < RpUserDataFrameCountArrays(frame); ++i) {
            RpUserDataArray* array = RpUserDataFrameGetArray(frame, i);
            if (RpUserDataArrayGetFormat(array) == 3 && RpUserDataArrayGetNumElements(array) > 0)
                RpUserDataArrayGetString(array, 0);
            RpUserDataArrayGetName(array);
        }
        RtDDSTextureRead("Selection", nullptr);

        // The toolkit calls are written in the order a caller uses them: open on a camera, set up
        // brush and layer, push a transform before changing it, and undo all of this in reverse.
        // The pop matches the push, so the identity and the scale of 2 do not outlast the drawing.
        Rt2DOpen(camera);
        Rt2DBrush* brush = Rt2DBrushCreate();
        const RwRGBA white{255, 255, 255, 255};
        Rt2DBrushSetRGBA(brush, &white, &white, &white, &white);
        Rt2DBrushSetTexture(brush, texture);
        Rt2DDeviceSetLayerDepth(1.0f);
        RwV2d origin{};
        RwV2d xStep{};
        RwV2d yStep{};
        Rt2DDeviceGetMetric(&origin, &xStep, &yStep);
        Engine2DPushTransform();
        Engine2DIdentity();
        Engine2DScale(2.0f, 2.0f);
        Rt2DFontSetPath("fonts\\");
        Rt2DFont* font = Rt2DFontRead("standard");
        // Text is measured and shown only for a font that answers 0 here. The same height goes to
        // the width query and to the drawing, so the measured width belongs to the text as shown.
        if (Engine2DFontIsFlag1(font) == 0) {
            const float height = Rt2DFontGetHeight(font);
            Rt2DFontGetStringWidth(font, "text", height);
            RwV2d position{};
            Rt2DFontShow(font, "text", height, &position, brush);
        }
        Rt2DFontDestroy(font);
        Engine2DPopTransform();
        Rt2DBrushDestroy(brush);
        Rt2DClose();
    };
    (void)calls;
}

// As in the test above, the lambda is built but not run, so the engine pointer is used without a
// null check. This one also names data members, such as the window, the two device signals and the
// fields of the atomic's effect data, so moving or renaming a field breaks the build just as a
// changed method does. The casts to void mark results that are dropped on purpose.
TEST(NeighbourCalls, TheRenderingExtensionCallsCompile) {
    const auto calls = [] {
        QNRw::IEngine* engine = QNRw::GetEngine();
        uint32_t width = 0, height = 0, depth = 0;
        engine->GetScreenSize(width, height, depth);
        (void)engine->window;
        (void)engine->deviceReleased.GetSlotCount();
        (void)engine->deviceRestored.GetSlotCount();

        QNRw::IEffects& effects = *engine->effects;
        effects.ApplyChangedOptions();
        effects.SetCameraMatrices();
        // One array of four floats serves for all three arguments; the call takes pointers to
        // them, so the compiler does not check their length.
        const float four[4] = {};
        effects.SetGlobalLight(four, four, four);
        effects.SetFog(10.0f, 100.0f);
        effects.RestoreStatesAfterEffects();
        effects.ApplyFixedFunctionLighting();
        effects.ModifySharedBoolParameter("Snow", 1);
        effects.GetOptions()->ModifyOption("GenShadowMapPlanar", 1);
        (void)effects.UsesFixedFunction();
        effects.Reload("Default");
        const QN::TResourcePtr<QNRw::CEffect*>& handle = effects.GetHandleAt(1);
        QNRw::CEffect* effect = handle.Get();
        effects.SelectForcedEffectCallbacks();
        // The end call belongs to a successful begin: when the begin answers false, nothing has to
        // be closed.
        if (QNRw::BeginForcedEffect(effect))
            QNRw::EndForcedEffect(effect);
        effects.SelectDefaultCallbacks();
        QNRw::ResetFixedFunctionStates();
        // The names form a linked list that is walked from the first entry until a null next
        // pointer; an empty list gives a null first entry and skips the loop.
        for (QN::CStaticIDEntry* name = QNRw::GetEffectRegistrationSignal().First(); name; name = name->Next())
            (void)name->GetID();

        (void)effect->GetFlags();
        (void)effect->GetPriority();
        (void)effect->shadowEffect.Get();
        (void)effect->GetD3DXEffect();
        (void)effect->GetHandle(QNRw::CEffect::HandlePlayerColor);
        if (effect->Begin()) {
            effect->BeginPass(1);
            effect->End();
        }
        // The handle is looked up by name once, yet the setters take the effect and the name
        // again. The two setters name different parameters on the same handle, which is enough for
        // checking their signatures.
        QNRw::CEffectParamHandle parameter;
        parameter.Lookup(effect, "g_TexShadowMap");
        parameter.SetTexture(effect, "g_TexShadowMap", nullptr);
        parameter.SetMatrix(effect, "g_ShadowMapTransform", nullptr);
        parameter.Clear();

        // These are the settings the pool test further down checks one by one: 16384 vertices, 12
        // buckets and the vertex format 0x252 as the last. In Direct3D 9 that format is position
        // (12 bytes), normal (12), diffuse colour (4) and two texture coordinate pairs (16), 44
        // bytes in all, so the lock below asks for exactly one vertex.
        QNRw::IVBPool* pool = QNRw::CreateVBPool(RwD3D9GetDevice(), 16384, 12, 0, 0x252);
        QNRw::CVBAllocation allocation;
        // An allocation has to be tied to a pool before it can lock: without one, Lock answers
        // null, as the last check of the pool test shows. Lock takes a size in bytes, not in
        // vertices, and Unlock follows only a lock that gave memory.
        allocation.Init(pool);
        if (void* vertices = allocation.Lock(44)) {
            (void)vertices;
            allocation.Unlock();
        }
        (void)allocation.Pool();
        (void)allocation.Buffer();
        (void)allocation.Offset();
        (void)allocation.Size();
        (void)allocation.NeedsRefill();
        (void)allocation.IsLocked();
        // The bucket can be null, for instance after a release, so it is tested before use.
        if (QNRw::CVBBucket* bucket = allocation.Bucket())
            bucket->SetLastDrawFrame(1024);
        // The allocation gives its space back before the pool it came from is released.
        allocation.Release();
        pool->Release();
        uint16_t* indices = nullptr;
        uint32_t first = 0;
        // The lock takes a count of 16-bit indices and has two results: where to write them and a
        // first index. Both are usable only when it succeeds, and only then is there something to
        // unlock.
        if (engine->dynamicIB->Lock(6, &indices, &first))
            engine->dynamicIB->Unlock();
        engine->dynamicIB->Bind();

        QNRw::DrawScreenQuad(0.0f, 0.0f, 1.0f, 1.0f, 0.0f);
        // Each creation function has its own destruction function, and the two kinds must not be
        // mixed: the camera made with a raster goes to DestroyCameraWithRaster, the one made with
        // a frame to DestroyCameraWithFrame.
        RwCamera* camera = QNRw::CreateCameraWithRaster(256);
        RwCamera* framed = QNRw::CreateCameraWithFrame();
        QNRw::DestroyCameraWithFrame(framed);
        QNRw::DestroyCameraWithRaster(camera);
        RwRaster* raster = QNRw::LoadTextureThroughD3DX("graphics\\textures\\water.dds");
        QNRw::GetRasterD3DTexture(raster);
        QNRw::DestroyRasterPtr(raster);

        RpClump* clump = QNRw::LoadClump("graphics\\models\\tree.dff", 1);
        QNRw::LoadUVAnimDictionary("graphics\\models\\water.uva");
        RpClumpForAllAtomics(clump, QNRw::SeedAtomicEmitters, nullptr);
        // The callback reports through its data argument: it gets the address of this pointer,
        // which starts as null so that a clump without atomics leaves null behind.
        RpAtomic* atomic = nullptr;
        RpClumpForAllAtomics(clump, QNRw::GetFirstAtomicCallBack, &atomic);
        QNRw::SAtomicEffectData* data = QNRw::GetAtomicEffectData(atomic);
        (void)data->effect;
        (void)data->colour;
        (void)data->uvAnimTime;
        // The player number also travels as an untyped pointer, so the compiler cannot catch a
        // variable of the wrong width here. Keep its type in step with what SetAtomicPlayer reads.
        uint8_t player = 3;
        RpClumpForAllAtomics(clump, QNRw::SetAtomicPlayer, &player);
        RpClumpForAllAtomics(clump, QNRw::SetAtomicDataFlag02, nullptr);
        RpClumpForAllAtomics(clump, QNRw::SetAtomicDataFlag04, nullptr);

        // The holder starts without a raster; CreateRaster fills it, and the caller gives it up
        // with Release.
        QNRw::IDynTexRef* holder = QNRw::CreateDynTexHolder();
        QNRw::CreateRaster(holder, 512, 256, 21, 0);
        (void)QNRw::GetHolderRaster(holder);
        holder->Release();

        EToolsManager::Startup();
        ERwTools::ICameraHandle* cameraHandle = ERwTools::GetCameraHandle();
        // The two floats are results, taken by reference: first a screen position, then the point
        // looked at, which is handed back to the setter below.
        float x = 0, y = 0;
        cameraHandle->GetScreenCoord(1.0f, 2.0f, 3.0f, x, y);
        cameraHandle->ScrollGetLookAt(x, y);
        (void)cameraHandle->RotGetAngle();
        (void)cameraHandle->ZoomGetDistance();
        (void)cameraHandle->ZoomGetAngle();
        cameraHandle->ScrollSetLookAt(x, y, false);
        (void)cameraHandle->GetLookAtChangedSignal();
        ERwTools::CRpClumpRenderable preview;
        preview.SetClump(clump, 90.0f);
        preview.SetPosition(1.0f, 2.0f, 3.0f);
        preview.SetMode(2);
        EToolsManager::Shutdown();
    };
    (void)calls;
}

// The ids are compared with literal numbers rather than with each other, so editing a constant
// fails here even if all the code using it still agrees.
TEST(NeighbourCalls, TheToolClassesAndInterfacesKeepTheirIds) {
    EXPECT_EQ(ERwTools::CRwCameraHandler::ClassId, 0x45CAFEB1u);
    EXPECT_EQ(ERwTools::CDefCameraBehaviour::ClassId, 0x45CAFEBBu);
    EXPECT_EQ(EToolsManager::InputDrivenId, 0x42713332u);
    EXPECT_EQ(ERwTools::CameraBehaviourId, 0x4271333Fu);
    EXPECT_EQ(ERwTools::CRwPicker::ClassId, 0x42BABECFu);
    EXPECT_EQ(ERwTools::CRwPlacer::ClassId, 0x41ACE4D1u);
    EXPECT_EQ(QNRw::AtomicEffectPluginID, 0x44574D02u);
}

// The first check compares addresses: both functions must return the very same list object, not
// two lists with equal contents. A name registered through one is therefore seen through the
// other.
TEST(NeighbourCalls, TheEffectRegistrationSignalIsTheEffectNameList) {
    EXPECT_EQ(&QNRw::GetEffectRegistrationSignal(), &QNRw::GetEffectIDList());
    bool found = false;
    // Once a match is found the comparison is skipped, though the walk still runs to the end.
    // Wrapping the name in a string compares the text instead of the pointers.
    for (QN::CStaticIDEntry* name = QNRw::GetEffectRegistrationSignal().First(); name; name = name->Next())
        found = found || std::string(name->GetName()) == "Default";
    EXPECT_TRUE(found);
}

// The media's texture holder on a manager of the recording engine.
class TextureHolder : public RecordingEngine {
protected:
    // The base class is constructed first, so the recording engine is up when the manager is made.
    // Destruction runs the other way round: the manager is released while the engine still exists.
    TextureHolder() : manager(QNRw::CreateDynTexMgr()) {}
    ~TextureHolder() override { manager->Release(); }

    // Owned by the fixture and given up through Release, not delete.
    QNRw::IDynTexMgr* manager;
};

// Covers success, failure and a null holder. The failing call is made on a holder that is already
// filled, which shows that a failure also removes the earlier texture and raster instead of
// leaving them in place.
TEST_F(TextureHolder, CreateRasterMakesARasterWithATextureOrLeavesTheHolderEmpty) {
    QNRw::IDynTexRef* holder = manager->CreateRef();
    ASSERT_TRUE(QNRw::CreateRaster(holder, 64, 32, 21, 0));
    RwRaster* raster = QNRw::GetHolderRaster(holder);
    ASSERT_NE(raster, nullptr);
    EXPECT_EQ(QNRw::GetHolderTexture(holder)->raster, raster);
    EXPECT_EQ(raster->width, 64);
    EXPECT_EQ(raster->height, 32);
    // The cast is unchecked and relies on the manager handing out CDynTexRef objects.
    EXPECT_FALSE(static_cast<QNRw::CDynTexRef*>(holder)->Managed());

    // A width of 0 makes the creation fail.
    EXPECT_FALSE(QNRw::CreateRaster(holder, 0, 32, 21, 0));
    EXPECT_EQ(QNRw::GetHolderTexture(holder), nullptr);
    EXPECT_EQ(QNRw::GetHolderRaster(holder), nullptr);
    holder->Release();
    EXPECT_FALSE(QNRw::CreateRaster(nullptr, 64, 32, 21, 0));
    EXPECT_EQ(QNRw::GetHolderRaster(nullptr), nullptr);
}

// The fixture brings up the core engine and a manager, but no QNRw engine object. The first check
// pins that down, since CreateDynTexHolder answers null for want of that object, whatever other
// managers exist.
TEST_F(TextureHolder, WithoutAnEngineObjectThereIsNoHolder) {
    ASSERT_EQ(QNRw::GetEngine(), nullptr);
    EXPECT_EQ(QNRw::CreateDynTexHolder(), nullptr);
}

// The display's view of the pool: five settings, allocations locked by size.
class PoolHandle : public RecordingEngine {};

// The vertex count, the bucket count and the format are all different, so swapped arguments would
// show up. No argument gives the stride of 36: it follows from format 0x152, with position 12,
// normal 12, diffuse colour 4 and one texture coordinate pair 8.
TEST_F(PoolHandle, TheFiveArgumentPoolTakesTheSettingsInTheirOrder) {
    auto* pool = static_cast<QNRw::CVBPool*>(QNRw::CreateVBPool(RwD3D9GetDevice(), 4096, 2, 0, 0x152));
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->Device(), RwD3D9GetDevice());
    EXPECT_EQ(pool->VertexCount(), 4096u);
    EXPECT_EQ(pool->Buckets().size(), 2u);
    EXPECT_EQ(pool->Stride(), 36u);
    EXPECT_EQ(pool->FVF(), 0x152u);
    QNRw::CVBAllocation allocation;
    allocation.Init(pool);
    // Three vertices of 36 bytes, 108 bytes together.
    EXPECT_NE(allocation.Lock(36 * 3), nullptr);
    EXPECT_TRUE(allocation.IsLocked());
    allocation.Unlock();
    // A finished lock leaves the contents valid. After Release they count as lost and the bucket
    // is gone, so a user must lock and write the vertices again before drawing.
    EXPECT_FALSE(allocation.NeedsRefill());
    allocation.Release();
    EXPECT_TRUE(allocation.NeedsRefill());
    EXPECT_EQ(allocation.Bucket(), nullptr);
    pool->Release();
    // Never given a pool, so the lock has nowhere to take space from and answers null.
    QNRw::CVBAllocation orphan;
    EXPECT_EQ(orphan.Lock(36), nullptr);
}

}  // namespace
