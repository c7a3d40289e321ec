#pragma once

#include "core/FileSystemMgr.h"
#include "core/Log.h"
#include "platform/devices/d3d9/BackEnd.h"
#include "platform/os/win32/Window.h"
#include "render/core/d3d9/RwD3D9Driver.h"
#include "render/ext/Engine.h"
#include "support/Paths.h"
#include "support/TempDir.h"
#include "tools/assetc/ModelBuilder.h"
#include "tools/assetc/ModelDescription.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace ModelLoadingTest {

inline D3D9::AdapterProfile& Profile() {
    static D3D9::AdapterProfile profile;
    return profile;
}

inline D3D9::IDirect3D9* CreateRecording(D3D9::UINT) {
    return D3D9::CreateDirect3D(D3D9::BackEnd::Recording, Profile());
}

// The engine object started as the game starts it, over a recording adapter
// (the starting profile: fixed function), with the game's effect files and
// models (written by the asset tool) mounted from a temporary
// "data\graphics\", and the log in a file of its own. The display's model
// tests build on it.
class Engine : public testing::Test {
protected:
    Engine() {
        static const bool registered = [] {
            Win32::WNDCLASS windowClass;
            windowClass.wndProc = Win32::DefWindowProc;
            windowClass.className = "ModelLoadingTest";
            return Win32::RegisterClass(windowClass) != 0;
        }();
        (void)registered;
        Profile() = D3D9::StartingProfile();
        RwD3D9SetDirect3DCreate(CreateRecording);
        window = Win32::CreateWindow("ModelLoadingTest", "Models", 0, 0, 0, 64, 48);
        QN::InitLog((dir.Path() / "models.log").c_str(), 0);
        std::filesystem::create_directories(dir.Path() / "data" / "graphics" / "models");
        std::filesystem::copy(Sources() / "data" / "graphics" / "effects", dir.Path() / "data" / "graphics" / "effects",
                              std::filesystem::copy_options::recursive);
        files.EnableDataPrefixStripping();
        files.AddDirectory((dir.Path() / "data").c_str(), false, {});
    }
    ~Engine() override {
        if (QNRw::GetEngine())
            QNRw::GetEngine()->Release();
        QN::CloseLogFile();
        RwD3D9SetDirect3DCreate(nullptr);
        RwD3D9SetDeviceReleaseCallBack(nullptr);
        RwD3D9SetDeviceRestoreCallBack(nullptr);
        Win32::DestroyWindow(window);
    }

    // Starts the engine, with the plug-ins the function registers beside the engine's own.
    void StartEngine(uint32_t (*extraPlugins)() = nullptr) {
        QNRw::SEngineSettings settings;
        settings.window = window;
        settings.width = 1024;
        settings.height = 768;
        settings.depth = 32;
        settings.extraPlugins = extraPlugins;
        ASSERT_NE(QNRw::CreateEngine(settings), nullptr);
    }

    static std::filesystem::path Sources() { return QNTest::TestDataDir().parent_path().parent_path(); }

    // Writes "graphics\models\<name>.dff" from description lines (the engine must run).
    void WriteModel(const std::string& name, const std::string& description) {
        QNTools::CModelDescription model;
        std::string error;
        ASSERT_TRUE(QNTools::ParseModelDescription(description, model, error)) << error;
        const std::string bytes = QNTools::WriteModel(model, error);
        ASSERT_FALSE(bytes.empty()) << error;
        dir.WriteFile("data/graphics/models/" + name + ".dff", bytes);
    }
    // Writes the sample model of that name.
    void WriteSampleModel(const std::string& name) {
        WriteModel(name, QNTest::ReadFile(Sources() / "data" / "graphics" / "src" / "models" / (name + ".txt")));
    }

    std::string Log() {
        QN::CloseLogFile();
        const std::string text = QNTest::ReadFile(dir.Path() / "models.log");
        QN::InitLog((dir.Path() / "models.log").c_str(), 0);
        return text;
    }

    QNTest::TempDir dir;
    QN::CFileSystemMgr files;
    Win32::HWND window = nullptr;
};

}  // namespace ModelLoadingTest
