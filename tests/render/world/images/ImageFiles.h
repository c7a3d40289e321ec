#pragma once

#include "platform/devices/d3d9/AdapterProfile.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "render/core/RwTypes.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

struct RwImage;

namespace ImageTest {

// The engine's file service over a temporary folder: names use '\' or '/',
// relative to the folder. Counts the files opened.
class FolderFiles {
public:
    FolderFiles();
    ~FolderFiles();
    FolderFiles(const FolderFiles&) = delete;
    FolderFiles& operator=(const FolderFiles&) = delete;

    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const;
    std::vector<uint8_t> Read(const std::string& name) const;
    const QNTest::TempDir& Folder() const { return m_folder; }

    int opened = 0;

private:
    QNTest::TempDir m_folder;
};

// An engine with images and rasters but no device (a driver that accepts the
// life-cycle requests), over FolderFiles; the PNG and BMP tests run on it.
class ImageEngine : public testing::Test {
protected:
    ImageEngine();
    ~ImageEngine() override;

    FolderFiles files;
};

// The engine on the Direct3D 9 driver over a device of `profile` (changed by
// a test before Start) on the recording or the OpenGL back end, over FolderFiles.
class DeviceEngine : public testing::Test {
protected:
    DeviceEngine();
    ~DeviceEngine() override;

    bool Start();

    D3D9::AdapterProfile profile = D3D9::StartingProfile();
    D3D9::BackEnd backEnd = D3D9::BackEnd::Recording;
    FolderFiles files;
    void* window = nullptr;
};

// The pending error, cleared.
struct Error {
    uint32_t pluginID;
    uint32_t code;
};
Error TakeError();

// A new allocated image; 32-bit pixels (r, g, b, a) from `rgba` when given.
RwImage* MakeImage(int32_t width, int32_t height, int32_t depth);

}  // namespace ImageTest
