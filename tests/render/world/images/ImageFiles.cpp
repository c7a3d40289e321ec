/*
 * Serves the engine's file requests from a temporary folder through stdio, and starts and stops
 * the engine with a bare driver or the Direct3D 9 one. The service functions are plain function
 * pointers with no object of their own, so they find the folder through g_files, which FolderFiles
 * sets when made and clears when destroyed. CreateRecording gets its settings the same way, from
 * the two globals that DeviceEngine::Start fills before it opens the engine. The engine fixtures
 * shut down a running engine before they set a driver, and again before their folder goes away.
 */
#include "ImageFiles.h"

#include "platform/devices/d3d9/BackEnd.h"
#include "platform/os/win32/Window.h"
#include "render/core/RwEngine.h"
#include "render/core/RwError.h"
#include "render/core/RwImage.h"
#include "render/core/RwWorldServices.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/core/d3d9/RwD3D9Raster.h"
#include "tests/render/EngineShutDown.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace ImageTest {

namespace {

// The FolderFiles made last. Two must not overlap: whichever is destroyed first leaves this null
// for the other.
FolderFiles* g_files = nullptr;
D3D9::AdapterProfile g_profile;
D3D9::BackEnd g_backEnd = D3D9::BackEnd::Recording;

std::filesystem::path PathOf(const std::string& name) {
    std::string relative = name;
    for (char& c : relative)
        if (c == '\\')
            c = '/';
    return g_files->Folder().Path() / relative;
}

RtFSFile* Open(const char* name, const char* mode) {
    if (!g_files)
        return nullptr;
    FILE* file = std::fopen(PathOf(name).c_str(), mode);
    if (!file)
        return nullptr;
    // Successful opens count, for reading and writing alike; a failed one has already returned.
    ++g_files->opened;
    // The FILE travels in the fileSystem field, where FileOf finds it again. Close deletes this
    // wrapper along with the stream.
    return new RtFSFile{file, nullptr, 0};
}

FILE* FileOf(RtFSFile* file) {
    return static_cast<FILE*>(file->fileSystem);
}

uint32_t Read(void* buffer, uint32_t itemSize, uint32_t count, RtFSFile* file) {
    return uint32_t(std::fread(buffer, itemSize, count, FileOf(file)));
}

uint32_t Write(const void* buffer, uint32_t itemSize, uint32_t count, RtFSFile* file) {
    return uint32_t(std::fwrite(buffer, itemSize, count, FileOf(file)));
}

int32_t Seek(RtFSFile* file, int64_t offset, int32_t origin) {
    const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : SEEK_END;
    // fseek would accept a position past the end, so a forward move from the current position is
    // compared with the size first. At 90 of 100 bytes, a move of 20 gives 110 and fails with the
    // position back at 90.
    if (origin == 1 && offset > 0) {
        // Past the end is a failure, as in the archives.
        const long at = std::ftell(FileOf(file));
        std::fseek(FileOf(file), 0, SEEK_END);
        const long end = std::ftell(FileOf(file));
        std::fseek(FileOf(file), at, SEEK_SET);
        if (at + offset > end)
            return -1;
    }
    return std::fseek(FileOf(file), long(offset), whence) == 0 ? 0 : -1;
}

// feof turns true once a read has run into the end, not when the position merely reaches it.
RwBool IsEOF(RtFSFile* file) {
    return std::feof(FileOf(file)) ? 1 : 0;
}

int32_t Close(RtFSFile* file) {
    std::fclose(FileOf(file));
    delete file;
    return 0;
}

// Measures by seeking to the end and back: at 30 of 100 bytes it answers 70. A failed ftell, or a
// position at the end, gives 0.
uint32_t BytesLeft(RtFSFile* file) {
    const long at = std::ftell(FileOf(file));
    std::fseek(FileOf(file), 0, SEEK_END);
    const long end = std::ftell(FileOf(file));
    std::fseek(FileOf(file), at, SEEK_SET);
    return at >= 0 && end > at ? uint32_t(end - at) : 0;
}

RwBool Exists(const char* name) {
    return g_files && std::filesystem::is_regular_file(PathOf(name)) ? 1 : 0;
}

const RwFileSystemService g_service = {Open, Read, Write, Seek, IsEOF, Close, Exists, BytesLeft};

// The driver of an engine without a device: it fills in a minimal device block, accepts the
// life-cycle requests and answers 0 to others.
RwBool System(int32_t request, void* out, void*, int32_t) {
    switch (request) {
    case RwRequestDeviceBlock: {
        auto* device = static_cast<RwDevice*>(out);
        *device = RwDevice{};
        device->gammaCorrection = 1.0f;
        device->system = System;
        device->zBufferFar = 1.0f;
        return 1;
    }
    case RwRequestStandardFunctions:
    case RwRequestOpen:
    case RwRequestClose:
    case RwRequestStart:
    case RwRequestStop:
    case RwRequestFinishStart:
        return 1;
    default:
        return 0;
    }
}

D3D9::IDirect3D9* CreateRecording(D3D9::UINT) {
    return D3D9::CreateDirect3D(g_backEnd, g_profile);
}

}  // namespace

FolderFiles::FolderFiles() {
    g_files = this;
    RwSetFileSystemService(&g_service);
}

FolderFiles::~FolderFiles() {
    RwSetFileSystemService(nullptr);
    g_files = nullptr;
}

void FolderFiles::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    // PathOf turns backslashes into slashes but also puts the folder in front, so the folder is
    // taken off again for WriteFile.
    m_folder.WriteFile(PathOf(name).lexically_relative(m_folder.Path()).string(),
                       std::string(bytes.begin(), bytes.end()));
}

std::vector<uint8_t> FolderFiles::Read(const std::string& name) const {
    const std::string text = QNTest::ReadFile(PathOf(name));
    return std::vector<uint8_t>(text.begin(), text.end());
}

ImageEngine::ImageEngine() {
    QNTest::ShutDownEngine();
    RwEngineSetDriver(System, nullptr);
    RwEngineOpenParams params{nullptr};
    EXPECT_TRUE(RwEngineInit(nullptr, 0, 0) && RwEngineOpen(&params) && RwEngineStart());
    // The files member set the service before this body ran; setting it again keeps it in place
    // whatever the shutdown and start did.
    RwSetFileSystemService(&g_service);
}

ImageEngine::~ImageEngine() {
    // Members are destroyed after this body, so the folder still exists while the engine closes.
    QNTest::ShutDownEngine();
    RwEngineSetDriver(nullptr, nullptr);
}

DeviceEngine::DeviceEngine() {
    QNTest::ShutDownEngine();
    RwD3D9SetDirect3DCreate(CreateRecording);
    RwEngineSetDriver(RwD3D9System, RwD3D9RasterPluginAttach);
}

DeviceEngine::~DeviceEngine() {
    QNTest::ShutDownEngine();
    RwD3D9SetDirect3DCreate(nullptr);
    RwD3D9SetDeviceReleaseCallBack(nullptr);
    RwD3D9SetDeviceRestoreCallBack(nullptr);
    RwEngineSetDriver(nullptr, nullptr);
    // The window goes last, after the shutdown of the engine that was opened on it.
    if (window)
        Win32::DestroyWindow(static_cast<D3D9::HWND>(window));
}

bool DeviceEngine::Start() {
    // A static initialiser runs once per process, so the window class is registered once however
    // many tests call Start.
    static const bool registered = [] {
        Win32::WNDCLASS windowClass;
        windowClass.wndProc = Win32::DefWindowProc;
        windowClass.className = "ImageTest";
        Win32::RegisterClass(windowClass);
        return true;
    }();
    (void)registered;
    // Must come before RwEngineOpen, because CreateRecording reads these globals and not the
    // fixture.
    g_profile = profile;
    g_backEnd = backEnd;
    auto handle = Win32::CreateWindow("ImageTest", "Image test", 0, 0, 0, 64, 48);
    window = handle;
    RwEngineOpenParams params{handle};
    const bool started = RwEngineInit(nullptr, 0, 0) && RwEngineOpen(&params) && RwEngineStart();
    RwSetFileSystemService(started ? &g_service : nullptr);
    return started;
}

Error TakeError() {
    RwError error{};
    RwErrorGet(&error);
    return {error.pluginID, error.errorCode};
}

RwImage* MakeImage(int32_t width, int32_t height, int32_t depth) {
    RwImage* image = RwImageCreate(width, height, depth);
    // An image without pixels is destroyed here, so the caller gets a complete image to destroy or
    // null.
    if (image && !RwImageAllocatePixels(image)) {
        RwImageDestroy(image);
        return nullptr;
    }
    return image;
}

}  // namespace ImageTest
