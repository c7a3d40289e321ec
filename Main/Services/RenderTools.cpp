#include "Main/Services/RenderTools.h"

#include "core/Log.h"
#include "render/ext/Engine.h"
#include "render/ext/RwException.h"

namespace Framework {
namespace {

class CGameEngine final : public IServiceObject {
public:
    explicit CGameEngine(QNRw::IEngine* engine) : m_engine(engine) {}
    ~CGameEngine() override { m_engine->Release(); }
    CGameEngine(const CGameEngine&) = delete;
    CGameEngine& operator=(const CGameEngine&) = delete;

private:
    QNRw::IEngine* m_engine;
};

QNRw::SEngineSettings SettingsOf(const CEngineStartRecord& record) {
    QNRw::SEngineSettings settings;
    settings.window = record.window;
    settings.extraPlugins = reinterpret_cast<uint32_t (*)()>(record.frameCallback);
    settings.subSystem = record.adapter;
    settings.fullScreen = record.fullScreen;
    settings.width = record.width;
    settings.height = record.height;
    settings.depth = record.depth;
    settings.gamma = record.gameStartUp;
    settings.textureResolution = record.textureResolution;
    return settings;
}

}  // namespace

std::unique_ptr<IServiceObject> CRenderTools::CreateEngine(const CEngineStartRecord& record) {
    try {
        return std::make_unique<CGameEngine>(QNRw::CreateEngine(SettingsOf(record)));
    } catch (const QNRw::CRwException& exception) {
        QN::Log("The rendering engine did not start: %s (error record: plugin 0x%X, code 0x%X).\n",
                exception.Message(), exception.Error().pluginID, exception.Error().errorCode);
        throw;
    }
}

void CRenderTools::CameraToolsUsed() {
    if (!m_logged) {
        m_logged = true;
        QN::Log("The camera handler is not there yet.\n");
    }
}

}  // namespace Framework
