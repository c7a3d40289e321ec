/*
 * Brings up the GUI engine once per process and lets a harness swap the files it reads between
 * inputs. A harness calls Start first and goes on only if it answers true, fills the shared
 * Files(), calls ResetManagers when resources must be read anew, and draws while a CFrame is
 * alive. File reads go through the registered engine file system and the file-system manager to
 * CMount, which looks each path up in Files().
 */
#pragma once

#include "core/FileSystem.h"
#include "core/FileSystemMgr.h"
#include "core/MemoryStream.h"
#include "core/TextFunctions.h"
#include "gui/engine/Engine.h"
#include "gui/engine/FontManager.h"
#include "gui/engine/Renderer.h"
#include "gui/engine/TextureManager.h"
#include "platform/devices/d3d9/AdapterProfile.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/os/win32/Window.h"
#include "render/core/RwCamera.h"
#include "render/core/RwEngine.h"
#include "render/core/RwFrame.h"
#include "render/core/RwImage.h"
#include "render/core/RwMemory.h"
#include "render/core/RwRaster.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "render/ext/EngineFileSystem.h"
#include "render/world/PluginAttach.h"
#include "render/world/fs/RtFSManager.h"
#include "render/world/images/RtBMPImage.h"
#include "render/world/images/RtPNGImage.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

// The GUI engine on the rendering engine over the recording device (textures
// at most 256 pixels a side), a camera of 256 x 192 and files from memory,
// for the harnesses of the GUI's readers and text drawing.
namespace GuiFuzz {

// What the memory mount serves: the named files, and `other` for any other
// name when `answerOthers` is set.
struct CFiles {
    // Find compares names without regard to case, entry by entry, so of two keys differing only in
    // case the first in map order answers.
    std::map<std::string, std::string> named;
    std::string other;
    bool answerOthers = false;

    // The pointer leads into this object, so it holds only until the entry or `other` is changed.
    // An empty file is still found; only null means there is none.
    const std::string* Find(const char* path) const {
        for (const auto& [name, bytes] : named)
            if (QN::StrEqualNoCase(name.c_str(), path))
                return &bytes;
        return answerOthers ? &other : nullptr;
    }
};

inline CFiles& Files() {
    static CFiles files;
    return files;
}

// Holds no contents itself: each call asks Files() again, so a harness can change the files after
// Start without mounting anew.
class CMount final : public QN::IFileSystem {
public:
    void FindFiles(QN::FileNameSet&, const char*, uint32_t) override {}
    void GetFileInfo(QN::SFileInfo& out, const char* path, uint32_t, char*) override {
        out = {};
        if (const std::string* bytes = Files().Find(path)) {
            out.exists = true;
            out.size = uint32_t(bytes->size());
        }
    }
    std::unique_ptr<QN::IStream> OpenFile(const char* path, uint32_t) override {
        const std::string* bytes = Files().Find(path);
        if (!bytes)
            return nullptr;
        auto stream = std::make_unique<QN::CMemoryStream>();
        // An empty file skips the write but still yields a stream, unlike an unknown name, which
        // yields null.
        if (!bytes->empty())
            stream->Write(bytes->data(), uint32_t(bytes->size()));
        // Writing leaves the position at the end, so it is set back for the reader to start at the
        // first byte.
        stream->SetPosition(0);
        return stream;
    }
    bool GetFileHandle(const char*, Files::Handle&, uint32_t&) override { return false; }
};

inline D3D9::IDirect3D9* CreateRecordingDirect3D(D3D9::UINT) {
    D3D9::AdapterProfile profile = D3D9::StartingProfile();
    profile.caps.MaxTextureWidth = 256;
    profile.caps.MaxTextureHeight = 256;
    return D3D9::CreateDirect3D(D3D9::BackEnd::Recording, profile);
}

inline RwCamera* Camera() {
    static RwCamera* camera = [] {
        RwCamera* made = RwCameraCreate();
        RwCameraSetFrame(made, RwFrameCreate());
        made->frameBuffer = RwRasterCreate(256, 192, 0, rwRASTERTYPECAMERA);
        made->zBuffer = RwRasterCreate(256, 192, 0, rwRASTERTYPEZBUFFER);
        // Keeps the frame buffer's proportions: 0.375 / 0.5 = 192 / 256 = 0.75.
        const RwV2d window{0.5f, 0.375f};
        RwCameraSetViewWindow(made, &window);
        RwCameraSetNearClipPlane(made, 0.5f);
        return made;
    }();
    return camera;
}

// Starts everything once per process; headless on SDL's dummy driver.
inline bool Start() {
    // The outcome is kept, so after a failure each later call answers false without a second
    // attempt.
    static const bool started = [] {
        // The last argument 0 leaves a video driver already set in the environment in force.
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        Win32::WNDCLASS windowClass;
        windowClass.wndProc = Win32::DefWindowProc;
        windowClass.className = "GuiFuzz";
        Win32::RegisterClass(windowClass);
        static Win32::HWND window = Win32::CreateWindow("GuiFuzz", "fuzz", 0, 0, 0, 256, 192);
        RwD3D9SetDirect3DCreate(CreateRecordingDirect3D);
        RwEngineSetDriver(RwD3D9System, RwD3D9RasterPluginAttach);
        RwEngineOpenParams params{window};
        // The order matters: plugins are attached after the engine is initialised and before it is
        // opened, and && stops at the first step that fails.
        if (!(window && RwEngineInit(nullptr, 0, 1 << 20) && RpWorldPluginAttach() && RwEngineOpen(&params) &&
              RwEngineStart()))
            return false;
        // Static because the manager must outlive this lambda: files are opened through it for
        // each later input.
        static QN::CFileSystemMgr files;
        files.AddFileSystem(std::make_unique<CMount>());
        RtFSManagerOpen(RTFSMAN_UNLIMITED_NUM_FS);
        RtFileSystem* fileSystem = QNRw::CreateEngineFileSystem();
        if (!fileSystem || !RtFSManagerRegister(fileSystem))
            return false;
        RtFSManagerSetDefaultFileSystem(fileSystem);
        RwImageRegisterImageFormat("png", RtPNGImageRead, RtPNGImageWrite);
        RwImageRegisterImageFormat("bmp", RtBMPImageRead, RtBMPImageWrite);
        RwImageSetPath("graphics\\textures\\");
        // Camera() makes its frame and rasters on first use, so it is called only now that the
        // rendering engine runs.
        EGUIX::CEngine::Create(Camera(), nullptr, "", "en");
        return EGUIX::GetRenderer() != nullptr && EGUIX::GetRenderer()->IsToolkitOpen();
    }();
    return started;
}

// Fresh texture and font managers, so that nothing read for an earlier input is kept.
inline void ResetManagers() {
    // Fonts go before the textures and come back after them, so here a font manager never stands
    // without a texture manager.
    EGUIX::CFontManager::Destroy();
    EGUIX::CTextureManager::Destroy();
    EGUIX::CTextureManager::Create();
    EGUIX::CFontManager::Create();
}

// Between the camera's begin and end of update and the renderer's BeginFrame and EndFrame.
class CFrame {
public:
    // Needs a successful Start, as the renderer is used without a null check. The destructor
    // undoes the two steps in reverse order.
    CFrame() {
        RwCameraBeginUpdate(Camera());
        EGUIX::GetRenderer()->BeginFrame();
    }
    ~CFrame() {
        EGUIX::GetRenderer()->EndFrame();
        RwCameraEndUpdate(Camera());
    }
    // A copy would end the same frame and camera update a second time.
    CFrame(const CFrame&) = delete;
    CFrame& operator=(const CFrame&) = delete;
};

}  // namespace GuiFuzz
