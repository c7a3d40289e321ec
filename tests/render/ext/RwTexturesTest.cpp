/*
 * Checks how textures are found by name, loaded, kept and released, and what Direct3D resource
 * lies under a raster. One fixture puts in a fake image format and file service, so that any name
 * loads as a small square and a handle can be followed from unloaded to loaded to null. The other
 * mounts real sample files and reads them through D3DX. Both install process-wide services, and
 * their destructors remove them while the engine of the base fixture is still running.
 */
#include "RecordingEngine.h"

#include "core/FileSystemMgr.h"
#include "core/IDList.h"
#include "platform/devices/d3d9/D3D9.h"
#include "render/core/RwImage.h"
#include "render/core/RwRaster.h"
#include "render/core/RwTexture.h"
#include "render/core/RwWorldServices.h"
#include "render/core/d3d9/RwD3D9RasterExt.h"
#include "render/ext/DisplayServices.h"
#include "render/ext/RwTextures.h"
#include "support/Paths.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <memory>
#include <string>
#include <utility>

namespace {

using RenderExtTest::RecordingEngine;

// Names the fake image format refuses to read.
std::string g_refused;

// Any name reads as a 4 x 4 image, but the refused one.
RwImage* ReadSquare(const char* path) {
    // The empty check has to come first: searching for an empty string succeeds at position 0 and
    // would refuse every path. The match is on a part of the path, because the name arrives with
    // folders and an extension around it.
    if (!g_refused.empty() && std::string(path).find(g_refused) != std::string::npos)
        return nullptr;
    RwImage* image = RwImageCreate(4, 4, 32);
    // The stride is the length of one row in bytes, so four strides cover the whole 4 x 4 image.
    if (image && RwImageAllocatePixels(image))
        std::fill(image->pixels, image->pixels + image->stride * 4, uint8_t(0x80));
    return image;
}

// The engine with an image format "sq" whose every file exists.
class TextureManager : public RecordingEngine {
protected:
    TextureManager() {
        EXPECT_TRUE(RwImageRegisterImageFormat("sq", ReadSquare, nullptr));
        // Static, so that the pointer handed over stays valid for as long as the service may be
        // used.
        static const RwFileSystemService files = [] {
            RwFileSystemService service{};
            service.fileExists = [](const char*) -> RwBool { return 1; };
            return service;
        }();
        RwSetFileSystemService(&files);
        // The name is a global and would otherwise carry over from an earlier test.
        g_refused.clear();
    }
    ~TextureManager() override {
        // The textures must go before the base destructor shuts the engine down, since releasing
        // their rasters needs it running.
        textures.reset();
        RwSetFileSystemService(nullptr);
    }

    // Member initialisers run before the constructor body, so the manager exists before the format
    // and file service do. That works only because it loads nothing when constructed.
    std::unique_ptr<QNRw::CRwTextures> textures = std::make_unique<QNRw::CRwTextures>();
};

TEST_F(TextureManager, TheRegisteredNamesHaveHandlesThatLoadOnFirstUse) {
    for (const char* name : {"Water/ShoreWave", "Selection"}) {
        const uint32_t id = textures->GetIDManager().GetIDByName(name);
        ASSERT_NE(id, 0u) << name;
        const QN::TResourcePtr<RwTexture*> handle = textures->GetHandleAt(id);
        ASSERT_FALSE(handle.IsEmpty()) << name;
        EXPECT_EQ(handle.GetIfLoaded(), nullptr) << "nothing is loaded at construction";
        RwTexture* texture = handle.Get();
        ASSERT_NE(texture, nullptr) << name;
        EXPECT_EQ(handle.Get(), texture) << "loaded once, then cached";
    }
    // The manager takes over the ids of the static list, so an id known from the list can be used
    // with it directly.
    const QN::CStaticIDEntry* entry = QNRw::GetTextureIDList().First();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(textures->GetIDManager().GetNameByID(entry->GetID()), std::string(entry->GetName()));
    // An id that stands for nothing gives an empty handle, not a handle that fails later.
    EXPECT_TRUE(textures->GetHandleAt(9999).IsEmpty());
}

TEST_F(TextureManager, AnUnregisteredNameLoadsThroughAHandleMadeByName) {
    EXPECT_EQ(textures->GetIDManager().GetIDByName("Samples/Anything"), 0u);
    const QN::TResourcePtr<RwTexture*> handle = textures->GetHandle("Samples/Anything");
    // Asking for a handle registered the name. Lookups ignore case and treat both slashes alike,
    // so this spelling finds the same id.
    EXPECT_NE(textures->GetIDManager().GetIDByName("samples\\anything"), 0u);
    RwTexture* texture = handle.Get();
    ASSERT_NE(texture, nullptr);
    // A width of 4 shows that the texture came through ReadSquare.
    EXPECT_EQ(texture->raster->width, 4);
    // Equal proxies mean that both handles share one loaded texture, so another spelling does not
    // load it twice.
    EXPECT_EQ(textures->GetHandle("SAMPLES\\ANYTHING").GetProxy(), handle.GetProxy());
    EXPECT_TRUE(textures->GetHandle("").IsEmpty());
}

TEST_F(TextureManager, AFailedReadIsTriedAgainAtTheNextUse) {
    // The refusal lasts only until the name is cleared. The same handle then succeeds, which shows
    // that a failure is not remembered.
    g_refused = "Late";
    const QN::TResourcePtr<RwTexture*> handle = textures->GetHandle("Late");
    EXPECT_EQ(handle.Get(), nullptr);
    g_refused.clear();
    EXPECT_NE(handle.Get(), nullptr);
}

TEST_F(TextureManager, HandlesKeptElsewhereAnswerNullOnceTheManagerIsGone) {
    const QN::TResourcePtr<RwTexture*> handle = textures->GetHandle("Kept");
    ASSERT_NE(handle.Get(), nullptr);
    // The handle outlives the manager that owned its texture. It must answer null from now on, not
    // give out the freed texture or try to load it again.
    textures.reset();
    EXPECT_EQ(handle.Get(), nullptr);
    EXPECT_EQ(handle.GetIfLoaded(), nullptr);
}

TEST_F(TextureManager, ReloadLoadsAKnownNameAndIgnoresAnUnknownOne) {
    const QN::TResourcePtr<RwTexture*> handle = textures->GetHandle("Reloaded");
    EXPECT_EQ(handle.GetIfLoaded(), nullptr);
    // Reload loads the texture even though it was never used before, and finds the name whatever
    // its case.
    textures->Reload("reloaded");
    RwTexture* texture = handle.GetIfLoaded();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->refCount, 1) << "the reloaded texture replaced nothing but holds one reference";
    textures->Reload("NeverNamed");
    // Unlike GetHandle, Reload does not register a name it has not met.
    EXPECT_EQ(textures->GetIDManager().GetIDByName("NeverNamed"), 0u);
}

TEST_F(RecordingEngine, DepthFormatsWithStencilBitsAreTold) {
    EXPECT_FALSE(QNRw::RasterHasStencilFormat(nullptr));
    struct {
        D3D9::D3DFORMAT format;
        bool stencil;
    } const cases[] = {{D3D9::D3DFMT_D16, false}, {D3D9::D3DFMT_D24S8, true}, {D3D9::D3DFMT_D24X8, false}};
    for (const auto& c : cases) {
        // A depth raster over a surface of the format under test.
        RwRaster* raster = RwRasterCreate(16, 16, 0, rwRASTERTYPEZBUFFER | rwRASTERDONTALLOCATE);
        ASSERT_NE(raster, nullptr);
        D3D9::IDirect3DSurface9* surface = nullptr;
        ASSERT_EQ(Device().CreateDepthStencilSurface(16, 16, c.format, D3D9::D3DMULTISAMPLE_NONE, 0, 1, &surface,
                                                     nullptr),
                  D3D9::D3D_OK);
        RwD3D9RasterExt* ext = RwD3D9RasterGetExt(raster);
        // Puts the test surface in place of the raster's own resource and keeps the old pointer.
        // This way the format can be chosen freely, without the raster code picking one.
        D3D9::IDirect3DResource9* own = std::exchange(ext->texture, surface);
        EXPECT_EQ(QNRw::GetRasterD3DTexture(raster), surface);
        EXPECT_EQ(QNRw::RasterHasStencilFormat(raster), c.stencil) << c.format;
        // The raster gets its own resource back before it is destroyed. Otherwise it would release
        // the surface a second time and lose what it really owned.
        ext->texture = own;
        surface->Release();
        RwRasterDestroy(raster);
    }
    // A raster of size 0 x 0 must be answered without a surface to ask.
    RwRaster* empty = RwRasterCreate(0, 0, 0, rwRASTERTYPETEXTURE);
    ASSERT_NE(empty, nullptr);
    EXPECT_FALSE(QNRw::RasterHasStencilFormat(empty));
    RwRasterDestroy(empty);
}

// The sample textures of the build mounted as a folder of the core file system.
class TexturesThroughD3DX : public RecordingEngine {
protected:
    TexturesThroughD3DX() {
        files = QN::CFileSystemMgr::CreateInstance();
        const std::filesystem::path samples = QNTest::BuildDir() / "data" / "textures";
        // Sample paths such as graphics\textures\crate.dds are looked up below this folder, while
        // bare names such as cut.dds belong to the scratch folder mounted next.
        files->AddDirectory(samples.c_str(), false, {});
        files->AddDirectory(scratch.Path().c_str(), false, {});
    }
    // The body runs before the members are destroyed, so the file system lets go of the scratch
    // folder before that folder is deleted.
    ~TexturesThroughD3DX() override { QN::CFileSystemMgr::DestroyInstance(); }

    QN::CFileSystemMgr* files = nullptr;
    QNTest::TempDir scratch;
};

// The samples are square, so one side stands for both width and height; the format is that of the
// top level.
struct D3DXSample {
    const char* path;
    int32_t side;
    D3D9::D3DFORMAT format;
};

// The format follows the file: the crate stays DXT1 as dds, but becomes A8R8G8B8 as png and
// X8R8G8B8 as bmp.
TEST_F(TexturesThroughD3DX, EachSampleTextureBecomesARasterOfItsSizeAndFormat) {
    const D3DXSample samples[] = {
        {"graphics\\textures\\crate.dds", 64, D3D9::D3DFMT_DXT1},
        {"graphics\\textures\\crate.png", 64, D3D9::D3DFMT_A8R8G8B8},
        {"graphics\\textures\\crate.bmp", 64, D3D9::D3DFMT_X8R8G8B8},
        {"graphics\\textures\\Selection.dds", 64, D3D9::D3DFMT_DXT1},
        {"graphics\\textures\\Water\\ShoreWave.dds", 64, D3D9::D3DFMT_DXT5},
        {"graphics\\textures\\Samples\\Checks.dds", 32, D3D9::D3DFMT_A8R8G8B8},
        {"graphics\\textures\\Samples\\Stripes.dds", 32, D3D9::D3DFMT_R5G6B5},
        {"graphics\\textures\\Samples\\Palette.dds", 16, D3D9::D3DFMT_X8R8G8B8},
        {"graphics\\textures\\Samples\\Sky.dds", 16, D3D9::D3DFMT_A8R8G8B8},
        {"graphics\\texturesmed\\Samples\\Noise.png", 16, D3D9::D3DFMT_A8R8G8B8},
        {"graphics\\textureslow\\Samples\\Stripes.bmp", 8, D3D9::D3DFMT_X8R8G8B8},
    };
    for (const D3DXSample& sample : samples) {
        RwRaster* raster = QNRw::LoadTextureThroughD3DX(sample.path);
        ASSERT_NE(raster, nullptr) << sample.path;
        EXPECT_EQ(raster->width, sample.side) << sample.path;
        EXPECT_EQ(raster->height, sample.side) << sample.path;
        EXPECT_EQ(raster->type, rwRASTERTYPETEXTURE);
        EXPECT_EQ(raster->format & 0x0F, 0);
        D3D9::IDirect3DResource9* resource = QNRw::GetRasterD3DTexture(raster);
        ASSERT_NE(resource, nullptr);
        // The static_cast below checks nothing itself, so the type has to be confirmed first.
        ASSERT_EQ(resource->GetType(), D3D9::D3DRTYPE_TEXTURE);
        D3D9::D3DSURFACE_DESC desc;
        ASSERT_EQ(static_cast<D3D9::IDirect3DTexture9*>(resource)->GetLevelDesc(0, &desc), D3D9::D3D_OK);
        EXPECT_EQ(desc.Format, sample.format) << sample.path;
        // Direct3D 9 keeps a system copy of managed textures, so they survive a device reset
        // without being read again.
        EXPECT_EQ(desc.Pool, D3D9::D3DPOOL_MANAGED);
        EXPECT_FALSE(QNRw::RasterHasStencilFormat(raster));
        RwRasterDestroy(raster);  // releases the texture: LeakSanitizer watches
    }
}

TEST_F(TexturesThroughD3DX, MissingEmptyTruncatedAndForeignFilesGiveNull) {
    EXPECT_EQ(QNRw::LoadTextureThroughD3DX(nullptr), nullptr);
    EXPECT_EQ(QNRw::LoadTextureThroughD3DX(""), nullptr);
    EXPECT_EQ(QNRw::LoadTextureThroughD3DX("graphics\\textures\\none.dds"), nullptr);
    scratch.WriteFile("empty.dds", "");
    EXPECT_EQ(QNRw::LoadTextureThroughD3DX("empty.dds"), nullptr);
    // The extension is right but the content is not an image, so the loader has to judge by the
    // data.
    scratch.WriteFile("notes.dds", "these are no texels");
    EXPECT_EQ(QNRw::LoadTextureThroughD3DX("notes.dds"), nullptr);
    const std::string crate =
        QNTest::ReadFile(QNTest::BuildDir() / "data" / "textures" / "graphics" / "textures" / "crate.dds");
    // With an empty file the subtraction below would wrap around, and the cut file would only
    // repeat the empty case.
    ASSERT_FALSE(crate.empty());
    // The header is whole but the last 8 bytes, one DXT1 block, are gone, so the load must fail on
    // the amount of data.
    scratch.WriteFile("cut.dds", crate.substr(0, crate.size() - 8));
    EXPECT_EQ(QNRw::LoadTextureThroughD3DX("cut.dds"), nullptr);
}

TEST_F(RecordingEngine, TheD3DTextureOfATextureIsItsRastersTexture) {
    EXPECT_EQ(QNRw::GetTextureD3DTexture(nullptr), nullptr);
    RwRaster* raster = RwRasterCreate(8, 8, 32, rwRASTERTYPETEXTURE | rwRASTERFORMAT8888);
    ASSERT_NE(raster, nullptr);
    RwTexture* texture = RwTextureCreate(raster);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(QNRw::GetTextureD3DTexture(texture), QNRw::GetRasterD3DTexture(raster));
    EXPECT_NE(QNRw::GetTextureD3DTexture(texture), nullptr);
    // The texture owns the raster since its creation, so the raster must not be destroyed
    // separately.
    RwTextureDestroy(texture);

    RwRaster* held = RwRasterCreate(8, 8, 32, rwRASTERTYPETEXTURE | rwRASTERFORMAT8888);
    QNRw::DestroyRasterPtr(held);
    EXPECT_EQ(held, nullptr);
    // The first call set the pointer to null, so a repeated call has nothing to destroy and must
    // do no harm.
    QNRw::DestroyRasterPtr(held);
}

}  // namespace
