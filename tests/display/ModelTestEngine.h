#pragma once

#include "core/IDManager.h"
#include "core/MemoryStream.h"
#include "core/ReleasePtr.h"
#include "display/DisplayProps.h"
#include "display/GameDisplay.h"
#include "display/GlobalsBase.h"
#include "display/Model.h"
#include "display/ModelLoad.h"
#include "display/ModelsProps.h"
#include "render/ext/ModelLoadingTestEngine.h"

#include <memory>
#include <string>

namespace DisplayTest {

// The engine of the model loading tests started with the display's plug-ins,
// and the display globals' values for loading models: model ids,
// "Models.xml" from text, the display configuration and the engine.
class ModelEngine : public ModelLoadingTest::Engine {
protected:
    ModelEngine() { displayProps = ReadDisplayProps("<root/>"); }
    ~ModelEngine() override { modelsProps.reset(); }

    void StartEngine() {
        Engine::StartEngine(GD::RegisterDisplayPlugins);
        globals.engine = QNRw::GetEngine();
    }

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

    std::unique_ptr<ED::CModel> Load(const std::string& name) { return ED::LoadModel(name.c_str(), globals); }

    QN::TReleasePtr<QN::CIDManagerEx> modelIds{QN::CIDManagerEx::Create()};
    QN::TReleasePtr<QN::CIDManagerEx> animationIds{QN::CIDManagerEx::Create()};
    std::unique_ptr<ED::CModelsProps> modelsProps;
    std::unique_ptr<ED::CDisplayProps> displayProps;
    ED::CGlobalsBase globals;
};

}  // namespace DisplayTest
