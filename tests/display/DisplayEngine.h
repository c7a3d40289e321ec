#pragma once

#include "platform/devices/d3d9/BackEnd.h"
#include "platform/devices/d3d9/recording/Device.h"
#include "support/TempDir.h"

#include <memory>
#include <string>

namespace QN {
class CFileSystemMgr;
}

namespace QNRw {
class IEngine;
}

namespace DisplayTest {

// The engine object started as the game starts it, windowed, over an
// adapter of the given profile (the starting one: fixed function) of one back end, with the
// game's effect files mounted from the sources' "data" folder and the log in
// a file of its own. Destruction releases the engine.
class CDisplayEngine {
public:
    CDisplayEngine(D3D9::BackEnd backEnd, int32_t width, int32_t height,
                   const D3D9::AdapterProfile& profile = D3D9::StartingProfile());
    ~CDisplayEngine();
    CDisplayEngine(const CDisplayEngine&) = delete;
    CDisplayEngine& operator=(const CDisplayEngine&) = delete;

    // False when the engine cannot start (no OpenGL 4.5 through EGL).
    bool Start();
    QNRw::IEngine* Engine() const;
    D3D9::CDevice& Device() const;
    void* Window() const { return m_window; }
    std::string LogText();

private:
    QNTest::TempDir m_dir;
    std::unique_ptr<QN::CFileSystemMgr> m_files;
    void* m_window = nullptr;
};

}  // namespace DisplayTest
