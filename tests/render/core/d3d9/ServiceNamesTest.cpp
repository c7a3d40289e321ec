// Every operation and record that the world plugin, the rendering extension,
// the display, the GUI and the media subsystems name of the engine core and its
// Direct3D 9 back end is reachable by that name; the accessors under other
// names behave as the functions they forward to.

#include "render/core/RpAtomicServices.h"
#include "render/core/RpGeometry.h"
#include "render/core/RpLightServices.h"
#include "render/core/RpMaterialList.h"
#include "render/core/RpMeshBuild.h"
#include "render/core/RpMeshHeader.h"
#include "render/core/RpStripBuilder.h"
#include "render/core/RpWorldObjectServices.h"
#include "render/core/RpWorldSectorServices.h"
#include "render/core/RwArenaHeap.h"
#include "render/core/RwBBox.h"
#include "render/core/RwCPU.h"
#include "render/core/RwCamera.h"
#include "render/core/RwChunk.h"
#include "render/core/RwCoreModules.h"
#include "render/core/RwDevice.h"
#include "render/core/RwEngine.h"
#include "render/core/RwEngineAccessors.h"
#include "render/core/RwError.h"
#include "render/core/RwFPU.h"
#include "render/core/RwFrame.h"
#include "render/core/RwFrameList.h"
#include "render/core/RwFreeList.h"
#include "render/core/RwImage.h"
#include "render/core/RwImageFileHooks.h"
#include "render/core/RwImageModule.h"
#include "render/core/RwImmediate3D.h"
#include "render/core/RwMatrix.h"
#include "render/core/RwMemory.h"
#include "render/core/RwObject.h"
#include "render/core/RwObjectHasFrame.h"
#include "render/core/RwPaletteQuantizer.h"
#include "render/core/RwPipeline.h"
#include "render/core/RwPipelineBlock.h"
#include "render/core/RwPipelineHeap.h"
#include "render/core/RwPlugin.h"
#include "render/core/RwRaster.h"
#include "render/core/RwResources.h"
#include "render/core/RwSSETransforms.h"
#include "render/core/RwStream.h"
#include "render/core/RwString.h"
#include "render/core/RwStringStream.h"
#include "render/core/RwTexture.h"
#include "render/core/RwTextureModule.h"
#include "render/core/RwTypes.h"
#include "render/core/RwVector.h"
#include "render/core/RwWorldServices.h"
#include "render/core/d3d9/RwD3D9Accessors.h"
#include "render/core/d3d9/RwD3D9AtomicAllInOne.h"
#include "render/core/d3d9/RwD3D9Camera.h"
#include "render/core/d3d9/RwD3D9Converters.h"
#include "render/core/d3d9/RwD3D9DefaultRender.h"
#include "render/core/d3d9/RwD3D9DeviceCaches.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9DriverState.h"
#include "render/core/d3d9/RwD3D9FinishStart.h"
#include "render/core/d3d9/RwD3D9Im2D.h"
#include "render/core/d3d9/RwD3D9Im3D.h"
#include "render/core/d3d9/RwD3D9ImageConvert.h"
#include "render/core/d3d9/RwD3D9InstanceData.h"
#include "render/core/d3d9/RwD3D9InstanceFlags.h"
#include "render/core/d3d9/RwD3D9Instancing.h"
#include "render/core/d3d9/RwD3D9Lights.h"
#include "render/core/d3d9/RwD3D9NativeData.h"
#include "render/core/d3d9/RwD3D9NativeRaster.h"
#include "render/core/d3d9/RwD3D9NativeTexture.h"
#include "render/core/d3d9/RwD3D9Primitive.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/core/d3d9/RwD3D9RasterExt.h"
#include "render/core/d3d9/RwD3D9RasterInternal.h"
#include "render/core/d3d9/RwD3D9RenderState.h"
#include "render/core/d3d9/RwD3D9ShaderDraw.h"
#include "render/core/d3d9/RwD3D9ShaderLights.h"
#include "render/core/d3d9/RwD3D9ShaderSupport.h"
#include "render/core/d3d9/RwD3D9ShaderTransforms.h"
#include "render/core/d3d9/RwD3D9Shaders.h"
#include "render/core/d3d9/RwD3D9StateCache.h"
#include "render/core/d3d9/RwD3D9Steps.h"
#include "render/core/d3d9/RwD3D9Transforms.h"
#include "render/core/d3d9/RwD3D9VertexBufferPools.h"
#include "render/core/d3d9/RwD3D9WorldDriver.h"
#include "render/core/d3d9/RwD3D9WorldSectorAllInOne.h"
#include "DriverFixture.h"
#include "platform/devices/d3d9/recording/CallLog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

template <typename F>
const void* Address(F* function) {
    return reinterpret_cast<const void*>(function);
}

TEST(ServiceNames, EveryNamedOperationIsReachable) {
    const std::vector<const void*> operations = {
        Address(&EngineD3D9ReleaseBuffer),
        Address(&FSManagerFOpen),
        Address(&MaterialDestroy),
        Address(&RpBuildMeshAddTriangle),
        Address(&RpBuildMeshCreate),
        Address(&RpBuildMeshGenerate),
        Address(&RpD3D9GeometryGetInstanceFlags),
        Address(&RpD3D9GeometrySetInstanceFlags),
        Address(&RpD3D9WorldSectorGetInstanceFlags),
        Address(&RpD3D9WorldSectorSetInstanceFlags),
        Address(&RpGeometryAddRef),
        Address(&RpGeometryCreateEmpty),
        Address(&RpGeometryDestroy),
        Address(&RpGeometryLock),
        Address(&RpGeometryNativeDataRead),
        Address(&RpGeometryNativeDataSize),
        Address(&RpGeometryNativeDataWrite),
        Address(&RpGeometryRegisterPlugin),
        Address(&RpGeometryRegisterPluginStream),
        Address(&RpGeometryStreamRead),
        Address(&RpGeometryTriangleSetMaterial),
        Address(&RpGeometryUnlock),
        Address(&RpMaterialListDestroy),
        Address(&RpMaterialListInitialize),
        Address(&RpMeshHeaderFree),
        Address(&RpMeshHeaderStreamRead),
        Address(&RpMeshHeaderStreamSize),
        Address(&RpMeshHeaderStreamWrite),
        Address(&RpWorldPipelinesClose),
        Address(&RpWorldPipelinesOpen),
        Address(&RpWorldSectorNativeDataRead),
        Address(&RpWorldSectorNativeDataSize),
        Address(&RpWorldSectorNativeDataWrite),
        Address(&RpWorldSectorRegisterPlugin),
        Address(&RpWorldSectorRegisterPluginStream),
        Address(&RpWorldSectorRender),
        Address(&RwAlwaysTrue),
        Address(&RwCPUHasSSE),
        Address(&RwCameraBeginUpdate),
        Address(&RwCameraClear),
        Address(&RwCameraCreate),
        Address(&RwCameraDestroy),
        Address(&RwCameraEndUpdate),
        Address(&RwCameraFrustumTestSphere),
        Address(&RwCameraRegisterPlugin),
        Address(&RwCameraRegisterPluginStream),
        Address(&RwCameraSetFarClipPlane),
        Address(&RwCameraSetNearClipPlane),
        Address(&RwCameraSetProjection),
        Address(&RwCameraSetViewOffset),
        Address(&RwCameraSetViewWindow),
        Address(&RwCameraShowRaster),
        Address(&RwCameraStreamRead),
        Address(&RwD3D9AllInOneNodeGetInstanceCallBack),
        Address(&RwD3D9AllInOneNodeSetInstanceCallBack),
        Address(&RwD3D9AllInOneNodeSetLightingCallBack),
        Address(&RwD3D9AllInOneNodeSetRenderCallBack),
        Address(&RwD3D9AtomicDefaultInstanceCallBack),
        Address(&RwD3D9AtomicDefaultLightingCallBack),
        Address(&RwD3D9CameraBeginUpdate),
        Address(&RwD3D9CheckCubeTextureFormat),
        Address(&RwD3D9CheckTextureFormat),
        Address(&RwD3D9ClampTextureSize),
        Address(&RwD3D9CreateIndexBuffer),
        Address(&RwD3D9CreatePixelShader),
        Address(&RwD3D9CreateVertexBuffer),
        Address(&RwD3D9CreateVertexDeclarationCached),
        Address(&RwD3D9DecodeTexCoord),
        Address(&RwD3D9DecodeVector),
        Address(&RwD3D9DefaultRenderCallBack),
        Address(&RwD3D9DestroyInstancedData),
        Address(&RwD3D9DestroyVertexBuffer),
        Address(&RwD3D9Device),
        Address(&RwD3D9DynamicVertexBufferCreate),
        Address(&RwD3D9DynamicVertexBufferDestroy),
        Address(&RwD3D9DynamicVertexBufferLock),
        Address(&RwD3D9DynamicVertexBufferUnlock),
        Address(&RwD3D9EnableLightCached),
        Address(&RwD3D9FlushStates),
        Address(&RwD3D9GeometryAddToRestoreList),
        Address(&RwD3D9GetAtomicAllInOneNode),
        Address(&RwD3D9GetCachedVertexShader),
        Address(&RwD3D9GetCaps),
        Address(&RwD3D9GetDeclTypeSize),
        Address(&RwD3D9GetDeviceReleaseCallBack),
        Address(&RwD3D9GetDeviceRestoreCallBack),
        Address(&RwD3D9GetRenderStateCached),
        Address(&RwD3D9GetSamplerStateCached),
        Address(&RwD3D9GetTexCoordDeclType),
        Address(&RwD3D9GetTextureStageStateCached),
        Address(&RwD3D9GetTransformCached),
        Address(&RwD3D9GetVertexShaderConstantCount),
        Address(&RwD3D9GetWorldSectorAllInOneNode),
        Address(&RwD3D9IndexRange),
        Address(&RwD3D9InstanceColors),
        Address(&RwD3D9InstanceIndices),
        Address(&RwD3D9InstanceObject),
        Address(&RwD3D9InstanceTangents),
        Address(&RwD3D9InstanceTexCoords),
        Address(&RwD3D9InstanceVectors),
        Address(&RwD3D9InstanceWeights),
        Address(&RwD3D9InstancingPluginAttach),
        Address(&RwD3D9RasterConvertToPlainFormat),
        Address(&RwD3D9RasterCreateWithFormat),
        Address(&RwD3D9RasterIsCubeMap),
        Address(&RwD3D9ReleaseObject),
        Address(&RwD3D9RestoreDefaultStates),
        Address(&RwD3D9SelectRasterFormat),
        Address(&RwD3D9SelectRasterFormatForImage),
        Address(&RwD3D9SetColorFactor),
        Address(&RwD3D9SetDestBlend),
        Address(&RwD3D9SetDeviceReleaseCallBack),
        Address(&RwD3D9SetDeviceRestoreCallBack),
        Address(&RwD3D9SetDeviceTexture),
        Address(&RwD3D9SetFVFCached),
        Address(&RwD3D9SetIndicesCached),
        Address(&RwD3D9SetLightCached),
        Address(&RwD3D9SetMaterialCached),
        Address(&RwD3D9SetPixelShaderCached),
        Address(&RwD3D9SetRaster),
        Address(&RwD3D9SetRefreshRate),
        Address(&RwD3D9SetRenderStateCached),
        Address(&RwD3D9SetSamplerStateCached),
        Address(&RwD3D9SetSrcBlend),
        Address(&RwD3D9SetStreamSourceCached),
        Address(&RwD3D9SetStreamsCached),
        Address(&RwD3D9SetSurfaceProperties),
        Address(&RwD3D9SetTexture),
        Address(&RwD3D9SetTextureStageStateCached),
        Address(&RwD3D9SetTextureStageStateNow),
        Address(&RwD3D9SetTransformCached),
        Address(&RwD3D9SetVertexDeclarationCached),
        Address(&RwD3D9SetVertexShaderCached),
        Address(&RwD3D9SetVertexShaderColor),
        Address(&RwD3D9SetVertexShaderFog),
        Address(&RwD3D9SetWorldMatrixCached),
        Address(&RwD3D9SortTriangles),
        Address(&RwD3D9TextureHasAlpha),
        Address(&RwD3D9UpdateClipping),
        Address(&RwD3D9VertexShaderDrawMesh),
        Address(&RwD3D9VertexShaderGetInverseWorld),
        Address(&RwD3D9VertexShaderGetShader),
        Address(&RwD3D9VertexShaderRescaleLights),
        Address(&RwD3D9VertexShaderSetWorldMatrix),
        Address(&RwD3D9VertexShaderSetupLights),
        Address(&RwD3D9VertexShaderWriteTransforms),
        Address(&RwEngineClose),
        Address(&RwEngineDirtyFrameList),
        Address(&RwEngineGetCurrentCamera),
        Address(&RwEngineGetCurrentVideoMode),
        Address(&RwEngineGetMetrics),
        Address(&RwEngineGetNumSubSystems),
        Address(&RwEngineGetNumVideoModes),
        Address(&RwEngineGetPluginOffset),
        Address(&RwEngineGetRenderState),
        Address(&RwEngineGetSubSystemInfo),
        Address(&RwEngineGetVersion),
        Address(&RwEngineGetVideoModeInfo),
        Address(&RwEngineInit),
        Address(&RwEngineMemoryFunctions),
        Address(&RwEngineOpen),
        Address(&RwEngineRegisterPlugin),
        Address(&RwEngineSetRenderState),
        Address(&RwEngineSetSubSystem),
        Address(&RwEngineSetVideoMode),
        Address(&RwEngineStart),
        Address(&RwEngineStop),
        Address(&RwEngineStringCopy),
        Address(&RwEngineStringLength),
        Address(&RwEngineTerm),
        Address(&RwErrorGet),
        Address(&RwErrorSet),
        Address(&RwFileNameIsAbsolute),
        Address(&RwFrameAddChild),
        Address(&RwFrameCloneHierarchy),
        Address(&RwFrameCreate),
        Address(&RwFrameDestroy),
        Address(&RwFrameDestroyHierarchy),
        Address(&RwFrameForAllChildren),
        Address(&RwFrameGetDirtyFlags),
        Address(&RwFrameGetWorldMatrix),
        Address(&RwFrameListDeinitialize),
        Address(&RwFrameListStreamRead),
        Address(&RwFrameMarkDirty),
        Address(&RwFrameRegisterPlugin),
        Address(&RwFrameRegisterPluginStream),
        Address(&RwFrameRemoveChild),
        Address(&RwFrameRotate),
        Address(&RwFrameScale),
        Address(&RwFrameSetIdentity),
        Address(&RwFrameSyncDirty),
        Address(&RwFrameTransform),
        Address(&RwFrameTranslate),
        Address(&RwFrameUpdateRoots),
        Address(&RwFreeListCreateAndPreallocate),
        Address(&RwFreeListDestroy),
        Address(&RwFreeListForAllUsed),
        Address(&RwFreeListGiveBack),
        Address(&RwFreeListTake),
        Address(&RwIm2DRenderPrimitive),
        Address(&RwImageAllocatePixels),
        Address(&RwImageAlphaFromBrightness),
        Address(&RwImageApplyMask),
        Address(&RwImageCreate),
        Address(&RwImageCreateResample),
        Address(&RwImageDestroy),
        Address(&RwImageFindFileExtension),
        Address(&RwImageFindRasterFormat),
        Address(&RwImageFreePixels),
        Address(&RwImageGetPath),
        Address(&RwImageRegisterImageFormat),
        Address(&RwImageResample),
        Address(&RwImageSetFromRaster),
        Address(&RwImageSetPath),
        Address(&RwImmediate3DEnd),
        Address(&RwImmediate3DRenderIndexedPrimitive),
        Address(&RwImmediate3DTransform),
        Address(&RwMatrixCreate),
        Address(&RwMatrixDestroy),
        Address(&RwMatrixInvert),
        Address(&RwMatrixMultiply),
        Address(&RwMatrixOptimize),
        Address(&RwMatrixOrthoNormalize),
        Address(&RwMatrixRotate),
        Address(&RwMatrixScale),
        Address(&RwMatrixTransform),
        Address(&RwMatrixTranslate),
        Address(&RwMatrixUpdate),
        Address(&RwMemoryAllocate),
        Address(&RwMemoryFree),
        Address(&RwObjectRemoveFromFrame),
        Address(&RwObjectSetFrame),
        Address(&RwPipelineAddNodes),
        Address(&RwPipelineCreate),
        Address(&RwPipelineDestroy),
        Address(&RwPipelineExecute),
        Address(&RwPipelineFindNodeByName),
        Address(&RwPipelineLock),
        Address(&RwPipelineUnlock),
        Address(&RwPluginRegistryAddPlugin),
        Address(&RwPluginRegistryCopyObject),
        Address(&RwPluginRegistryDeinitObject),
        Address(&RwPluginRegistryGetPluginOffset),
        Address(&RwPluginRegistryInitObject),
        Address(&RwRasterCreate),
        Address(&RwRasterDestroy),
        Address(&RwRasterGetNumLevels),
        Address(&RwRasterLock),
        Address(&RwRasterLockPalette),
        Address(&RwRasterSetFromImage),
        Address(&RwRasterUnlock),
        Address(&RwRasterUnlockPalette),
        Address(&RwRenderStateGet),
        Address(&RwRenderStateSet),
        Address(&RwResourcesAllocateEntry),
        Address(&RwResourcesFreeEntry),
        Address(&RwStreamClose),
        Address(&RwStreamFindChunk),
        Address(&RwStreamOpen),
        Address(&RwStreamRead),
        Address(&RwStreamReadChunkHeader),
        Address(&RwStreamReadInt32),
        Address(&RwStreamSkip),
        Address(&RwStreamWrite),
        Address(&RwStreamWriteChunkHeader),
        Address(&RwStreamWriteInt32),
        Address(&RwStreamWriteReal),
        Address(&RwStringStreamRead),
        Address(&RwStringStreamSize),
        Address(&RwStringStreamWrite),
        Address(&RwTableInvSqrt),
        Address(&RwTableSqrt),
        Address(&RwTexDictionaryAddTexture),
        Address(&RwTexDictionaryCreate),
        Address(&RwTexDictionaryDestroy),
        Address(&RwTexDictionaryFindNamedTexture),
        Address(&RwTexDictionaryGetCurrent),
        Address(&RwTexDictionarySetCurrent),
        Address(&RwTextureCreate),
        Address(&RwTextureDestroy),
        Address(&RwTextureGetAutoMipmapping),
        Address(&RwTextureGetMipmapping),
        Address(&RwTextureGetReadCallBack),
        Address(&RwTextureRead),
        Address(&RwTextureRegisterPlugin),
        Address(&RwTextureSetAutoMipmapping),
        Address(&RwTextureSetMipmapping),
        Address(&RwTextureSetName),
        Address(&RwTextureSetRaster),
        Address(&RwTextureSetReadCallBack),
        Address(&RwVector2Length),
        Address(&RwVector2Normalize),
        Address(&RwVector3Normalize),
        Address(&RwVector3NormalizeQuick),
        Address(&RwVectorTransformPoint),
        Address(&RwVectorTransformPoints),
        Address(&RwVectorTransformVector),
    };
    for (const void* operation : operations)
        EXPECT_NE(operation, nullptr);
}

TEST(ServiceNames, EveryNamedRecordIsReachable) {
    const std::vector<const void*> records = {
        static_cast<const RpGeometry*>(nullptr),
        static_cast<const RpMeshHeader*>(nullptr),
        static_cast<const RpMorphTarget*>(nullptr),
        static_cast<const RpWorldSector*>(nullptr),
        static_cast<const RwBBox*>(nullptr),
        static_cast<const RwCamera*>(nullptr),
        static_cast<const RwChunkHeader*>(nullptr),
        static_cast<const RwD3D9InstancedData*>(nullptr),
        static_cast<const RwD3D9InstancedMesh*>(nullptr),
        static_cast<const RwD3D9RasterExtension*>(nullptr),
        static_cast<const RwD3D9VertexShaderDescriptor*>(nullptr),
        static_cast<const RwD3D9ViewProjectionCache*>(nullptr),
        static_cast<const RwEngineInstance*>(nullptr),
        static_cast<const RwFrame*>(nullptr),
        static_cast<const RwImage*>(nullptr),
        static_cast<const RwImmediate3DVertex*>(nullptr),
        static_cast<const RwMatrix*>(nullptr),
        static_cast<const RwPipelineNodeDefinition*>(nullptr),
        static_cast<const RwPluginRegistry*>(nullptr),
        static_cast<const RwRaster*>(nullptr),
        static_cast<const RwTexture*>(nullptr),
        static_cast<const RwV2d*>(nullptr),
        static_cast<const RwV3d*>(nullptr),
    };
    EXPECT_EQ(records.size(), 23u);
}

class Accessors : public RenderTest::DriverFixture {
protected:
    void SetUp() override { ASSERT_TRUE(OpenAndStart()); }
    static uint32_t Engine(int32_t state) {
        uint32_t value = 0;
        RwEngineGetRenderState(state, &value);
        return value;
    }
};

TEST_F(Accessors, ForwardToTheFunctionsTheyName) {
    RwFreeList* list = RwFreeListCreate(16, 8, 0, 0);
    ASSERT_NE(list, nullptr);
    void* entry = RwFreeListTake(list, 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(RwFreeListGiveBack(list, entry), list);
    RwFreeListDestroy(list);

    void* block = RwMemoryAllocate(24, 0);
    ASSERT_NE(block, nullptr);
    RwMemoryFree(block);
    EXPECT_EQ(RwEngineMemoryFunctions(), &g_rwEngineInstance->memoryFunctions);

    char copy[8] = {};
    EXPECT_EQ(RwEngineStringCopy(copy, "abc"), copy);
    EXPECT_STREQ(copy, "abc");
    EXPECT_EQ(RwEngineStringLength(copy), 3u);

    EXPECT_EQ(RwEngineGetCurrentCamera(), g_rwEngineInstance->currentCamera);
    EXPECT_EQ(RwEngineDirtyFrameList(), &g_rwEngineInstance->dirtyFrameList);
    EXPECT_EQ(RwEngineGetMetrics(), nullptr);
    EXPECT_TRUE(RwAlwaysTrue());
}

TEST_F(Accessors, BlendsAndRenderStatesGoThroughTheDriver) {
    ASSERT_TRUE(RwEngineSetRenderState(rwRENDERSTATESRCBLEND, reinterpret_cast<void*>(uintptr_t(2))));
    EXPECT_EQ(Engine(rwRENDERSTATESRCBLEND), 2u);
    ASSERT_TRUE(RwD3D9SetSrcBlend(5));
    ASSERT_TRUE(RwD3D9SetDestBlend(6));
    EXPECT_EQ(Engine(rwRENDERSTATESRCBLEND), 5u);
    uint32_t destination = 0;
    ASSERT_TRUE(RwRenderStateGet(rwRENDERSTATEDESTBLEND, &destination));
    EXPECT_EQ(destination, 6u);
    ASSERT_TRUE(RwRenderStateSet(rwRENDERSTATEDESTBLEND, reinterpret_cast<void*>(uintptr_t(1))));
    EXPECT_EQ(Engine(rwRENDERSTATEDESTBLEND), 1u);

    RwIm2DVertex strip[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0},
                             {8, 0, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                             {0, 8, 0.5f, 1, 0xFFFFFFFF, 0, 1},
                             {8, 8, 0.5f, 1, 0xFFFFFFFF, 1, 1}};
    ASSERT_TRUE(RwD3D9BeginScene());
    const uint64_t draws = Log().CountOf(D3D9::Call::DrawPrimitive);
    ASSERT_TRUE(RwIm2DRenderPrimitive(4, strip, 4));
    EXPECT_EQ(Log().CountOf(D3D9::Call::DrawPrimitive), draws + 1);
}

}  // namespace
