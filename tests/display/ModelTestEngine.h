#pragma once

#include "core/FileSystemMgr.h"
#include "core/IDManager.h"
#include "core/Log.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "display/DisplayProps.h"
#include "display/GameDisplay.h"
#include "display/GlobalsBase.h"
#include "display/Model.h"
#include "display/ModelLoad.h"
#include "display/ModelsProps.h"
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
#include <memory>
#include <string>

namespace DisplayTest {

inline D3D9::AdapterProfile& ModelEngineProfile() {
    static D3D9::AdapterProfile profile;
    return profile;
}

inline D3D9::IDirect3D9* CreateModelEngineDevice(D3D9::UINT) {
    return D3D9::CreateDirect3D(D3D9::BackEnd::Recording, ModelEngineProfile());
}

// The engine started as the game starts it, with the display's plug-ins, on
// a recording adapter (fixed function), with the game's effect files and a
// temporary "data\graphics\" that the test writes models into with the asset
// tool's writers; the display globals' values for loading models: model ids,
// "Models.xml" from text, the display configuration and the engine.
class ModelEngine : public testing::Test {
protected:
    ModelEngine() {
        static const bool registered = [] {
            Win32::WNDCLASS windowClass;
            windowClass.wndProc = Win32::DefWindowProc;
            windowClass.className = "DisplayModelTest";
            return Win32::RegisterClass(windowClass) != 0;
        }();
        (void)registered;
        ModelEngineProfile() = D3D9::StartingProfile();
        RwD3D9SetDirect3DCreate(CreateModelEngineDevice);
        window = Win32::CreateWindow("DisplayModelTest", "Models", 0, 0, 0, 64, 48);
        QN::InitLog((dir.Path() / "models.log").c_str(), 0);
        std::filesystem::create_directories(dir.Path() / "data" / "graphics" / "models");
        std::filesystem::copy(Sources() / "data" / "graphics" / "effects", dir.Path() / "data" / "graphics" / "effects",
                              std::filesystem::copy_options::recursive);
        files.EnableDataPrefixStripping();
        files.AddDirectory((dir.Path() / "data").c_str(), false, {});
        displayProps = ReadDisplayProps("<root/>");
    }
    ~ModelEngine() override {
        modelsProps.reset();
        if (QNRw::GetEngine())
            QNRw::GetEngine()->Release();
        QN::CloseLogFile();
        RwD3D9SetDirect3DCreate(nullptr);
        RwD3D9SetDeviceReleaseCallBack(nullptr);
        RwD3D9SetDeviceRestoreCallBack(nullptr);
        Win32::DestroyWindow(window);
    }

    void StartEngine() {
        QNRw::SEngineSettings settings;
        settings.window = window;
        settings.width = 1024;
        settings.height = 768;
        settings.depth = 32;
        settings.extraPlugins = GD::RegisterDisplayPlugins;
        ASSERT_NE(QNRw::CreateEngine(settings), nullptr);
        globals.engine = QNRw::GetEngine();
    }

    static std::filesystem::path Sources() { return QNTest::TestDataDir().parent_path().parent_path(); }

    static std::unique_ptr<ED::CDisplayProps> ReadDisplayProps(const std::string& xml) {
        QN::CMemoryStream stream;
        stream.Write(xml.data(), static_cast<uint32_t>(xml.size()));
        stream.Seek(0, 0);
        return ED::CDisplayProps::Read(stream, "Display.xml", nullptr);
    }

    // "Models.xml" from its text: its models get ids and entries.
    void SetModels(const std::string& xml) {
        QN::CMemoryStream stream;
        stream.Write(xml.data(), static_cast<uint32_t>(xml.size()));
        stream.Seek(0, 0);
        modelsProps = ED::CModelsProps::Read(stream, "Models.xml", modelIds.get(), animationIds.get());
        globals.modelIds = modelIds.get();
        globals.animationIds = animationIds.get();
        globals.modelsProps = modelsProps.get();
        globals.displayProps = displayProps.get();
    }

    // Writes "graphics\models\<name>.dff" from description lines (the engine must run).
    void WriteModel(const std::string& name, const std::string& description) {
        QNTools::CModelDescription model;
        std::string error;
        ASSERT_TRUE(QNTools::ParseModelDescription(description, model, error)) << error;
        const std::string bytes = QNTools::WriteModel(model, error);
        ASSERT_FALSE(bytes.empty()) << error;
        dir.WriteFile("data/graphics/models/" + name + ".dff", bytes);
    }
    void WriteSampleModel(const std::string& name) {
        WriteModel(name, QNTest::ReadFile(Sources() / "data" / "graphics" / "src" / "models" / (name + ".txt")));
    }

    std::unique_ptr<ED::CModel> Load(const std::string& name) { return ED::LoadModel(name.c_str(), globals); }

    std::string Log() {
        QN::CloseLogFile();
        const std::string text = QNTest::ReadFile(dir.Path() / "models.log");
        QN::InitLog((dir.Path() / "models.log").c_str(), 0);
        return text;
    }

    QNTest::TempDir dir;
    QN::CFileSystemMgr files;
    Win32::HWND window = nullptr;
    QN::TReleasePtr<QN::CIDManagerEx> modelIds{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> animationIds{QN::CIDManagerEx::Create()};
    std::unique_ptr<ED::CModelsProps> modelsProps;
    std::unique_ptr<ED::CDisplayProps> displayProps;
    ED::CGlobalsBase globals;
};

}  // namespace DisplayTest
